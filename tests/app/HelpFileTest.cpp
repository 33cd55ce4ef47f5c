// The help file that ships with TALVOR, against the command table it documents,
// and HELP and ?? as the command table runs them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandTable.h"
#include "app/Context.h"
#include "base/Clock.h"
#include "base/Text.h"
#include "base/TextLines.h"
#include "console/HelpViewer.h"
#include "screen/MemoryTerminal.h"
#include "sim/SimPort.h"
#include "support/ScreenText.h"
#include "support/TestServices.h"

namespace talvor {
namespace {

std::string ShippedHelpFile() {
  const char* source = std::getenv("TALVOR_SOURCE");
  return std::string(source ? source : ".") + "/data/TALVOR.HLP";
}

std::vector<std::string> ShippedLines() {
  std::ifstream in(ShippedHelpFile(), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return TextLines(bytes.str());
}

class ShippedHelp : public ::testing::Test {
 protected:
  void SetUp() override {
    lines = ShippedLines();
    ASSERT_FALSE(lines.empty()) << ShippedHelpFile();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].starts_with('&')) topicLines.push_back(i);
  }

  // The name of the topic whose line is lines[i].
  std::string NameAt(std::size_t i) const { return WordOf(std::string_view(lines[i]).substr(1), 1, kBlankTab); }

  std::vector<std::string> lines;
  std::vector<std::size_t> topicLines;
};

// HELP keyword lands on the topic named exactly that keyword: no topic before
// it begins with the keyword.
TEST_F(ShippedHelp, EveryKeywordOfTheCommandTableFindsItsOwnTopic) {
  FakeClock clock;
  SimPort port;
  ScriptedKeyboard keys(clock);
  Context ctx(clock, port, keys);
  const std::vector<CommandEntry> table = BuildCommandTable(ctx);
  ASSERT_EQ(table.size(), 31u);
  for (const CommandEntry& entry : table) {
    const std::string keyword(entry.keyword);
    const std::optional<std::size_t> found = FindTopic(lines, keyword);
    ASSERT_TRUE(found) << "no topic for " << keyword;
    EXPECT_EQ(NameAt(*found), keyword) << "HELP " << keyword << " lands on line " << *found + 1;
    // The page says more than where to look.
    const std::vector<std::string> page = TopicText(lines, keyword);
    EXPECT_GE(page.size(), 3u) << keyword;
  }
}

// A topic chosen from the list is searched with its first 11 characters.
TEST_F(ShippedHelp, EveryListedTopicIsFoundByItsChosenName) {
  const std::vector<std::string> names = TopicIndex(lines);
  ASSERT_EQ(names.size(), topicLines.size()) << "every topic is listed";
  std::set<std::string> seen;
  for (std::size_t k = 0; k < names.size(); ++k) {
    EXPECT_TRUE(seen.insert(names[k]).second) << "twice: " << names[k];
    EXPECT_EQ(UpperCase(names[k]), names[k]) << "HELP " << names[k] << " could not find it";
    const std::optional<std::size_t> found = FindTopic(lines, names[k].substr(0, kChosenTopic));
    ASSERT_TRUE(found) << names[k];
    EXPECT_EQ(*found, topicLines[k]) << names[k] << " finds line " << *found + 1;
  }
}

TEST_F(ShippedHelp, EveryLineFitsOneRowOfTheWindow) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_LE(ExpandTabs(lines[i], 8).size(), kHelpLineLength) << "line " << i + 1 << ": " << lines[i];
}

TEST_F(ShippedHelp, TopicsThatTheHelpPointsToExist) {
  // "see X" in the text names a topic that HELP X finds as X.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string upper = UpperCase(lines[i]);
    for (std::size_t at = upper.find("SEE "); at != std::string::npos; at = upper.find("SEE ", at + 4)) {
      std::string word = WordOf(std::string_view(lines[i]).substr(at + 4), 1, " \t),;:");
      if (word.empty() || UpperCase(word) != word) continue;  // "see the ..." is prose
      if (word.ends_with('.')) word.pop_back();
      const std::optional<std::size_t> found = FindTopic(lines, word);
      ASSERT_TRUE(found) << "line " << i + 1 << " points to " << word;
      EXPECT_EQ(NameAt(*found), word) << "line " << i + 1;
    }
  }
}

// HELP and ?? of the real table open the viewer on the program's help file.
TEST(HelpCommand, HelpAndQuestionMarksOpenTheViewerOnTheHelpFile) {
  for (const char* line : {"HELP", "??", "?", "help vfo"}) {
    SCOPED_TRACE(line);
    FakeClock clock;
    SimPort port;
    ScriptedKeyboard keys(clock);
    Context ctx(clock, port, keys);
    ctx.con.helpFile = ShippedHelpFile();
    TestServices services{clock, &ctx};
    ctx.con.services = &services;
    services.sleepUntil = [&clock](int64_t t) { clock.AdvanceTo(t); };
    std::vector<std::string> shown;
    keys.beforeWait = [&] { shown.push_back(test::RowOf(ctx.screen, 4)); };
    const bool topic = std::string(line).size() > 4;
    keys.PushAfter(Key::Char(keys::kEsc));
    if (topic) keys.PushAfter(Key::Char(keys::kEsc));
    ctx.dispatcher.Dispatch(line);
    ASSERT_FALSE(shown.empty());
    if (topic)
      EXPECT_EQ(shown[0].substr(0, 13), "  \xBA VFO  VFO ");
    else
      EXPECT_EQ(shown[0].substr(0, 25), "  \xBA INTRO        COMMANDS");
    EXPECT_EQ(ctx.screen.SavedCount(), 0);
  }
}

TEST(HelpCommand, AMissingHelpFileShowsItsName) {
  FakeClock clock;
  SimPort port;
  ScriptedKeyboard keys(clock);
  Context ctx(clock, port, keys);
  ctx.con.helpFile = "/nonexistent-talvor-dir/TALVOR.HLP";
  std::string row;
  keys.beforeWait = [&] { row = test::RowOf(ctx.screen, 6); };
  keys.PushAfter(Key::Char(keys::kEsc));
  ctx.dispatcher.Dispatch("HELP");
  EXPECT_EQ(row.substr(13), "\xBA HelpFile 'TALVOR.HLP' not found. Press ESC. \xBA");
}

}  // namespace
}  // namespace talvor
