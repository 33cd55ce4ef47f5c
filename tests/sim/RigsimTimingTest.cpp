// rigsim --timing: the record of when each command was read and each answer
// written, which the benchmarks measure TALVOR's line by.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/sim/RigsimProcess.h"

namespace talvor::simtest {
namespace {

namespace fs = std::filesystem;

int64_t NowUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

struct Event {
  char kind = '?';
  int64_t first = 0;
  int64_t last = 0;
  int64_t end = 0;  // commands only
  std::string text;
};

// The record as the benchmarks read it: kind, three or two times, the text.
std::vector<Event> ReadRecord(const fs::path& path) {
  std::vector<Event> events;
  std::istringstream lines(ReadFile(path));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    Event e;
    in >> e.kind >> e.first >> e.last;
    if (e.kind == 'C') {
      in >> e.end;
    } else {
      e.end = e.last;
    }
    in.get();  // the one blank before the text
    std::getline(in, e.text);
    events.push_back(e);
  }
  return events;
}

// What a client sends, and what it must find in the record for it.
struct Exchange {
  std::string command;  // with its ";"
  std::string split;    // sent first, a pause before the rest of the command
  std::string commandText;
  std::string answerText;  // empty: no answer
};

const std::vector<Exchange> kExchanges = {
    {"ID;", "", "ID", "ID004"},
    {"FA00007000000;", "", "FA00007000000", ""},
    {"IF;", "", "IF", "IF00007000000     +00000000002000    "},
    {std::string("XX\xff\x01;"), "", "XX\\xFF\\x01", "?"},
    {"FA;", "FA", "FA", "FA00007000000"},
};

struct Sent {
  int64_t beforeUs = 0;     // before the first write
  int64_t splitDoneUs = 0;  // after the pause of a split command
  int64_t answeredUs = 0;   // after its answer came, or after a short wait
};

// Runs the exchanges one after the other: each command once the answer to
// the one before has come.
std::vector<Sent> RunExchanges(PtyClient& client) {
  std::vector<Sent> sent;
  for (const Exchange& x : kExchanges) {
    Sent s;
    s.beforeUs = NowUs();
    std::string rest = x.command;
    if (!x.split.empty()) {
      EXPECT_TRUE(client.Send(x.split));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      s.splitDoneUs = NowUs();
      rest = x.command.substr(x.split.size());
    }
    EXPECT_TRUE(client.Send(rest));
    if (x.answerText.empty()) {
      EXPECT_EQ(client.ReadFor(60), "");
    } else {
      EXPECT_EQ(client.ReadAnswer(), x.answerText + ";");
    }
    s.answeredUs = NowUs();
    sent.push_back(s);
  }
  return sent;
}

// The record holds the exchanges in order, each command's times in order and
// within the time the client saw it take, each answer after its command.
// `stoppedUs`: a moment after the simulator has ended.
void ExpectRecordOf(const std::vector<Event>& events, const std::vector<Sent>& sent, int64_t stoppedUs) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < kExchanges.size(); ++i) {
    const Exchange& x = kExchanges[i];
    SCOPED_TRACE(x.commandText);
    ASSERT_LT(at, events.size());
    const Event& c = events[at++];
    EXPECT_EQ(c.kind, 'C');
    EXPECT_EQ(c.text, x.commandText);
    EXPECT_LE(c.first, c.last);
    EXPECT_LE(c.last, c.end);
    EXPECT_GE(c.first, sent[i].beforeUs);
    EXPECT_LE(c.end, sent[i].answeredUs);
    if (!x.split.empty()) {
      // The first byte came with the first read, the ";" after the pause.
      EXPECT_LT(c.first, sent[i].splitDoneUs);
      EXPECT_GE(c.last, sent[i].splitDoneUs);
    }
    if (x.answerText.empty()) continue;
    ASSERT_LT(at, events.size());
    const Event& a = events[at++];
    EXPECT_EQ(a.kind, 'A');
    EXPECT_EQ(a.text, x.answerText);
    EXPECT_GE(a.first, c.end);
    EXPECT_LE(a.first, a.last);
    // The ";" is stamped once the simulator's write() has returned, which may
    // be after the client has read it: no bound in the client's times. The
    // simulator does one thing at a time, though, so the stamp comes before
    // it reads anything again (the next command's first read), and before
    // it ends.
    EXPECT_LE(a.last, at < events.size() ? events[at].first : stoppedUs);
  }
  EXPECT_EQ(at, events.size());
}

class RigsimTimingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(RigsimBinary())) GTEST_FAIL() << RigsimBinary() << " is not built";
  }
  TempDir dir;
};

