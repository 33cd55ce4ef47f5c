// The four kinds of text file a user writes (TALVOR.ID, scripts, memory files,
// the help file), each in every shape a station's editors and accidents give
// them: CR LF, LF or CR alone, no final line end, a UTF-8 byte order mark, a
// NUL byte, a line of 10,000 characters, a directory in the file's place and a
// file that cannot be read. Each kind is read the way the program reads it,
// through the program's own command table against the simulated rig, and what
// it did is written down as one text that a row compares.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/Context.h"
#include "app/DescriptionFile.h"
#include "app/ExitChain.h"
#include "base/Clock.h"
#include "rig/Status.h"
#include "screen/MemoryTerminal.h"
#include "sim/SimPort.h"
#include "support/InProcessExit.h"
#include "screen/Keys.h"
#include "support/ScreenText.h"
#include "support/TestServices.h"

namespace talvor {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

enum class Shape { CrLf, Lf, Cr, NoFinalLineEnd, ByteOrderMark, Nul, LongLine, Directory, Unreadable };

const char* ShapeName(Shape s) {
  switch (s) {
    case Shape::CrLf: return "CR LF";
    case Shape::Lf: return "LF alone";
    case Shape::Cr: return "CR alone";
    case Shape::NoFinalLineEnd: return "no final line end";
    case Shape::ByteOrderMark: return "byte order mark";
    case Shape::Nul: return "NUL byte";
    case Shape::LongLine: return "line of 10,000 characters";
    case Shape::Directory: return "a directory";
    case Shape::Unreadable: return "cannot be read";
  }
  return "?";
}

// The shapes in which a file's lines come out as they were written.
constexpr Shape kLineShapes[] = {Shape::CrLf, Shape::Lf, Shape::Cr, Shape::NoFinalLineEnd,
                                 Shape::ByteOrderMark};

// A file's content: its lines, and what the NUL and the long line shapes do to them.
struct Content {
  Strings lines;
  // The NUL shape: this line gets a NUL byte in place of its character at `nulAt`.
  std::size_t nulLine = 0, nulAt = 0;
  // The long-line shape puts this line first: its text, blanks to the 255th
  // character, then `trap`, blanks again to 10,000 characters. The trap would
  // act if the rest of a long line were read as a line of its own.
  std::string longStart, trap;
};

std::string LongLine(const Content& c) {
  std::string line = c.longStart;
  line.resize(255, ' ');
  line += c.trap;
  line.resize(10'000, ' ');
  return line;
}

std::string Bytes(const Content& c, Shape shape) {
  Strings lines = c.lines;
  if (shape == Shape::Nul) lines[c.nulLine][c.nulAt] = '\0';
  if (shape == Shape::LongLine) lines.insert(lines.begin(), LongLine(c));
  const std::string end = shape == Shape::Lf ? "\n" : shape == Shape::Cr ? "\r" : "\r\n";
  std::string bytes = shape == Shape::ByteOrderMark ? "\xEF\xBB\xBF" : "";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    bytes += lines[i];
    if (i + 1 < lines.size() || shape != Shape::NoFinalLineEnd) bytes += end;
  }
  return bytes;
}

// The disk, except that the files named in `unreadable` fail as a file
// without read permission does (the tests run as root, who reads anything).
class Reader final : public FileReader {
 public:
  FileBytes Read(const std::string& name) override {
    if (unreadable.count(name.substr(name.rfind('/') + 1))) return FileBytes::Failed(EACCES);
    return disk_.Read(name);
  }
  std::set<std::string> unreadable;

