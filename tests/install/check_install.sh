#!/usr/bin/env bash
# usage: check_install.sh BUILD_DIR SOURCE_DIR
# Stages `cmake --install` under a scratch DESTDIR, then against the staged
# tree only: a C program built with `pkg-config --cflags --libs vxpadlib`, a
# CMake project using find_package(VXPadLib), and the staged vxpad, each
# listing and opening a simulated pad on COM7.
set -euo pipefail
build="$(cd "$1" && pwd)"
here="$(cd "$2" && pwd)"
prefix=/opt/vxpadlib-test

work="$(mktemp -d /tmp/vxpad-install-XXXXXX)"
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then kill -TERM "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

stage="$work/stage"
DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install"; }
root="$stage$prefix"
for f in include/VXPadLib.h lib/libVXPadLib.so lib/libVXPdfLib18.so lib/pkgconfig/vxpadlib.pc \
         lib/cmake/VXPadLib/VXPadLibConfig.cmake bin/vxpad bin/vxpadsim \
         share/man/man1/vxpad.1 share/man/man1/vxpadsim.1 lib/python3/dist-packages/vxpadlib/__init__.py \
         share/doc/vxpadlib/examples/python/capture_signature.py; do
  [ -e "$root/$f" ] || fail "$prefix/$f was not installed"
done
soname="$(readelf -d "$root/lib/libVXPadLib.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')"
[ "$soname" = "libVXPadLib.so.1" ] || fail "SONAME is \"$soname\""
[ -e "$root/lib/$soname" ] || fail "$soname link missing"
# The package files and the tool's run path must not point back into the
# build tree (debug information may, and is not looked at).
if grep -rl "$build" "$root/lib/pkgconfig" "$root/lib/cmake" >/dev/null; then
  fail "package files name the build tree: $(grep -rl "$build" "$root/lib/pkgconfig" "$root/lib/cmake" | tr '\n' ' ')"
fi
readelf -d "$root/bin/vxpad" | grep -q "$build" && fail "vxpad's run path names the build tree"

# A simulated pad, named COM7; an empty registry so only our settings count.
"$build/vxpadsim" --model 16 --serial "$work/pad0" >"$work/sim.out" &
sim_pid=$!
for _ in $(seq 600); do
  grep -q '^ready' "$work/sim.out" 2>/dev/null && break
  kill -0 "$sim_pid" 2>/dev/null || fail "vxpadsim did not start"
  sleep 0.1
done
grep -q '^ready' "$work/sim.out" || fail "vxpadsim did not get ready"
export VXPAD_SERIALCOMM="COM7=$work/pad0" VXPAD_REGISTRY_DIR="$work"

expect_pad() {  # name, output file
  grep -q "^pad 0: model 16 .* port COM7$" "$2" || { cat "$2"; fail "$1 did not list the pad"; }
  grep -q "^opened pad 0: display [0-9]* x [0-9]*$" "$2" || { cat "$2"; fail "$1 did not open the pad"; }
  echo "ok: $1"
}

# 1. pkg-config, pointed at the staged tree the way cross builds do.
flags="$(PKG_CONFIG_PATH="$root/lib/pkgconfig" PKG_CONFIG_SYSROOT_DIR="$stage" pkg-config --cflags --libs vxpadlib)"
cc -std=c11 -Wall -Werror -o "$work/list_open_pc" "$here/list_open.c" $flags || fail "pkg-config build"
LD_LIBRARY_PATH="$root/lib" "$work/list_open_pc" >"$work/pc.out" 2>&1 || { cat "$work/pc.out"; fail "pkg-config program"; }
expect_pad "pkg-config program" "$work/pc.out"

# 2. find_package(VXPadLib) from a CMake project.
cmake -S "$here/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$root" >"$work/consumer.log" 2>&1 ||
  { cat "$work/consumer.log"; fail "find_package configure"; }
cmake --build "$work/consumer" >>"$work/consumer.log" 2>&1 || { cat "$work/consumer.log"; fail "find_package build"; }
"$work/consumer/list_open" >"$work/cmake.out" 2>&1 || { cat "$work/cmake.out"; fail "find_package program"; }
expect_pad "find_package program" "$work/cmake.out"

# 3. The staged tool finds the staged library by itself.
env -u LD_LIBRARY_PATH "$root/bin/vxpad" list --ports 7 >"$work/vxpad.out" 2>&1 || { cat "$work/vxpad.out"; fail "staged vxpad"; }
grep -q "COM7" "$work/vxpad.out" || { cat "$work/vxpad.out"; fail "staged vxpad did not list the pad"; }
ldd "$root/bin/vxpad" | grep -q "$root/bin/../lib/libVXPadLib.so.1" || fail "staged vxpad did not load the staged library"
echo "ok: staged vxpad"

# 4. The installed Python package, finding the installed library through the
#    system loader (as after ldconfig).
if [ -x /usr/bin/python3 ]; then
  (cd "$work" && env -u VXPAD_BUILD_DIR -u VXPADLIB_LIBRARY PYTHONPATH="$root/lib/python3/dist-packages" \
     LD_LIBRARY_PATH="$root/lib" /usr/bin/python3 -m vxpadlib list --ports 7) >"$work/py.out" 2>&1 ||
    { cat "$work/py.out"; fail "python -m vxpadlib list"; }
  grep -q "serial COM7" "$work/py.out" || { cat "$work/py.out"; fail "the Python package did not list the pad"; }
  echo "ok: installed Python package"
fi

# 5. The staged simulator serves its web view's page (compiled in: no data
#    files to find after installation).
"$root/bin/vxpadsim" --model 16 --serial "$work/pad1" --web 0 >"$work/web.out" 2>"$work/web.err" &
web_pid=$!
for _ in $(seq 600); do
  grep -q '^ready' "$work/web.out" 2>/dev/null && break
  kill -0 "$web_pid" 2>/dev/null || { cat "$work/web.err"; fail "staged vxpadsim --web did not start"; }
  sleep 0.1
done
url="$(sed -n 's/^vxpadsim: web view on //p' "$work/web.err")"
page="$(/usr/bin/python3 -c 'import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1], timeout=10).read().decode())' "$url" 2>&1)" || true
kill -TERM "$web_pid" 2>/dev/null || true
wait "$web_pid" 2>/dev/null || true
case "$page" in
  *'<canvas id="screen"'*) echo "ok: staged vxpadsim --web" ;;
  *) echo "$page" >&2; fail "staged vxpadsim --web did not serve its page at \"$url\"" ;;
esac
