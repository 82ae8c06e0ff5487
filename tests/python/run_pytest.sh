#!/usr/bin/env bash
# usage: run_pytest.sh BUILD_DIR [pytest arguments]
# Runs the Python package's tests (python/tests) against the library and
# vxpadsim in BUILD_DIR, with the first interpreter that has pytest (the
# system's python3 first: scripts/install-deps installs python3-pytest for it).
set -uo pipefail
build="$(cd "$1" && pwd)"
shift
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
for python in /usr/bin/python3 python3; do
  if command -v "$python" >/dev/null && "$python" -c "import pytest" 2>/dev/null; then
    cd "$source_dir/python"
    # pytest's summary is its last line; its exit status is the test result.
    VXPAD_BUILD_DIR="$build" exec "$python" -m pytest -v -p no:cacheprovider tests "$@"
  fi
done
echo "run_pytest: no python3 with pytest found; run scripts/install-deps (installs python3-pytest)" >&2
exit 1
