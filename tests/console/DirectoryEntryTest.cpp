// Directory entries that a station's disks collect: names with control
// characters and terminal escape sequences, bytes that are no UTF-8, names of
// 255 bytes, and a directory of 10,000 entries. The picker shows each in
// code page 437 inside its window and gives it back by its bytes; lookups find
// them from a name typed in code page 437; DIR hands them to ls as they are.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/Dispatcher.h"
#include "console/FilePicker.h"
#include "console/Files.h"
#include "console/ProgramRunner.h"
#include "console/ShellCommands.h"
#include "screen/Keys.h"
#include "screen/MemoryTerminal.h"
#include "tests/console/ConsoleFixture.h"

namespace talvor::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Names of regular files, each with the extension .mem.
const Strings kOddFiles = {
    "\x01" "ctl.mem",                    // a control character
    "bad\xFF\xFE.mem",                   // bytes that are no UTF-8
    "cut\xC3.mem",                       // a UTF-8 sequence cut short
    "del\x7F.mem",
    "esc\x1B[2J\x1B[31mred.mem",         // an escape sequence that would clear the terminal
    std::string(251, 'n') + ".mem",      // 255 bytes
    "new\nline.mem",
    "tab\there.mem",
    Repeat("\xC3\xA4", 125) + "x.mem",   // 255 bytes, 126 characters
};
const Strings kOddDirectories = {"\x1B]0;title\x07" "dir", "d\xFF" "ir"};

// The window at (10, 9): its frame covers columns 10-72 and rows 9-19.
constexpr int kX = 10, kY = 9, kRight = kX + 62, kBottom = kY + 10;

class DirectoryEntryTest : public ConsoleTest {
 protected:
  DirectoryEntryTest() {
    char pattern[] = "/tmp/talvor-entries-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    dir = std::string(made) + "/";
    for (const std::string& name : kOddFiles) std::ofstream(dir + name) << "x";
    for (const std::string& name : kOddDirectories) fs::create_directory(dir + name);
    for (int r = 1; r <= screen.Rows(); ++r) screen.Put(1, r, std::string(80, 'a' + r % 26), 0x07);
    under = screen;
    const std::function<void()> counting = keys.beforeWait;
    keys.beforeWait = [this, counting] {
      counting();
      seen.push_back(screen);
    };
  }
  ~DirectoryEntryTest() override { fs::remove_all(dir); }

  std::string Pick(const std::string& pattern, const std::vector<Key>& script) {
    for (const Key& k : script) Press(k);
    std::string name = pattern;
    PickFile(con, kX, kY, name, PickerColors{});
    EXPECT_EQ(keys.Queued(), 0) << "the picker left keys unread";
    return name;
  }

  // Every cell outside the window as it was before the picker opened, and
  // every cell inside it a character that draws: no control code.
  void ExpectDrawnInsideTheWindowOnly(const TextScreen& shot) {
    for (int r = 1; r <= shot.Rows(); ++r)
      for (int c = 1; c <= TextScreen::kColumns; ++c) {
        const bool inside = c >= kX && c <= kRight && r >= kY && r <= kBottom;
        if (!inside) {
          ASSERT_EQ(shot.At(c, r).ch, under.At(c, r).ch) << "column " << c << ", row " << r;
        } else {
          const uint8_t ch = shot.At(c, r).ch;
          ASSERT_TRUE(ch >= 0x20 && ch != 0x7F) << "code " << int(ch) << " at column " << c << ", row " << r;
        }
      }
  }

  std::string dir;
  TextScreen under;
  std::vector<TextScreen> seen;
};

