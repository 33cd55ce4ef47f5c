#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/TextLines.h"
#include "console/Files.h"
#include "tests/console/ConsoleFixture.h"

namespace talvor::test {
namespace {

namespace fs = std::filesystem;

// A scratch directory of files, removed afterwards; `dir` ends in "/".
class FilesTest : public ConsoleTest {
 protected:
  FilesTest() {
    char pattern[] = "/tmp/talvor-files-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    dir = std::string(made) + "/";
  }
  ~FilesTest() override { fs::remove_all(dir); }

  void Touch(const std::string& name) {
    fs::create_directories(fs::path(dir + name).parent_path());
    std::ofstream(dir + name) << "IDENT\n";
  }
  // ResolveFile on a copy; returns the result and leaves the name in `resolved`.
  bool Resolve(const std::string& name, std::string_view ext = ".RUN") {
    resolved = name;
    return con.ResolveFile(resolved, ext);
  }

  std::string dir;
  std::string resolved;
};

TEST_F(FilesTest, DefaultExtensionOnlyWhenThereIsNone) {
  Touch("TEST.RUN");
  Touch("TEST.TXT");
  struct Case {
    std::string typed;
    std::string found;
  } cases[] = {
      {"TEST", "TEST.RUN"}, {"TEST.", "TEST.RUN"}, {"TEST.TXT", "TEST.TXT"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Resolve(dir + c.typed)) << c.typed;
    EXPECT_EQ(resolved, dir + c.found) << c.typed;
  }
  EXPECT_TRUE(Rows().empty());
}

TEST_F(FilesTest, MissingFileIsReportedWithTheNameAsBuilt) {
  Touch("TEST.RUN");
  Touch("other/TEST.RUN");
  Touch("NOEXT");
  EXPECT_FALSE(Resolve(dir + "TEST.MEM"));
  EXPECT_FALSE(Resolve(dir + "NOEXT"));
  EXPECT_FALSE(Resolve(dir + "NOPE"));
  EXPECT_FALSE(Resolve(dir + "GONE/TEST"));
  // At start-up a wildcard name is missing even when files match it.
  EXPECT_FALSE(Resolve(dir + "*.RUN"));
  EXPECT_FALSE(Resolve(dir + "TES?"));
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        " File " + dir + "TEST.MEM doesn't exist",
                        " File " + dir + "NOEXT.RUN doesn't exist",
                        " File " + dir + "NOPE.RUN doesn't exist",
                        " File " + dir + "GONE/TEST.RUN doesn't exist",
                        " File " + dir + "*.RUN doesn't exist",
                        " File " + dir + "TES?.RUN doesn't exist",
                    }));
  EXPECT_EQ(screen.WhereX(), 1);
}

TEST_F(FilesTest, EveryPartIsFoundWithoutRegardToCase) {
  Touch("Data/Scripts/test.run");
  ASSERT_TRUE(Resolve(UpperCase(dir + "data/scripts/test")));
  EXPECT_EQ(resolved, dir + "Data/Scripts/test.run");
  // An upper-cased scratch directory too: the whole path as the dispatcher leaves it.
  EXPECT_EQ(FindPath(UpperCase(dir) + "DATA/SCRIPTS/TEST.RUN"), dir + "Data/Scripts/test.run");
  EXPECT_FALSE(FindPath(dir + "DATA/SCRIPTS/TEST.RUNX"));
}

TEST_F(FilesTest, ExactNameFirstThenTheFirstInByteOrder) {
  Touch("exact.run");
  Touch("EXACT.RUN");
  Touch("tEST.run");
  Touch("Test.run");
  Touch("teST.run");
  EXPECT_EQ(FindPath(dir + "exact.run"), dir + "exact.run");
  EXPECT_EQ(FindPath(dir + "EXACT.RUN"), dir + "EXACT.RUN");
  EXPECT_EQ(FindPath(dir + "Exact.Run"), dir + "EXACT.RUN");
  EXPECT_EQ(FindPath(dir + "TEST.RUN"), dir + "Test.run");
}

