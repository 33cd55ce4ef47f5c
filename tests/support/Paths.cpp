// Where the tests find the programs and the source tree, also when a test
// program is run by hand; values already in the environment win.
#include <cstdlib>

namespace {

struct Paths {
  Paths() {
    setenv("TALVOR_BUILD", TALVOR_BUILD_DIR, 0);
    setenv("TALVOR_SOURCE", TALVOR_SOURCE_DIR, 0);
  }
} paths;

}  // namespace
