#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "link/CatTrace.h"
#include "link/Exchange.h"
#include "link/FakePort.h"

namespace talvor {
namespace {

constexpr int64_t kMs = 1'000'000;
// The moments at which a send and a receive give up.
const int64_t kSendLimit = TicksToNs(kSendTimeoutTicks);
const int64_t kReceiveLimit = TicksToNs(kReceiveTimeoutTicks + 1);

class ExchangeTest : public ::testing::Test {
 protected:
  FakeClock clock;
  FakePort port{clock};
  Exchange link{port, clock};

  int64_t Now() { return clock.NowNs(); }
  std::vector<std::string> Commands() const {
    std::vector<std::string> texts;
    for (const auto& r : port.received()) texts.push_back(r.text);
    return texts;
  }
};

TEST_F(ExchangeTest, QueryReturnsAnswerWithoutSemicolon) {
  port.Answer("ID", "ID004;");
  std::string answer;
  EXPECT_TRUE(link.Query("ID", answer));
  EXPECT_FALSE(link.LinkFailed());
  EXPECT_EQ(answer, "ID004");
  EXPECT_EQ(port.wire(), "ID;");
}

// A port that counts the blocks handed to it and passes everything on.
class CountingPort final : public SerialPort {
 public:
  explicit CountingPort(SerialPort& port) : port_(port) {}
  std::vector<std::string> blocks;
  std::size_t RxCount() override { return port_.RxCount(); }
  uint8_t ReadByte() override { return port_.ReadByte(); }
  void FlushRx() override { port_.FlushRx(); }
  std::size_t TxPending() override { return port_.TxPending(); }
  std::size_t TxFree() override { return port_.TxFree(); }
  void WriteBlock(std::string_view bytes) override {
    blocks.emplace_back(bytes);
    port_.WriteBlock(bytes);
  }
  void WaitIo(int64_t deadlineNs) override { port_.WaitIo(deadlineNs); }
  bool Vanished() const override { return port_.Vanished(); }
  void Release() override { port_.Release(); }

