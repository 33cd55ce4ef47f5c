// The CAT trace: what the exchange writes into it, when it reaches the file,
// and what happens when the file cannot take it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "link/CatTrace.h"
#include "link/Exchange.h"
#include "link/FakePort.h"

namespace talvor {
namespace {

constexpr int64_t kMs = 1'000'000;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One trace line taken apart: milliseconds, mark, text.
struct Traced {
  long long ms = -1;
  char mark = 0;
  std::string text;
  bool operator==(const Traced&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Traced& t) {
  return os << t.ms << " '" << t.mark << "' " << t.text;
}

Traced Parse(const std::string& line) {
  static const std::regex kLine(R"(^ *(\d+) (.) (.*)$)");
  std::smatch m;
  if (!std::regex_match(line, m, kLine)) return {-1, '?', line};
  return {std::stoll(m[1]), m[2].str()[0], m[3]};
}

class CatTraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/talvor-trace.XXXXXX";
    dir = mkdtemp(tmpl);
    path = dir + "/cat.trace";
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

  // A trace on `path`, attached to the exchange; times count from now.
  CatTrace& Attach() {
    std::string reason;
    trace = CatTrace::Open(path, clock, &reason);
    EXPECT_NE(trace, nullptr) << reason;
    link.SetTrace(trace.get());
    return *trace;
  }
  std::vector<Traced> Written() const {
    std::vector<Traced> lines;
    for (const std::string& l : LinesOf(ReadFile(path))) lines.push_back(Parse(l));
    return lines;
  }

