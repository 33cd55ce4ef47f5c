// The faults of a real station, end to end: TALVOR in tmux against the
// simulator, with the rig switched off or unplugged, signals from outside,
// Ctrl-C, resizes, a second TALVOR and a terminal that goes away. Each scenario
// looks at what the user sees, the exit status, the terminal's and the
// device's settings afterwards and the files on disk.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/Harness.h"

namespace talvor::e2e {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

const std::string kNoResponse = " *** Error: No response during timeout period !";
const std::string kEarlier = "earlier\r\n";

// How often `text` stands in `screen`.
int Occurrences(const std::string& screen, const std::string& text) {
  int n = 0;
  for (std::size_t at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1)) ++n;
  return n;
}

std::string Row(const std::string& screen, int row) {
  std::istringstream in(screen);
  std::string line;
  for (int i = 0; i < row; ++i)
    if (!std::getline(in, line)) return "";
  return line;
}

int CountOf(const Strings& commands, const std::string& prefix) {
  return static_cast<int>(std::count_if(commands.begin(), commands.end(), [&](const std::string& c) {
    return c.rfind(prefix, 0) == 0;
  }));
}

// A station: a data directory with the description and help files, a rig
// whose hundred channels are filled, a memory file to be replaced and one to
// be read, and TALVOR started in tmux against the simulator from there.
class Station : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
    char pattern[] = "/tmp/talvor-e2e-station.XXXXXX";
    dir_ = mkdtemp(pattern);
    for (const char* name : {"TALVOR.ID", "TALVOR.HLP"}) {
      std::ifstream in(std::string(std::getenv("TALVOR_SOURCE")) + "/data/" + name, std::ios::binary);
      std::ofstream(dir_ + "/" + name, std::ios::binary) << in.rdbuf();
    }
    std::ofstream state(dir_ + "/rig.state");
    state << "model 004\n";
    for (int i = 0; i < 100; ++i) state << "memory " << i << " " << 7'000'000 + i * 1000 << " 1 00000\n";
    std::ofstream(dir_ + "/keep.mem", std::ios::binary) << kEarlier;
    std::ofstream load(dir_ + "/load.mem", std::ios::binary);
    load << "* a hundred channels\r\n";
    for (int i = 0; i < 100; ++i) load << 14000 + i << "\tUSB\t;channel " << i << "\r\n";
  }
  void TearDown() override {
    tmux_.reset();
    sim_.reset();
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  // The simulator with `options` and the rig's state, then "talvor 1" in a
  // pane of `rows` rows, its standard input from `input` when one is named.
  void Start(std::vector<std::string> options = {}, int rows = 25, const std::string& input = "") {
    options.push_back("--state");
    options.push_back(dir_ + "/rig.state");
    sim_ = std::make_unique<Simulator>(options);
    deviceBefore_ = DeviceSettings(sim_->Port());
    const std::string run = "cd '" + dir_ + "' && TALVOR_COM1='" + sim_->Port() + "' '" + Talvor() + "' 1" +
                            (input.empty() ? "" : " < '" + input + "'");
    tmux_ = std::make_unique<Tmux>(Watched(dir_, run), std::map<std::string, std::string>{{"TALVOR", dir_}},
                                   rows);
  }
  Tmux& tmux() { return *tmux_; }
  Simulator& sim() { return *sim_; }

  // Types a line at the prompt once it stands empty: keys typed while a
  // command still runs are dropped, as a held key must not queue up work.
  void Enter(const std::string& text) {
    AwaitEmptyPrompt();
    tmux_->Type(text);
    tmux_->SendKeys({"Enter"});
  }
  // The cursor right after " CI > " on a line with nothing typed yet.
  bool AwaitEmptyPrompt(std::chrono::milliseconds timeout = 15s) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      const int y = std::stoi(tmux_->Format("#{cursor_y}"));
      const int x = std::stoi(tmux_->Format("#{cursor_x}"));
      std::string line = Row(tmux_->Capture(), y + 1);
      line.erase(line.find_last_not_of(' ') + 1);
      if (line.size() > 5 && line.compare(line.size() - 5, 5, " CI >") == 0 &&
          x == static_cast<int>(line.size()) + 1)
        return true;
      std::this_thread::sleep_for(30ms);
    }
    return false;
  }
  void WaitPrompt() { ASSERT_TRUE(tmux_->WaitFor(" CI >")) << tmux_->Capture(); }
  void ShowPanel() {
    Enter("INFORMATION ON");
    ASSERT_TRUE(tmux_->WaitFor("INFORMATION:")) << tmux_->Capture();
  }

  Strings Commands() const { return sim_->Commands(); }
  // Waits until the rig has received `n` commands beginning with `prefix`.
  bool WaitCommands(const std::string& prefix, int n, std::chrono::milliseconds timeout = 10s) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(sim_->LogPath());
      int seen = 0;
      for (std::string line; std::getline(in, line);) {
        const auto blank = line.find(' ');
        if (blank != std::string::npos && line.compare(blank + 1, prefix.size(), prefix) == 0) ++seen;
      }
      if (seen >= n) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // The end of TALVOR: its status, the moment and the terminal around it.
  Ending End(std::chrono::milliseconds timeout = 15s) {
    Ending e = WaitForEnd(dir_, timeout);
    EXPECT_TRUE(e.ended) << tmux_->Capture();
    return e;
  }
  // The terminal as before TALVOR: its settings, the normal screen, a cursor.
  void ExpectTerminalRestored(const Ending& e) {
    EXPECT_FALSE(e.ttyBefore.empty());
    EXPECT_EQ(e.ttyAfter, e.ttyBefore) << "stty -g after and before";
    EXPECT_EQ(tmux_->Format("#{alternate_on}"), "0") << "still on the alternate screen";
    EXPECT_EQ(tmux_->Format("#{cursor_flag}"), "1") << "the cursor is hidden";
  }
  // The serial device as TALVOR found it.
  void ExpectDeviceRestored() {
    EXPECT_TRUE(SameSettings(DeviceSettings(sim_->Port()), deviceBefore_)) << "the device's settings";
  }
  // The memory file as it was before, and no hidden file of a PUT beside it.
  void ExpectFilesAsBefore() {
    std::ifstream in(dir_ + "/keep.mem", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), kEarlier);
    if (DIR* d = opendir(dir_.c_str())) {
      while (const dirent* e = readdir(d))
        EXPECT_EQ(std::string(e->d_name).find(".talvor-"), std::string::npos) << e->d_name << " was left behind";
      closedir(d);
    }
  }
  // The final message stands once on the screen the user is left with.
  void ExpectFinalMessageOnce(const std::string& message) {
    const std::string screen = tmux_->Capture();
    EXPECT_EQ(Occurrences(screen, message), 1) << screen;
  }

  std::string dir_;
  std::unique_ptr<Simulator> sim_;
  std::unique_ptr<Tmux> tmux_;
  termios deviceBefore_{};
};

