// hamlib's rigctld requests against the simulated transceiver: what each
// answers, what reaches the rig, and what TALVOR's own rules refuse.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "app/RigServer.h"
#include "app/RigctlProtocol.h"
#include "rig/RigFixture.h"

namespace talvor::test {
namespace {

constexpr int64_t kMs = 1'000'000;

std::vector<std::string> LinesOf(const std::string& answer) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < answer.size()) {
    const std::size_t end = answer.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(answer.substr(start) + "<no LF>");
      break;
    }
    lines.push_back(answer.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

class RigctlTest : public RigFixture {
 protected:
  RigctlTest() {
    Tune(sim::kVfoA, 14'250'000);
    State().vfoHz[sim::kVfoB] = 7'050'000;
    Settle();
  }
  std::string Ask(std::string_view line) { return protocol.Answer(line, client); }

  RigctlProtocol protocol{rig};
  RigctlClient client;
};

// What a line that names no request, names one this rig lacks, or carries an
// argument that does not read gets: one RPRT line, and nothing reaches the rig.
TEST_F(RigctlTest, BadRequestsGetOneReportLineAndSendNothing) {
  struct Case {
    const char* line;
    const char* answer;
  };
  const Case cases[] = {
      {"", "RPRT -11\n"},
      {"   ", "RPRT -11\n"},
      {"\\get_rig_info", "RPRT -11\n"},
      {"l VFOA STRENGTH", "RPRT -11\n"},
      {"xyz", "RPRT -11\n"},
      {"\\send_morse VFOA CQ", "RPRT -11\n"},
      {"F VFOA abc", "RPRT -1\n"},
      {"F VFOA 14074000x", "RPRT -1\n"},
      {"F VFOA", "RPRT -1\n"},
      {"F VFOA 14074000 1", "RPRT -1\n"},
      {"F VFOA 29000", "RPRT -1\n"},        // below MinRxFreq
      {"F VFOA 30000001", "RPRT -1\n"},     // above MaxRxFreq
      {"F VFOA -7000000", "RPRT -1\n"},
      {"F VFOC 14074000", "RPRT -1\n"},
      {"I VFOA nan", "RPRT -1\n"},
      {"f VFOC", "RPRT -1\n"},
      {"M VFOA WFM 0", "RPRT -1\n"},
      {"M VFOA DV 0", "RPRT -1\n"},
      {"M VFOA USB wide", "RPRT -1\n"},
      {"M VFOA", "RPRT -1\n"},
      {"V VFOC", "RPRT -1\n"},
      {"V", "RPRT -1\n"},
      {"V VFOA VFOB", "RPRT -1\n"},
      {"S VFOA 2 VFOB", "RPRT -1\n"},
      {"S VFOA 1 VFOX", "RPRT -1\n"},
      {"T VFOA 4", "RPRT -1\n"},
      {"T VFOA on", "RPRT -1\n"},
      {"T VFOA", "RPRT -1\n"},
      {"t VFOA 1", "RPRT -1\n"},
  };
  for (const Case& c : cases) {
    Forget();
    EXPECT_EQ(Ask(c.line), c.answer) << "\"" << c.line << "\"";
    EXPECT_TRUE(Sent().empty()) << "\"" << c.line << "\" sent " << Sent().front();
  }
}

// Every request answers to its short and its long name alike, with and without
// a VFO name first, and takes no more and no fewer arguments than it has.
TEST_F(RigctlTest, EveryRequestByEitherNameAndItsArgumentCounts) {
  const std::pair<const char*, const char*> names[] = {
      {"f", "\\get_freq"},       {"m", "\\get_mode"},      {"x", "\\get_split_mode"},
      {"v", "\\get_vfo"},        {"s", "\\get_split_vfo"}, {"i", "\\get_split_freq"},
      {"t", "\\get_ptt"},
  };
  for (const auto& [shortName, longName] : names) {
    Forget();
    const std::string byShort = Ask(shortName);
    ASSERT_NE(byShort.substr(0, 4), "RPRT") << shortName;
    Forget();
    EXPECT_EQ(Ask(longName), byShort) << longName;
    Forget();
    EXPECT_EQ(Ask(std::string(longName) + " currVFO"), byShort) << longName;
    Forget();
    EXPECT_EQ(Ask(std::string(shortName) + " currVFO 1"), "RPRT -1\n") << shortName;
    EXPECT_TRUE(Sent().empty()) << shortName;
  }
  const char* tooMany[] = {"\\set_freq VFOA 1 2", "\\set_mode USB 0 0", "\\set_split_mode USB 0 0",
                           "\\set_split_vfo 1 VFOB 0", "\\set_split_freq 1 2", "\\set_ptt 0 0",
                           "\\set_vfo VFOA VFOB", "I", "X", "S", "\\set_vfo"};
  for (const char* line : tooMany) {
    Forget();
    EXPECT_EQ(Ask(line), "RPRT -1\n") << line;
    EXPECT_TRUE(Sent().empty()) << line;
  }
  // The long names of the requests that set, at work.
  Forget();
  EXPECT_EQ(Ask("\\set_freq VFOB 7074000"), "RPRT 0\n");
  EXPECT_EQ(Sent(), std::vector<std::string>{"FB00007074000"});
  Forget();
  EXPECT_EQ(Ask("\\set_split_mode USB 2400"), "RPRT 0\n");
  EXPECT_EQ(Sent(), std::vector<std::string>{"MD2"});
  // q and Q have no long name.
  EXPECT_EQ(Ask("\\quit"), "RPRT -11\n");
  EXPECT_FALSE(client.quit);
}

// The requests a hamlib 4.5 client makes while it opens the rig, and q.
TEST_F(RigctlTest, ConnectingRequestsAndQuit) {
  // As rigctld answers outside its VFO mode: each word of a line is a request.
  EXPECT_EQ(Ask("\\chk_vfo"), "0\n");
  EXPECT_EQ(Ask("\\get_powerstat"), "1\n");
  EXPECT_EQ(Ask("\\get_lock_mode"), "0\n");
  EXPECT_EQ(Ask("\\set_lock_mode 1"), "RPRT 0\n");
  EXPECT_EQ(Ask("\\set_vfo_opt 1"), "RPRT 0\n");
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(client.quit);
  EXPECT_EQ(Ask("q"), "RPRT 0\n");
  EXPECT_TRUE(client.quit);
  RigctlClient other;
  EXPECT_EQ(protocol.Answer("Q", other), "RPRT 0\n");
  EXPECT_TRUE(other.quit);
}

// The block a client reads the rig's capabilities from, line by line: the
// ranges from the description file in hertz, each list closed.
TEST_F(RigctlTest, DumpStateBlockFollowsTheLimits) {
  rig.rigSpec.minRxFreq = 150;
  rig.rigSpec.maxRxFreq = 30000;
  rig.rigSpec.minTxFreq = 1800;
  const std::vector<std::string> expected = {
      "1", "2", "0",
      "150000 30000000 0x3f -1 -1 0x10000003 0x1", "0 0 0 0 0 0 0",
      "1800000 30000000 0x3f 5000 100000 0x10000003 0x1", "0 0 0 0 0 0 0",
      "0x3f 10", "0 0",
      "0xc 2400", "0x12 500", "0x1 6000", "0x20 12000", "0 0",
      "9990", "9990", "0", "0", "", "",
      "0x0", "0x0", "0x0", "0x0", "0x0", "0x0",
      "ptt_type=0x1", "targetable_vfo=0x1", "timeout=5000", "done"};
  EXPECT_EQ(LinesOf(Ask("\\dump_state")), expected);
  EXPECT_TRUE(Sent().empty());

  // A receiver (MinTxFreq above the receive range) has an empty transmit list.
  rig.rigSpec.minTxFreq = 999999;
  const std::vector<std::string> receiver = LinesOf(Ask("\\dump_state"));
  ASSERT_GT(receiver.size(), 6u);
  EXPECT_EQ(receiver[3], "150000 30000000 0x3f -1 -1 0x10000003 0x1");
  EXPECT_EQ(receiver[4], "0 0 0 0 0 0 0");
  EXPECT_EQ(receiver[5], "0 0 0 0 0 0 0");
  EXPECT_EQ(receiver[6], "0x3f 10");
}

// F costs one exchange into the VFO named (or the one in use), rounded to
// the hertz, and never a mode; a channel is not tuned from outside.
TEST_F(RigctlTest, SetFrequencyIsOneExchangeRoundedToTheHertz) {
  struct Case {
    const char* line;
    const char* command;  // empty: refused
    const char* answer;
  };
  const Case cases[] = {
      {"F VFOA 14074000.000000", "FA00014074000", "RPRT 0\n"},
      {"F VFOB 7074000.5", "FB00007074001", "RPRT 0\n"},
      {"F VFOB 7074000.49", "FB00007074000", "RPRT 0\n"},
      {"F currVFO 21074000", "FA00021074000", "RPRT 0\n"},
      {"F 3573000", "FA00003573000", "RPRT 0\n"},
      {"\\set_freq VFOB 1.4074e+07", "FB00014074000", "RPRT 0\n"},
      {"F VFOA 30000", "FA00000030000", "RPRT 0\n"},       // the range's own edges
      {"F VFOA 30000000", "FA00030000000", "RPRT 0\n"},
      {"F MEM 14074000", "", "RPRT -9\n"},
  };
  for (const Case& c : cases) {
    Forget();
    EXPECT_EQ(Ask(c.line), c.answer) << c.line;
    if (*c.command)
      EXPECT_EQ(Sent(), std::vector<std::string>{c.command}) << c.line;
    else
      EXPECT_TRUE(Sent().empty()) << c.line;
  }
  EXPECT_EQ(State().vfoHz[sim::kVfoA], 30'000'000);

  TuneMemory(5, 14'200'000);
  Settle();
  for (const char* line : {"F VFOA 14074000", "F currVFO 14074000", "I VFOA 14074000", "S VFOA 1 VFOB"}) {
    Forget();
    EXPECT_EQ(Ask(line), "RPRT -9\n") << line;
    EXPECT_TRUE(Settings().empty()) << line;
  }
}

// A get reads the rig once and answers from that IF for half a second; a
// set is learnt, so that the next get answers what the client did without
// reading again.
TEST_F(RigctlTest, GetsUseAYoungIfAnswerAndASetIsLearnt) {
  EXPECT_EQ(Ask("f VFOA"), "14250000\n");  // VFO A known to be in use: the IF answers the rest
  EXPECT_EQ(Sent(), std::vector<std::string>{"IF"});
  Forget();
  EXPECT_EQ(Ask("f"), "14250000\n");
  EXPECT_EQ(Ask("m VFOA"), "USB\n2400\n");
  EXPECT_EQ(Ask("v"), "VFOA\n");
  EXPECT_EQ(Ask("f VFOA"), "14250000\n");
  EXPECT_EQ(Ask("s"), "0\nVFOA\n");
  EXPECT_EQ(Ask("t VFOA"), "0\n");
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Ask("f VFOB"), "7050000\n");  // the other: read by its name
  EXPECT_EQ(Sent(), std::vector<std::string>{"FB"});

  Forget();
  clock.Advance(600 * kMs);
  EXPECT_EQ(Ask("t"), "0\n");
  EXPECT_EQ(Sent(), std::vector<std::string>{"IF"});

  Forget();
  EXPECT_EQ(Ask("M VFOA LSB 0"), "RPRT 0\n");
  EXPECT_EQ(Ask("m VFOA"), "LSB\n2400\n");
  EXPECT_EQ(Ask("F VFOA 14074000"), "RPRT 0\n");
  EXPECT_EQ(Ask("f"), "14074000\n");
  EXPECT_EQ(Sent(), (std::vector<std::string>{"MD1", "FA00014074000"}));
}

// A logger's poll that names the VFO in use, the way rigctl sends it while
// \chk_vfo answered 1, costs the one IF a poll without names costs, and
// nothing while that IF is younger than half a second.
TEST_F(RigctlTest, APollNamingTheVfoInUseCostsOneIf) {
  const std::vector<std::vector<std::string>> polls = {
      {"v", "f", "m", "s", "t"},
      {"v VFOA", "f VFOA", "m VFOA", "s VFOA", "t VFOA"},
      {"f VFOA", "m VFOA"},
      {"m VFOA", "f VFOA"},
      {"\\get_vfo_info VFOA", "v"}};
  for (const auto& poll : polls) {
    clock.Advance(600 * kMs);
    Forget();
    for (const std::string& line : poll) EXPECT_NE(Ask(line).substr(0, 4), "RPRT") << line;
    EXPECT_EQ(Sent(), std::vector<std::string>{"IF"}) << poll.front();
    Forget();
    clock.Advance(400 * kMs);
    for (const std::string& line : poll) Ask(line);
    EXPECT_TRUE(Sent().empty()) << poll.front();
  }
}

// The panel hears of a set by what the rig's state learnt: its next refresh
// shows the new frequency without asking the rig while a client keeps
// tuning, and once the client is quiet reads IF alone, not every stored
// frequency.
TEST_F(RigctlTest, ASetIsShownByThePanelWithoutReadingTheRigAgain) {
  panel.SetShown(true);
  panel.Refresh();
  ASSERT_TRUE(panel.Drawn());
  const uint64_t forgotten = rig.state.Forgotten();
  EXPECT_EQ(Ask("F VFOB 7074000"), "RPRT 0\n");
  EXPECT_EQ(Ask("F VFOA 14074000"), "RPRT 0\n");
  EXPECT_EQ(Ask("M USB 0"), "RPRT 0\n");
  EXPECT_EQ(rig.state.Forgotten(), forgotten);
  Forget();
  panel.Refresh();
  EXPECT_TRUE(Sent().empty());
  ASSERT_TRUE(panel.Drawn());
  EXPECT_EQ(panel.Drawn()->vfoB, 7'074'000);
  EXPECT_EQ(panel.Drawn()->vfoA, 14'074'000);
  EXPECT_EQ(panel.Drawn()->frequencyKHz, 14'074);
  clock.Advance(2000 * kMs);
  panel.Refresh();
  EXPECT_EQ(Sent(), std::vector<std::string>{"IF"});
  EXPECT_EQ(panel.Drawn()->frequencyKHz, 14'074);
}

// m, M, x and X act on the VFO they mean: another VFO than the one in use is
// selected for MD (or its IF) and the one in use selected again; x and X mean
// the transmit VFO, the other one in split. What is read or set is learnt.
TEST_F(RigctlTest, ModesOfTheVfoNamedAndOfTheTransmitVfo) {
  struct Case {
    const char* line;
    std::vector<std::string> sent;
    char modeA, modeB;  // the rig's modes after it
  };
  const Case cases[] = {
      // Which VFO is in use is asked first: MD goes to that one.
      {"M VFOB LSB 0", {"IF", "FN1", "MD1", "FN0"}, '2', '1'},
      {"M VFOA AM 0", {"MD5"}, '5', '1'},
      {"M currVFO CW 0", {"MD3"}, '3', '1'},
      {"X VFOA PKTUSB -1", {"MD2"}, '2', '1'},  // no split: the VFO in use transmits
      {"S VFOA 1 VFOB", {"SP1"}, '2', '1'},
      {"X VFOA PKTUSB -1", {"FN1", "MD2", "FN0"}, '2', '2'},
      {"X FM 0", {"FN1", "MD4", "FN0"}, '2', '4'},
      {"M LSB 0", {"MD1"}, '1', '4'},
  };
  for (const Case& c : cases) {
    Forget();
    EXPECT_EQ(Ask(c.line), "RPRT 0\n") << c.line;
    EXPECT_EQ(Sent(), c.sent) << c.line;
    EXPECT_EQ(State().vfoMode[sim::kVfoA], c.modeA) << c.line;
    EXPECT_EQ(State().vfoMode[sim::kVfoB], c.modeB) << c.line;
    EXPECT_EQ(State().rxFunction, sim::kVfoA) << c.line;
  }
  EXPECT_TRUE(State().split);
  // Known from the sets: no exchange.
  Forget();
  EXPECT_EQ(Ask("m VFOB"), "FM\n12000\n");
  EXPECT_EQ(Ask("x"), "FM\n12000\n");
  EXPECT_EQ(Ask("m VFOA"), "LSB\n2400\n");
  EXPECT_TRUE(Sent().empty());
  // Not known: read on that VFO, once.
  rig.state.Forget();
  clock.Advance(600 * kMs);
  State().vfoMode[sim::kVfoB] = '3';
  EXPECT_EQ(Ask("m VFOB"), "CW\n500\n");
  EXPECT_EQ(Sent(), (std::vector<std::string>{"IF", "FN1", "IF", "FN0"}));
  Forget();
  EXPECT_EQ(Ask("x VFOA"), "CW\n500\n");
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(State().rxFunction, sim::kVfoA);
}

// A model that keeps receive and transmit function apart selects the other
// VFO with FR and FT, and puts split back as it was.
TEST_F(RigctlTest, AnotherVfosModeOnAModelWithReceiveAndTransmitFunctions) {
  rig.rigSpec.functionSelect = FunctionSelect::Apart;
  EXPECT_EQ(Ask("M VFOB LSB 0"), "RPRT 0\n");
  EXPECT_EQ(Sent(), (std::vector<std::string>{"IF", "FR1", "FT1", "MD1", "FR0", "FT0"}));
  rig.state.LearnSplit(true);
  Forget();
  EXPECT_EQ(Ask("X USB 0"), "RPRT 0\n");
  EXPECT_EQ(Sent(), (std::vector<std::string>{"FR1", "FT1", "MD2", "FR0", "FT0", "SP1"}));
}

TEST_F(RigctlTest, ModesReadWithTheirWidthsAndSetByTheirDigits) {
  const std::pair<char, const char*> read[] = {{'1', "LSB\n2400\n"}, {'2', "USB\n2400\n"},
                                               {'3', "CW\n500\n"},   {'4', "FM\n12000\n"},
                                               {'5', "AM\n6000\n"},  {'6', "RTTY\n500\n"},
                                               {'7', "CW\n500\n"}};
  for (const auto& [digit, answer] : read) {
    State().vfoMode[sim::kVfoA] = digit;
    clock.Advance(600 * kMs);
    EXPECT_EQ(Ask("m VFOA"), answer) << digit;
    EXPECT_EQ(Ask("x VFOA"), answer) << digit;
  }
  const std::pair<const char*, const char*> set[] = {
      {"M VFOA USB 2400", "MD2"}, {"M VFOA LSB -1", "MD1"}, {"M VFOA CW 500", "MD3"},
      {"M VFOA FM 0", "MD4"},     {"M VFOA AM 6000", "MD5"}, {"M VFOA RTTY 500", "MD6"},
      {"M VFOA PKTUSB 3000", "MD2"}, {"M VFOA PKTLSB 0", "MD1"}, {"M PKTFM 0", "MD4"},
      {"M USB", "MD2"},           {"X VFOA USB 2400", "MD2"}, {"\\set_mode VFOA AM 0", "MD5"}};
  for (const auto& [line, command] : set) {
    Forget();
    EXPECT_EQ(Ask(line), "RPRT 0\n") << line;
    EXPECT_EQ(Sent(), std::vector<std::string>{command}) << line;
  }
}

TEST_F(RigctlTest, VfoReadFromIfAndSelected) {
  EXPECT_EQ(Ask("v"), "VFOA\n");
  Forget();
  EXPECT_EQ(Ask("V VFOB"), "RPRT 0\n");
  EXPECT_EQ(Ask("v VFOA"), "VFOB\n");
  EXPECT_EQ(Ask("V MEM"), "RPRT 0\n");
  EXPECT_EQ(Ask("\\get_vfo"), "MEM\n");
  EXPECT_EQ(Ask("V currVFO"), "RPRT 0\n");
  EXPECT_EQ(Ask("V VFOA"), "RPRT 0\n");
  EXPECT_EQ(Settings(), (std::vector<std::string>{"FN1", "FN2", "FN0"}));
}

// Split on this family: reception on the VFO in use, transmission on the
// other. i and I are the other VFO's frequency, I one exchange.
TEST_F(RigctlTest, SplitAndTheTransmitFrequency) {
  EXPECT_EQ(Ask("s VFOA"), "0\nVFOA\n");
  Forget();
  EXPECT_EQ(Ask("S VFOA 1 VFOB"), "RPRT 0\n");
  EXPECT_EQ(Settings(), std::vector<std::string>{"SP1"});
  EXPECT_EQ(Ask("s VFOA"), "1\nVFOB\n");
  Forget();
  EXPECT_EQ(Ask("I VFOA 14075000.000000"), "RPRT 0\n");
  EXPECT_EQ(Sent(), std::vector<std::string>{"FB00014075000"});
  Forget();
  EXPECT_EQ(Ask("i VFOA"), "14075000\n");
  EXPECT_EQ(Sent(), std::vector<std::string>{"FB"});  // one exchange, the VFO in use known

  // A client that put the rig on VFO B and then asks to transmit on VFO B
  // gets reception on VFO A, as it meant.
  Ask("S VFOA 0 VFOA");
  Ask("V VFOB");
  Forget();
  EXPECT_EQ(Ask("S VFOA 1 VFOB"), "RPRT 0\n");
  EXPECT_EQ(Settings(), (std::vector<std::string>{"FN0", "SP1"}));
  Forget();
  EXPECT_EQ(Ask("I VFOA 14076000"), "RPRT 0\n");
  EXPECT_EQ(Sent(), std::vector<std::string>{"FB00014076000"});
  EXPECT_EQ(State().rxFunction, sim::kVfoA);
  EXPECT_TRUE(State().split);
}

// Today's rigs split by FR and FT (SP is no split switch on them), name modes 7
// and 9 CW-R and FSK-R, and some have no split TALVOR can switch.
TEST_F(RigctlTest, SplitAndModesFollowTheModel) {
  rig.rigSpec.functionSelect = FunctionSelect::Apart;
  rig.rigSpec.splitControl = SplitControl::Apart;
  rig.rigSpec.modeNames = {"   ", "LSB", "USB", "CW ", "FM ", "AM ", "FSK", "CWR", "", "FSR"};
  Forget();
  EXPECT_EQ(Ask("S VFOA 1 VFOB"), "RPRT 0\n");
  EXPECT_EQ(Settings(), (std::vector<std::string>{"FR0", "FT1"}));
  Forget();
  EXPECT_EQ(Ask("S VFOA 0 VFOA"), "RPRT 0\n");
  EXPECT_EQ(Settings(), std::vector<std::string>{"FT0"});

  const std::pair<char, const char*> read[] = {{'7', "CWR\n500\n"}, {'9', "RTTYR\n500\n"}, {'3', "CW\n500\n"}};
  for (const auto& [digit, answer] : read) {
    State().vfoMode[sim::kVfoA] = digit;
    Forget();
    clock.Advance(600 * kMs);
    EXPECT_EQ(Ask("m VFOA"), answer) << digit;
  }
  for (const auto& [line, command] : {std::pair{"M VFOA CWR 0", "MD7"}, std::pair{"M VFOA RTTYR 0", "MD9"},
                                      std::pair{"M VFOA USB 0", "MD2"}}) {
    Forget();
    EXPECT_EQ(Ask(line), "RPRT 0\n") << line;
    EXPECT_EQ(Sent(), std::vector<std::string>{command}) << line;
  }

  rig.rigSpec.splitControl = SplitControl::None;
  Forget();
  EXPECT_EQ(Ask("S VFOA 1 VFOB"), "RPRT -11\n");
  EXPECT_EQ(Settings(), std::vector<std::string>{});
}

// F and I go to the VFO last known to be in use, without an IF: learnt from
// the client's own V, or from the prompt when the operator changes it there.
TEST_F(RigctlTest, TheVfoInUseIsFollowedAcrossClientAndPrompt) {
  ASSERT_EQ(Ask("V VFOB"), "RPRT 0\n");
  Forget();
  EXPECT_EQ(Ask("I VFOA 14075000"), "RPRT 0\n");
  EXPECT_EQ(Sent(), std::vector<std::string>{"FA00014075000"});
  Run("VFO A");  // at the prompt: the rig goes back to VFO A
  Forget();
  EXPECT_EQ(Ask("I VFOA 7074000"), "RPRT 0\n");
  EXPECT_EQ(Sent(), std::vector<std::string>{"FB00007074000"});
  EXPECT_EQ(Ask("F currVFO 14074000"), "RPRT 0\n");
  EXPECT_EQ(State().vfoHz[sim::kVfoA], 14'074'000);
}

// T keys the rig only as TX would; a client that keyed it and goes away
// leaves it receiving.
TEST_F(RigctlTest, PttFollowsTheTransmitRuleAndADisconnectUnkeys) {
  rig.rigSpec.minTxFreq = 14250;  // at exactly MinTxFreq without split: refused
  EXPECT_EQ(Ask("T VFOA 1"), "RPRT -9\n");
  EXPECT_EQ(Count("TX"), 0);
  EXPECT_FALSE(protocol.ClientKeyed());

  rig.rigSpec.minTxFreq = 1800;
  for (const char* on : {"T VFOA 1", "T VFOA 2", "\\set_ptt VFOA 3"}) {
    Forget();
    EXPECT_EQ(Ask(on), "RPRT 0\n") << on;
    EXPECT_EQ(Count("TX"), 1) << on;
    EXPECT_TRUE(State().transmitting);
    EXPECT_EQ(Ask("t VFOA"), "1\n");
    EXPECT_TRUE(protocol.ClientKeyed());
    Forget();
    EXPECT_EQ(Ask("T VFOA 0"), "RPRT 0\n");
    EXPECT_EQ(Settings(), std::vector<std::string>{"RX"});
    EXPECT_FALSE(protocol.ClientKeyed());
  }

  EXPECT_EQ(Ask("T VFOA 1"), "RPRT 0\n");
  Forget();
  protocol.Disconnected(client);
  EXPECT_EQ(Settings(), std::vector<std::string>{"RX"});
  EXPECT_FALSE(State().transmitting);
  EXPECT_FALSE(protocol.ClientKeyed());
  // One that never keyed leaves the rig alone.
  Forget();
  RigctlClient listener;
  protocol.Disconnected(listener);
  EXPECT_TRUE(Sent().empty());

  // A receiver's transmitter is never keyed.
  rig.rigSpec.minTxFreq = rig.rigSpec.maxRxFreq + 1;
  EXPECT_EQ(Ask("T VFOA 1"), "RPRT -9\n");
}

// T 1 keys the rig within one IF exchange of the request: the limit check
// needs the frequency in use only, and none at all while an IF answer is
// younger than half a second; with split the other VFO's frequency when it
// is not known.
TEST_F(RigctlTest, PttGoesOutWithinOneIfExchange) {
  rig.rigSpec.minTxFreq = 1800;
  struct Case {
    const char* before;  // a request first, or none
    int64_t waitMs;
    std::vector<std::string> sent;
  };
  const Case cases[] = {
      {"", 0, {"IF", "TX"}},
      {"f", 100, {"TX"}},
      {"F VFOA 14074000", 0, {"IF", "TX"}},  // a set renews no IF answer
      {"f", 600, {"IF", "TX"}},
  };
  for (const Case& c : cases) {
    clock.Advance(600 * kMs);
    if (*c.before) {
      ASSERT_NE(Ask(c.before), "RPRT -5\n") << c.before;
    }
    clock.Advance(c.waitMs * kMs);
    Forget();
    EXPECT_EQ(Ask("T 1"), "RPRT 0\n") << c.before;
    EXPECT_EQ(Sent(), c.sent) << c.before << " " << c.waitMs;
    EXPECT_TRUE(State().transmitting);
    ASSERT_EQ(Ask("T 0"), "RPRT 0\n");
  }
  // Split: the transmit frequency decides, as last read or set.
  ASSERT_EQ(Ask("S 1 VFOB"), "RPRT 0\n");
  clock.Advance(600 * kMs);
  Forget();
  EXPECT_EQ(Ask("T 1"), "RPRT 0\n");
  EXPECT_EQ(Sent(), (std::vector<std::string>{"IF", "TX"}));
  ASSERT_EQ(Ask("T 0"), "RPRT 0\n");
  Forget();
  ASSERT_EQ(Ask("I 1700000"), "RPRT 0\n");  // below MinTxFreq: refused, from what was set
  EXPECT_EQ(Ask("T 1"), "RPRT -9\n");
  EXPECT_EQ(Sent(), std::vector<std::string>{"FB00001700000"});
}

// While a memory transfer holds the rig, sets are refused (but the one that
// unkeys it) and gets come from the last status without a word to the rig.
TEST_F(RigctlTest, TransferLockRefusesSetsAndAnswersGetsFromTheLastStatus) {
  PollStatus(rig);
  Forget();
  rig.transferLocked = true;
  for (const char* line : {"F VFOA 14074000", "M VFOA LSB 0", "V VFOB", "S VFOA 1 VFOB",
                           "I VFOA 14075000", "T VFOA 1", "T 1", "\\set_ptt VFOA 2"})
    EXPECT_EQ(Ask(line), "RPRT -9\n") << line;
  EXPECT_EQ(Ask("f VFOA"), "14250000\n");
  EXPECT_EQ(Ask("f VFOB"), "7050000\n");
  EXPECT_EQ(Ask("m VFOA"), "USB\n2400\n");
  EXPECT_EQ(Ask("v"), "VFOA\n");
  EXPECT_EQ(Ask("s VFOA"), "0\nVFOA\n");
  EXPECT_EQ(Ask("t VFOA"), "0\n");
  EXPECT_TRUE(Sent().empty());

  // A client that keyed the rig before the transfer and goes during it still
  // leaves the rig receiving.
  rig.transferLocked = false;
  ASSERT_EQ(Ask("T VFOA 1"), "RPRT 0\n");
  rig.transferLocked = true;
  Forget();
  protocol.Disconnected(client);
  EXPECT_EQ(Sent(), std::vector<std::string>{"RX"});
  EXPECT_FALSE(State().transmitting);
}

// A transmitter is unkeyed whenever anyone asks, a memory transfer or not:
// each form of the request sends RX at once, answers RPRT 0 after it, and the
// status and the exit chain's count of keying clients follow.
TEST_F(RigctlTest, UnkeyingIsCarriedOutDuringATransfer) {
  for (const char* line : {"T 0", "T VFOA 0", "T VFOB 0", "\\set_ptt 0", "\\set_ptt currVFO 0"}) {
    rig.transferLocked = false;
    ASSERT_EQ(Ask("T VFOA 1"), "RPRT 0\n") << line;
    ASSERT_TRUE(protocol.ClientKeyed()) << line;
    rig.transferLocked = true;
    Forget();
    EXPECT_EQ(Ask(line), "RPRT 0\n") << line;
    EXPECT_EQ(Sent(), std::vector<std::string>{"RX"}) << line;
    EXPECT_FALSE(State().transmitting) << line;
    EXPECT_FALSE(protocol.ClientKeyed()) << line;
    // The status the transfer answers from says so too.
    EXPECT_EQ(Ask("t"), "0\n") << line;
  }
  // Keying stays refused, and sends nothing.
  Forget();
  EXPECT_EQ(Ask("T VFOA 1"), "RPRT -9\n");
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(State().transmitting);
}

// The extended responses: "+" names the request and each value on a line of
// its own and ends with the report; ";" and "|" put all of it on one line.
TEST_F(RigctlTest, ExtendedResponsesNameTheRequestAndEachValue) {
  const std::pair<const char*, const char*> cases[] = {
      {"+f", "get_freq:\nFrequency: 14250000\nRPRT 0\n"},
      {"+\\get_freq", "get_freq:\nFrequency: 14250000\nRPRT 0\n"},
      {"+ f", "get_freq:\nFrequency: 14250000\nRPRT 0\n"},
      {";f", "get_freq:;Frequency: 14250000;RPRT 0\n"},
      {"|f", "get_freq:|Frequency: 14250000|RPRT 0\n"},
      {"+f VFOB", "get_freq: VFOB\nFrequency: 7050000\nRPRT 0\n"},
      {"+m", "get_mode:\nMode: USB\nPassband: 2400\nRPRT 0\n"},
      {";x", "get_split_mode:;TX Mode: USB;TX Passband: 2400;RPRT 0\n"},
      {"+v", "get_vfo:\nVFO: VFOA\nRPRT 0\n"},
      {"|s", "get_split_vfo:|Split: 0|TX VFO: VFOA|RPRT 0\n"},
      {"+i", "get_split_freq:\nTX Frequency: 7050000\nRPRT 0\n"},
      {"+t", "get_ptt:\nPTT: 0\nRPRT 0\n"},
      {"+\\get_vfo_info VFOA", "get_vfo_info: VFOA\nFreq: 14250000\nMode: USB\nWidth: 2400\nSplit: 0\nSatMode: 0\nRPRT 0\n"},
      {";\\get_vfo_info VFOB", "get_vfo_info: VFOB;Freq: 7050000;Mode: LSB;Width: 2400;Split: 0;SatMode: 0;RPRT 0\n"},
      {"\\get_vfo_info VFOA", "14250000\nUSB\n2400\n0\n0\n"},
      {"+\\chk_vfo", "ChkVFO: 0\n"},
      {"+\\get_powerstat", "get_powerstat:\nPower Status: 1\nRPRT 0\n"},
      {"+\\get_lock_mode", "get_lock_mode:\nLocked: 0\nRPRT 0\n"},
      {"+F 14074000", "set_freq: 14074000\nRPRT 0\n"},
      {";F 14074000", "set_freq: 14074000;RPRT 0\n"},
      {"|\\set_freq 14074000", "set_freq: 14074000|RPRT 0\n"},
      {"+M USB 2400", "set_mode: USB 2400\nRPRT 0\n"},
      {"+V VFOA", "set_vfo: VFOA\nRPRT 0\n"},
      {"+T 0", "set_ptt: 0\nRPRT 0\n"},
      {"+F abc", "set_freq: abc\nRPRT -1\n"},
      {"+F", "set_freq:\nRPRT -1\n"},
      {"+xyz", "RPRT -11\n"},
      {"+", "RPRT -11\n"},
  };
  for (const auto& [line, answer] : cases) {
    EXPECT_EQ(Ask(line), answer) << line;
  }
  const std::string block = Ask("\\dump_state");
  EXPECT_EQ(Ask("+\\dump_state"), "dump_state:\n" + block + "RPRT 0\n");
}

TEST_F(RigctlTest, ARigThatDoesNotAnswerIsATimeOut) {
  port.SetSilent(true);
  EXPECT_EQ(Ask("f VFOB"), "RPRT -5\n");
  EXPECT_EQ(Ask("f VFOA"), "RPRT -5\n");
  EXPECT_EQ(Ask("m VFOA"), "RPRT -5\n");
}

// Lines made at random from the protocol's own words, VFO names, numbers and
// stray bytes: every one gets an answer closed by LF, a failure is one RPRT
// line of the four codes, and what reaches the rig is well-formed.
TEST_F(RigctlTest, RandomRequestLinesAlwaysGetAWellFormedAnswer) {
  const std::vector<std::string> words = {
      "f", "F", "m", "M", "v", "V", "s", "S", "i", "I", "x", "X", "t", "T", "q", "l", "L", "\\dump_state",
      "\\chk_vfo", "\\get_freq", "\\set_freq", "\\set_ptt", "\\get_lock_mode", "VFOA", "VFOB", "MEM",
      "currVFO", "VFOC", "TX", "USB", "LSB", "PKTUSB", "WFM", "RTTY", "0", "1", "2", "3", "-1", "14074000",
      "14074000.5", "1e7", "99999999999", "nan", "", "\x01", "\xff", ";", "IF;", "\r"};
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  const std::regex report("RPRT -(1|5|9|11)\n");
  const std::regex command("[A-Z]{2}[0-9]*");
  rig.rigSpec.minTxFreq = 1800;
  for (int n = 0; n < 3000; ++n) {
    std::string line;
    const int count = static_cast<int>(next() % 5);
    for (int w = 0; w < count; ++w) {
      if (w) line += next() % 7 == 0 ? "\t" : " ";
      line += words[next() % words.size()];
    }
    RigctlClient c;
    const std::string answer = protocol.Answer(line, c);
    ASSERT_FALSE(answer.empty()) << line;
    EXPECT_EQ(answer.back(), '\n') << line;
    if (answer.rfind("RPRT -", 0) == 0) {
      EXPECT_TRUE(std::regex_match(answer, report)) << line << " -> " << answer;
    }
    protocol.Disconnected(c);
    clock.Advance(100 * kMs);
  }
  for (const std::string& c : Sent()) EXPECT_TRUE(std::regex_match(c, command)) << c;
  EXPECT_FALSE(State().transmitting);
}

TEST(RigctlInput, FrequencyAndServePortValues) {
  const std::pair<const char*, std::optional<int64_t>> freqs[] = {
      {"14074000", 14074000}, {"14074000.000000", 14074000}, {"14074000.5", 14074001},
      {"1.4074e7", 14074000}, {"0", 0},                      {"", std::nullopt},
      {"abc", std::nullopt},  {"14074000 ", std::nullopt},   {"-1", std::nullopt},
      {"inf", std::nullopt},  {"nan", std::nullopt},         {"1e300", std::nullopt},
      {"0x10", std::nullopt}};
  for (const auto& [text, hz] : freqs) EXPECT_EQ(ParseRigctlFrequency(text), hz) << text;

  const std::pair<const char*, std::optional<uint16_t>> ports[] = {
      {"4532", 4532},         {"1", 1},               {"65535", 65535},      {"0", std::nullopt},
      {"65536", std::nullopt}, {"", std::nullopt},    {"-1", std::nullopt},  {"45 32", std::nullopt},
      {"4532x", std::nullopt}, {"0x11b4", std::nullopt}, {"999999", std::nullopt},
      {"+4532", std::nullopt}};
  for (const auto& [text, port] : ports) EXPECT_EQ(ParseServePort(text), port) << text;
}

}  // namespace
}  // namespace talvor::test