  std::string dir, path;
  FakeClock clock;
  FakePort port{clock};
  Exchange link{port, clock};
  std::unique_ptr<CatTrace> trace;
};

TEST_F(CatTraceTest, QueryAndSettingAreLinesWithTheirTimesAndSemicolons) {
  Attach();
  port.SetWireNsPerChar(2 * kMs);
  port.Answer("ID", std::vector<FakePort::Piece>{{40 * kMs, "ID004;"}});
  clock.Advance(5 * kMs);
  std::string answer;
  ASSERT_TRUE(link.Query("ID", answer));
  link.SendCommand("AI0");
  // "ID;" is written at 5 ms and its ";" has crossed the wire at 11 ms; the
  // answer comes 40 ms after that, and "AI0;" is written at once.
  EXPECT_EQ(Written(), (std::vector<Traced>{{5, '>', "ID;"}, {51, '<', "ID004;"}, {51, '>', "AI0;"}}));
  EXPECT_EQ(answer, "ID004");
}

// Nothing of an exchange reaches the file while it runs, all of it once it
// has ended: one write for a command and its answer.
TEST_F(CatTraceTest, AnExchangeReachesTheFileWhenItEnds) {
  Attach();
  port.Answer("IF", std::vector<FakePort::Piece>{{100 * kMs, "IF0001"}, {100 * kMs, "4250000;"}});
  std::string midway = "not read";
  port.At(clock.NowNs() + 150 * kMs, [&] { midway = ReadFile(path); });
  std::string answer;
  ASSERT_TRUE(link.Query("IF", answer));
  EXPECT_EQ(midway, "");
  EXPECT_EQ(Written(), (std::vector<Traced>{{0, '>', "IF;"}, {200, '<', "IF00014250000;"}}));

  // A setting is an exchange of its own, written when it has gone out.
  port.SetWireNsPerChar(10 * kMs);
  port.At(clock.NowNs() + 5 * kMs, [&] { midway = ReadFile(path); });
  link.SendCommand("RX");
  EXPECT_EQ(LinesOf(midway).size(), 2u);
  EXPECT_EQ(Written().size(), 3u);
}

TEST_F(CatTraceTest, StrayBytesAreShownAsDiscardedAndStillDiscarded) {
  Attach();
  port.Deliver("IF00014250000;\r\x01");
  port.Answer("FA", "FA00007000000;");
  std::string answer;
  ASSERT_TRUE(link.Query("FA", answer));
  EXPECT_EQ(answer, "FA00007000000");
  EXPECT_EQ(port.flushes().size(), 1u);
  EXPECT_EQ(Written(), (std::vector<Traced>{{0, '-', "IF00014250000;\\x0D\\x01"},
                                            {0, '>', "FA;"},
                                            {0, '<', "FA00007000000;"}}));
  // Nothing stray, no line for it.
  link.SendCommand("RX");
  EXPECT_EQ(Written().back(), (Traced{0, '>', "RX;"}));
  EXPECT_EQ(Written().size(), 4u);
}

// What an answer's letters leave in front of them is traced as discarded,
// between the command and the answer: noise, and a stray piece with its ";".
// A piece that never gets its ";" is the time-out's.
TEST_F(CatTraceTest, BytesInFrontOfAnAnswerAreShownAsDiscarded) {
  Attach();
  port.Answer("ID", std::vector<FakePort::Piece>{{10 * kMs, "\xFF\r"}, {10 * kMs, "FA00014250000;\x11ID004;"}});
  port.Answer("LK", std::vector<FakePort::Piece>{{10 * kMs, "#LK"}});
  std::string answer;
  ASSERT_TRUE(link.Query("ID", answer));
  EXPECT_EQ(answer, "ID004");
  EXPECT_FALSE(link.Query("LK", answer));
  EXPECT_EQ(Written(), (std::vector<Traced>{{0, '>', "ID;"},
                                            {20, '-', "\\xFF\\x0DFA00014250000;"},
                                            {20, '-', "\\x11"},
                                            {20, '<', "ID004;"},
                                            {20, '>', "LK;"},
                                            {(20 * kMs + TicksToNs(kReceiveTimeoutTicks + 1)) / kMs, '!',
                                             "time-out: no \";\" after #LK"}}));
}

TEST_F(CatTraceTest, EveryFailureOfTheLinkIsALineOfItsOwn) {
  const int64_t sendLimit = TicksToNs(kSendTimeoutTicks) / kMs;
  const int64_t receiveLimit = TicksToNs(kReceiveTimeoutTicks + 1) / kMs;
  struct Case {
    const char* name;
    std::function<void(FakePort&, FakeClock&)> arrange;
    std::vector<Traced> lines;
  };
  const Case cases[] = {
      {"silent rig", [](FakePort&, FakeClock&) {},
       {{0, '>', "IF;"}, {receiveLimit, '!', "time-out: no answer"}}},
      {"answer cut short",
       [](FakePort& p, FakeClock&) { p.Answer("IF", "IF0001\x7F"); },
       {{0, '>', "IF;"}, {receiveLimit, '!', "time-out: no \";\" after IF0001\\x7F"}}},
      {"held off by CTS", [](FakePort& p, FakeClock&) { p.HoldCts(true); },
       {{0, '>', "IF;"}, {sendLimit, '!', "time-out: the command has not gone out"}}},
      {"no room to send",
       [](FakePort& p, FakeClock&) {
         p.HoldCts(true);
         p.WriteBlock(std::string(kRingSize, 'x'));
       },
       {{sendLimit, '!', "time-out: not sent: IF;"}}},
      {"device gone", [](FakePort& p, FakeClock&) { p.Vanish(); }, {{0, '!', "the device has gone away"}}},
      {"device gone while waiting for the answer",
       [](FakePort& p, FakeClock& clk) { p.At(clk.NowNs() + 300 * kMs, [&p] { p.Vanish(); }); },
       {{0, '>', "IF;"}, {300, '!', "the device has gone away"}}},
  };
  for (const Case& c : cases) {
    FakeClock clk;
    FakePort p(clk);
    Exchange x(p, clk);
    const std::string file = dir + "/" + std::to_string(&c - cases);
    std::string reason;
    std::unique_ptr<CatTrace> t = CatTrace::Open(file, clk, &reason);
    ASSERT_NE(t, nullptr) << reason;
    x.SetTrace(t.get());
    c.arrange(p, clk);
    std::string answer;
    EXPECT_FALSE(x.Query("IF", answer)) << c.name;
    std::vector<Traced> lines;
    for (const std::string& l : LinesOf(ReadFile(file))) lines.push_back(Parse(l));
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

// The exit chain sends "RX" from inside a wait of another exchange (a signal
// while an answer is awaited) and ends the process right after: that command
// is written when it has gone out, not with the exchange it interrupted.
TEST_F(CatTraceTest, ACommandSentFromInsideAnExchangeIsWrittenAtItsOwnEnd) {
  // "IF;" takes 300 ms on the wire; "RX" comes while it goes out, or while its
  // answer is awaited.
  for (const int64_t atMs : {150, 500}) {
    FakeClock clk;
    FakePort p(clk);
    Exchange x(p, clk);
    const std::string file = dir + "/" + std::to_string(atMs);
    std::unique_ptr<CatTrace> t = CatTrace::Open(file, clk, nullptr);
    ASSERT_NE(t, nullptr);
    x.SetTrace(t.get());
    p.SetWireNsPerChar(100 * kMs);
    std::string whenRxWasSent;
    p.At(clk.NowNs() + atMs * kMs, [&] {
      x.SendCommand("RX");
      whenRxWasSent = ReadFile(file);
    });
    std::string answer;
    EXPECT_FALSE(x.Query("IF", answer));
    EXPECT_EQ(LinesOf(whenRxWasSent),
              (std::vector<std::string>{"       0 > IF;", "     " + std::to_string(atMs) + " > RX;"}))
        << atMs;
  }
}

TEST_F(CatTraceTest, AnExchangeWithoutATraceIsTheSame) {
  port.Deliver("AI1;");
  port.Answer("ID", "ID004;");
  std::string answer;
  ASSERT_TRUE(link.Query("ID", answer));
  EXPECT_EQ(answer, "ID004");
  EXPECT_EQ(port.wire(), "ID;");
  EXPECT_EQ(port.flushes().size(), 1u);
}

TEST(TraceText, BytesOutsidePrintableAsciiAreEscaped) {
  const std::pair<std::string, std::string> cases[] = {
      {"FA00014250000;", "FA00014250000;"},
      {" ~", " ~"},
      {std::string("\0", 1), "\\x00"},
      {"\x1F\x7F\x80\xFF", "\\x1F\\x7F\\x80\\xFF"},
      {"a\tb\r\n", "a\\x09b\\x0D\\x0A"},
      {"", ""},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(TraceText(bytes), text);
}

TEST_F(CatTraceTest, TheFirstLineNamesTheRunAndAppendsToWhatWasThere) {
  { std::ofstream(path) << "an earlier run\n"; }
  CatTrace& t = Attach();
  t.Begin("/dev/serial/by-id/usb-FTDI\x01", "4800 baud 8N2 RTS/CTS");
  const std::vector<std::string> lines = LinesOf(ReadFile(path));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "an earlier run");
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d{4} TALVOR V1\.47 )"
                                                    R"(/dev/serial/by-id/usb-FTDI\\x01 4800 baud 8N2 RTS/CTS)")))
      << lines[1];
}