// 1. The rig is off at start-up: message 101 once, status 87, and neither the
// terminal nor the device changed.
TEST_F(Station, RigOffAtStartUp) {
  Start({"--silent"});
  const Ending e = End();
  EXPECT_EQ(e.status, 87);
  ExpectFinalMessageOnce(kNoResponse);
  EXPECT_NE(tmux().Capture().find(" Testing connection to Transceiver, please wait ...\n" + kNoResponse),
            std::string::npos)
      << tmux().Capture();
  ExpectTerminalRestored(e);
  ExpectDeviceRestored();
  EXPECT_EQ(Commands(), (Strings{"", "ID"}));
}

// 2. The rig is switched off while the panel polls it: the first poll left
// unanswered ends the program after its time-out, within about 4 s of the
// last answer. Resizes and a SIGCHLD during that time-out neither end it
// early nor make it longer.
TEST_F(Station, RigSwitchedOffWhileIdleWithThePanel) {
  constexpr int kServed = 12;
  Start({"--mute-after", std::to_string(kServed)});
  WaitPrompt();
  ShowPanel();
  // The first command the rig leaves unanswered.
  ASSERT_TRUE(WaitCommands("", kServed + 1, 15s)) << tmux().Capture();
  const pid_t talvor = tmux().ChildPid();
  tmux().Resize(80, 30);
  if (talvor > 0) kill(talvor, SIGCHLD);
  tmux().Resize(80, 25);
  if (talvor > 0) kill(talvor, SIGCHLD);
  const Ending e = End();
  EXPECT_EQ(e.status, 87);
  ExpectFinalMessageOnce(kNoResponse);
  const auto commands = sim().TimedCommands();
  ASSERT_EQ(commands.size(), static_cast<std::size_t>(kServed + 1)) << "nothing after the failed poll";
  EXPECT_EQ(commands.back().second, "IF");
  const double afterUnanswered = static_cast<double>(e.atUs - commands[kServed].first) / 1e6;
  const double afterLastAnswer = static_cast<double>(e.atUs - commands[kServed - 1].first) / 1e6;
  EXPECT_GE(afterUnanswered, 2.0) << "37 ticks are 2.03 s";
  EXPECT_LT(afterUnanswered, 2.6);
  EXPECT_LT(afterLastAnswer, 4.0);
  ExpectTerminalRestored(e);
  ExpectDeviceRestored();
}

