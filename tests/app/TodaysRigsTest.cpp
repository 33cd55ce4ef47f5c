// Today's rigs of the family and the kits that answer as one, in process: the
// shipped description file, start-up, the panel, frequency entry, MODE, SPLIT,
// TX and RX, and the memory transfers where the model has a layout TALVOR
// knows, each over the simulator playing that model. Time-outs would show as
// fake-clock seconds: a session on a rig that answers takes none.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Context.h"
#include "app/ExitChain.h"
#include "base/Clock.h"
#include "console/CommandLoop.h"
#include "rig/Status.h"
#include "screen/MemoryTerminal.h"
#include "sim/SimPort.h"
#include "support/InProcessExit.h"
#include "support/TestServices.h"
#include "support/WholeProgram.h"

namespace talvor {
namespace {

namespace fs = std::filesystem;
using test::EndInProcess;
using test::ProgramEnded;
using Strings = std::vector<std::string>;

constexpr int64_t kSecond = 1'000'000'000;
// Longer than start-up's one time-out and any transfer here.
constexpr int64_t kKeyPause = 4 * kSecond;

struct Session : test::WholeProgram {
  explicit Session(const sim::RigModel& model) : WholeProgram(model) {
    fs::copy_file(std::string(std::getenv("TALVOR_SOURCE")) + "/data/TALVOR.ID", dir + "TALVOR.ID");
    port.core().SetCommandObserver([this](std::string_view command) {
      if (command == "AI0") startedAt = clock.NowNs();
      heardAt.push_back(clock.NowNs());
      if (command == "TX") splitWhenKeyed = port.core().state().split;
      if (command == "RX") transmitHzWhenKeyed = port.core().TransmitHz();
    });
  }

  int Run() {
    StartupHooks hooks;
    hooks.connected = [this] { chain.handlerInPlace = true; };
    try {
      return RunProgram(hooks);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what() << "\n" << Screen();
      return -1;
    }
  }
  std::string Screen() const {
    std::string text;
    for (int row = 1; row <= ctx.screen.Rows(); ++row) text += ctx.screen.RowText(row) + "\n";
    return text;
  }

