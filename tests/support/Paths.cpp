// Where the tests find the programs and the source tree, also when a test
// program is run by hand; values already in the environment win. The user's
// own directory of data files is one that does not exist, so that nobody's
// ~/.config/talvor takes part in a test that does not make one of its own.
#include <cstdlib>

namespace {

struct Paths {
  Paths() {
    setenv("TALVOR_BUILD", TALVOR_BUILD_DIR, 0);
    setenv("TALVOR_SOURCE", TALVOR_SOURCE_DIR, 0);
    setenv("XDG_CONFIG_HOME", "/nonexistent/talvor-tests-config", 1);
  }
} paths;

}  // namespace
