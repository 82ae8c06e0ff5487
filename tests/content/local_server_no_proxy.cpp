// The tests' HTTP servers listen on 127.0.0.1: a proxy named in the
// environment (as on some build machines) must not stand between them and
// the downloader, which honours the usual proxy variables.
#include <stdlib.h>

namespace {

const bool kDirectToLoopback = [] {
  ::setenv("no_proxy", "127.0.0.1,localhost", 1);
  ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  return true;
}();

}  // namespace