// 9. Resizes and a SIGCHLD during a script's WAIT neither end it early nor
// make it longer: the rig hears the line after it 2 s after the one before.
TEST_F(Station, ResizesAndSignalsDuringAWaitNeitherEndNorLengthenIt) {
  std::ofstream(dir_ + "/pause.run") << "VFO A 7050\nWAIT 2000\nVFO A 3550\n";
  Start();
  WaitPrompt();
  const pid_t talvor = tmux().ChildPid();
  ASSERT_GT(talvor, 0);
  Enter("RUN PAUSE");
  ASSERT_TRUE(tmux().WaitFor("RUN>>> WAIT 2000")) << tmux().Capture();
  tmux().Resize(80, 30);
  kill(talvor, SIGCHLD);
  tmux().Resize(80, 25);
  kill(talvor, SIGCHLD);
  ASSERT_TRUE(WaitCommands("FA00003550000", 1)) << tmux().Capture();
  std::optional<int64_t> first, second;
  for (const auto& [at, command] : sim().TimedCommands()) {
    if (command == "FA00007050000") first = at;
    if (command == "FA00003550000") second = at;
  }
  ASSERT_TRUE(first && second);
  const double gap = static_cast<double>(*second - *first) / 1e6;
  EXPECT_GE(gap, 2.0);
  EXPECT_LT(gap, 2.4) << "a WAIT of 2000 ms and a few exchanges";
  Enter("EXIT");
  const Ending e = End();
  EXPECT_EQ(e.status, 0);
  ExpectTerminalRestored(e);
  ExpectDeviceRestored();
}

// 3 and 4. The rig is switched off in the middle of a transfer: status 87,
// nothing asked after the failed exchange, only the unlock of the way out,
// and PUT's earlier file as it was.
class SwitchedOffInATransfer : public Station, public ::testing::WithParamInterface<const char*> {};

TEST_P(SwitchedOffInATransfer, EndsWith87AndAsksNothingMore) {
  const std::string what = GetParam();
  // Start-up, the lock and 20 channels: LIST's first page is not yet full.
  constexpr int kServed = 24;
  Start({"--mute-after", std::to_string(kServed)});
  WaitPrompt();
  Enter("MEMORY " + what);
  if (what == "PUT KEEP") {
    ASSERT_TRUE(tmux().WaitFor(" ? (Y/N)")) << tmux().Capture();
    tmux().Type("Y");
  }
  const Ending e = End();
  EXPECT_EQ(e.status, 87) << what;
  ExpectFinalMessageOnce(kNoResponse);
  const Strings commands = Commands();
  ASSERT_EQ(commands.size(), static_cast<std::size_t>(kServed + 2)) << what;
  EXPECT_EQ(commands[3], "LK1");
  // DUMP reads by rows of four: 0, 25, 50, 75, 1, ...
  EXPECT_EQ(commands[kServed], what == "DUMP" ? "MR0105" : "MR0120") << "the read left unanswered";
  EXPECT_EQ(commands[kServed + 1], "LK0") << "the panel unlocked on the way out";
  ExpectFilesAsBefore();
  ExpectTerminalRestored(e);
  ExpectDeviceRestored();
}

INSTANTIATE_TEST_SUITE_P(Memory, SwitchedOffInATransfer, ::testing::Values("DUMP", "LIST", "PUT KEEP"),
                         [](const auto& info) { return std::string(info.param).substr(0, 3) == "PUT" ? "PUT" : info.param; });

// 4. On a line without handshake GET cannot see that the rig is off: it sends
// every channel, and the panel's poll after it ends the program.
TEST_F(Station, GetCannotSeeARigSwitchedOffAndThePollAfterItEnds) {
  // Start-up, the panel's first reads and its polls until GET begins, then
  // GET's lock and its first channels.
  Start({"--mute-after", "30"});
  WaitPrompt();
  ShowPanel();
  Enter("MEMORY GET LOAD");
  // Channels 90 to 99 take two lines each.
  EXPECT_TRUE(tmux().WaitFor(" Stored 95 records from ")) << tmux().Capture();
  const Ending e = End();
  EXPECT_EQ(e.status, 87);
  ExpectFinalMessageOnce(kNoResponse);
  const Strings commands = Commands();
  ASSERT_GT(commands.size(), 30u);
  EXPECT_EQ(commands[30].substr(0, 2), "MW") << "the rig went off during GET";
  EXPECT_EQ(CountOf(commands, "MW"), 100);
  ASSERT_GE(commands.size(), 2u);
  EXPECT_EQ(commands.back(), "IF") << "the poll after GET is the last command";
  EXPECT_EQ(commands[commands.size() - 2], "LK0") << "GET's own unlock";
  ExpectTerminalRestored(e);
  ExpectDeviceRestored();
}

// 5. The device vanishes (an unplugged adapter: the pseudo-terminal hangs up).
// With the panel shown the next poll ends the program (Session's
// VanishedDeviceEndsTheProgramWithMessage101).
// With the panel hidden nothing talks to the rig until the next command; the
// program waits for keys without using the CPU, and that command ends it.
TEST_F(Station, DeviceUnpluggedWithThePanelHiddenEndsAtTheNextCommand) {
  Start();
  WaitPrompt();
  const pid_t talvor = tmux().ChildPid();
  ASSERT_GT(talvor, 0);
  sim().Kill();
  std::this_thread::sleep_for(300ms);
  const double cpuBefore = CpuSeconds(talvor);
  std::this_thread::sleep_for(2s);
  EXPECT_LT(CpuSeconds(talvor) - cpuBefore, 0.05) << "CPU spent while waiting for a key";
  EXPECT_FALSE(WaitForEnd(dir_, 0ms).ended) << "ended before any command";
  Enter("MEMORY");
  const Ending e = End(5s);
  EXPECT_EQ(e.status, 87);
  ExpectFinalMessageOnce(kNoResponse);
  ExpectTerminalRestored(e);
}

