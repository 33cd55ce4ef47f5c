// TSCOM, the direct line to the transceiver.
#include <gtest/gtest.h>

#include "tests/rig/RigFixture.h"

namespace talvor::test {
namespace {

using DirectModeTest = RigFixture;
using Strings = std::vector<std::string>;

void Enter(ScriptedKeyboard& keys, std::string_view text) {
  keys.Type(text);
  keys.PushAfter(Key::Char(keys::kEnter));
}

TEST_F(DirectModeTest, SendsTypedLinesUpperCasedAndEndsWithExit) {
  Settle();
  Enter(keys, "id");
  Enter(keys, "exit");
  Run("TSCOM");
  EXPECT_EQ(Sent(), (Strings{"ID", "EXIT"}));
  EXPECT_EQ(Lines(), (Strings{
                         "",
                         "Direct Communication Mode, enter EXIT to terminate :",
                         "",
                         "Enter TS-440 Command > id",
                         "",
                         "TS-440 responds with : ID004",
                         "",
                         "Enter TS-440 Command > exit",
                         "",
                         "TS-440 responds with : ?",
                     }));
  EXPECT_EQ(keys.Queued(), 0);
}

// On a noisy line the answer shown is the rig's, as it comes: the noise in
// front of the typed command's letters is not shown, and the rig's error is,
// also for an empty line.
TEST_F(DirectModeTest, NoiseInFrontOfAnAnswerIsNotShown) {
  Settle();
  port.noise = [] { return std::string("\xFF\r\n#", 4); };
  Enter(keys, "fa");
  Enter(keys, "LK");
  Enter(keys, "ZZ");
  keys.PushAfter(Key::Char(keys::kEnter));
  Enter(keys, "EXIT");
  Run("TSCOM");
  EXPECT_EQ(Sent(), (Strings{"FA", "LK", "ZZ", "", "EXIT"}));
  const Strings lines = Lines();
  ASSERT_GE(lines.size(), 22u);
  EXPECT_EQ(lines[5], "TS-440 responds with : FA00014250000");
  EXPECT_EQ(lines[9], "TS-440 responds with : LK0");
  EXPECT_EQ(lines[13], "TS-440 responds with : ?");
  EXPECT_EQ(lines[17], "TS-440 responds with : ?");
  EXPECT_EQ(lines[21], "TS-440 responds with : ?");
}

TEST_F(DirectModeTest, ExitIsHighlighted) {
  Enter(keys, "EXIT");
  Run("T");  // T is TSCOM
  const std::string row = screen.RowText(2);
  const std::size_t at = row.find("EXIT");
  ASSERT_NE(at, std::string::npos);
  const int col = static_cast<int>(at) + 1;
  EXPECT_TRUE(screen.At(col, 2).attr & 0x08);
  EXPECT_FALSE(screen.At(col - 2, 2).attr & 0x08);
  EXPECT_FALSE(screen.At(col + 5, 2).attr & 0x08);
}

TEST_F(DirectModeTest, ASilentRigIsReportedAndTheLoopGoesOn) {
  port.SetMuteAfter(1);
  Enter(keys, "FA");
  Enter(keys, "FB");
  Enter(keys, "EXIT");
  Run("TSCOM");
  EXPECT_EQ(Sent(), (Strings{"FA", "FB", "EXIT"}));
  const Strings lines = Lines();
  EXPECT_EQ(lines[5], "TS-440 responds with : FA00014250000");
  EXPECT_EQ(lines[9], "TS-440 not responding");
  EXPECT_EQ(lines[13], "TS-440 not responding");
}

TEST_F(DirectModeTest, EmptyLineSendsALoneSemicolon) {
  keys.PushAfter(Key::Char(keys::kEnter));
  Enter(keys, "EXIT");
  Run("TSCOM");
  EXPECT_EQ(Sent(), (Strings{"", "EXIT"}));
  EXPECT_EQ(Lines()[5], "TS-440 responds with : ?");
}

TEST_F(DirectModeTest, OnlyPrintableKeysBackspaceAndEnterReachTheLine) {
  keys.Type("F");
  keys.PushAfter(Key::Ext(keys::kUp));     // an arrow
  keys.PushAfter(Key::Ext(keys::kF1));     // a function key
  keys.PushAfter(Key::Char(keys::kEsc));   // an escape sequence's first byte
  keys.Type("[A");                         // and what follows it: printable, kept
  keys.PushAfter(Key::Char(keys::kBackspace));
  keys.PushAfter(Key::Char(keys::kBackspace));
  keys.PushAfter(Key::Char(keys::kTab));
  keys.PushAfter(Key::Char(keys::kCtrlC));
  keys.Type("a");
  keys.PushAfter(Key::Char(keys::kEnter));
  Enter(keys, "EXIT");
  Run("TSCOM");
  EXPECT_EQ(Sent(), (Strings{"FA", "EXIT"}));
  EXPECT_EQ(Lines()[3], "Enter TS-440 Command > Fa");
}

TEST_F(DirectModeTest, BackspaceOnAnEmptyLineDoesNothing) {
  keys.PushAfter(Key::Char(keys::kBackspace));
  Enter(keys, "ID");
  Enter(keys, "EXIT");
  Run("TSCOM");
  EXPECT_EQ(Sent(), (Strings{"ID", "EXIT"}));
  EXPECT_EQ(Lines()[3], "Enter TS-440 Command > ID");
}

TEST_F(DirectModeTest, LinesAreCutAt255Characters) {
  Enter(keys, std::string(300, 'X'));
  Enter(keys, "EXIT");
  Run("TSCOM");
  ASSERT_EQ(Sent().size(), 2u);
  EXPECT_EQ(Sent()[0], std::string(255, 'X'));
}

TEST_F(DirectModeTest, AnswersDoNotChangeTheStatus) {
  Settle();
  const RigStatus before = rig.state.Status();
  Enter(keys, "FA00007000000");
  Enter(keys, "EXIT");
  Run("TSCOM");
  EXPECT_EQ(State().vfoHz[0], 7'000'000);
  EXPECT_EQ(rig.state.Status(), before);
}

}  // namespace
}  // namespace talvor::test
