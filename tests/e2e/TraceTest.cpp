// TALVOR_TRACE seen from outside: the file after a short session, and the trace
// files that cannot be written, none of which may end the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "e2e/Harness.h"

namespace talvor::e2e {
namespace {

std::vector<std::string> FileLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Traced {
  long long ms = -1;
  char mark = 0;
  std::string text;
};

// The lines after the first, taken apart; a line of another form fails the test.
std::vector<Traced> Entries(const std::vector<std::string>& lines) {
  static const std::regex kLine(R"(^ *(\d+) ([<>!#-]) (.*)$)");
  std::vector<Traced> entries;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::smatch m;
    EXPECT_TRUE(std::regex_match(lines[i], m, kLine)) << "line " << i << ": " << lines[i];
    if (!m.empty()) entries.push_back({std::stoll(m[1]), m[2].str()[0], m[3]});
  }
  return entries;
}

std::string Shell(const Simulator& sim, const std::string& trace) {
  return "TALVOR_COM1='" + sim.Port() + "' TALVOR_TRACE='" + trace + "' '" + Talvor() +
         "' 1; echo \"status=$?\"; sleep 60";
}

void Enter(const Tmux& tmux, const std::string& line) {
  tmux.Type(line);
  tmux.SendKeys({"Enter"});
}

// ID and the start-up exchanges, a command with its answers, a time-out in
// direct mode (a setting gets no answer), and the end.
TEST(Trace, AShortSessionHoldsEveryExchangeInOrder) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  Simulator sim;
  const std::string trace = sim.Dir() + "/cat.trace";
  Tmux tmux(Shell(sim, trace), {{"TALVOR", DataDirWithoutStartupScript(sim.Dir())}});
  ASSERT_TRUE(tmux.WaitFor("TS-440 CI >")) << tmux.Capture();
  Enter(tmux, "VFO A 14250");
  ASSERT_TRUE(tmux.WaitFor("frequency loaded into VFO A")) << tmux.Capture();
  Enter(tmux, "TSCOM");
  ASSERT_TRUE(tmux.WaitFor("to terminate")) << tmux.Capture();
  Enter(tmux, "ID");
  ASSERT_TRUE(tmux.WaitFor("responds with : ID004")) << tmux.Capture();
  Enter(tmux, "RX");
  ASSERT_TRUE(tmux.WaitFor("not responding", std::chrono::seconds(5))) << tmux.Capture();
  Enter(tmux, "EXIT");
  ASSERT_TRUE(tmux.WaitFor("TS-440 CI >")) << tmux.Capture();
  Enter(tmux, "EXIT");
  ASSERT_TRUE(tmux.WaitFor("status=0")) << tmux.Capture();

  const std::vector<std::string> lines = FileLines(trace);
  ASSERT_GE(lines.size(), 8u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d{4} TALVOR V1\.47 )" +
                                                    sim.Port() + " 4800 baud 8N2 RTS/CTS")))
      << lines[0];
  const std::vector<Traced> entries = Entries(lines);
  ASSERT_GE(entries.size(), 5u);
  // The connection test (any answer will do), the identity, reports off.
  EXPECT_EQ(entries[0].text, ";");
  EXPECT_EQ(entries[1].mark, '<');
  EXPECT_EQ(entries[2].text, "ID;");
  EXPECT_EQ(entries[3].text, "ID004;");
  EXPECT_EQ(entries[3].mark, '<');
  EXPECT_EQ(entries[4].text, "AI0;");

  // Every command the rig received is a line of the trace, in the same order.
  std::vector<std::string> sent;
  for (const Traced& e : entries)
    if (e.mark == '>') sent.push_back(e.text.substr(0, e.text.size() - 1));
  EXPECT_EQ(sent, sim.Commands());

  auto find = [&](char mark, const std::string& text, std::size_t from) {
    for (std::size_t i = from; i < entries.size(); ++i)
      if (entries[i].mark == mark && entries[i].text == text) return i;
    return entries.size();
  };
  const std::size_t load = find('>', "FA00014250000;", 5);
  EXPECT_LT(load, entries.size()) << "the frequency loaded";
  const std::size_t id = find('>', "ID;", load);
  ASSERT_LT(id + 1, entries.size()) << "ID typed in direct mode";
  EXPECT_EQ(entries[id + 1].text, "ID004;");
  const std::size_t rx = find('>', "RX;", id);
  ASSERT_LT(rx + 1, entries.size()) << "RX typed in direct mode";
  EXPECT_EQ(entries[rx + 1].mark, '!');
  EXPECT_EQ(entries[rx + 1].text, "time-out: no answer");
  const long long waited = entries[rx + 1].ms - entries[rx].ms;
  EXPECT_GT(waited, 1900);
  EXPECT_LT(waited, 2500);
  for (std::size_t i = 1; i < entries.size(); ++i) EXPECT_GE(entries[i].ms, entries[i - 1].ms) << i;
  EXPECT_EQ(entries.back().mark, '#');
  EXPECT_EQ(entries.back().text, "end, exit code 0");
}