// 9. SIGTERM, SIGHUP and SIGINT from outside, at the prompt and in each long
// operation: the exit chain runs, the panel locked for a transfer is unlocked,
// the terminal and the device are restored and PUT's earlier file survives.
struct SignalCase {
  int signal;
  const char* line;     // the operation under way; "" for the idle prompt
  const char* started;  // a command the rig receives once it is under way
  int count;            // ... this many times
  bool transfer;        // holds the panel locked
  const char* shown = "";  // or what the screen shows then
};

std::string SignalName(int sig) {
  switch (sig) {
    case SIGTERM: return "Term";
    case SIGHUP: return "Hup";
    default: return "Int";
  }
}

void PrintTo(const SignalCase& c, std::ostream* os) {
  *os << SignalName(c.signal) << " in \"" << c.line << "\"";
}

class SignalFromOutside : public Station, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalFromOutside, RunsTheExitChainAndRestoresEverything) {
  const SignalCase c = GetParam();
  Start({"--pace"});
  WaitPrompt();
  const pid_t talvor = tmux().ChildPid();
  ASSERT_GT(talvor, 0);
  if (*c.line) {
    Enter(c.line);
    if (std::string(c.line).find("PUT") != std::string::npos) {
      ASSERT_TRUE(tmux().WaitFor(" ? (Y/N)")) << tmux().Capture();
      tmux().Type("Y");
    }
    ASSERT_TRUE(WaitCommands(c.started, c.count)) << tmux().Capture();
    if (*c.shown) {
      ASSERT_TRUE(tmux().WaitFor(c.shown)) << tmux().Capture();
    }
  }
  kill(talvor, c.signal);
  const Ending e = End();
  EXPECT_EQ(e.status, 128 + c.signal);
  ExpectFinalMessageOnce("Exitcode is : " + std::to_string(128 + c.signal));
  const Strings commands = Commands();
  ASSERT_FALSE(commands.empty());
  if (c.transfer) {
    EXPECT_EQ(commands.back(), "LK0");
    EXPECT_EQ(CountOf(commands, "LK0"), 1);
  } else {
    EXPECT_EQ(CountOf(commands, "LK"), 0);
  }
  ExpectFilesAsBefore();
  ExpectTerminalRestored(e);
  ExpectDeviceRestored();
}

std::vector<SignalCase> SignalCases() {
  std::vector<SignalCase> cases;
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    cases.push_back({sig, "", "", 0, false});
    cases.push_back({sig, "UP 2000", "UP", 3, false});
    cases.push_back({sig, "RIT UP 120", "RU", 3, false});
    cases.push_back({sig, "MEMORY DUMP", "MR0", 5, true});
    cases.push_back({sig, "MEMORY LIST", "MR0", 5, true});
    cases.push_back({sig, "MEMORY PUT KEEP", "MR0", 5, true});
    cases.push_back({sig, "MEMORY GET LOAD", "MW0", 5, true});
    // Pop-up windows: the help viewer and the file picker.
    cases.push_back({sig, "HELP", "", 0, false, "TAKENKEYS"});
    cases.push_back({sig, "MEMORY GET", "", 0, false, "load.mem"});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Everywhere, SignalFromOutside, ::testing::ValuesIn(SignalCases()),
                         [](const auto& info) {
                           std::string where = info.param.line;
                           where = where.empty()            ? "Prompt"
                                   : where == "MEMORY GET" ? "Picker"
                                                           : where.substr(0, where.find(' ', 7));
                           std::erase(where, ' ');
                           return SignalName(info.param.signal) + "In" + where;
                         });

// Every other signal from outside whose default would end the process ends it
// through the exit chain as well: a transmitter keyed is unkeyed, a panel
// locked for a transfer is unlocked, PUT's earlier file survives, the terminal
// and the device are restored, and the status is 128 + the signal's number.
struct EndingSignal {
  int signal;
  const char* name;
  const char* line;  // "TX" or a transfer
};

void PrintTo(const EndingSignal& c, std::ostream* os) { *os << c.name << " in \"" << c.line << "\""; }

class EndingSignalFromOutside : public Station, public ::testing::WithParamInterface<EndingSignal> {};