TEST_F(CatTraceTest, AFileThatCannotBeOpenedIsRefusedWithTheReason) {
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  const std::pair<std::string, std::string> cases[] = {
      {dir + "/missing/cat.trace", std::strerror(ENOENT)},
      {dir, std::strerror(EISDIR)},
      {dir + "/fifo", std::strerror(ENXIO)},  // nobody reading it
      {"", std::strerror(ENOENT)},
      {dir + "/" + std::string(300, 'x'), std::strerror(ENAMETOOLONG)},
  };
  for (const auto& [file, reason] : cases) {
    std::string why;
    EXPECT_EQ(CatTrace::Open(file, clock, &why), nullptr) << file;
    EXPECT_EQ(why, reason) << file;
  }
}

// A full disk stops the trace, tells why once, and the exchanges go on.
TEST_F(CatTraceTest, AWriteErrorStopsTheTraceAndNotTheLink) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "no /dev/full here";
  CatTrace t(full, clock);
  link.SetTrace(&t);
  port.Answer("ID", "ID004;");
  std::string answer;
  ASSERT_TRUE(link.Query("ID", answer));
  EXPECT_FALSE(t.Running());
  EXPECT_EQ(t.TakeStopReason(), std::strerror(ENOSPC));
  EXPECT_EQ(t.TakeStopReason(), "");
  port.Deliver("AI1;");
  answer.clear();
  EXPECT_TRUE(link.Query("ID", answer));
  EXPECT_EQ(answer, "ID004");
  EXPECT_EQ(port.wire(), "ID;ID;");
  EXPECT_EQ(port.flushes().size(), 2u);
}

// A pipe whose reader has stopped reading: the trace never waits for it, keeps
// what the pipe cannot take for a while, then gives up.
TEST_F(CatTraceTest, AStalledReaderStopsTheTraceWithoutEverBlocking) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
  CatTrace t(fds[1], clock);
  const std::string answer(200, 'A');
  int flushes = 0;
  while (t.Running() && flushes < 10'000) {
    t.Answer(answer);
    t.Flush();
    ++flushes;
  }
  EXPECT_FALSE(t.Running());
  EXPECT_EQ(t.TakeStopReason(), "the reader of the trace does not keep up");
  // What the pipe took is whole lines of the trace, in order.
  std::string got(1 << 20, '\0');
  const ssize_t n = read(fds[0], got.data(), got.size());
  close(fds[0]);
  ASSERT_GT(n, 0);
  got.resize(static_cast<std::size_t>(n));
  const std::vector<std::string> lines = LinesOf(got);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(Parse(lines.front()), (Traced{0, '<', answer}));
}

TEST_F(CatTraceTest, AReaderThatCatchesUpGetsTheLinesKeptMeanwhile) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
  const int capacity = fcntl(fds[1], F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  CatTrace t(fds[1], clock);
  const std::string text(89, 'B');  // 101 bytes a line with its time and mark
  const int count = capacity / 101 + 20;  // a pipe full, and some lines more
  for (int i = 0; i < count; ++i) {
    t.Line('<', text);
    t.Flush();
  }
  ASSERT_TRUE(t.Running());
  std::string got;
  char buf[65536];
  auto drain = [&] {
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  };
  drain();
  t.Flush();
  drain();
  close(fds[0]);
  EXPECT_EQ(got.size(), static_cast<std::size_t>(count) * 101);
  EXPECT_EQ(LinesOf(got).size(), static_cast<std::size_t>(count));
}

}  // namespace
}  // namespace talvor
