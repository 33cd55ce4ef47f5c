// Where TALVOR.RUN, TALVOR.ID and TALVOR.HLP are read from: the directories
// found from a made-up environment, the choice for each file among directories
// of the test's own, what --version says of them, and a start-up that takes
// the user's files and the program's side by side.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/Context.h"
#include "app/DataFiles.h"
#include "base/Clock.h"
#include "base/Messages.h"
#include "screen/MemoryTerminal.h"
#include "sim/SimPort.h"
#include "support/TestServices.h"

namespace talvor {
namespace {

namespace fs = std::filesystem;

class DataFilesTest : public ::testing::Test {
 public:
  DataFilesTest() {
    char pattern[] = "/tmp/talvor-datafiles-XXXXXX";
    root = std::string(mkdtemp(pattern)) + "/";
    home = root + "home/";
    user = home + ".config/talvor/";
    program = root + "program/";
    named = root + "named/";
    for (const std::string& d : {user, program, named}) fs::create_directories(d);
  }
  ~DataFilesTest() override { fs::remove_all(root); }

  static void Put(const std::string& path, const std::string& text = "x\n") {
    std::ofstream(path, std::ios::binary) << text;
  }
  // An environment of the test's own; a variable missing from `vars` is unset.
  static EnvironmentLookup Env(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const char* name) -> const char* {
      const auto it = vars.find(name);
      return it == vars.end() ? nullptr : it->second.c_str();
    };
  }
  std::string root, home, user, program, named;
};

// Each file alone, in the user's directory, in the program's, in both, in
// neither, and with TALVOR set: the directory it is read from.
TEST_F(DataFilesTest, EachFileComesFromTheUsersDirectoryFirstThenTheProgramsAndTalvorNamesTheOne) {
  enum Where { kNowhere = 0, kUser = 1, kProgram = 2, kNamed = 4 };
  const struct {
    const char* what;
    int placed;      // where the file is put
    bool talvorSet;  // TALVOR names `named`
    std::string DataFilesTest::*expected;
  } cases[] = {
      {"in the user's directory", kUser, false, &DataFilesTest::user},
      {"in the program's directory", kProgram, false, &DataFilesTest::program},
      {"in both", kUser | kProgram, false, &DataFilesTest::user},
      {"in neither: the program's, for the message", kNowhere, false, &DataFilesTest::program},
      {"TALVOR set, the file in all three", kUser | kProgram | kNamed, true, &DataFilesTest::named},
      {"TALVOR set, the file only the user's", kUser, true, &DataFilesTest::named},
  };
  for (std::string_view name : kDataFileNames) {
    for (const auto& c : cases) {
      for (const std::string& d : {user, program, named}) fs::remove(d + std::string(name));
      if (c.placed & kUser) Put(user + std::string(name));
      if (c.placed & kProgram) Put(program + std::string(name));
      if (c.placed & kNamed) Put(named + std::string(name));
      std::map<std::string, std::string> vars{{"HOME", home}};
      if (c.talvorSet) vars["TALVOR"] = named;
      const DataDirs dirs = FindDataDirs(Env(vars), program);
      EXPECT_EQ(DataFileDir(dirs.user, dirs.program, name), this->*c.expected) << name << ", " << c.what;
    }
  }
}

TEST_F(DataFilesTest, TheUsersFileIsFoundInAnyCaseAndOnlyAsARegularFile) {
  Put(program + "TALVOR.RUN");
  Put(user + "talvor.run");
  EXPECT_EQ(DataFileDir(user, program, "TALVOR.RUN"), user);
  fs::create_directories(user + "TALVOR.ID");
  Put(program + "TALVOR.ID");
  EXPECT_EQ(DataFileDir(user, program, "TALVOR.ID"), program) << "a directory of that name is no file";
  EXPECT_EQ(DataFileDir("", program, "TALVOR.RUN"), program) << "no user's directory";
}

TEST_F(DataFilesTest, TheUsersDirectoryFromTheEnvironment) {
  const struct {
    std::map<std::string, std::string> vars;
    std::string user;
  } cases[] = {
      {{{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/op"}}, "/cfg/talvor/"},
      {{{"XDG_CONFIG_HOME", "/cfg/"}}, "/cfg/talvor/"},
      {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/op"}}, "/home/op/.config/talvor/"},
      {{{"XDG_CONFIG_HOME", "relative/cfg"}, {"HOME", "/home/op"}}, "/home/op/.config/talvor/"},
      {{{"HOME", "/home/op/"}}, "/home/op/.config/talvor/"},
      {{{"HOME", "relative"}}, ""},
      {{{"HOME", ""}}, ""},
      {{}, ""},
      {{{"TALVOR", ""}, {"HOME", "/home/op"}}, "/home/op/.config/talvor/"},
  };
  for (const auto& c : cases) {
    const DataDirs dirs = FindDataDirs(Env(c.vars), program);
    EXPECT_EQ(dirs.user, c.user) << testing::PrintToString(c.vars);
    EXPECT_FALSE(dirs.fromVariable);
    EXPECT_EQ(dirs.program, program);
  }
}

TEST_F(DataFilesTest, TalvorSetNamesTheOneDirectory) {
  const struct {
    std::string value;
    std::string program;
  } cases[] = {
      {named, named},
      {" \t" + root + "named ", named},
      {root + "missing", ""},
  };
  for (const auto& c : cases) {
    const DataDirs dirs = FindDataDirs(Env({{"TALVOR", c.value}, {"HOME", home}}), program);
    EXPECT_TRUE(dirs.fromVariable) << c.value;
    EXPECT_EQ(dirs.user, "") << c.value;
    EXPECT_EQ(dirs.program, c.program) << c.value;
  }
}

// A program in bin/ whose files are in ../share/talvor/ (the package), and one
// beside its files (the build tree, make install), which wins.
TEST_F(DataFilesTest, TheProgramsDirectoryOrShareTalvorBesideIt) {
  const std::string bin = root + "usr/bin/";
  const std::string share = root + "usr/share/talvor/";
  fs::create_directories(bin);
  const auto Program = [&] { return FindDataDirs(Env({{"HOME", home}}), bin).program; };
  EXPECT_EQ(Program(), bin) << "no share/talvor: the program's own directory";
  fs::create_directories(share);
  EXPECT_EQ(Program(), share);
  Put(bin + "TALVOR.HLP");
  EXPECT_EQ(Program(), bin) << "a data file beside the program";
}

TEST_F(DataFilesTest, VersionSaysWhereEachFileWasFound) {
  Put(user + "TALVOR.RUN");
  Put(program + "TALVOR.RUN");
  Put(program + "TALVOR.ID");
  const std::string first = "talvor " + std::string(kVersionNumber);
  EXPECT_EQ(VersionText(FindDataDirs(Env({{"HOME", home}}), program)),
            (std::vector<std::string>{first, "Data files, looked for in this order:", "  " + user, "  " + program,
                                      "TALVOR.RUN  " + user + "TALVOR.RUN", "TALVOR.ID   " + program + "TALVOR.ID",
                                      "TALVOR.HLP  not found"}));
  Put(named + "TALVOR.HLP");
  EXPECT_EQ(VersionText(FindDataDirs(Env({{"HOME", home}, {"TALVOR", named}}), program)),
            (std::vector<std::string>{first, "Data files, looked for only in the directory that TALVOR names:",
                                      "  " + named, "TALVOR.RUN  not found", "TALVOR.ID   not found",
                                      "TALVOR.HLP  " + named + "TALVOR.HLP"}));
  EXPECT_EQ(VersionText(FindDataDirs(Env({{"TALVOR", root + "missing"}}), program))[2],
            "  the current directory (TALVOR names no directory that can be searched)");
}

// Start-up with the user's own description file and start-up script and the
// program's help file: the limits and the script are the user's.
TEST_F(DataFilesTest, StartUpReadsTheUsersFilesAndTheProgramsOthers) {
  Put(user + "TALVOR.ID", "ID004 mine\nNAME MYRIG\nMAXRXFREQ 30000\n");
  Put(user + "TALVOR.RUN", "INFORMATION ON\n");
  Put(program + "TALVOR.ID", "ID004 shipped\nNAME SHIPPED\nMAXRXFREQ 30000\n");
  Put(program + "TALVOR.RUN", "SET FKEY 2 VFO A\n");
  Put(program + "TALVOR.HLP", "help\n");
  FakeClock clock;
  SimPort port{&clock};
  ScriptedKeyboard keys{clock};
  Context ctx{clock, port, keys};
  ctx.con.userDir = user;
  ctx.con.programDir = program;
  ASSERT_EQ(ctx.StartUp("/dev/ttyTEST", true, {}), StartupResult::Connected);
  EXPECT_EQ(ctx.startupNotice, "");
  EXPECT_EQ(ctx.rig.rigSpec.name, "MYRIG");
  std::vector<std::string> dispatched;
  TestServices services{clock, &ctx};
  ctx.con.services = &services;
  services.dispatch = [&](std::string_view line) {
    dispatched.emplace_back(line);
    ctx.dispatcher.Dispatch(line);
  };
  ctx.RunStartupScript();
  EXPECT_EQ(dispatched, std::vector<std::string>{"INFORMATION ON"});
  EXPECT_EQ(DataFileDir(ctx.con, "TALVOR.HLP"), program);
}

}  // namespace
}  // namespace talvor
