// A program that cannot start, with the panel shown: the panel is drawn again
// and the warning stays in sight below it.
#include <gtest/gtest.h>

#include <cerrno>

#include "console/ProgramRunner.h"
#include "console/ShellCommands.h"
#include "tests/rig/RigFixture.h"

namespace talvor::test {
namespace {

using ShellPanelTest = RigFixture;

TEST_F(ShellPanelTest, TheDosErrorStandsBelowTheRedrawnPanel) {
  RecordingProgramRunner runner;
  runner.status = -ENOENT;
  con.programRunner = &runner;
  Run("INFORMATION ON");
  Forget();
  RunOutside(con, {"/nonexistent/sh", "-c", "echo x"}, {}, false);
  EXPECT_EQ(screen.At(1, 1).ch, 201) << "the frame is drawn again";
  EXPECT_EQ(Row(20), " Warning: Dos error !");
}

}  // namespace
}  // namespace talvor::test
