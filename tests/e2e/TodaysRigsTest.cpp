// Today's rigs of the family and the kits that answer as one, end to end: the
// simulator playing each model at the line settings its owner would use,
// TALVOR with the shipped data files in tmux, and a session of start-up, the
// panel, frequency entry, MODE, SPLIT, TX and RX, and the memory transfers
// where the model has a layout TALVOR knows. Each step is checked on the
// screen and in what the rig received, and the rig's state at the end.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/Harness.h"

namespace talvor::e2e {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

struct Model {
  const char* word;     // rigsim's --model
  const char* name;     // the NAME of its block in TALVOR.ID: the prompt's
  const char* baud;     // the rig's speed and framing, as its menu has them
  const char* framing;
  bool handshake;       // RTS/CTS wired
  bool split;           // SPLIT switches split by FR and FT
  bool memory;          // PUT and GET run; otherwise MEMORY refuses at once
  const char* noMemory; // what that refusal names
};

void PrintTo(const Model& m, std::ostream* out) { *out << m.word; }

const char kKit[] = "this rig (its status answer is a kit's: no memory channels)";

const Model kModels[] = {
    {"019", "TS2000", "9600", "8N1", true, true, true, ""},
    {"020", "TS-480", "9600", "8N1", true, true, true, ""},
    {"021", "TS590S", "9600", "8N1", true, true, true, ""},
    {"022", "TS990S", "9600", "8N1", true, false, false,
     "the TS990S (TALVOR knows no memory layout of this model)"},
    {"023", "TS590G", "9600", "8N1", true, true, true, ""},
    {"024", "TS890S", "9600", "8N1", true, true, false,
     "the TS890S (TALVOR knows no memory layout of this model)"},
    {"qmx", "TS-480", "38400", "8N1", false, true, false, kKit},
    {"trusdx", "TS-480", "115200", "8N1", false, true, false, kKit},
};

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The cells of one panel row, split at its box lines and trimmed.
Strings Cells(const std::string& row) {
  Strings cells;
  std::string cell;
  const auto flush = [&] {
    const std::size_t first = cell.find_first_not_of(' ');
    cells.push_back(first == std::string::npos ? "" : cell.substr(first, cell.find_last_not_of(' ') - first + 1));
    cell.clear();
  };
  for (std::size_t i = 0; i < row.size();) {
    if (row.compare(i, 3, "│") == 0 || row.compare(i, 3, "║") == 0) {
      flush();
      i += 3;
    } else {
      cell += row[i++];
    }
  }
  flush();
  return cells;
}

// What the panel shows under `heading` (MODE, MEMORY, SCAN, SPLIT, STATE).
std::string PanelField(const std::string& screen, const std::string& heading) {
  std::istringstream in(screen);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("MODE") == std::string::npos || line.find("SPLIT") == std::string::npos) continue;
    const Strings headings = Cells(line);
    std::string values;
    if (!std::getline(in, values)) return "";
    const Strings shown = Cells(values);
    for (std::size_t i = 0; i < headings.size() && i < shown.size(); ++i)
      if (headings[i] == heading) return shown[i];
  }
  return "";
}