TEST_P(EndingSignalFromOutside, EndsThroughTheExitChain) {
  const EndingSignal c = GetParam();
  const bool transfer = std::string(c.line) != "TX";
  Start(transfer ? Strings{"--pace"} : Strings{});
  WaitPrompt();
  const pid_t talvor = tmux().ChildPid();
  ASSERT_GT(talvor, 0);
  Enter(c.line);
  if (transfer) {
    ASSERT_TRUE(tmux().WaitFor(" ? (Y/N)")) << tmux().Capture();
    tmux().Type("Y");
    ASSERT_TRUE(WaitCommands("MR0", 5)) << tmux().Capture();
  } else {
    ASSERT_TRUE(tmux().WaitFor("Transceiver switched to TX Mode ...")) << tmux().Capture();
  }
  kill(talvor, c.signal);
  const Ending e = End();
  EXPECT_EQ(e.status, (128 + c.signal) & 0xFF);
  ExpectFinalMessageOnce("Exitcode is : " + std::to_string(128 + c.signal));
  const Strings commands = Commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back(), transfer ? "LK0" : "RX");
  EXPECT_EQ(CountOf(commands, "LK0"), transfer ? 1 : 0);
  ExpectFilesAsBefore();
  ExpectTerminalRestored(e);
  ExpectDeviceRestored();
}

std::vector<EndingSignal> EndingSignals() {
  std::vector<EndingSignal> cases;
  const EndingSignal transmitting[] = {
      {SIGQUIT, "Quit", "TX"},     {SIGUSR1, "Usr1", "TX"},     {SIGUSR2, "Usr2", "TX"},
      {SIGALRM, "Alrm", "TX"},     {SIGVTALRM, "Vtalrm", "TX"}, {SIGPROF, "Prof", "TX"},
      {SIGXCPU, "Xcpu", "TX"},     {SIGIO, "Io", "TX"},         {SIGPWR, "Pwr", "TX"},
      {SIGSTKFLT, "Stkflt", "TX"}, {SIGRTMIN, "Rtmin", "TX"},   {SIGRTMAX, "Rtmax", "TX"},
  };
  cases.assign(std::begin(transmitting), std::end(transmitting));
  cases.push_back({SIGQUIT, "Quit", "MEMORY PUT KEEP"});
  cases.push_back({SIGUSR1, "Usr1", "MEMORY PUT KEEP"});
  cases.push_back({SIGXCPU, "Xcpu", "MEMORY PUT KEEP"});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Every, EndingSignalFromOutside, ::testing::ValuesIn(EndingSignals()),
                         [](const auto& info) {
                           return std::string(info.param.name) +
                                  (std::string(info.param.line) == "TX" ? "WhileTransmitting" : "InMemoryPut");
                         });

// SIGPIPE and SIGXFSZ from outside end nothing: the program meets them only
// as writes that fail, and goes on.
TEST_F(Station, SigpipeAndSigxfszFromOutsideEndNothing) {
  Start();
  WaitPrompt();
  const pid_t talvor = tmux().ChildPid();
  ASSERT_GT(talvor, 0);
  kill(talvor, SIGPIPE);
  kill(talvor, SIGXFSZ);
  Enter("IDENT");
  ASSERT_TRUE(tmux().WaitFor(" Your unit is a TS-440")) << tmux().Capture();
  EXPECT_FALSE(WaitForEnd(dir_, 0ms).ended) << tmux().Capture();
  Enter("EXIT");
  const Ending e = End();
  EXPECT_EQ(e.status, 0);
  ExpectTerminalRestored(e);
}

// The window closed (the pane and its terminal gone, as an ssh connection
// dropped): the hang-up ends TALVOR within a second, the transmitter it keyed
// is unkeyed and the device gets its settings back.
TEST_F(Station, TheWindowClosedEndsItAndUnkeysTheTransmitter) {
  Start();
  WaitPrompt();
  Enter("TX");
  ASSERT_TRUE(tmux().WaitFor("Transceiver switched to TX Mode ...")) << tmux().Capture();
  ShowPanel();
  const pid_t talvor = tmux().ChildPid();
  ASSERT_GT(talvor, 0);
  tmux_.reset();  // the tmux server goes, and with it the pane's terminal
  const auto deadline = std::chrono::steady_clock::now() + 1s;
  auto running = [talvor] {
    std::ifstream stat("/proc/" + std::to_string(talvor) + "/stat");
    std::string pid, name, state;
    stat >> pid >> name >> state;
    return stat && state != "Z";
  };
  while (running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(running()) << "TALVOR still runs a second after its terminal went";
  const Strings commands = Commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back(), "RX");
  ExpectDeviceRestored();
}