TEST_F(RigsimTimingTest, UnpacedRecordHasEveryCommandAndAnswerInOrder) {
  const fs::path record = dir / "rig.timing";
  RigsimProcess sim({"--timing", record.string()});
  PtyClient client(sim.path());
  ASSERT_TRUE(client.ok());
  const std::vector<Sent> sent = RunExchanges(client);
  EXPECT_EQ(sim.Stop(SIGTERM), 0);
  const int64_t stoppedUs = NowUs();
  const std::vector<Event> events = ReadRecord(record);
  ExpectRecordOf(events, sent, stoppedUs);
  // Without pacing the rig acts when the ";" is read.
  for (const Event& e : events) {
    if (e.kind == 'C') {
      EXPECT_EQ(e.end, e.last) << e.text;
    }
  }
}

// Paced, a command's ";" slot ends a whole number of character times after
// the read that brought it: all the command's characters when it came in one
// read, the ";" alone when it came after a pause; an answer's ";" leaves a
// character time for each of its bytes after the command's end at the least.
TEST_F(RigsimTimingTest, PacedRecordShowsTheSlotsOfTheLineSettings) {
  struct Line {
    std::vector<std::string> args;
    double charUs;
  };
  const std::vector<Line> lines = {
      {{}, 11e6 / 4800},
      {{"--baud", "115200", "--framing", "8N1"}, 10e6 / 115200},
  };
  for (const Line& line : lines) {
    SCOPED_TRACE(line.charUs);
    const fs::path record = dir / "rig.timing";
    std::vector<std::string> args = {"--pace", "--timing", record.string()};
    args.insert(args.end(), line.args.begin(), line.args.end());
    RigsimProcess sim(args);
    PtyClient client(sim.path());
    ASSERT_TRUE(client.ok());
    const std::vector<Sent> sent = RunExchanges(client);
    EXPECT_EQ(sim.Stop(SIGTERM), 0);
    const int64_t stoppedUs = NowUs();
    const std::vector<Event> events = ReadRecord(record);
    ExpectRecordOf(events, sent, stoppedUs);

    std::size_t at = 0;
    for (const Exchange& x : kExchanges) {
      ASSERT_LT(at, events.size());
      const Event& c = events[at++];
      const std::size_t lastRead = x.command.size() - x.split.size();
      // Times are whole microseconds, each cut off on its own.
      EXPECT_NEAR(static_cast<double>(c.end - c.last), lastRead * line.charUs, 1.5) << x.commandText;
      if (x.answerText.empty()) continue;
      ASSERT_LT(at, events.size());
      const Event& a = events[at++];
      EXPECT_GE(static_cast<double>(a.first - c.end), line.charUs - 1.5) << x.answerText;
      EXPECT_GE(static_cast<double>(a.last - c.end), (x.answerText.size() + 1) * line.charUs - 1.5)
          << x.answerText;
    }
  }
}

// Pieces with pauses and stray bytes after them: still one line per answer,
// from its first piece to its ";", and the strays are no answer.
TEST_F(RigsimTimingTest, AnAnswerInPiecesIsOneLineWithoutTheStrays) {
  const fs::path record = dir / "rig.timing";
  RigsimProcess sim({"--timing", record.string(), "--dribble", "--noise"});
  PtyClient client(sim.path());
  ASSERT_TRUE(client.ok());
  for (int i = 0; i < 2; ++i) {
    client.Send("ID;");
    EXPECT_EQ(client.ReadAnswer(), "ID004;");
    EXPECT_NE(client.ReadFor(60), "");
  }
  EXPECT_EQ(sim.Stop(SIGTERM), 0);
  const std::vector<Event> events = ReadRecord(record);
  ASSERT_EQ(events.size(), 4u);
  for (std::size_t i = 0; i < events.size(); i += 2) {
    EXPECT_EQ(events[i].kind, 'C');
    EXPECT_EQ(events[i + 1].kind, 'A');
    EXPECT_EQ(events[i + 1].text, "ID004");
    // "ID004;" leaves in two pieces of three, 40 ms apart.
    EXPECT_GE(events[i + 1].last - events[i + 1].first, 39'000);
  }
}

// The record is held back while the line is busy, but a pause of the line
// writes it out without the simulator having to stop.
TEST_F(RigsimTimingTest, AnIdleLineWritesTheRecordOut) {
  const fs::path record = dir / "rig.timing";
  RigsimProcess sim({"--timing", record.string()});
  PtyClient client(sim.path());
  ASSERT_TRUE(client.ok());
  client.Send("ID;");
  EXPECT_EQ(client.ReadAnswer(), "ID004;");
  std::vector<Event> events;
  for (const int64_t deadline = NowMs() + 3000; NowMs() < deadline && events.size() < 2;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    events = ReadRecord(record);
  }
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].text, "ID");
  EXPECT_EQ(events[1].text, "ID004");
}

TEST_F(RigsimTimingTest, HelpNamesTheTimingRecord) {
  std::FILE* help = ::popen((RigsimBinary() + " --help").c_str(), "r");
  ASSERT_NE(help, nullptr);
  std::string text;
  char buf[512];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, help)) > 0;) text.append(buf, n);
  EXPECT_EQ(::pclose(help), 0);
  for (const char* word : {"--timing FILE", "CLOCK_MONOTONIC", "C first last end", "A first last"})
    EXPECT_NE(text.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace talvor::simtest