bool WaitForPanel(const Tmux& tmux, const std::string& heading, const std::string& value) {
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  do {
    if (PanelField(tmux.Capture(), heading) == value) return true;
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The commands that set something: the panel's reads taken out.
Strings Settings(const Strings& commands, std::size_t from) {
  Strings settings;
  for (std::size_t i = from; i < commands.size(); ++i) {
    const std::string& c = commands[i];
    if (c != "IF" && c != "FA" && c != "FB" && !StartsWith(c, "MR")) settings.push_back(c);
  }
  return settings;
}

int CountStarting(const Strings& commands, const std::string& prefix) {
  return static_cast<int>(
      std::count_if(commands.begin(), commands.end(), [&](const std::string& c) { return StartsWith(c, prefix); }));
}

class TodaysRigsEndToEnd : public ::testing::TestWithParam<Model> {
 protected:
  void SetUp() override {
    if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
    char pattern[] = "/tmp/talvor-e2e-todays.XXXXXX";
    dir_ = mkdtemp(pattern);
    for (const char* name : {"TALVOR.ID", "TALVOR.HLP", "TALVOR.RUN", "EXAMPLE.MEM", "EXAMPLE2.MEM"}) {
      std::ifstream in(std::string(std::getenv("TALVOR_SOURCE")) + "/data/" + name, std::ios::binary);
      std::ofstream(dir_ + "/" + name, std::ios::binary) << in.rdbuf();
    }
    std::ofstream state(dir_ + "/rig.state");
    state << "model " << GetParam().word << "\nvfoa 14195000 1\nvfob 7060000 2\n";
    if (GetParam().memory) state << "memory 3 14250000 2\nname 3 DX NET\n";
  }
  void TearDown() override {
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  // Types `line` and waits for `answer` on the screen.
  ::testing::AssertionResult Enter(const Tmux& tmux, const std::string& line, const std::string& answer,
                                   std::chrono::milliseconds timeout = 3s) const {
    tmux.Type(line);
    tmux.SendKeys({"Enter"});
    if (tmux.WaitFor(answer, timeout)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << GetParam().word << ": after " << line << " no \"" << answer << "\"\n"
                                         << tmux.Capture();
  }

  std::string dir_;
};

TEST_P(TodaysRigsEndToEnd, StartUpPanelFrequencyModeSplitTransmitAndMemory) {
  const Model& m = GetParam();
  const std::string saved = dir_ + "/saved.state";
  Simulator sim({"--state", dir_ + "/rig.state", "--save", saved, "--baud", m.baud, "--framing", m.framing});
  std::string env = "TALVOR_BAUD=" + std::string(m.baud) + " TALVOR_FRAMING=" + m.framing;
  if (!m.handshake) env += " TALVOR_HANDSHAKE=off";
  Tmux tmux("cd '" + dir_ + "' && " + env + " TALVOR_COM1='" + sim.Port() + "' '" + Talvor() +
                "' 1; echo \"status=$?\"; sleep 60",
            {{"TALVOR", dir_}});
  const std::string prompt = std::string(m.name) + " CI >";

  // Start-up: the empty command goes unanswered once, ID follows, and the
  // start-up script's panel shows the rig's frequency and mode.
  ASSERT_TRUE(tmux.WaitFor(prompt, 10s)) << m.word << "\n" << tmux.Capture();
  ASSERT_TRUE(tmux.WaitFor("VFO A    14.195.00")) << m.word << "\n" << tmux.Capture();
  EXPECT_NE(tmux.Capture().find(std::string(m.name) + " INFORMATION:"), std::string::npos) << tmux.Capture();
  EXPECT_TRUE(WaitForPanel(tmux, "MODE", "LSB")) << tmux.Capture();

  std::size_t mark = sim.Commands().size();
  ASSERT_TRUE(Enter(tmux, "VFO A 7050", " OK, frequency loaded into VFO A"));
  EXPECT_TRUE(tmux.WaitFor("VFO A     7.050.00")) << tmux.Capture();
  EXPECT_EQ(Settings(sim.Commands(), mark), Strings{"FA00007050000"});

  mark = sim.Commands().size();
  ASSERT_TRUE(Enter(tmux, "MODE USB", " OK, Mode set to USB"));
  EXPECT_TRUE(WaitForPanel(tmux, "MODE", "USB")) << tmux.Capture();
  EXPECT_EQ(Settings(sim.Commands(), mark), Strings{"MD2"});

  // A VFO chosen without a frequency: FR and FT together, no FN.
  mark = sim.Commands().size();
  ASSERT_TRUE(Enter(tmux, "VFO B", " OK, switched to VFO B"));
  ASSERT_TRUE(Enter(tmux, "VFO A", " OK, switched to VFO A"));
  EXPECT_EQ(Settings(sim.Commands(), mark), (Strings{"FR1", "FT1", "FR0", "FT0"}));

  // Split: receive on A by FR, transmit on B by FT, and back; no SP.
  mark = sim.Commands().size();
  if (m.split) {
    ASSERT_TRUE(Enter(tmux, "SPLIT ON", " OK, SPLIT is ON"));
    EXPECT_TRUE(WaitForPanel(tmux, "SPLIT", "on")) << tmux.Capture();
    EXPECT_EQ(Settings(sim.Commands(), mark), (Strings{"FR0", "FT1"}));
  } else {
    ASSERT_TRUE(Enter(tmux, "SPLIT ON", "SPLIT is not available on this model"));
    EXPECT_EQ(Settings(sim.Commands(), mark), Strings{});
  }

  mark = sim.Commands().size();
  ASSERT_TRUE(Enter(tmux, "TX", " OK, Transceiver switched to TX Mode ..."));
  EXPECT_TRUE(WaitForPanel(tmux, "STATE", "Transmit")) << tmux.Capture();
  ASSERT_TRUE(Enter(tmux, "RX", " OK, Transceiver switched to RX Mode ..."));
  EXPECT_TRUE(WaitForPanel(tmux, "STATE", "Receive")) << tmux.Capture();
  EXPECT_EQ(Settings(sim.Commands(), mark), (Strings{"TX", "RX"}));

  mark = sim.Commands().size();
  if (m.split) {
    ASSERT_TRUE(Enter(tmux, "SPLIT OFF", " OK, SPLIT is OFF"));
    EXPECT_TRUE(WaitForPanel(tmux, "SPLIT", "off")) << tmux.Capture();
    EXPECT_EQ(Settings(sim.Commands(), mark), Strings{"FT0"});
  }

  if (m.memory) {
    // The channel goes out to the file with its name as the note, and comes
    // back into the rig with it.
    ASSERT_TRUE(Enter(tmux, "MEMORY PUT X", " Put memories to X.MEM"));
    EXPECT_NE(FileText(dir_ + "/X.MEM").find("\r\n14250\tUSB\t ;DX NET\r\n"), std::string::npos)
        << FileText(dir_ + "/X.MEM");
    mark = sim.Commands().size();
    ASSERT_TRUE(Enter(tmux, "MEMORY GET X", " Stored 1 records from X.MEM to memory"));
    const Strings written = Settings(sim.Commands(), mark);
    ASSERT_GE(written.size(), 3u) << testing::PrintToString(written);
    EXPECT_EQ(written.front(), "LK1");
    EXPECT_EQ(written.back(), "LK0");
    const std::string channel = written[1];
    EXPECT_TRUE(StartsWith(channel, "MW0")) << channel;
    EXPECT_NE(channel.find("000142500002"), std::string::npos) << channel;  // 14.25 MHz, USB
    EXPECT_TRUE(channel.ends_with("DX NET")) << channel;
  } else {
    // At once: no channel read, no time-out, no file.
    mark = sim.Commands().size();
    ASSERT_TRUE(Enter(tmux, "MEMORY PUT X", " MEMORY PUT: memory transfers are not available on", 1s));
    std::string unwrapped = tmux.Capture();
    std::erase(unwrapped, '\n');
    EXPECT_NE(unwrapped.find(" MEMORY PUT: memory transfers are not available on " + std::string(m.noMemory)),
              std::string::npos)
        << tmux.Capture();
    EXPECT_EQ(CountStarting(Settings(sim.Commands(), mark), "MR"), 0);
    EXPECT_EQ(FileText(dir_ + "/X.MEM"), "");
  }

  ASSERT_TRUE(Enter(tmux, "SYS", "status=0"));

  const Strings commands = sim.Commands();
  EXPECT_EQ(CountStarting(commands, "FN"), 0) << m.word << ": these rigs take no FN";
  EXPECT_EQ(CountStarting(commands, "SP"), 0) << m.word << ": SP is no split switch on these rigs";
  // The rig ends where the session left it.
  const std::string state = FileText(saved);
  EXPECT_NE(state.find("\nvfoa 7050000 2\n"), std::string::npos) << state;
  EXPECT_NE(state.find("\nsplit 0\n"), std::string::npos) << state;
  EXPECT_NE(state.find("\ntransmit 0\n"), std::string::npos) << state;
  if (m.memory) {
    EXPECT_NE(state.find("\nname 3 DX NET\n"), std::string::npos) << state;
  }

  // One time-out at start-up, the empty command's, and none after it: every
  // later exchange was answered (the idle panel polls about once a second).
  const auto timed = sim.TimedCommands();
  ASSERT_GE(timed.size(), 3u);
  EXPECT_EQ(timed[0].second, "");
  EXPECT_EQ(timed[1].second, "ID");
  EXPECT_GE(timed[1].first - timed[0].first, 1'900'000) << "the empty command's time-out";
  int64_t longest = 0;
  for (std::size_t i = 2; i < timed.size(); ++i) longest = std::max(longest, timed[i].first - timed[i - 1].first);
  EXPECT_LT(longest, 1'800'000) << m.word << ": an exchange ran into its time-out";
}

INSTANTIATE_TEST_SUITE_P(Models, TodaysRigsEndToEnd, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<Model>& info) {
                           return std::string("Model") + info.param.word;
                         });

}  // namespace
}  // namespace talvor::e2e