TEST_F(DirectoryEntryTest, ThePickerShowsEveryOddNameInItsWindowAndGivesBackItsBytes) {
  // The directories come first, "../" before them; then the files by their
  // shown names. Each is chosen in turn by as many steps right.
  std::vector<std::string> chosen;
  const int entries = 1 + static_cast<int>(kOddDirectories.size() + kOddFiles.size());
  for (int steps = 1 + static_cast<int>(kOddDirectories.size()); steps < entries; ++steps) {
    std::vector<Key> script(static_cast<std::size_t>(steps), Key::Ext(keys::kRight));
    script.push_back(Key::Char(keys::kEnter));
    chosen.push_back(Pick(dir + "*.MEM", script).substr(dir.size()));
  }
  std::sort(chosen.begin(), chosen.end());
  Strings files = kOddFiles;
  std::sort(files.begin(), files.end());
  EXPECT_EQ(chosen, files);
  ASSERT_FALSE(seen.empty());
  for (const TextScreen& shot : seen) ExpectDrawnInsideTheWindowOnly(shot);
  EXPECT_EQ(screen.RowText(kY), under.RowText(kY)) << "the screen under the window came back";

  // A directory of such a name is opened, and its own name stands in the title.
  EXPECT_EQ(Pick(dir + "*.MEM", {Key::Ext(keys::kRight), Key::Char(keys::kEnter), Key::Char(keys::kEsc)}), "");
  ExpectDrawnInsideTheWindowOnly(seen.back());
}

TEST_F(DirectoryEntryTest, LookupsFindOddNamesFromTheirCodePage437Form) {
  const struct {
    std::string typed;  // code page 437, upper case as the command line gives it
    std::string onDisk;
  } cases[] = {
      {"\x01" "CTL.MEM", "\x01" "ctl.mem"},
      {"BAD\xFF\xFE.MEM", "bad\xFF\xFE.mem"},  // the bytes read as code page 437
      {"ESC\x1B[2J\x1B[31MRED.MEM", "esc\x1B[2J\x1B[31mred.mem"},
      {std::string(251, 'N') + ".MEM", std::string(251, 'n') + ".mem"},
      {Repeat("\x8E", 125) + "X.MEM", Repeat("\xC3\xA4", 125) + "x.mem"},  // Ä for ä
  };
  std::string name;
  for (const auto& c : cases) {
    EXPECT_EQ(FindPath(dir + c.typed), dir + c.onDisk) << ShownName(c.onDisk);
    name = dir + c.typed;
    EXPECT_TRUE(con.ResolveFile(name, ".MEM")) << ShownName(c.onDisk);
    EXPECT_EQ(name, dir + c.onDisk);
  }
  // A name longer than any entry can be is found nowhere, and says so.
  const std::string tooLong = dir + std::string(300, 'N');
  EXPECT_EQ(FindPath(tooLong), std::nullopt);
  name = tooLong;
  EXPECT_FALSE(con.ResolveFile(name, ".MEM"));
  std::string shown;
  for (const std::string& row : Rows()) shown += row;
  EXPECT_NE(shown.find(" File " + tooLong + ".MEM doesn't exist"), std::string::npos) << shown;
}

// A NUL byte in a name (a script's line, a memory file's include) would end
// the name where the system reads it: the part before it must not stand for
// the whole, neither to find, read or list a file nor in a program's arguments.
TEST_F(DirectoryEntryTest, ANameWithANulByteNamesNoFile) {
  std::ofstream(dir + "ONE.MEM") << "7050\r\n";
  const std::string nul = dir + std::string("ONE.MEM\0X", 9);
  EXPECT_EQ(FindPath(nul), std::nullopt);
  EXPECT_FALSE(FileExists(nul));
  EXPECT_FALSE(FileExists(dir + std::string("ONE.*\0X", 7)));
  EXPECT_TRUE(MatchingNames(dir + std::string("*\0X", 3)).empty());
  EXPECT_FALSE(DirectoryUsable(dir + std::string("SUB\0X/NEW.MEM", 13)));
  EXPECT_FALSE(DirectoryUsable(nul));
  EXPECT_EQ(DiskFileReader().Read(nul).error, ENOENT);
  std::string name = nul;
  EXPECT_FALSE(con.ResolveFile(name, ".MEM"));

  // DIR, and SHELL alike, start no program with such an argument.
  ExecProgramRunner real;
  EXPECT_EQ(real.Run({"/bin/sh", "-c", std::string("touch ") + dir + std::string("MADE\0X", 6)}), -EINVAL);
  EXPECT_FALSE(fs::exists(dir + "MADE"));
  con.programRunner = &real;
  Dispatcher dispatcher{con, {{"DIR", [this](const CommandLine& cmd) { CmdDir(con, cmd); }}}};
  screen.ClrScr();
  dispatcher.Dispatch("DIR " + nul);
  EXPECT_EQ(Rows(), (Strings{" Warning: Dos error !"}));
}

