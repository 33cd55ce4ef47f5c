// The start-up script shipped in data/, run the way start-up runs it: through
// the program's own command table against the simulated rig, every line's
// output seen before the panel takes the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Context.h"
#include "base/Clock.h"
#include "base/TextLines.h"
#include "screen/MemoryTerminal.h"
#include "sim/SimPort.h"
#include "support/ScreenText.h"
#include "support/TestServices.h"

namespace talvor {
namespace {

std::string DataDir() { return std::string(std::getenv("TALVOR_SOURCE")) + "/data/"; }

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Joined(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

TEST(ShippedStartupScript, RunsEveryLineWithoutAnErrorOrWarning) {
  const std::vector<std::string> lines = TextLines(FileText(DataDir() + "TALVOR.RUN"));
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) EXPECT_LE(line.size(), kMaxLine) << "cut when dispatched: " << line;

  FakeClock clock;
  SimPort port{&clock};
  ScriptedKeyboard keys{clock};
  Context ctx{clock, port, keys};
  TestServices services{clock, &ctx};
  ctx.con.services = &services;
  // Rows enough that no line's output scrolls away before the panel comes.
  ctx.screen.Resize(50);
  ctx.con.programDir = DataDir();
  ASSERT_EQ(ctx.StartUp("/dev/ttyTEST", true, {}), StartupResult::Connected);
  ASSERT_EQ(ctx.startupNotice, "") << "the shipped description file reads cleanly";

  // What the screen holds when each line of the script is dispatched (its
  // echo written) and once it has run.
  std::vector<std::string> before, after;
  services.dispatch = [&](std::string_view line) {
    before.push_back(Joined(test::RowsOf(ctx.screen)));
    ctx.dispatcher.Dispatch(line);
    after.push_back(Joined(test::RowsOf(ctx.screen)));
  };
  ctx.RunStartupScript();

  std::vector<std::string> run;
  for (const std::string& line : lines)
    if (!line.empty()) run.push_back(line);
  ASSERT_EQ(after.size(), run.size()) << Joined(after);
  for (std::size_t i = 0; i < run.size(); ++i) {
    const std::string& screen = after[i];
    EXPECT_EQ(screen.find(MessageText(Message::CommandNotFound)), std::string::npos) << run[i] << "\n" << screen;
    EXPECT_EQ(screen.find("Warning:"), std::string::npos) << run[i] << "\n" << screen;
    EXPECT_EQ(screen.find("doesn't exist"), std::string::npos) << run[i] << "\n" << screen;
    EXPECT_NE(before[i].find(MessageText(Message::RunEcho) + run[i] + "\n"), std::string::npos) << run[i] << "\n" << before[i];
  }
  EXPECT_TRUE(ctx.panel.Shown()) << "the script shows the status panel";
}

}  // namespace
}  // namespace talvor
