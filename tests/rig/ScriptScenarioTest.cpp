// Scripts against the simulated rig, through the program's own command table:
// what the rig receives, the pauses on the clock, and the panel kept current.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tests/rig/RigFixture.h"

namespace talvor::test {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kMs = 1'000'000;

class ScriptScenario : public RigFixture {
 protected:
  ScriptScenario() {
    char pattern[] = "/tmp/talvor-script-scenario-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    dir = std::string(made) + "/";
  }
  ~ScriptScenario() override { fs::remove_all(dir); }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir + name, std::ios::binary) << text;
  }
  std::string dir;
};

TEST_F(ScriptScenario, AScriptTunesTheRigWithAPauseBetweenItsLines) {
  Write("EVENING.RUN", "INFORMATION ON\nVFO A 7050\nWAIT 1500\nVFO B 3550\n");
  Settle();
  const int64_t start = clock.NowNs();
  Run("RUN " + dir + "EVENING");
  EXPECT_EQ(Settings(), (std::vector<std::string>{"FA00007050000", "FB00003550000"}));
  EXPECT_GE(clock.NowNs() - start, 1500 * kMs);
  const std::vector<std::string> lines = Lines();
  EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()),
            (std::vector<std::string>{"RUN>>> VFO A 7050", " OK, frequency loaded into VFO A", "RUN>>> WAIT 1500",
                                      "RUN>>> VFO B 3550", " OK, frequency loaded into VFO B"}));
  EXPECT_NE(Row(10).find("VFO B     3.550.00"), std::string::npos) << Row(10);
}

// Lines that send nothing themselves: what the rig hears is the panel's poll
// after each of them, and none once the panel is gone.
TEST_F(ScriptScenario, ThePanelIsPolledAfterEachLineWhileItIsShown) {
  Run("INFORMATION ON");
  Forget();
  Write("QUIET.RUN", "WAIT 100\nSOUND OFF\nSET FKEY 2 VFO A\nINFORMATION OFF\nSOUND ON\n");
  Run("RUN " + dir + "QUIET");
  EXPECT_EQ(Sent(), (std::vector<std::string>{"IF", "IF", "IF"}));
}

}  // namespace
}  // namespace talvor::test
