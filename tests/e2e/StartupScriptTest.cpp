// TALVOR started from its build directory, where the shipped start-up script
// stands beside it, in tmux against the simulator.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "e2e/Harness.h"

namespace talvor::e2e {
namespace {

// Reads the bytes unchanged, so line ends count when two files are compared. A file that can't be
// opened gives an empty string, so the test first checks that the shipped script isn't empty: two
// missing files would compare equal.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // getline leaves the '\r' of a CR LF line end, which would otherwise become part of the
    // expected row.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The row SET FKEY lists for a script line "SET FKEY [modifier-]n text", or
// empty for any other line.
std::string ListedAs(const std::string& line) {
  const std::string head = "SET FKEY ";
  if (line.rfind(head, 0) != 0) return {};
  std::string key = line.substr(head.size());
  // Taken before the next line cuts `key` at the same blank. The dash is then looked for in the
  // key alone, so one in the text is no modifier.
  const std::string text = key.find(' ') == std::string::npos ? "" : key.substr(key.find(' ') + 1);
  key = key.substr(0, key.find(' '));
  std::string group;
  if (const std::size_t dash = key.find('-'); dash != std::string::npos) {
    group = key[0] == 'S' ? "Shift" : key[0] == 'C' ? "Ctrl" : "Alt";
    key = key.substr(dash + 1);
  }
  // Pads to six columns, also without a modifier: "SET FKEY S-3 IDENT" gives "Shift - F3   IDENT",
  // and "10" gets one blank less to keep the texts aligned.
  group.resize(6, ' ');
  return group + "- F" + key + (key == "10" ? "  " : "   ") + text;
}

TEST(ShippedStartupScript, TalvorStartsWithItWithoutAnErrorOrWarning) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  const std::string shipped = FileText(std::string(std::getenv("TALVOR_SOURCE")) + "/data/TALVOR.RUN");
  ASSERT_FALSE(shipped.empty());
  ASSERT_EQ(FileText(BuildDir() + "/TALVOR.RUN"), shipped) << "the build puts the shipped script beside TALVOR";

  Simulator sim;
  // The sleep keeps the pane open after TALVOR ends, so that its status can still be read there.
  Tmux tmux("TALVOR_COM1='" + sim.Port() + "' '" + Talvor() + "' 1; echo \"status=$?\"; sleep 60", {});
  ASSERT_TRUE(tmux.WaitFor("TS-440 CI >")) << tmux.Capture();
  const std::string screen = tmux.Capture();
  EXPECT_EQ(screen.find("Error: Command not found"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Warning:"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("doesn't exist"), std::string::npos) << screen;
  EXPECT_EQ(screen.rfind("╔═", 0), 0u) << "the script shows the status panel\n" << screen;

  // Every function key the script stores is there.
  tmux.Type("SET FKEY");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor(">> Press any key to continue <<")) << tmux.Capture();
  const std::string list = tmux.Capture();
  int keys = 0;
  for (const std::string& line : Lines(shipped)) {
    const std::string row = ListedAs(line);
    if (row.empty()) continue;
    ++keys;
    // The line end makes the row match only if nothing follows its text.
    EXPECT_NE(list.find(row + "\n"), std::string::npos) << "missing: " << row << "\n" << list;
  }
  // Without a single key line the loop would pass having checked nothing.
  EXPECT_GT(keys, 0);
  tmux.SendKeys({"Enter"});
  tmux.Type("exit");
  tmux.SendKeys({"Enter"});
  EXPECT_TRUE(tmux.WaitFor("status=0")) << tmux.Capture();
}

}  // namespace
}  // namespace talvor::e2e
