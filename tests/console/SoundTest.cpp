// SOUND switches the warning alarm only: the full-line click and the error
// box's bell sound whatever it says.
#include <gtest/gtest.h>

#include "console/BasicCommands.h"
#include "console/CommandLoop.h"
#include "console/Dispatcher.h"
#include "screen/Primitives.h"
#include "tests/console/ConsoleFixture.h"

namespace talvor::test {
namespace {

class SoundTest : public ConsoleTest {
 protected:
  void Run(std::string_view line) { dispatcher.Dispatch(line); }
  // Bells of a full line (61 characters typed), an error box and a warning.
  std::vector<int> BellsOfEach() {
    std::vector<int> bells;
    screen.TakeBells();
    Type(std::string(61, 'x') + "\r");
    ReadCommandLine(con);
    bells.push_back(screen.TakeBells());
    Type("\x1b");
    ErrorBox(screen, keys, 14, 5, "Help file TALVOR.HLP not found!", con.colorEnabled);
    bells.push_back(screen.TakeBells());
    con.ShowWarning("Numeric value expected");
    bells.push_back(screen.TakeBells());
    return bells;
  }

  Dispatcher dispatcher{con, {{"SOUND", [this](const CommandLine& cmd) { CmdSound(con, cmd); }}}};
};

TEST_F(SoundTest, OffSilencesTheWarningAlone) {
  EXPECT_EQ(BellsOfEach(), (std::vector<int>{1, 1, 2})) << "SOUND is on at the start";
  Run("SOUND OFF");
  EXPECT_FALSE(con.soundEnabled);
  EXPECT_EQ(BellsOfEach(), (std::vector<int>{1, 1, 0}));
  Run("SO T");
  EXPECT_EQ(BellsOfEach(), (std::vector<int>{1, 1, 2}));
}

}  // namespace
}  // namespace talvor::test