// A directory of 10,000 files with names of 255 bytes: their names alone
// are more than the system lets a program's arguments hold at once.
class ManyEntriesTest : public DirectoryEntryTest {
 protected:
  static constexpr int kCount = 10'000;
  ManyEntriesTest() {
    many = dir + "many/";
    fs::create_directory(many);
    for (int i = 0; i < kCount; ++i) std::ofstream(many + Name(i));
  }
  // Entry i, 255 bytes: in byte order as in number order.
  static std::string Name(int i) {
    std::string number = std::to_string(i);
    number.insert(0, 5 - number.size(), '0');
    return "f" + number + std::string(255 - 6 - 4, 'x') + ".mem";
  }
  std::string many;
};

TEST_F(ManyEntriesTest, ThePickerReachesTheLastOfThemAndLookupsFindThem) {
  EXPECT_EQ(Pick(many + "*.MEM", {Key::Ext(keys::kEnd), Key::Char(keys::kEnter)}), many + Name(kCount - 1));
  ExpectDrawnInsideTheWindowOnly(seen.back());
  EXPECT_EQ(Pick(many + "F09999*", {Key::Ext(keys::kEnd), Key::Char(keys::kEnter)}), many + Name(9999))
      << "one match, under the bar after ../";
  EXPECT_EQ(FindPath(many + UpperCase(Name(4711))), many + Name(4711));
  EXPECT_TRUE(FileExists(many + "*.MEM"));
  EXPECT_EQ(MatchingNames(many + "*.MEM").size(), static_cast<std::size_t>(kCount));
}

// DIR lists every match, however many there are: ls runs as often as it takes
// to hand it all of them, one run after the other while the terminal is lent.
TEST_F(ManyEntriesTest, DirListsEveryMatchHoweverManyThereAre) {
  RecordingProgramRunner recorded;
  con.programRunner = &recorded;
  Dispatcher dispatcher{con, {{"DIR", [this](const CommandLine& cmd) { CmdDir(con, cmd); }}}};
  dispatcher.Dispatch("DIR " + many + "*.MEM");
  ASSERT_FALSE(recorded.runs.empty());
  Strings listed;
  std::size_t longest = 0;
  for (const Strings& argv : recorded.runs) {
    ASSERT_GE(argv.size(), 4u);
    EXPECT_EQ(Strings(argv.begin(), argv.begin() + 3), (Strings{"ls", "-ld", "--"}));
    listed.insert(listed.end(), argv.begin() + 3, argv.end());
    std::size_t bytes = 0;
    for (const std::string& a : argv) bytes += a.size() + 1 + sizeof(char*);
    longest = std::max(longest, bytes);
  }
  EXPECT_EQ(listed.size(), static_cast<std::size_t>(kCount));
  EXPECT_EQ(listed.front(), many + Name(0));
  EXPECT_EQ(listed.back(), many + Name(kCount - 1));
  EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
  EXPECT_LE(longest, static_cast<std::size_t>(sysconf(_SC_ARG_MAX)) / 2);
  EXPECT_GT(recorded.runs.size(), 1u);

  // Ctrl-C ends the first ls by its signal: the rest is not listed.
  const std::size_t runs = recorded.runs.size();
  recorded.statuses = {128 + SIGINT};
  dispatcher.Dispatch("DIR " + many + "*.MEM");
  EXPECT_EQ(recorded.runs.size(), runs + 1);

  // And the system takes every one of those runs: ls lists them all (its
  // output thrown away here) and no warning follows.
  ExecProgramRunner real;
  con.programRunner = &real;
  const int out = ::dup(STDOUT_FILENO);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ::dup2(null, STDOUT_FILENO);
  dispatcher.Dispatch("DIR " + many + "*.MEM");
  ::dup2(out, STDOUT_FILENO);
  ::close(out);
  ::close(null);
  for (const std::string& row : Rows()) EXPECT_EQ(row.find("Warning"), std::string::npos) << row;
}

}  // namespace
}  // namespace talvor::test