  int64_t startedAt = 0;  // when start-up's last command went out
  std::vector<int64_t> heardAt;
  // The longest wait between two commands after start-up: an exchange that
  // ran into its time-out shows as one of more than two seconds, the pauses
  // of the idle panel as about one.
  int64_t LongestGap() const {
    int64_t gap = 0;
    for (std::size_t i = 1; i < heardAt.size(); ++i)
      if (heardAt[i - 1] >= startedAt) gap = std::max(gap, heardAt[i] - heardAt[i - 1]);
    return gap;
  }
  bool splitWhenKeyed = false;
  int64_t transmitHzWhenKeyed = 0;
};

struct Model {
  const char* word;   // rigsim's --model
  const char* name;   // as TALVOR.ID names it
  bool split;         // SPLIT switches split on
  bool memory;        // PUT and GET run
};
const Model kModels[] = {
    {"019", "TS2000", true, true}, {"020", "TS-480", true, true},  {"021", "TS590S", true, true},
    {"022", "TS990S", false, false}, {"023", "TS590G", true, true}, {"024", "TS890S", true, false},
    {"qmx", "TS-480", true, false},  {"trusdx", "TS-480", true, false},
};

class TodaysRigs : public ::testing::TestWithParam<Model> {};

TEST_P(TodaysRigs, StartUpPanelFrequencyModeSplitAndTransmitWithoutATimeOut) {
  const Model& m = GetParam();
  Session s(*sim::FindModel(m.word));
  s.port.core().state().vfoHz[sim::kVfoB] = 7'060'000;
  s.keys.Type("INFORMATION ON\rVFO A 7050\rMODE CW\rMODE USB\rSPLIT ON\rTX\rRX\rSPLIT OFF\r");
  const bool memory = m.memory;
  if (memory) {
    s.port.core().StoreMemory(3, {14'250'000, '2', "00000"});
    s.port.core().NameMemory(3, "DX NET");
    // A transfer reads the keys between its channels (Ctrl-C): the next line
    // is typed once it has ended.
    s.keys.Type("MEMORY PUT " + s.dir + "ALL\r");
    s.keys.PushAfter(Key::Char('M'), kKeyPause);
    s.keys.Type("EMORY CLEAR\rY");
    s.keys.PushAfter(Key::Char('M'), kKeyPause);
    s.keys.Type("EMORY GET " + s.dir + "ALL\r");
    s.keys.PushAfter(Key::Char('E'), kKeyPause);
    s.keys.Type("XIT\r");
  } else {
    // DUMP waits for a key at its end.
    s.keys.Type("MEMORY DUMP\r ");
    s.keys.Type("EXIT\r");
  }
  const int64_t start = s.clock.NowNs();
  EXPECT_EQ(s.Run(), 0) << m.word << "\n" << s.Screen();
  // Start-up waits out the empty command once, as these rigs leave it unanswered...
  EXPECT_EQ(s.startedAt - start, TicksToNs(kReceiveTimeoutTicks + 1)) << m.word;
  // ...and every exchange after it is answered.
  EXPECT_LT(s.LongestGap(), 3 * kSecond / 2) << m.word;
  const sim::RigState& st = s.port.core().state();
  EXPECT_EQ(st.vfoHz[sim::kVfoA], 7'050'000) << m.word;
  EXPECT_EQ(st.vfoMode[sim::kVfoA], '2') << m.word;
  EXPECT_FALSE(st.transmitting) << m.word;
  EXPECT_FALSE(st.split) << m.word << ": SPLIT OFF";
  EXPECT_EQ(s.splitWhenKeyed, m.split) << m.word;
  EXPECT_EQ(s.transmitHzWhenKeyed, m.split ? 7'060'000 : 7'050'000) << m.word;
  const Strings log = s.port.core().Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "FN0"), 0) << m.word << ": these rigs take no FN";
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& c) { return c.starts_with("SP"); }), 0)
      << m.word << ": SP is no split switch on these rigs";
  const std::string shown = s.Shown();
  EXPECT_NE(shown.find(m.name), std::string::npos) << m.word << "\n" << shown;
  if (memory) {
    // The channel went out to the file with its name as the note, and came back.
    std::ifstream file(s.dir + "ALL.MEM");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("14250\tUSB\t ;DX NET"), std::string::npos) << text.str();
    EXPECT_EQ(st.memories[3].rx.hz, 14'250'000) << m.word;
    EXPECT_EQ(st.memories[3].name, "DX NET") << m.word;
  } else {
    EXPECT_NE(s.Screen().find("memory transfers are not available"), std::string::npos) << s.Screen();
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& c) { return c.starts_with("MR"); }), 0)
        << m.word;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, TodaysRigs, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<Model>& info) {
                           return std::string("ID") + info.param.word;
                         });

// The kits' wider IF answers fill the panel and let TX key the rig; the mode
// names of today's rigs show CW-R and FSK-R.
TEST(TodaysRigsPanel, TheKitsAnswerFillsThePanelAndModeNamesAreTheModels) {
  Session s(*sim::FindModel("trusdx"));
  s.keys.Type("INFORMATION ON\rVFO A 7050\r");
  s.keys.Type("EXIT\r");
  EXPECT_EQ(s.Run(), 0);
  const std::string shown = s.Shown();
  EXPECT_NE(shown.find("7.050.00"), std::string::npos) << shown;
  EXPECT_NE(shown.find("USB"), std::string::npos) << shown;

  Session t(*sim::FindModel("020"));
  t.port.core().state().vfoMode[sim::kVfoA] = '7';
  t.keys.Type("INFORMATION ON\rMODE\r");
  t.keys.Type("EXIT\r");
  EXPECT_EQ(t.Run(), 0);
  EXPECT_NE(t.Screen().find(" Current Mode CWR"), std::string::npos) << t.Screen();
}

}  // namespace
}  // namespace talvor