TEST_F(FilesTest, OnlyRegularFilesCount) {
  ASSERT_EQ(mkfifo((dir + "PIPE.RUN").c_str(), 0600), 0);
  fs::create_directory(dir + "FOLDER.RUN");
  Touch("real.run");
  fs::create_symlink(dir + "real.run", dir + "LINK.RUN");
  fs::create_symlink(dir + "nowhere", dir + "DANGLING.RUN");
  EXPECT_FALSE(FileExists(dir + "PIPE.RUN")) << "a FIFO would hang RUN";
  EXPECT_FALSE(FileExists(dir + "FOLDER.RUN"));
  EXPECT_FALSE(FileExists(dir + "DANGLING.RUN"));
  EXPECT_TRUE(FileExists(dir + "LINK.RUN"));
  EXPECT_TRUE(FileExists(dir + "REAL.RUN"));
  EXPECT_FALSE(Resolve(dir + "PIPE"));
  EXPECT_FALSE(Resolve(dir + "FOLDER"));
  EXPECT_TRUE(Resolve(dir + "LINK"));
}

TEST_F(FilesTest, PatternsMatchRegularFilesWithoutRegardToCase) {
  Touch("test.run");
  Touch("noext");
  fs::create_directory(dir + "D.MEM");
  EXPECT_TRUE(FileExists(dir + "*.RUN"));
  EXPECT_TRUE(FileExists(dir + "T??T.RUN"));
  Touch("only/noext");
  EXPECT_TRUE(FileExists(dir + "only/*.*")) << "every file, also one without an extension";
  EXPECT_FALSE(FileExists(dir + "only/*.RUN"));
  EXPECT_FALSE(FileExists(dir + "*.MEM")) << "a directory does not match";
  EXPECT_FALSE(FileExists(dir + "X*"));
  EXPECT_FALSE(FileExists(dir + "NODIR/*.RUN"));
  EXPECT_TRUE(HasWildcards("A?"));
  EXPECT_TRUE(HasWildcards("/x/*.MEM"));
  EXPECT_FALSE(HasWildcards("/x/A.MEM"));
}

TEST_F(FilesTest, NamesAreNotCut) {
  const std::string longName = std::string(120, 'L');
  Touch(longName + ".RUN");
  ASSERT_TRUE(Resolve(dir + longName));
  EXPECT_EQ(resolved, dir + longName + ".RUN");
}

TEST_F(FilesTest, PickerTakesOverInTheCommandLoop) {
  Touch("THERE.RUN");
  Touch("TAKEN.RUN");
  con.pickerAllowed = true;
  std::vector<std::string> patterns;
  std::string answer;
  services.pickFile = [&](std::string& name) {
    patterns.push_back(name);
    name = answer;
    return !answer.empty();
  };
  answer = dir + "TAKEN.RUN";
  EXPECT_TRUE(Resolve(dir + "MISSING"));
  EXPECT_EQ(resolved, dir + "TAKEN.RUN");
  // A pattern with matches is shown as it is; one without shows the whole extension.
  EXPECT_TRUE(Resolve(dir + "T*"));
  answer.clear();
  EXPECT_FALSE(Resolve(dir + "X*.RUN"));
  EXPECT_FALSE(Resolve(dir + "NONE.MEM", ".RUN"));
  EXPECT_EQ(patterns, (std::vector<std::string>{dir + "*.RUN", dir + "T*.RUN", dir + "*.RUN",
                                                dir + "*.MEM"}));
  EXPECT_TRUE(Rows().empty()) << "a cancelled picker prints nothing";

  EXPECT_TRUE(Resolve(dir + "THERE"));
  EXPECT_EQ(patterns.size(), 4u) << "an existing file needs no picker";

  services.pickFile = nullptr;
  EXPECT_FALSE(Resolve(dir + "MISSING"));
  EXPECT_EQ(Rows(), std::vector<std::string>{" File " + dir + "MISSING.RUN doesn't exist"});
}

