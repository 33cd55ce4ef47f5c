#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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
  con.pickFile = [&](std::string& name) {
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

  con.pickFile = nullptr;
  EXPECT_FALSE(Resolve(dir + "MISSING"));
  EXPECT_EQ(Rows(), std::vector<std::string>{" File " + dir + "MISSING.RUN doesn't exist"});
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