// Without a terminal start-up ends at the screen (status 25), after "AI0":
// far enough to see that a trace file which fails did not stop it.
TEST(Trace, AFileThatFailsIsNamedAndStartUpGoesOn) {
  Simulator sim;
  const std::string fifo = sim.Dir() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string readOnly = sim.Dir() + "/read-only.trace";
  { std::ofstream(readOnly) << ""; }
  chmod(readOnly.c_str(), 0400);
  struct Case {
    std::string file;
    std::string line;  // empty: no line about the trace at all
    bool onlyAsUser = false;
  };
  const std::vector<Case> cases = {
      {"/nonexistent/cat.trace", " TALVOR_TRACE /nonexistent/cat.trace: No such file or directory; nothing is traced"},
      {sim.Dir(), " TALVOR_TRACE " + sim.Dir() + ": Is a directory; nothing is traced"},
      {fifo, " TALVOR_TRACE " + fifo + ": No such device or address; nothing is traced"},
      {"/dev/full", " TALVOR_TRACE /dev/full: No space left on device; the trace stops here"},
      {readOnly, " TALVOR_TRACE " + readOnly + ": Permission denied; nothing is traced", true},
      {"", ""},
  };
  for (const Case& c : cases) {
    if (c.onlyAsUser && geteuid() == 0) continue;  // root writes a read-only file all the same
    Simulator rig;
    const RunResult r = RunProcess({Talvor(), "1"}, {{"TALVOR_COM1", rig.Port()}, {"TALVOR_TRACE", c.file}});
    EXPECT_EQ(r.status, ENOTTY) << c.file << "\n" << r.out;
    EXPECT_EQ(rig.Commands(), (std::vector<std::string>{"", "ID", "AI0"})) << c.file;
    const std::size_t at = r.out.find(" TALVOR_TRACE");
    if (c.line.empty()) {
      EXPECT_EQ(at, std::string::npos) << r.out;
      continue;
    }
    EXPECT_NE(r.out.find(c.line + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(" TALVOR_TRACE", at + 1), std::string::npos) << "told once\n" << r.out;
  }
}

TEST(Trace, TalvorsOwnTerminalIsRefusedOnTheScreen) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  Simulator sim;
  Tmux tmux(Shell(sim, "/dev/tty"), {{"TALVOR", DataDirWithoutStartupScript(sim.Dir())}});
  ASSERT_TRUE(tmux.WaitFor("TS-440 CI >")) << tmux.Capture();
  // Under the banner, since the screen was cleared after start-up printed it.
  EXPECT_NE(tmux.Capture().find(" TALVOR_TRACE /dev/tty: this is TALVOR's own terminal; nothing is traced"),
            std::string::npos)
      << tmux.Capture();
  Enter(tmux, "EXIT");
  EXPECT_TRUE(tmux.WaitFor("status=0")) << tmux.Capture();
}

// A reader that goes away while TALVOR runs: the next exchange's write fails,
// the notice comes once, before the next prompt, and the rig is still served.
TEST(Trace, AReaderGoneStopsTheTraceWithOneNotice) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  Simulator sim;
  const std::string fifo = sim.Dir() + "/live";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  Tmux tmux(Shell(sim, fifo), {{"TALVOR", DataDirWithoutStartupScript(sim.Dir())}});
  ASSERT_TRUE(tmux.WaitFor("TS-440 CI >")) << tmux.Capture();
  char buf[4096];
  const ssize_t n = read(reader, buf, sizeof buf);
  ASSERT_GT(n, 0);
  EXPECT_NE(std::string(buf, static_cast<std::size_t>(n)).find("> AI0;"), std::string::npos);
  close(reader);

  Enter(tmux, "VFO A 14250");
  const std::string notice = " TALVOR_TRACE " + fifo + ": " + std::strerror(EPIPE) + "; the trace stops here";
  ASSERT_TRUE(tmux.WaitFor(notice)) << tmux.Capture();
  Enter(tmux, "VFO A 7050");
  auto count = [](const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  const std::string loaded = "frequency loaded into VFO A";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (count(tmux.Capture(), loaded) < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string screen = tmux.Capture();
  EXPECT_EQ(count(screen, loaded), 2) << screen;
  EXPECT_EQ(count(screen, notice), 1) << "told once\n" << screen;
  Enter(tmux, "EXIT");
  ASSERT_TRUE(tmux.WaitFor("status=0")) << tmux.Capture();
  const std::vector<std::string> commands = sim.Commands();
  EXPECT_NE(std::find(commands.begin(), commands.end(), "FA00007050000"), commands.end());
}

}  // namespace
}  // namespace talvor::e2e