TEST(NameMatches, WildcardsOnTheLastPartWithoutRegardToCase) {
  struct Case {
    std::string pattern, name;
    bool matches;
  } cases[] = {
      {"*.MEM", "x.mem", true},
      {"/any/dir/*.MEM", "X.MEM", true},
      {"*.MEM", "x.mem.bak", false},
      {"*", "a.b.c", true},                // "*" runs over dots
      {"A*C", "a.b.c", true},
      {"*.*", "NOEXT", true},              // every name, as on the PC
      {"*.*", "a.b", true},
      {"X*.*", "XNOEXT", false},           // only "*.*" itself is every name
      {"T??T.RUN", "test.run", true},
      {"T??T.RUN", "tet.run", false},
      {"?", "\xC3\xA4", true},             // one character, however many bytes
      {"??", "\xC3\xA4", false},
      {"*", ".profile", false},            // neither wildcard takes a leading dot
      {"?profile", ".profile", false},
      {".*", ".profile", true},
      {"*.MEM", ".H.MEM", false},
      {"[AB].MEM", "a.mem", false},        // no character classes
      {"[AB].MEM", "[ab].mem", true},
      {"A\\*", "a\\xyz", true},            // no escapes either
      {"A\\*", "a*", false},
      {"*A*B*", "xxaxxbxx", true},
      {"*A*B", "xxaxxbxxc", false},
      {"", "", true},
      {"*", "", true},
      {"?", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NameMatches(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

// Every letter of code page 437 typed finds its partner in the other case on
// disk (UTF-8), and itself.
TEST(NameMatches, CaseFoldingCoversTheLettersOfCodePage437) {
  struct Pair {
    const char* typed;  // code page 437
    const char* other;  // the other case, UTF-8
  } pairs[] = {
      {"\x80", "\xC3\xA7"},      {"\x87", "\xC3\x87"},      {"\x81", "\xC3\x9C"},
      {"\x9A", "\xC3\xBC"},      {"\x82", "\xC3\x89"},      {"\x90", "\xC3\xA9"},
      {"\x83", "\xC3\x82"},      {"\x84", "\xC3\x84"},      {"\x8E", "\xC3\xA4"},
      {"\x85", "\xC3\x80"},      {"\x86", "\xC3\x85"},      {"\x8F", "\xC3\xA5"},
      {"\x88", "\xC3\x8A"},      {"\x89", "\xC3\x8B"},      {"\x8A", "\xC3\x88"},
      {"\x8B", "\xC3\x8F"},      {"\x8C", "\xC3\x8E"},      {"\x8D", "\xC3\x8C"},
      {"\x91", "\xC3\x86"},      {"\x92", "\xC3\xA6"},      {"\x93", "\xC3\x94"},
      {"\x94", "\xC3\x96"},      {"\x99", "\xC3\xB6"},      {"\x95", "\xC3\x92"},
      {"\x96", "\xC3\x9B"},      {"\x97", "\xC3\x99"},      {"\x98", "\xC5\xB8"},
      {"\x9F", "\xC6\x91"},      {"\xA0", "\xC3\x81"},      {"\xA1", "\xC3\x8D"},
      {"\xA2", "\xC3\x93"},      {"\xA3", "\xC3\x9A"},      {"\xA4", "\xC3\x91"},
      {"\xA5", "\xC3\xB1"},      {"\xE0", "\xCE\x91"},      {"\xE1", "\xE1\xBA\x9E"},
      {"\xE2", "\xCE\xB3"},      {"\xE3", "\xCE\xA0"},      {"\xE4", "\xCF\x83"},
      {"\xE4", "\xCF\x82"},      {"\xE5", "\xCE\xA3"},      {"\xE6", "\xCE\x9C"},
      {"\xE7", "\xCE\xA4"},      {"\xE8", "\xCF\x86"},      {"\xED", "\xCE\xA6"},
      {"\xE9", "\xCE\xB8"},      {"\xEA", "\xCF\x89"},      {"\xEB", "\xCE\x94"},
      {"\xEE", "\xCE\x95"},      {"Q", "q"},                {"q", "Q"},
  };
  for (const Pair& p : pairs) {
    EXPECT_TRUE(NameMatches(std::string("X") + p.typed + "Y", std::string("x") + p.other + "y"))
        << "typed " << std::hex << static_cast<int>(static_cast<uint8_t>(p.typed[0]));
    EXPECT_TRUE(NameMatches(p.typed, Cp437ToUtf8(p.typed)));
  }
  // Letters without a case stay apart.
  EXPECT_FALSE(NameMatches("\x84", "a"));
  EXPECT_FALSE(NameMatches("\x82", "E"));
  EXPECT_FALSE(NameMatches("\xE1", "ss"));
}

TEST(NameCodec, NamesStandInTheLocalesSet) {
  const NameCodec utf8("UTF-8");
  EXPECT_TRUE(utf8.IsUtf8());
  EXPECT_TRUE(NameCodec("ANSI_X3.4-1968").IsUtf8()) << "the C locale says nothing about names";
  EXPECT_TRUE(NameCodec("no-such-set").IsUtf8());
  EXPECT_EQ(utf8.ToDisk("\x8E" "RGER.MEM"), "\xC3\x84RGER.MEM");
  EXPECT_EQ(utf8.Shown("/d/\xC3\x84rger/x\x01y\xC5\x81.mem"), "/d/\x8E" "rger/x?y?.mem");
  // Each part on its own: a part that is no UTF-8 is taken as code page 437.
  EXPECT_EQ(utf8.Shown("/\xC3\x9C" "bung/\x8E" "LT.MEM"), "/\x9A" "bung/\x8E" "LT.MEM");
  EXPECT_EQ(utf8.Shown("\x7F\x1B"), "??");

  const NameCodec latin1("ISO-8859-1");
  ASSERT_FALSE(latin1.IsUtf8());
  EXPECT_EQ(latin1.ToDisk("\x8E" "RGER.MEM"), "\xC4RGER.MEM");
  // Box drawing has no form in Latin-1: its UTF-8 stands, no name can hold it.
  EXPECT_EQ(latin1.ToDisk("\xC9"), "\xE2\x95\x94");
  EXPECT_EQ(latin1.Shown("\xC4rger\xE9"), "\x8E" "rger\x82");
  EXPECT_EQ(latin1.Shown("\x85"), "?") << "a control character of Latin-1";
  EXPECT_TRUE(NameMatches("\x84*.MEM", "\xC4RGER.mem", latin1));
  EXPECT_FALSE(NameMatches("\x84*.MEM", "\xC4RGER.mem", utf8)) << "C4h alone is no UTF-8";

  // The environment's locale, whatever the program has set.
  const char* saved = std::getenv("LC_ALL");
  const std::string savedValue = saved ? saved : "";
  setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_TRUE(NameCodec::FromLocale().IsUtf8());
  setenv("LC_ALL", "xx_NOWHERE.ISO-8859-1", 1);
  EXPECT_TRUE(NameCodec::FromLocale().IsUtf8()) << "a locale that is not installed";
  if (saved) setenv("LC_ALL", savedValue.c_str(), 1);
  else unsetenv("LC_ALL");
}

TEST_F(FilesTest, TypedCodePage437NamesFindTheirUtf8NamesOnDisk) {
  const std::string uebung = "\xC3\x9C" "bung";  // Übung
  Touch(uebung + "/\xC3\x84pfel.run");          // Äpfel.run
  Touch("\xC3\xA9t\xC3\xA9.RUN");                // été.RUN
  // As the dispatcher leaves them: upper case, ä and é as code page 437.
  EXPECT_EQ(FindPath(dir + "\x9A" "BUNG/\x8E" "PFEL.RUN"), dir + uebung + "/\xC3\x84pfel.run");
  EXPECT_EQ(FindPath(dir + "\x81" "bung/\x84" "pfel.run"), dir + uebung + "/\xC3\x84pfel.run");
  EXPECT_EQ(FindPath(dir + "\x90T\x90.RUN"), dir + "\xC3\xA9t\xC3\xA9.RUN");
  EXPECT_TRUE(FileExists(dir + "\x9A" "BUNG/\x8E" "PFEL.RUN"));
  EXPECT_TRUE(FileExists(dir + "\x9A" "BUNG/\x8E*"));
  EXPECT_TRUE(FileExists(dir + "\x82" "T?.RUN"));
  EXPECT_TRUE(DirectoryUsable(dir + "\x9A" "BUNG/*.RUN"));
  ASSERT_TRUE(Resolve(dir + "\x9A" "BUNG/\x8E" "PFEL"));
  EXPECT_EQ(resolved, dir + uebung + "/\xC3\x84pfel.run") << "opened by its bytes on disk";
  // A name already on disk, as the picker gives it back, is found by its bytes.
  EXPECT_EQ(FindPath(dir + uebung + "/\xC3\x84pfel.run"), dir + uebung + "/\xC3\x84pfel.run");
  EXPECT_TRUE(FileExists(dir + uebung + "/\xC3\x84pfel.run"));
  EXPECT_EQ(ShownName(dir + uebung + "/\xC3\x84pfel.run"), dir + "\x9A" "bung/\x8E" "pfel.run");
  EXPECT_TRUE(Rows().empty());

  // A missing script in a data directory from disk: the directory shown in code
  // page 437, the typed name as typed.
  EXPECT_FALSE(Resolve(dir + uebung + "/TALVOR"));
  EXPECT_FALSE(Resolve(dir + "\x9A" "BUNG/\x8E" "RGER"));
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        " File " + dir + "\x9A" "bung/TALVOR.RUN doesn't exist",
                        " File " + dir + "\x9A" "BUNG/\x8E" "RGER.RUN doesn't exist",
                    }));
}

TEST_F(FilesTest, PatternsFollowTheOneMatcher) {
  Touch(".hidden.run");
  Touch("[ab].mem");
  Touch("A.MEM.BAK");
  EXPECT_FALSE(FileExists(dir + "*.RUN")) << "a leading dot is not matched";
  EXPECT_TRUE(FileExists(dir + ".*.RUN"));
  EXPECT_FALSE(FileExists(dir + "?.MEM")) << "\"[\" is no character class";
  EXPECT_TRUE(FileExists(dir + "[AB].*"));
  EXPECT_TRUE(FileExists(dir + "[AB].MEM"));
  EXPECT_TRUE(FileExists(dir + "*.BAK"));
  EXPECT_TRUE(FileExists(dir + "A*K"));
}

TEST_F(FilesTest, DirectoryUsableWhenItCanBeSearched) {
  Touch("sub/file");
  EXPECT_TRUE(DirectoryUsable(dir + "SUB/*.MEM"));
  EXPECT_TRUE(DirectoryUsable(dir + "SUB/"));
  EXPECT_EQ(DirectorySearchError(dir + "NONE/*.MEM"), ENOENT);
  EXPECT_EQ(DirectorySearchError(dir + "SUB/FILE/x"), ENOTDIR);
  EXPECT_FALSE(DirectoryUsable(dir + "NONE/*.MEM"));
  const NameParts p = ExpandAndSplit(dir + "SUB/../SUB/./*.MEM");
  EXPECT_EQ(p.directory, dir + "SUB/");
  EXPECT_EQ(p.base, "*");
  EXPECT_EQ(p.extension, ".MEM");
}

TEST(NameParts, ExpandAndSplit) {
  EXPECT_EQ(ExpandName("/a/b/../c/./d"), "/a/c/d");
  EXPECT_EQ(ExpandName("/a//b/"), "/a/b/");
  EXPECT_EQ(ExpandName("/a/b/.."), "/a/");
  EXPECT_EQ(ExpandName("/../.."), "/");
  EXPECT_EQ(ExpandName("x/y.z"), fs::current_path().string() + "/x/y.z");
  EXPECT_EQ(DirectoryPart("/a/b/name.ext"), "/a/b/");
  EXPECT_EQ(NamePart("/a/b/name.ext"), "name");
  EXPECT_EQ(ExtensionPart("/a/b/name.ext"), ".ext");
  EXPECT_EQ(ExtensionPart("/a.b/c"), "");
  EXPECT_EQ(ExtensionPart("/a/c.tar.gz"), ".gz");
  const NameParts p = SplitName("rel.d/TEST.");
  EXPECT_EQ(p.directory, "rel.d/");
  EXPECT_EQ(p.base, "TEST");
  EXPECT_EQ(p.extension, ".");
}

// The data directory from the environment variable TALVOR, or the program's own.
class ProgramDirTest : public FilesTest {
 protected:
  ProgramDirTest() {
    if (const char* v = std::getenv("TALVOR")) saved = v;
    fs::create_directory(dir + "data");
    Touch("file");
  }
  ~ProgramDirTest() override {
    if (saved) setenv("TALVOR", saved->c_str(), 1);
    else unsetenv("TALVOR");
  }
  std::string With(const std::string& value) {
    setenv("TALVOR", value.c_str(), 1);
    return FindProgramDir("TALVOR");
  }
  std::optional<std::string> saved;
};

TEST_F(ProgramDirTest, VariableNamesTheDirectory) {
  const std::string data = dir + "data/";
  struct Case {
    std::string value;
    std::string programDir;
  } cases[] = {
      {dir + "data", data},
      {"  \t" + dir + "data \t ", data},
      {dir + "data/", data},
      {dir + "data/../data/.", data},
      {UpperCase(dir + "data"), data},
      {dir + "missing", ""},
      {dir + "file", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(With(c.value), c.programDir) << '"' << c.value << '"';

  const fs::path cwd = fs::current_path();
  fs::current_path(dir);
  const std::string relative = With("data");
  fs::current_path(cwd);
  EXPECT_EQ(relative, data);
}

TEST_F(ProgramDirTest, WithoutTheVariableTheProgramsDirectory) {
  const std::string exeDir = fs::read_symlink("/proc/self/exe").parent_path().string() + "/";
  unsetenv("TALVOR");
  EXPECT_EQ(FindProgramDir("TALVOR"), exeDir);
  EXPECT_EQ(With(""), exeDir);
}

}  // namespace
}  // namespace talvor::test