// While SHELL runs a program, SIGINT is that program's business: one sent to
// TALVOR alone ends nothing, and TALVOR takes the terminal back when the
// program is done. A SIGTERM then ends TALVOR as anywhere else.
TEST_F(Station, SigintDuringAShellCommandEndsNeitherIt) {
  Start();
  WaitPrompt();
  Enter("SHELL echo started; sleep 2; echo finished");
  ASSERT_TRUE(tmux().WaitFor("started")) << tmux().Capture();
  const pid_t talvor = tmux().ChildPid();
  ASSERT_GT(talvor, 0);
  kill(talvor, SIGINT);
  ASSERT_TRUE(tmux().WaitFor("finished", 5s)) << tmux().Capture();
  ASSERT_TRUE(tmux().WaitFor("Press any key to continue...")) << tmux().Capture();
  tmux().SendKeys({"x"});
  Enter("IDENT");
  ASSERT_TRUE(tmux().WaitFor(" Your unit is a TS-440")) << tmux().Capture();
  EXPECT_FALSE(WaitForEnd(dir_, 0ms).ended);
  kill(talvor, SIGTERM);
  const Ending e = End();
  EXPECT_EQ(e.status, 143);
  ExpectFinalMessageOnce("Exitcode is : 143");
  ExpectTerminalRestored(e);
  ExpectDeviceRestored();
}

// 10. Ctrl-C in every long operation stops it after the step in progress, and
// TALVOR goes on; the script and its WAIT stop as well.
TEST_F(Station, CtrlCStopsEveryLongOperationAfterItsStep) {
  std::ofstream(dir_ + "/slow.run") << "IDENT\nWAIT 30000\nIDENT\n";
  Start({"--pace"});
  WaitPrompt();
  // Keys typed at once and a Ctrl-C that then stops the operation.
  auto interrupt = [this](const std::string& line, const std::string& started, int count) {
    Enter(line);
    if (line.find("PUT") != std::string::npos) {
      EXPECT_TRUE(tmux().WaitFor(" ? (Y/N)")) << tmux().Capture();
      tmux().Type("Y");
    }
    EXPECT_TRUE(WaitCommands(started, count)) << line << "\n" << tmux().Capture();
    tmux().SendKeys({"C-c"});
  };
  auto stepsReported = [this](const std::string& before, const std::string& after) {
    const std::string screen = tmux().Capture();
    const auto end = screen.rfind(after);
    if (end == std::string::npos) return -1;
    const auto begin = screen.rfind(before, end);
    return begin == std::string::npos ? -1 : std::stoi(screen.substr(begin + before.size(), end - begin));
  };

  interrupt("UP 2000", "UP", 3);
  ASSERT_TRUE(tmux().WaitFor(" step(s) up")) << tmux().Capture();
  const int up = stepsReported("\n ", " step(s) up");
  EXPECT_EQ(CountOf(Commands(), "UP"), up);
  EXPECT_LT(up, 2000);

  interrupt("RIT UP 120", "RU", 3);
  ASSERT_TRUE(tmux().WaitFor(" step(s)\n")) << tmux().Capture();
  const int rit = stepsReported(" OK, RIT incremented ", " step(s)\n");
  EXPECT_EQ(CountOf(Commands(), "RU"), rit);
  EXPECT_LT(rit, 120);

  // The polls after a tuning step read a memory channel too.
  const int readBefore = CountOf(Commands(), "MR0");
  interrupt("MEMORY DUMP", "MR0", readBefore + 6);
  ASSERT_TRUE(tmux().WaitFor(" MEMORY DUMP aborted by ^C")) << tmux().Capture();
  ASSERT_TRUE(WaitCommands("LK0", 1)) << tmux().Capture();
  const int dumped = CountOf(Commands(), "MR0") - readBefore;
  EXPECT_EQ(dumped % 4, 0) << dumped << " reads: the row in progress is completed";
  EXPECT_LT(dumped, 100);
  tmux().SendKeys({"x"});
  WaitPrompt();

  interrupt("MEMORY LIST", "MR0", CountOf(Commands(), "MR0") + 3);
  ASSERT_TRUE(tmux().WaitFor(" MEMORY LIST aborted by ^C")) << tmux().Capture();
  ASSERT_TRUE(WaitCommands("LK0", 2)) << tmux().Capture();

  interrupt("MEMORY PUT KEEP", "MR0", CountOf(Commands(), "MR0") + 3);
  ASSERT_TRUE(tmux().WaitFor(" MEMORY PUT aborted by ^C, keeping file ")) << tmux().Capture();
  ASSERT_TRUE(WaitCommands("LK0", 3)) << tmux().Capture();
  ExpectFilesAsBefore();

  interrupt("MEMORY GET LOAD", "MW0", 3);
  ASSERT_TRUE(tmux().WaitFor(" MEMORY GET aborted by ^C")) << tmux().Capture();
  ASSERT_TRUE(tmux().WaitFor(" records from ")) << tmux().Capture();
  const int stored = stepsReported(" Stored ", " records from ");
  EXPECT_EQ(CountOf(Commands(), "MW0"), stored);
  EXPECT_LT(stored, 100);
  ASSERT_TRUE(WaitCommands("LK0", 4)) << tmux().Capture();

  Enter("RUN SLOW");
  ASSERT_TRUE(tmux().WaitFor("RUN>>> WAIT 30000")) << tmux().Capture();
  tmux().SendKeys({"C-c"});
  ASSERT_TRUE(tmux().WaitFor(" RUN aborted by ^C", 5s)) << "within seconds, not the 30 of the WAIT\n"
                                                          << tmux().Capture();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(Occurrences(tmux().Capture(), "RUN>>> IDENT"), 1) << "the line after the WAIT ran\n"
                                                               << tmux().Capture();

  Enter("EXIT");
  const Ending e = End();
  EXPECT_EQ(e.status, 0);
  ExpectFinalMessageOnce(" TALVOR terminated by user");
  ExpectFilesAsBefore();
  ExpectTerminalRestored(e);
  ExpectDeviceRestored();
}