 private:
  DiskFileReader disk_;
};

// The program's context over the simulator, in a data directory of its own,
// at the prompt: the picker allowed (its pattern recorded, then cancelled),
// the exit chain run in process.
class Station {
 public:
  Station() {
    char pattern[] = "/tmp/talvor-badfile.XXXXXX";
    const char* made = ::mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    dir = std::string(made ? made : "/tmp") + "/";
    // Names typed at the prompt are looked up from here.
    was = fs::current_path();
    fs::current_path(dir);
    ctx.screen.Resize(kRows);
    ctx.con.programDir = dir;
    ctx.con.services = &services;
    ctx.con.helpFile = dir + "TALVOR.HLP";
    ctx.con.fileReader = &reader;
    ctx.con.soundEnabled = false;
    ctx.con.colorEnabled = false;
    ctx.con.pickerAllowed = true;
    services.pickFile = [this](std::string& name) {
      picked.push_back(name.substr(name.rfind('/') + 1));
      name.clear();
      return false;
    };
    test::EndInProcess(chain, finalLines);
    chain.port = &port;
    chain.Attach(ctx);
    chain.handlerInPlace = true;
    services.exitProgram = [this](int code) { chain.Exit(code); };
    services.fileFailed = [this](int error, const std::string& name) { chain.FileFailed(error, name); };
    services.sleepUntil = [this](int64_t deadline) { clock.AdvanceTo(deadline); };
    ResetStatus(ctx.rig);
    ctx.rig.rigSpec.name = "TS-440";
    ctx.rig.rigSpec.minRxFreq = 30;
    ctx.rig.rigSpec.maxRxFreq = 30000;
    ctx.rig.rigSpec.LearnIdentity("004");
  }
  ~Station() {
    fs::current_path(was);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  // The file `name` in the data directory, in the shape asked for.
  void Place(const std::string& name, const Content& content, Shape shape) {
    const std::string path = dir + name;
    if (shape == Shape::Directory) {
      fs::create_directory(path);
      return;
    }
    std::ofstream(path, std::ios::binary) << Bytes(content, shape);
    if (shape == Shape::Unreadable) reader.unreadable.insert(name);
  }

  // Runs `action`; "" when the program went on, else how it ended.
  std::string Ends(const std::function<void()>& action) {
    try {
      action();
    } catch (const test::ProgramEnded& ended) {
      std::string text = "ended " + std::to_string(ended.code);
      for (const std::string& line : finalLines) text += " | " + line;
      return text;
    }
    return "";
  }

  // The screen's rows that hold anything, each on its own line of the text.
  std::string Screen() const {
    std::string text;
    for (const std::string& row : test::RowsOf(ctx.screen))
      if (!row.empty()) text += row + "\n";
    return text;
  }

  static constexpr int kRows = 100;
  FakeClock clock;
  SimPort port{&clock};
  ScriptedKeyboard keys{clock};
  Context ctx{clock, port, keys};
  TestServices services{clock, &ctx};
  ExitChain chain;
  Reader reader;
  Strings finalLines;
  Strings picked;
  std::string dir;
  fs::path was;
};

std::string Shown(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\0' ? std::string("\\0") : std::string(1, c);
  return out;
}

std::string Failed(const std::string& file) {
  return "ended 13 | Exitcode is : 13 |  File " + file + ": " + std::strerror(EACCES);
}

struct Row {
  Shape shape;
  std::string outcome;
};

// The rows of one kind: every shape that keeps the lines as they were gives the
// outcome of CR LF; the others have rows of their own.
std::vector<Row> Rows(const std::string& asWritten, std::vector<Row> others) {
  std::vector<Row> rows;
  for (Shape s : kLineShapes) rows.push_back({s, asWritten});
  rows.insert(rows.end(), others.begin(), others.end());
  return rows;
}

// --- TALVOR.ID: the block of the identity, read at start-up ---

const Content kDescription{
    {"* TS-440 and its family", "ID004", "NAME ONE", "MEMCH 50"},
    /*nulLine=*/2, /*nulAt=*/6,
    "* the long line", "MEMCH 7"};

std::string ReadDescription(Shape shape) {
  Station s;
  s.Place("TALVOR.ID", kDescription, shape);
  // As start-up reads it: before the prompt, without the picker.
  s.ctx.con.pickerAllowed = false;
  RigSpec rigSpec;
  rigSpec.name = "UNREAD";
  std::string text = s.Ends([&] { LoadRigSpec("ID004", s.ctx.con, rigSpec); });
  if (text.empty()) {
    text = "name " + Shown(rigSpec.name) + ", " + std::to_string(rigSpec.memCh + 1) + " channels";
    const std::string screen = s.Screen();
    if (!screen.empty()) text += " | " + screen;
  }
  return text;
}

TEST(BadFile, DescriptionFile) {
  const std::string dir = "<dir>";
  for (const Row& row : Rows("name ONE, 50 channels",
                             {{Shape::Nul, "name O\\0E, 50 channels"},
                              {Shape::LongLine, "name ONE, 50 channels"},
                              {Shape::Directory, "name Uknown, 100 channels |  File <dir>TALVOR.ID doesn't exist\n"},
                              {Shape::Unreadable, Failed("<dir>TALVOR.ID")}})) {
    std::string got = ReadDescription(row.shape);
    // The directory differs from run to run.
    for (std::size_t at; (at = got.find("/tmp/talvor-badfile.")) != std::string::npos;)
      got.replace(at, got.find('/', at + 5) - at + 1, dir);
    EXPECT_EQ(got, row.outcome) << ShapeName(row.shape);
  }
}

// The data directory differs from run to run.
std::string WithoutDir(std::string text, const std::string& dir) {
  for (std::size_t at; (at = text.find(dir)) != std::string::npos;) text.replace(at, dir.size(), "<dir>");
  return text;
}

// --- scripts: RUN at the prompt ---

const Content kScript{
    {"SET FKEY 1 ONE", "SET FKEY 2 TWO"},
    /*nulLine=*/1, /*nulAt=*/12,
    "SOUND ON", "SET FKEY 3 BAD"};

std::string RunScript(Shape shape) {
  Station s;
  s.Place("TEST.RUN", kScript, shape);
  std::string text = s.Ends([&] { s.ctx.dispatcher.Dispatch("RUN TEST"); });
  if (text.empty()) {
    const auto key = [&](int n) {
      const auto& slot = s.ctx.con.fkeys.Slot(0, n);
      return "F" + std::to_string(n) + " " + (slot ? Shown(*slot) : std::string("none"));
    };
    text = std::string("sound ") + (s.ctx.con.soundEnabled ? "on" : "off") + ", " + key(1) + ", " +
           key(2) + ", " + key(3);
    for (const std::string& p : s.picked) text += " | picker " + p;
    const std::string screen = s.Screen();
    if (!screen.empty()) text += " | " + Shown(screen);
  }
  return WithoutDir(text, s.dir);
}

TEST(BadFile, Script) {
  const std::string asWritten = "sound off, F1 ONE, F2 TWO, F3 none | RUN>>> SET FKEY 1 ONE\nRUN>>> SET FKEY 2 TWO\n";
  for (const Row& row : Rows(asWritten,
                             {{Shape::Nul, "sound off, F1 ONE, F2 T\\0O, F3 none | RUN>>> SET FKEY 1 ONE\n"
                                           "RUN>>> SET FKEY 2 T\\0O\n"},
                              {Shape::LongLine, "sound on, F1 ONE, F2 TWO, F3 none | RUN>>> SOUND ON\n"
                                                " OK, SOUND is ON\nRUN>>> SET FKEY 1 ONE\n"
                                                "RUN>>> SET FKEY 2 TWO\n"},
                              {Shape::Directory, "sound off, F1 none, F2 none, F3 none | picker *.RUN"},
                              {Shape::Unreadable, Failed("TEST.RUN")}}))
    EXPECT_EQ(RunScript(row.shape), row.outcome) << ShapeName(row.shape);
}

// --- memory files: MEMORY GET at the prompt ---

const Content kMemories{
    {":05", "14250 USB ;ONE", "7050 LSB ;TWO"},
    /*nulLine=*/2, /*nulAt=*/11,
    "* the long line", "3550 ;BAD"};

// What MEMORY GET of `line` did: the settings the rig received, the notes,
// the picker, and the screen; or how the program ended, and what the rig had
// received by then.
std::string GetMemories(Station& s, const std::string& line) {
  std::string text = s.Ends([&] { s.ctx.dispatcher.Dispatch(line); });
  std::string sent;
  for (const std::string& c : s.port.core().Log())
    if (c.starts_with("MW") || c.starts_with("LK")) sent += c + " ";
  if (!text.empty()) return sent + "| " + text;
  text = sent;
  for (uint8_t ch = 0; ch < 100; ++ch) {
    const std::string note = s.ctx.channels.notes.FirstNote(ch);
    if (!note.empty()) text += std::to_string(ch) + ":" + Shown(note) + " ";
  }
  for (const std::string& p : s.picked) text += "| picker " + p;
  const std::string screen = s.Screen();
  if (!screen.empty()) text += "| " + Shown(screen);
  return text;
}

std::string GetMemories(Shape shape) {
  Station s;
  s.Place("TEST.MEM", kMemories, shape);
  return GetMemories(s, "MEMORY GET TEST");
}

const std::string kStored = "LK1 MW010500014250000200000 MW010600007050000100000 LK0 ";

TEST(BadFile, MemoryFile) {
  const std::string summary =
      " Getting memories from TEST.MEM\n Getting Ch.  6\n Stored 2 records from TEST.MEM to memory\n";
  const std::string asWritten = kStored + "5:ONE 6:TWO | " + summary;
  for (const Row& row : Rows(asWritten,
                             {{Shape::Nul, kStored + "5:ONE 6:T\\0O | " + summary},
                              {Shape::LongLine, asWritten},
                              {Shape::Directory, "| picker *.MEM"},
                              {Shape::Unreadable, "| " + Failed("TEST.MEM")}}))
    EXPECT_EQ(GetMemories(row.shape), row.outcome) << ShapeName(row.shape);
}

// The same shapes in a file that another includes: looked up without the
// picker, and a file that cannot be read ends the program with the panel
// unlocked on the way out.
TEST(BadFile, IncludedMemoryFile) {
  const std::string summary =
      " Getting memories from TEST.MEM\n  Including file INC.MEM\n Getting memories from INC.MEM\n"
      " Getting Ch.  6\n Stored 2 records from INC.MEM to memory\n Stored 0 records from TEST.MEM to memory\n";
  const std::string asWritten = kStored + "5:ONE 6:TWO | " + summary;
  for (const Row& row : Rows(asWritten,
                             {{Shape::Nul, kStored + "5:ONE 6:T\\0O | " + summary},
                              {Shape::LongLine, asWritten},
                              {Shape::Directory, "LK1 LK0 |  Getting memories from TEST.MEM\n File INC.MEM doesn't exist\n"
                                                 " Stored 0 records from TEST.MEM to memory\n"},
                              {Shape::Unreadable, "LK1 LK0 | " + Failed("INC.MEM")}})) {
    Station s;
    s.Place("INC.MEM", kMemories, row.shape);
    s.Place("TEST.MEM", Content{{"$I INC"}, 0, 0, "", ""}, Shape::CrLf);
    EXPECT_EQ(GetMemories(s, "MEMORY GET TEST"), row.outcome) << ShapeName(row.shape);
  }
}

// --- the help file: HELP and HELP TWO ---

const Content kHelp{
    {"&ONE", "first", "&TWO", "second"},
    /*nulLine=*/3, /*nulAt=*/3,
    "text before any topic", "&BAD"};

// The text of the screen when the viewer first waits for a key, frames and
// the blanks around the text left out.
std::string Help(Station& s, const std::string& line, int escapes) {
  std::string first;
  s.keys.beforeWait = [&] {
    if (!first.empty()) return;
    for (const std::string& row : test::RowsOf(s.ctx.screen)) {
      std::string text;
      for (char c : row) text += static_cast<uint8_t>(c) >= 0xB3 && static_cast<uint8_t>(c) <= 0xDA ? ' ' : c;
      text = TrimBoth(text, " ");
      if (!text.empty()) first += (first.empty() ? "" : " / ") + text;
    }
    if (first.empty()) first = "(nothing)";
  };
  for (int i = 0; i < escapes; ++i) s.keys.PushAfter(Key::Char(keys::kEsc), 1'000'000);
  std::string text = s.Ends([&] { s.ctx.dispatcher.Dispatch(line); });
  s.keys.beforeWait = nullptr;
  return text.empty() ? Shown(first) : text;
}

std::string ReadHelp(Shape shape) {
  Station s;
  s.Place("TALVOR.HLP", kHelp, shape);
  const std::string list = Help(s, "HELP", 1);
  const std::string page = Help(s, "HELP TWO", 2);
  return WithoutDir("list: " + list + " | page: " + page, s.dir);
}

TEST(BadFile, HelpFile) {
  const std::string asWritten = "list: ONE          TWO | page: TWO / second";
  const std::string notFound = "Error / HelpFile 'TALVOR.HLP' not found. Press ESC.";
  for (const Row& row : Rows(asWritten,
                             {{Shape::Nul, "list: ONE          TWO | page: TWO / sec\\0nd"},
                              {Shape::LongLine, asWritten},
                              {Shape::Directory, "list: " + notFound + " | page: " + notFound},
                              {Shape::Unreadable, "list: Error / HelpFile 'TALVOR.HLP': Permission denied. Press ESC. | page: "
                                                  "searching ... / Error / HelpFile 'TALVOR.HLP': Permission denied. Press ESC."}}))
    EXPECT_EQ(ReadHelp(row.shape), row.outcome) << ShapeName(row.shape);
}

}  // namespace
}  // namespace talvor