 private:
  SerialPort& port_;
};

// The command and its ";" go to the line in one piece: the rig gets it whole,
// and the line is asked once for each command.
TEST_F(ExchangeTest, ACommandGoesToTheLineInOneBlock) {
  CountingPort counting(port);
  Exchange counted(counting, clock);
  port.Answer("IF", "IF00014250000     +00000000002000000 ;");
  std::string answer;
  ASSERT_TRUE(counted.Query("IF", answer));
  counted.SendCommand("FA00007050000");
  counted.SendCommand("");
  EXPECT_EQ(counting.blocks, (std::vector<std::string>{"IF;", "FA00007050000;", ";"}));
  EXPECT_EQ(Commands(), (std::vector<std::string>{"IF", "FA00007050000", ""}));
}

// The work a Query is given runs once, with its command out and its answer
// not yet read; also when the send never got out, so that nothing of it is
// lost, and never again in a later exchange.
TEST_F(ExchangeTest, AQuerysWorkRunsOnceWhileItsCommandIsOut) {
  port.Answer("IF", "IF00014250000     +00000000002000000 ;");
  std::vector<std::string> seen;
  std::string answer;
  const std::function<void()> work = [&] {
    seen.push_back(Commands().empty() ? "" : Commands().back());
    EXPECT_FALSE(link.LinkFailed());
  };
  ASSERT_TRUE(link.Query("IF", answer, work));
  EXPECT_EQ(answer, "IF00014250000     +00000000002000000 ");
  EXPECT_EQ(seen, std::vector<std::string>{"IF"});

  // CTS held off: the send times out before anything is written.
  port.HoldCts(true);
  answer.clear();
  EXPECT_FALSE(link.Query("FA", answer, [&] { seen.push_back("unsent"); }));
  EXPECT_EQ(link.LastFailure(), Exchange::Failure::Send);
  EXPECT_EQ(seen, (std::vector<std::string>{"IF", "unsent"}));
  port.HoldCts(false);
  ASSERT_TRUE(link.Query("IF", answer));
  link.SendCommand("FA00007050000");
  EXPECT_EQ(seen.size(), 2u) << "nothing of it is left for later exchanges";
}

TEST_F(ExchangeTest, EmptyTextSendsLoneSemicolon) {
  port.DefaultAnswer("?;");
  std::string answer;
  EXPECT_TRUE(link.Query("", answer));
  EXPECT_EQ(port.wire(), ";");
  EXPECT_EQ(Commands(), std::vector<std::string>{""});
  EXPECT_EQ(answer, "?");
}

TEST_F(ExchangeTest, OverlongCommandIsCutTo255Characters) {
  link.SendCommand(std::string(300, 'A'));
  EXPECT_FALSE(link.LinkFailed());
  EXPECT_EQ(port.wire(), std::string(255, 'A') + ";");
}

TEST_F(ExchangeTest, SendTimesOutAfter36TicksWithCtsHeldAndSendsLater) {
  port.HoldCts(true);
  const int64_t start = Now();
  link.SendCommand("FA");
  EXPECT_TRUE(link.LinkFailed());
  EXPECT_EQ(Now() - start, kSendLimit);  // about 1.98 s
  EXPECT_EQ(port.wire(), "");
  EXPECT_EQ(port.TxPending(), 3u);
  EXPECT_LE(port.waitCount(), 2);  // one sleep to the deadline, not a loop of small ones

  port.HoldCts(false);
  EXPECT_EQ(Commands(), std::vector<std::string>{"FA"});
  EXPECT_EQ(port.TxPending(), 0u);
}

TEST_F(ExchangeTest, CtsReturningInTimeLetsTheSendSucceed) {
  struct Case {
    int64_t releaseAfterNs;
    bool fails;
  };
  const Case cases[] = {
      {500 * kMs, false},
      {kSendLimit - 1, false},
      {kSendLimit, true},
  };
  for (const Case& c : cases) {
    FakeClock clk;
    FakePort p(clk);
    Exchange x(p, clk);
    p.HoldCts(true);
    const int64_t start = clk.NowNs();
    p.At(start + c.releaseAfterNs, [&p] { p.HoldCts(false); });
    x.SendCommand("IF");
    EXPECT_EQ(x.LinkFailed(), c.fails) << c.releaseAfterNs;
    EXPECT_EQ(clk.NowNs() - start, c.fails ? kSendLimit : c.releaseAfterNs) << c.releaseAfterNs;
  }
}

// The transmit ring must have room for the text and ";" before anything of it is
// written; a command that never finds room is not written at all.
TEST_F(ExchangeTest, SendWritesNothingWithoutRoomForTheWholeCommand) {
  struct Case {
    std::size_t freeBytes;
    bool fails;
  };
  for (const Case& c : {Case{2, true}, Case{3, false}}) {
    FakeClock clk;
    FakePort p(clk);
    Exchange x(p, clk);
    p.HoldCts(true);
    p.WriteBlock(std::string(kRingSize - c.freeBytes, 'x'));
    x.SendCommand("ID");
    EXPECT_TRUE(x.LinkFailed());  // CTS stays off, so even a written command cannot drain
    EXPECT_EQ(p.TxPending(), c.fails ? kRingSize - c.freeBytes : kRingSize) << c.freeBytes;
  }
}

TEST_F(ExchangeTest, SilentRigFailsReceiveAfterMoreThan36Ticks) {
  link.SendCommand("IF");
  ASSERT_FALSE(link.LinkFailed());
  std::string answer = "kept";
  const int64_t start = Now();
  EXPECT_FALSE(link.ReceiveAnswer(answer));
  EXPECT_TRUE(link.LinkFailed());
  EXPECT_EQ(answer, "kept");
  EXPECT_EQ(Now() - start, kReceiveLimit);  // about 2.03 s
  EXPECT_LE(port.waitCount(), 2);
}

TEST_F(ExchangeTest, AnswerMustBeCompleteBefore37Ticks) {
  struct Case {
    int64_t arrivesAfterNs;
    bool ok;
  };
  const Case cases[] = {
      {0, true},
      {TicksToNs(36), true},
      {kReceiveLimit - 1, true},
      {kReceiveLimit, false},
  };
  for (const Case& c : cases) {
    FakeClock clk;
    FakePort p(clk);
    Exchange x(p, clk);
    p.Deliver("FA00014250000;", c.arrivesAfterNs);
    std::string answer;
    EXPECT_EQ(x.ReceiveAnswer(answer), c.ok) << c.arrivesAfterNs;
    EXPECT_EQ(x.LinkFailed(), !c.ok);
    EXPECT_EQ(answer, c.ok ? "FA00014250000" : "");
  }
}

// Pauses between pieces do not restart the time-out: it counts from the start
// of the receive.
TEST_F(ExchangeTest, AnswerInPiecesIsCollectedWholeWithinTheTimeOut) {
  struct Case {
    std::vector<FakePort::Piece> pieces;
    bool ok;
  };
  const Case cases[] = {
      {{{0, "IF000"}, {800 * kMs, "1425"}, {800 * kMs, "0000;"}}, true},
      {{{300 * kMs, "I"}, {300 * kMs, "F"}, {1400 * kMs, "0;"}}, true},
      {{{0, "IF"}, {1000 * kMs, "12"}, {1100 * kMs, ";"}}, false},
  };
  for (const Case& c : cases) {
    FakeClock clk;
    FakePort p(clk);
    Exchange x(p, clk);
    p.Answer("IF", c.pieces);
    std::string answer = "old";
    EXPECT_EQ(x.Query("IF", answer), c.ok);
    std::string whole;
    for (const auto& piece : c.pieces) whole += piece.bytes;
    whole.pop_back();
    EXPECT_EQ(answer, c.ok ? whole : "old");
  }
}

TEST_F(ExchangeTest, SecondOfTwoAnswersIsDiscardedByTheNextSend) {
  port.Answer("FA", "FA00014250000;FB00007000000;");
  std::string answer;
  ASSERT_TRUE(link.Query("FA", answer));
  EXPECT_EQ(answer, "FA00014250000");
  EXPECT_EQ(port.RxCount(), 14u);  // the second answer waits in the ring

  std::string next = "unchanged";
  EXPECT_FALSE(link.Query("LK", next));  // silent: only the leftover could answer
  EXPECT_EQ(next, "unchanged");
}

TEST_F(ExchangeTest, EverySendFlushesWhatCameBefore) {
  for (int i = 0; i < 3; ++i) {
    port.Deliver("AI1;");
    link.SendCommand("RX");
  }
  EXPECT_EQ(port.flushes().size(), 3u);
  EXPECT_EQ(port.RxCount(), 0u);
}

TEST_F(ExchangeTest, ReceiveDoesNotFlush) {
  port.Deliver("FB00007000000;");
  std::string answer;
  EXPECT_TRUE(link.ReceiveAnswer(answer));
  EXPECT_EQ(answer, "FB00007000000");
  EXPECT_TRUE(port.flushes().empty());
}

TEST_F(ExchangeTest, AnswerIsCappedAt255Characters) {
  struct Case {
    std::size_t length;  // characters before ";"
    bool ok;
  };
  for (const Case& c : {Case{253, true}, Case{254, true}, Case{255, false}, Case{600, false}}) {
    FakeClock clk;
    FakePort p(clk);
    Exchange x(p, clk);
    const std::string body(c.length, 'M');
    p.Deliver(body + ";");
    std::string answer = "old";
    EXPECT_EQ(x.ReceiveAnswer(answer), c.ok) << c.length;
    EXPECT_EQ(answer, c.ok ? body : "old") << c.length;
    EXPECT_EQ(p.RxCount(), 0u);  // the bytes beyond the cap were taken and dropped
  }
}

TEST_F(ExchangeTest, DelayFollowsOnlyASuccessfulSend) {
  struct Case {
    uint16_t delayMs;
    bool ctsHeld;
    int64_t takesNs;
  };
  const Case cases[] = {
      {0, false, 0},
      {50, false, 50 * kMs},
      {50, true, kSendLimit},
      {0, true, kSendLimit},
  };
  for (const Case& c : cases) {
    FakeClock clk;
    FakePort p(clk);
    Exchange x(p, clk);
    x.SetDelay(c.delayMs);
    p.HoldCts(c.ctsHeld);
    const int64_t start = clk.NowNs();
    x.SendCommand("MD1");
    EXPECT_EQ(x.LinkFailed(), c.ctsHeld);
    EXPECT_EQ(clk.NowNs() - start, c.takesNs) << c.delayMs << " " << c.ctsHeld;
  }
}

TEST_F(ExchangeTest, DelayWaitsThroughArrivingBytes) {
  link.SetDelay(50);
  port.Deliver("AI;", 10 * kMs);
  port.Deliver("AI;", 20 * kMs);
  const int64_t start = Now();
  link.SendCommand("UP");
  EXPECT_EQ(Now() - start, 50 * kMs);
}

TEST_F(ExchangeTest, DelayGoesThroughSleepUntilWhenGiven) {
  std::vector<int64_t> sleeps;
  link.sleepUntil = [&](int64_t until) {
    sleeps.push_back(until);
    clock.AdvanceTo(until);
  };
  link.SetDelay(50);
  const int64_t start = Now();
  link.SendCommand("DN");
  EXPECT_EQ(sleeps, std::vector<int64_t>{start + 50 * kMs});
  EXPECT_EQ(port.waitCount(), 0);
}

TEST_F(ExchangeTest, LinkFailedIsClearedByTheNextExchange) {
  std::string answer;
  EXPECT_FALSE(link.ReceiveAnswer(answer));
  ASSERT_TRUE(link.LinkFailed());
  link.SendCommand("RX");
  EXPECT_FALSE(link.LinkFailed());

  EXPECT_FALSE(link.ReceiveAnswer(answer));
  ASSERT_TRUE(link.LinkFailed());
  port.Deliver("LK0;");
  EXPECT_TRUE(link.ReceiveAnswer(answer));
  EXPECT_FALSE(link.LinkFailed());
}

TEST_F(ExchangeTest, WireTimeIsWaitedForBeforeTheSendCounts) {
  constexpr int64_t kChar = 11 * 1'000'000'000LL / 4800;
  port.SetWireNsPerChar(kChar);
  const int64_t start = Now();
  link.SendCommand("FA00014250000");  // 14 characters with ";"
  EXPECT_FALSE(link.LinkFailed());
  EXPECT_EQ(Now() - start, 14 * kChar);
  ASSERT_EQ(port.received().size(), 1u);
  EXPECT_EQ(port.received()[0].atNs, start + 14 * kChar);
}

// A vanished device ends the program through onVanished wherever the exchange
// happens to be; if onVanished comes back, the exchange fails at once instead of
// sitting out its time-out.
TEST_F(ExchangeTest, VanishedPortCallsOnVanishedAndStopsTheExchange) {
  enum class Where { BeforeSend, WhileCtsHeld, WhileReceiving, DuringDelay };
  for (Where where : {Where::BeforeSend, Where::WhileCtsHeld, Where::WhileReceiving,
                      Where::DuringDelay}) {
    FakeClock clk;
    FakePort p(clk);
    Exchange x(p, clk);
    int calls = 0;
    x.onVanished = [&] { ++calls; };
    const int64_t vanishAt = clk.NowNs() + 20 * kMs;
    switch (where) {
      case Where::BeforeSend: p.Vanish(); break;
      case Where::WhileCtsHeld: p.HoldCts(true); break;
      case Where::WhileReceiving: break;
      case Where::DuringDelay: x.SetDelay(100); break;
    }
    p.At(vanishAt, [&p] { p.Vanish(); });
    std::string answer = "old";
    EXPECT_FALSE(x.Query("IF", answer));
    EXPECT_TRUE(x.LinkFailed());
    EXPECT_EQ(answer, "old");
    EXPECT_GE(calls, 1) << static_cast<int>(where);
    EXPECT_LE(clk.NowNs(), vanishAt) << static_cast<int>(where);
    EXPECT_LE(p.waitCount(), 3) << static_cast<int>(where);
  }
}

TEST_F(ExchangeTest, OnVanishedMayLeaveByException) {
  struct Ended {};
  link.onVanished = [] { throw Ended{}; };
  port.Vanish();
  EXPECT_THROW(link.SendCommand("ID"), Ended);
  std::string answer;
  EXPECT_THROW(link.ReceiveAnswer(answer), Ended);
  EXPECT_TRUE(link.LinkFailed());
}

TEST_F(ExchangeTest, VanishedPortWithoutHandlerFailsEveryExchange) {
  port.Answer("ID", "ID004;");
  port.Vanish();
  std::string answer;
  EXPECT_FALSE(link.Query("ID", answer));
  EXPECT_TRUE(link.LinkFailed());
  EXPECT_EQ(port.wire(), "");
}

// A failed query says which half failed: the send (held off, or the device
// gone while sending) or the answer to a command that went out. LinkFailed()
// is the same as before, and the next exchange starts clean.
TEST_F(ExchangeTest, AFailedQuerySaysWhetherTheSendOrTheReceiveFailed) {
  using Failure = Exchange::Failure;
  enum class Line { Answers, Silent, CtsHeld, GoneBeforeSend, GoneWhileCtsHeld, GoneWhileWaiting };
  struct Case {
    const char* what;
    Line line;
    bool answered;
    Failure failure;
  };
  const Case cases[] = {
      {"an answer", Line::Answers, true, Failure::None},
      {"no answer", Line::Silent, false, Failure::Receive},
      {"CTS held off", Line::CtsHeld, false, Failure::Send},
      {"gone before the send", Line::GoneBeforeSend, false, Failure::Send},
      {"gone while CTS is held off", Line::GoneWhileCtsHeld, false, Failure::Send},
      {"gone while the answer is awaited", Line::GoneWhileWaiting, false, Failure::Receive},
  };
  for (const Case& c : cases) {
    FakeClock clk;
    FakePort p(clk);
    Exchange x(p, clk);
    p.Answer("ID", "ID004;");
    const int64_t soon = clk.NowNs() + 20 * kMs;
    switch (c.line) {
      case Line::Answers: break;
      case Line::Silent: p.Silence(); break;
      case Line::CtsHeld: p.HoldCts(true); break;
      case Line::GoneBeforeSend: p.Vanish(); break;
      case Line::GoneWhileCtsHeld:
        p.HoldCts(true);
        p.At(soon, [&p] { p.Vanish(); });
        break;
      case Line::GoneWhileWaiting: p.At(soon, [&p] { p.Vanish(); }); break;
    }
    std::string answer;
    EXPECT_EQ(x.Query(c.line == Line::Answers ? "ID" : "IF", answer), c.answered) << c.what;
    EXPECT_EQ(x.LinkFailed(), !c.answered) << c.what;
    EXPECT_EQ(x.LastFailure(), c.failure) << c.what;
  }

  // A send that fails, then one that goes through.
  port.HoldCts(true);
  link.SendCommand("FA");
  EXPECT_EQ(link.LastFailure(), Failure::Send);
  port.HoldCts(false);
  link.SendCommand("FA");
  EXPECT_EQ(link.LastFailure(), Failure::None);
  // A receive that fails, then a send that goes through.
  std::string answer;
  EXPECT_FALSE(link.ReceiveAnswer(answer));
  EXPECT_EQ(link.LastFailure(), Failure::Receive);
  link.SendCommand("FA");
  EXPECT_EQ(link.LastFailure(), Failure::None);
}

// An answer is known by its command's letters: whatever stands in front of
// them on the line (noise, the tail of an answer, a stray answer of another
// command with its own ";") is no part of it. Every answer TALVOR reads has
// that shape; the bytes on the wire are only the command.
TEST_F(ExchangeTest, BytesInFrontOfTheCommandsLettersAreNoPartOfItsAnswer) {
  struct Answer {
    const char* command;
    const char* answer;
    std::size_t fixedLength;  // 0: read with Query, else with QueryFixed
  };
  const Answer answers[] = {
      {"ID", "ID004", 0},
      {"IF", "IF00014250000     +00000000002000000 ", 38},
      {"FA", "FA00014250000", 14},
      {"FB", "FB00007050000", 14},
      {"MR0195", "MR0195000142500002000000", 0},
      {"MR1195", "MR1195000143000003000000", 0},
      {"LK", "LK1", 0},
  };
  const std::string noises[] = {
      std::string("\xFF", 1),
      std::string("\0\r\n\x7F\x11#Z", 7),
      "Z;#;",            // stray pieces with a ";" of their own
      "MD2;",            // another command's answer, whole
      "AI0;\x11",       // and one with noise behind it
      "I",               // a letter of the command alone
  };
  for (const Answer& a : answers) {
    for (const std::string& noise : noises) {
      FakeClock clk;
      FakePort p(clk);
      Exchange x(p, clk);
      p.Answer(a.command, noise + a.answer + ";");
      std::string answer;
      const bool answered = a.fixedLength > 0 ? x.QueryFixed(a.command, answer, a.fixedLength)
                                              : x.Query(a.command, answer);
      const std::string what = std::string(a.command) + " after \"" + TraceText(noise) + "\"";
      EXPECT_TRUE(answered) << what;
      EXPECT_EQ(answer, a.answer) << what;
      EXPECT_EQ(p.wire(), std::string(a.command) + ";") << what;
      EXPECT_EQ(p.RxCount(), 0u) << what;
    }
  }
}

TEST(AnswerLetters, AreTheCommandsOwnLeadingLettersTwoAtMost) {
  const struct {
    const char* command;
    const char* letters;
  } table[] = {
      {"ID", "ID"}, {"MR0 05", "MR"}, {"FA00014250000", "FA"}, {"X", "X"},
      {"", ""},     {"1FA", ""},      {" FA", ""},             {"F1", "F"},
  };
  for (const auto& c : table) EXPECT_EQ(AnswerLetters(c.command), c.letters) << c.command;
}

// What is not thrown away: the rig's own error, also behind noise; any answer
// to a command without letters (the connection test), the rig's error there
// too without the noise in front of it; an answer that has its
// letters but not its layout, which is its reader's to judge. A line that
// brings only strays never answers, and its time-out is the usual one.
TEST_F(ExchangeTest, TheRigsErrorAndAGarbledAnswerAreAnswersStrayPiecesAreNot) {
  const struct {
    const char* what;
    const char* command;
    std::string bytes;
    bool answered;
    std::string answer;
  } cases[] = {
      {"the rig's error", "MR0150", "?;", true, "?"},
      {"the rig's error behind noise", "MR0150", std::string("\0\xFF?;", 4), true, "?"},
      {"the rig's error behind a stray answer", "ID", "FA00014250000;?;", true, "?"},
      {"the connection test", "", std::string("\xFF?;", 3), true, "?"},
      {"any answer to the connection test", "", std::string("\xFFID004;", 7), true, "\xFFID004"},
      {"letters but not the layout", "MR0150", "MR0150 1425\x7F;", true, "MR0150 1425\x7F"},
      {"only a stray answer", "IF", "FA00014250000;", false, "old"},
      {"only an empty piece", "IF", ";", false, "old"},
  };
  for (const auto& c : cases) {
    FakeClock clk;
    FakePort p(clk);
    Exchange x(p, clk);
    p.Answer(c.command, c.bytes);
    std::string answer = "old";
    const int64_t start = clk.NowNs();
    EXPECT_EQ(x.Query(c.command, answer), c.answered) << c.what;
    EXPECT_EQ(answer, c.answer) << c.what;
    if (!c.answered) {
      EXPECT_EQ(x.LastFailure(), Exchange::Failure::Receive) << c.what;
      EXPECT_EQ(clk.NowNs() - start, kReceiveLimit) << c.what;
    }
  }
}

// The strays go in front of the answer within the one time-out: an answer
// complete in time behind them is taken, one that is late is not.
TEST_F(ExchangeTest, StraysInFrontOfAnAnswerDoNotExtendItsTimeOut) {
  for (const int64_t at : {kReceiveLimit - 1, kReceiveLimit}) {
    FakeClock clk;
    FakePort p(clk);
    Exchange x(p, clk);
    p.Answer("LK", std::vector<FakePort::Piece>{{100 * kMs, "FA00014250000;"}, {at - 100 * kMs, "LK0;"}});
    std::string answer = "old";
    EXPECT_EQ(x.Query("LK", answer), at < kReceiveLimit) << at;
    EXPECT_EQ(answer, at < kReceiveLimit ? "LK0" : "old") << at;
  }
}

// Released at the end of the run, the fake gives up what it still held: a
// command held off by CTS never reaches the rig, an answer on its way never
// arrives, and a second release changes nothing.
TEST_F(ExchangeTest, ReleasedFakePortDiscardsWhatIsPendingAndCarriesNothingMore) {
  port.Answer("ID", "ID004;");
  port.HoldCts(true);
  link.SendCommand("RX");
  ASSERT_EQ(port.TxPending(), 3u);
  port.Deliver("IF;", 10 * kMs);

  port.Release();
  port.Release();
  EXPECT_EQ(port.releases(), 2);
  EXPECT_EQ(port.TxPending(), 0u);
  port.HoldCts(false);
  port.WaitIo(Now() + 100 * kMs);
  EXPECT_EQ(port.RxCount(), 0u);
  port.WriteBlock("ID;");
  port.WaitIo(Now() + 100 * kMs);
  EXPECT_EQ(port.wire(), "");
  EXPECT_EQ(port.RxCount(), 0u);
}

}  // namespace
}  // namespace talvor