// 11. The terminal made smaller than 80x25 and then large again, wherever the
// user is: the notice alone on the small screen, then the whole screen again
// as it was.
struct ResizeCase {
  const char* name;
  std::vector<std::string> lines;  // typed first
  const char* shown;               // on the screen once they have done their work
  std::vector<std::string> leave;  // keys that go back to the prompt
};

void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.name; }

class ResizedTerminal : public Station, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizedTerminal, ShowsTheNoticeThenEverythingAgain) {
  const ResizeCase c = GetParam();
  Start();
  WaitPrompt();
  for (const std::string& line : c.lines) Enter(line);
  ASSERT_TRUE(tmux().WaitFor(c.shown)) << tmux().Capture();
  std::this_thread::sleep_for(300ms);
  const std::string before = tmux().Capture();

  for (const auto& [columns, rows] : std::vector<std::pair<int, int>>{{70, 20}, {79, 25}, {80, 24}}) {
    tmux().Resize(columns, rows);
    const std::string notice =
        "TALVOR needs 80x25, this terminal is " + std::to_string(columns) + "x" + std::to_string(rows);
    ASSERT_TRUE(tmux().WaitFor(notice)) << tmux().Capture();
    const std::string small = tmux().Capture();
    EXPECT_EQ(Row(small, 1).substr(0, notice.size()), notice) << small;
    for (int row = 2; row <= rows; ++row)
      EXPECT_EQ(Row(small, row).find_first_not_of(' '), std::string::npos) << "row " << row << "\n" << small;
  }
  tmux().Resize(80, 25);
  ASSERT_TRUE(tmux().WaitFor(c.shown)) << tmux().Capture();
  // The panel's clock may have moved on meanwhile; everything else is back.
  auto withoutClock = [](std::string screen) {
    for (char& ch : screen)
      if (ch >= '0' && ch <= '9') ch = '#';
    return screen;
  };
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  std::string after = tmux().Capture();
  while (withoutClock(after) != withoutClock(before) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
    after = tmux().Capture();
  }
  EXPECT_EQ(withoutClock(after), withoutClock(before)) << "before:\n" << before << "after:\n" << after;

  for (const std::string& key : c.leave) {
    tmux().SendKeys({key});
    std::this_thread::sleep_for(300ms);
  }
  Enter("EXIT");
  const Ending e = End();
  EXPECT_EQ(e.status, 0) << tmux().Capture();
  ExpectTerminalRestored(e);
  ExpectDeviceRestored();
}

