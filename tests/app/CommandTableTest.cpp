// The real command table: which keyword each abbreviation runs.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/CommandTable.h"
#include "app/Context.h"
#include "base/Clock.h"
#include "screen/MemoryTerminal.h"
#include "sim/SimPort.h"

namespace talvor {
namespace {

// Types lines at a Dispatcher built on the table from BuildCommandTable and checks which entry
// each one reaches. The first two tests swap the handlers for ones that only record the call, so
// no real command runs, and they do so before the Dispatcher is made from the table. The third
// test dispatches nothing and compares the keywords with a dictionary file on disk.
TEST(CommandTable, AbbreviationsRunTheFirstKeywordTheyBegin) {
  FakeClock clock;
  SimPort port;
  ScriptedKeyboard keys(clock);
  Context ctx(clock, port, keys);

  std::string ran;
  std::vector<CommandEntry> table = BuildCommandTable(ctx);
  for (CommandEntry& e : table)
    e.handler = [&ran, kw = e.keyword](const CommandLine&) { ran = std::string(kw); };
  Dispatcher dispatcher(ctx.con, table);

  struct Case {
    const char* line;
    const char* keyword;  // empty: no match
  };
  // Where several keywords begin with the word, the expected one is the first in table order: "T"
  // runs TSCOM, not TX. "LOCKED" is longer than LOCK and begins no keyword, so it runs nothing.
  const Case cases[] = {
      {"", "IDENT"},      {"   ", "IDENT"},   {"D", "DOWN"},     {"DI", "DIR"},
      {"I", "IDENT"},     {"IN", "INFORMATION"}, {"IF", "IF"},  {"M", "MEMORY"},
      {"MO", "MODE"},     {"R", "RX"},       {"RI", "RIT"},     {"RU", "RUN"},
      {"S", "SCAN"},      {"SP", "SPLIT"},   {"SY", "SYSTEM"},  {"ST", "STEP"},
      {"SO", "SOUND"},    {"SH", "SHELL"},   {"SE", "SET"},     {"T", "TSCOM"},
      {"H", "HELP"},      {"HI", "HIRES"},   {"E", "EXIT"},     {"V", "VFO"},
      {"VFO", "VFO"},     {"VFOM", "VFOMEMORY"}, {"?", "??"},   {"??", "??"},
      {"so on", "SOUND"}, {"w 10", "WAIT"},  {"P", "PTT"},      {"LOCKED", ""},
      {"X", "XIT"},       {"u", "UP"},       {"TX", "TX"},      {"C", "COLOR"},
      {"LOCK\tON", "LOCK"},
  };
  for (const Case& c : cases) {
    ran.clear();
    // A marker that must survive a line without a match: Dispatch may set the keyword only when it
    // finds an entry.
    ctx.con.cmd.keyword = "previous";
    dispatcher.Dispatch(c.line);
    EXPECT_EQ(ran, c.keyword) << "line \"" << c.line << "\"";
    if (*c.keyword) EXPECT_EQ(ctx.con.cmd.keyword, c.keyword) << c.line;
    else EXPECT_EQ(ctx.con.cmd.keyword, "previous") << c.line;
  }
}

// Each keyword typed in full runs its own entry: no earlier keyword shadows it
// and none stands twice.
TEST(CommandTable, EveryKeywordInFullRunsItsOwnEntry) {
  FakeClock clock;
  SimPort port;
  ScriptedKeyboard keys(clock);
  Context ctx(clock, port, keys);

  std::vector<CommandEntry> table = BuildCommandTable(ctx);
  std::vector<std::string> keywords;
  // The table's size is no valid index, so it stands for "no handler ran".
  std::size_t ran = table.size();
  for (std::size_t i = 0; i < table.size(); ++i) {
    keywords.emplace_back(table[i].keyword);
    EXPECT_TRUE(table[i].handler) << table[i].keyword;
    table[i].handler = [&ran, i](const CommandLine&) { ran = i; };
  }
  Dispatcher dispatcher(ctx.con, table);
  for (std::size_t i = 0; i < keywords.size(); ++i) {
    ran = table.size();
    // The added argument shows that the keyword is cut off at the blank. A second entry with the
    // same keyword would fail here, since the first one's index would be recorded.
    dispatcher.Dispatch(keywords[i] + " X");
    EXPECT_EQ(ran, i) << keywords[i];
  }
}

// The fuzz targets' dictionary starts them from every keyword; one added to
// the table and not to the dictionary would be found only by chance.
TEST(CommandTable, TheFuzzDictionaryHoldsEveryKeyword) {
  FakeClock clock;
  SimPort port;
  ScriptedKeyboard keys(clock);
  Context ctx(clock, port, keys);
  std::ifstream in(std::string(TALVOR_SOURCE_DIR) + "/tests/fuzz/talvor.dict");
  ASSERT_TRUE(in) << "tests/fuzz/talvor.dict";
  std::stringstream dict;
  dict << in.rdbuf();
  // The quotes and the line end are part of the search, so the entry for VFOMEMORY cannot pass for
  // VFO.
  for (const CommandEntry& e : BuildCommandTable(ctx))
    EXPECT_NE(dict.str().find("=\"" + std::string(e.keyword) + "\"\n"), std::string::npos)
        << e.keyword;
}

}  // namespace
}  // namespace talvor
