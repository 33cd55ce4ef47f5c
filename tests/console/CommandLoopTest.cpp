#include <gtest/gtest.h>

#include "console/BasicCommands.h"
#include "console/CommandLoop.h"
#include "tests/console/ConsoleFixture.h"

namespace talvor::test {
namespace {

constexpr std::string_view kBanner = "   TALVOR  V1.47,  enter SYS to terminate.";

class CommandLoopTest : public ConsoleTest {
 protected:
  CommandLoopTest() {
    panel.onRefresh = [this] { ++refreshes; };
  }
  void Run(const std::string& notice = {}) { CommandLoop(con, dispatcher, modelName, notice); }

  std::vector<std::string> lockParams;
  int refreshes = 0;
  Dispatcher dispatcher{con,
                        {{"IDENT", [this](const CommandLine&) { CmdIdent(con, modelName); }},
                         {"LOCK", [this](const CommandLine& cmd) {
                            lockParams.push_back(cmd.param1);
                            con.WriteLn(" locked");
                          }},
                         {"OPEN", [this](const CommandLine&) { con.Write(" no line end"); }},
                         {"EXIT", [this](const CommandLine&) { CmdQuit(con); }}}};
};

TEST_F(CommandLoopTest, BannerPromptAndAltXOnAnEmptyLineRunsIdent) {
  Press(Key::Ext(keys::kAltX));
  Run();
  EXPECT_EQ(Rows(), (std::vector<std::string>{std::string(kBanner), "", "TS440 CI >",
                                              " Your unit is a TS440"}));
  EXPECT_EQ(screen.At(4, 1).attr, 0x0F) << "the banner is in high intensity";
  EXPECT_EQ(screen.At(1, 3).attr, 0x07) << "the prompt is not";
  EXPECT_TRUE(con.pickerAllowed);
}

TEST_F(CommandLoopTest, NoticeUnderTheBanner) {
  Type("exit\r");
  Run(" File /opt/TALVOR.RUN doesn't exist\n second line");
  EXPECT_EQ(Rows(), (std::vector<std::string>{std::string(kBanner), "",
                                              " File /opt/TALVOR.RUN doesn't exist", " second line",
                                              "TS440 CI > exit"}));
}

TEST_F(CommandLoopTest, AltXDispatchesTheTypedTextThenQuits) {
  Type("lock on");
  Press(Key::Ext(keys::kAltX));
  Type("lock off\r");  // typed after Alt-X: never read
  Run();
  EXPECT_EQ(lockParams, std::vector<std::string>{"ON"});
  EXPECT_EQ(Rows().back(), " locked");
}

TEST_F(CommandLoopTest, PastedLinesAreDispatchedWhole) {
  Type("lock on\rLOCK OFF\rexit\r");
  Run();
  EXPECT_EQ(lockParams, (std::vector<std::string>{"ON", "OFF"}));
  EXPECT_EQ(Rows(), (std::vector<std::string>{std::string(kBanner), "", "TS440 CI > lock on", " locked",
                                              "TS440 CI > LOCK OFF", " locked", "TS440 CI > exit"}));
}

TEST_F(CommandLoopTest, QuitIsTestedOnlyAfterALineWasDispatched) {
  con.quitRequested = true;  // as EXIT in the start-up script leaves it
  Type("lock on\r");
  Run();
  EXPECT_EQ(lockParams, std::vector<std::string>{"ON"});
}

TEST_F(CommandLoopTest, OpenOutputLineIsEndedBeforeThePrompt) {
  Type("open\rx\rexit\r");
  Run();
  EXPECT_EQ(Rows(), (std::vector<std::string>{std::string(kBanner), "", "TS440 CI > open", " no line end",
                                              "TS440 CI > x", " Error: Command not found, use HELP or ?",
                                              "TS440 CI > exit"}));
}

TEST_F(CommandLoopTest, StatusRefreshedBeforeEveryPrompt) {
  Type("ident\rexit\r");
  Run();
  EXPECT_EQ(refreshes, 0);
  con.quitRequested = false;
  panel.shown = true;
  Type("ident\rexit\r");
  Run();
  EXPECT_EQ(refreshes, 2);
}

}  // namespace
}  // namespace talvor::test