INSTANTIATE_TEST_SUITE_P(Where, ResizedTerminal,
                         ::testing::Values(ResizeCase{"Prompt", {"IDENT"}, " Your unit is a TS-440", {}},
                                           ResizeCase{"Panel", {"INFORMATION ON"}, "INFORMATION:", {}},
                                           ResizeCase{"HelpViewer", {"HELP"}, "TAKENKEYS", {"Escape"}},
                                           ResizeCase{"Picker", {"MEMORY GET"}, "load.mem", {"Escape"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// 12. A second TALVOR on the port the first one holds: the message for a port
// that cannot be opened, naming the port as in use, and status 90; the first
// one goes on as before, and its device settings are not touched.
TEST_F(Station, ASecondTalvorOnTheSamePortIsRefused) {
  Start();
  WaitPrompt();
  ShowPanel();
  const std::size_t commandsBefore = Commands().size();
  const RunResult second = RunProcess({Talvor(), "1"}, {{"TALVOR_COM1", sim().Port()}, {"TALVOR", dir_}});
  EXPECT_EQ(second.status, 90);
  EXPECT_EQ(second.out, " *** Error: Can't install RS232-handler !\n " + sim().Port() + ": port in use\n");
  const Strings commands = Commands();
  EXPECT_EQ(CountOf(Strings(commands.begin() + static_cast<long>(commandsBefore), commands.end()), "IF"),
            static_cast<int>(commands.size() - commandsBefore))
      << "only the first one's polls reached the rig";
  EXPECT_EQ(std::count(commands.begin(), commands.end(), ""), 1) << "one connection test";

  Enter("VFO A 7050");
  ASSERT_TRUE(tmux().WaitFor("VFO A     7.050.00")) << tmux().Capture();
  Enter("EXIT");
  const Ending e = End();
  EXPECT_EQ(e.status, 0);
  ExpectTerminalRestored(e);
  ExpectDeviceRestored();
}

// 13. Standard input at its end without a hang-up signal (a terminal that is
// not the controlling one goes away): the end as for SIGHUP, at once and
// without spinning first.
TEST_F(Station, StandardInputAtItsEndEndsAsForAHangUp) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  // Keys typed in the pane do not reach TALVOR's input: the script shows the panel.
  std::ofstream(dir_ + "/TALVOR.RUN") << "INFORMATION ON\n";
  Start({}, 25, ptsname(master));
  ASSERT_TRUE(tmux().WaitFor("INFORMATION:")) << tmux().Capture();
  const pid_t talvor = tmux().ChildPid();
  ASSERT_GT(talvor, 0);
  const double cpu = CpuSeconds(talvor);
  std::this_thread::sleep_for(1s);
  EXPECT_LT(CpuSeconds(talvor) - cpu, 0.05) << "CPU spent on an input that is not raw";
  const int64_t gone = RealtimeUs();
  close(master);
  const Ending e = End(5s);
  EXPECT_EQ(e.status, 129);
  EXPECT_LT(static_cast<double>(e.atUs - gone) / 1e6, 1.5);
  ExpectFinalMessageOnce("Exitcode is : 129");
  ExpectTerminalRestored(e);
  ExpectDeviceRestored();
}

// 6 and 7. A whole session on an imperfect line: stray bytes after every
// answer, answers late and in pieces, or a line paced at 4800 baud. Where the
// stray bytes come before the next command they are flushed with it. On the
// paced line they trail the answer by milliseconds, reach the port after the
// next command's flush and stand in front of its answer, where the answer's
// letters leave them behind. Either way every answer is taken as the rig gave
// it, and the session goes on and ends cleanly.
struct LineCase {
  const char* name;
  std::vector<std::string> options;
  bool answersIntact;
  bool dump;  // a hundred reads take too long on the slowest line
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class ImperfectLine : public Station, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ImperfectLine, ASessionGoesThroughAndEndsCleanly) {
  const LineCase c = GetParam();
  Start(c.options);
  WaitPrompt();
  if (c.answersIntact) {
    EXPECT_TRUE(tmux().WaitFor("TS-440 CI >")) << "the rig taken for another\n" << tmux().Capture();
  }
  ShowPanel();
  Enter("VFO A 7050");
  ASSERT_TRUE(tmux().WaitFor("VFO A 7050\n OK, frequency loaded into VFO A")) << tmux().Capture();
  if (c.answersIntact) {
    ASSERT_TRUE(tmux().WaitFor("VFO A     7.050.00")) << tmux().Capture();
  }
  Enter("MODE CW");
  ASSERT_TRUE(tmux().WaitFor(" OK, Mode set to CW")) << tmux().Capture();
  if (c.dump) {
    const int readBefore = CountOf(Commands(), "MR0");
    Enter("MEMORY DUMP");
    ASSERT_TRUE(WaitCommands("MR0", readBefore + 100, 20s)) << tmux().Capture();
    ASSERT_TRUE(WaitCommands("LK0", 1)) << tmux().Capture();
    if (c.answersIntact) {
      ASSERT_TRUE(tmux().WaitFor("99: 07.099.00 LSB")) << tmux().Capture();
      const std::string dump = tmux().Capture();
      EXPECT_NE(dump.find("05: 07.005.00 LSB"), std::string::npos) << dump;
      EXPECT_NE(dump.find("74: 07.074.00 LSB"), std::string::npos) << dump;
    }
    tmux().SendKeys({"x"});
    ASSERT_TRUE(tmux().WaitFor("INFORMATION:")) << tmux().Capture();
  }
  Enter("MEMORY 5");
  ASSERT_TRUE(tmux().WaitFor(" Ok, switched to Memorychannel 5")) << tmux().Capture();
  if (c.answersIntact) {
    ASSERT_TRUE(tmux().WaitFor("MEM       7.005.00", 15s)) << tmux().Capture();
  }
  Enter("EXIT");
  const Ending e = End();
  EXPECT_EQ(e.status, 0);
  const std::string screen = tmux().Capture();
  EXPECT_EQ(screen.find("*** Error"), std::string::npos) << screen;
  ExpectFinalMessageOnce(" TALVOR terminated by user");
  ExpectTerminalRestored(e);
  ExpectDeviceRestored();
}

INSTANTIATE_TEST_SUITE_P(Faults, ImperfectLine,
                         ::testing::Values(LineCase{"Noise", {"--noise"}, true, true},
                                           // An IF answer complete 1.2 s after its command.
                                           LineCase{"LateAndInPieces", {"--dribble", "--answer-delay", "700"}, true,
                                                    false},
                                           LineCase{"NoiseOnAPacedLine", {"--pace", "--noise"}, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talvor::e2e
