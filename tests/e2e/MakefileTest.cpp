// What `make demo` and `make check` would build, read from make's dry run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/Harness.h"

namespace talvor::e2e {
namespace {

// The commands `make -n goal` would run, one per line, in order.
std::vector<std::string> DryRun(const std::string& goal,
                                const std::vector<std::string>& more = {}) {
  const char* source = std::getenv("TALVOR_SOURCE");
  // A make above this test (make check) must not lend it its flags.
  std::vector<std::string> argv{"/usr/bin/env", "-u", "MAKEFLAGS", "-u", "MFLAGS", "-u",
                                "MAKELEVEL", "make", "--no-print-directory", "-n", "-C",
                                source ? source : ".", goal, "BUILD=/nonexistent/talvor-build",
                                "JOBS=2"};
  argv.insert(argv.end(), more.begin(), more.end());
  const RunResult r = RunProcess(argv);
  EXPECT_EQ(r.status, 0) << r.out;
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The cmake --build commands among `lines`, and whether `then` comes after the last.
struct Builds {
  std::vector<std::vector<std::string>> targets;  // one list per build; empty: everything
  bool configured = false;
  bool thenRuns = false;
};

Builds BuildsOf(const std::vector<std::string>& lines, const std::string& then) {
  Builds b;
  for (const std::string& line : lines) {
    const std::vector<std::string> w = Words(line);
    if (w.size() >= 2 && w[0] == "cmake" && w[1] == "-S") b.configured = b.targets.empty();
    if (w.size() >= 2 && w[0] == "cmake" && w[1] == "--build") {
      std::vector<std::string> targets;
      for (size_t i = 2; i < w.size(); ++i)
        if (w[i] == "--target" || w[i] == "-t")
          while (i + 1 < w.size() && w[i + 1][0] != '-') targets.push_back(w[++i]);
      b.targets.push_back(targets);
      b.thenRuns = false;
    }
    if (line.find(then) != std::string::npos) b.thenRuns = !b.targets.empty();
  }
  return b;
}

TEST(Makefile, DemoBuildsOnlyTheProgramAndTheSimulator) {
  if (!OnPath("make")) GTEST_SKIP() << "make is not installed";
  const std::vector<std::string> demo = DryRun("demo");
  const Builds b = BuildsOf(demo, "sim/demo.sh");
  EXPECT_TRUE(b.configured) << testing::PrintToString(demo);
  ASSERT_EQ(b.targets.size(), 1u) << testing::PrintToString(demo);
  EXPECT_EQ(b.targets[0], (std::vector<std::string>{"talvor", "rigsim"}));
  EXPECT_TRUE(b.thenRuns) << "the demo starts once they are built";
  bool depsChecked = false;
  for (const std::string& line : demo)
    depsChecked |= line.find("apt-get install") != std::string::npos;
  EXPECT_TRUE(depsChecked) << "the missing packages are still looked for";
}

TEST(Makefile, CheckBuildsEverythingBeforeTheTests) {
  if (!OnPath("make")) GTEST_SKIP() << "make is not installed";
  const std::vector<std::string> check = DryRun("check");
  const Builds b = BuildsOf(check, "ctest");
  EXPECT_TRUE(b.configured) << testing::PrintToString(check);
  ASSERT_EQ(b.targets.size(), 1u) << testing::PrintToString(check);
  EXPECT_EQ(b.targets[0], std::vector<std::string>{}) << "no target named: all of them";
  EXPECT_TRUE(b.thenRuns);
}

// The sanitized suite has a tree of its own, whatever BUILD says, and every
// program the tests start writes its reports under it.
TEST(Makefile, SanitizedCheckBuildsIntoItsOwnTreeAndLooksForReports) {
  if (!OnPath("make")) GTEST_SKIP() << "make is not installed";
  const std::vector<std::string> check =
      DryRun("check", {"SANITIZE=1", "SAN_BUILD=/nonexistent/talvor-san"});
  const Builds b = BuildsOf(check, "ctest");
  EXPECT_TRUE(b.configured) << testing::PrintToString(check);
  ASSERT_EQ(b.targets.size(), 1u) << testing::PrintToString(check);
  EXPECT_TRUE(b.thenRuns);
  bool configuredSanitized = false, reportsKept = false, reportsLookedFor = false;
  for (const std::string& line : check) {
    const std::vector<std::string> w = Words(line);
    if (w.size() >= 5 && w[0] == "cmake" && w[1] == "-S") {
      EXPECT_EQ(w[4], "/nonexistent/talvor-san") << line;
      configuredSanitized = line.find("-DTALVOR_SANITIZE=ON") != std::string::npos;
    }
    const std::string reports = "log_path=/nonexistent/talvor-san/reports/";
    if (line.find("ctest") != std::string::npos)
      reportsKept = line.find(reports + "asan") != std::string::npos &&
                    line.find(reports + "ubsan") != std::string::npos;
    reportsLookedFor |= line.find("ls -A /nonexistent/talvor-san/reports") != std::string::npos;
  }
  EXPECT_TRUE(configuredSanitized) << testing::PrintToString(check);
  EXPECT_TRUE(reportsKept) << testing::PrintToString(check);
  EXPECT_TRUE(reportsLookedFor) << testing::PrintToString(check);
}

// make fuzz builds only the fuzz targets, with clang, in the fuzz tree.
TEST(Makefile, FuzzBuildsTheFuzzTargetsWithClangInTheirOwnTree) {
  if (!OnPath("make")) GTEST_SKIP() << "make is not installed";
  const std::vector<std::string> fuzz = DryRun("fuzz", {"FUZZ_BUILD=/nonexistent/talvor-fuzz"});
  const Builds b = BuildsOf(fuzz, "tests/fuzz/run.sh");
  ASSERT_EQ(b.targets.size(), 1u) << testing::PrintToString(fuzz);
  EXPECT_EQ(b.targets[0], std::vector<std::string>{"fuzz_targets"});
  EXPECT_TRUE(b.thenRuns);
  bool clang = false;
  for (const std::string& line : fuzz)
    clang |= line.find("-B /nonexistent/talvor-fuzz") != std::string::npos &&
             line.find("-DCMAKE_CXX_COMPILER=clang++") != std::string::npos &&
             line.find("-DTALVOR_FUZZ=ON") != std::string::npos;
  EXPECT_TRUE(clang) << testing::PrintToString(fuzz);
}

// The soak runs the program and the simulator for as long as it is told, and
// only when asked: make check never starts it.
TEST(Makefile, SoakBuildsTheProgramAndTheSimulatorAndIsNoPartOfCheck) {
  if (!OnPath("make")) GTEST_SKIP() << "make is not installed";
  const std::vector<std::string> soak = DryRun("soak");
  const Builds b = BuildsOf(soak, "bench/soak.py");
  EXPECT_TRUE(b.configured) << testing::PrintToString(soak);
  ASSERT_EQ(b.targets.size(), 1u) << testing::PrintToString(soak);
  EXPECT_EQ(b.targets[0], (std::vector<std::string>{"talvor", "rigsim"}));
  EXPECT_TRUE(b.thenRuns);
  bool seconds = false;
  for (const std::string& line : soak) seconds |= line.find("SOAK_SECONDS=1800 ") != std::string::npos;
  EXPECT_TRUE(seconds) << "half an hour unless told otherwise\n" << testing::PrintToString(soak);
  for (const std::string& line : DryRun("check")) EXPECT_EQ(line.find("soak"), std::string::npos) << line;
}

// make deb builds the package from a copy of the tree in its own directory,
// with the changelog's version checked against VERSION first and lintian
// after; make check neither builds nor needs it.
TEST(Makefile, DebBuildsACopyOfTheTreeInItsOwnDirectoryAndLintsThePackage) {
  if (!OnPath("make")) GTEST_SKIP() << "make is not installed";
  const std::vector<std::string> deb = DryRun("deb", {"DEB_BUILD=/nonexistent/talvor-deb"});
  // Where each step stands in the dry run, or -1.
  auto at = [&](const std::string& text) {
    for (std::size_t i = 0; i < deb.size(); ++i)
      if (deb[i].find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
  };
  const int deps = at("apt-get install"), version = at("dpkg-parsechangelog"),
            copy = at("tar -x -C /nonexistent/talvor-deb/talvor-"),
            build = at("dpkg-buildpackage"), lint = at("lintian --");
  EXPECT_GE(deps, 0) << testing::PrintToString(deb);
  EXPECT_GT(version, deps) << testing::PrintToString(deb);
  EXPECT_GT(copy, version) << testing::PrintToString(deb);
  EXPECT_GT(build, copy) << testing::PrintToString(deb);
  ASSERT_GT(build, 0);
  EXPECT_NE(deb[build - 1].find("cd /nonexistent/talvor-deb/talvor-"), std::string::npos) << "in the copy";
  EXPECT_NE(deb[build].find("dpkg-buildpackage -us -uc -b"), std::string::npos) << deb[build];
  EXPECT_GT(lint, build) << testing::PrintToString(deb);
  EXPECT_NE(deb[lint].find("--fail-on error /nonexistent/talvor-deb/talvor_"), std::string::npos) << deb[lint];
  for (const std::string& line : DryRun("check")) {
    EXPECT_EQ(line.find("dpkg-buildpackage"), std::string::npos) << line;
    EXPECT_EQ(line.find("debhelper"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace talvor::e2e
