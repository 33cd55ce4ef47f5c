// SOUND through the program's command table: it silences the warnings only;
// the full-line click and the error box's bell sound whatever it says.
#include <gtest/gtest.h>

#include "app/Context.h"
#include "base/Clock.h"
#include "console/CommandLoop.h"
#include "screen/MemoryTerminal.h"
#include "screen/Primitives.h"
#include "sim/SimPort.h"
#include "support/TestServices.h"

namespace talvor {
namespace {

class SoundTest : public ::testing::Test {
 protected:
  SoundTest() {
    ctx.con.services = &services;
    services.terminalRows = [this] { return terminal.TerminalRows(); };
  }
  // Bells that reached the terminal since the last call.
  int Bells() {
    terminal.Present(ctx.screen);
    const int n = terminal.Bells() - bellsSeen;
    bellsSeen = terminal.Bells();
    return n;
  }
  void Run(std::string_view line) { ctx.dispatcher.Dispatch(line); }
  // A warning: HIRES on a 25-row terminal.
  void Warn() { Run("HIRES ON"); }
  void TypeAFullLineAndOneMore() {
    keys.Type(std::string(61, 'a') + "\r");
    EXPECT_EQ(ReadCommandLine(ctx.con).size(), 60u);
  }
  void ErrorBoxClosedWithEsc() {
    keys.Type("\x1b");
    ErrorBox(ctx.screen, ctx.con.keys, 14, 5, "Helpfile TALVOR.HLP doesn't exist", ctx.con.colorEnabled);
  }

  FakeClock clock;
  SimPort port;
  ScriptedKeyboard keys{clock};
  Context ctx{clock, port, keys};
  TestServices services{clock, &ctx};
  MemoryTerminal terminal{25};
  int bellsSeen = 0;
};

TEST_F(SoundTest, OffSilencesWarningsButNotTheClickOrTheErrorBox) {
  Warn();
  EXPECT_EQ(Bells(), 2) << "SOUND is on at start";

  Run("SOUND OFF");
  EXPECT_FALSE(ctx.con.soundEnabled);
  Warn();
  EXPECT_EQ(Bells(), 0);
  TypeAFullLineAndOneMore();
  EXPECT_EQ(Bells(), 1) << "the full-line click";
  ErrorBoxClosedWithEsc();
  EXPECT_EQ(Bells(), 1) << "the error box's bell";

  Run("SOUND TOGGLE");
  EXPECT_TRUE(ctx.con.soundEnabled);
  Warn();
  EXPECT_EQ(Bells(), 2);
  TypeAFullLineAndOneMore();
  ErrorBoxClosedWithEsc();
  EXPECT_EQ(Bells(), 2);
}

}  // namespace
}  // namespace talvor
