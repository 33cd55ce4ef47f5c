// The environment variables TALVOR reads (TALVOR, TALVOR_COMn,
// TALVOR_HANDSHAKE, SHELL), each empty, of blanks only, and of 10,000
// characters, and what start-up prints about the names they lead to: every
// line on the plain terminal in its own encoding, with no control character
// in it and short enough to stand on the screen.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/Context.h"
#include "base/Clock.h"
#include "console/Files.h"
#include "console/ShellCommands.h"
#include "link/FakePort.h"
#include "link/TermiosPort.h"
#include "screen/MemoryTerminal.h"
#include "sim/SimPort.h"
#include "support/ScreenText.h"

namespace talvor {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

const std::string kTenThousand(10'000, 'x');

// Sets a variable for the life of the object, or unsets it for nullopt.
class Variable {
 public:
  Variable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* was = std::getenv(name)) saved_ = was;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~Variable() {
    if (saved_)
      ::setenv(name_, saved_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(Environment, SerialPortVariables) {
  const struct {
    std::optional<std::string> value;
    std::string device;
  } ports[] = {
      {std::nullopt, "/dev/ttyS0"},
      {"", "/dev/ttyS0"},
      {"   \t ", "/dev/ttyS0"},          // blanks name no device: the default
      {" /dev/ttyUSB0\t", "/dev/ttyUSB0"},  // nor are they part of one
      {"/" + kTenThousand, "/" + kTenThousand},
  };
  for (const auto& p : ports) {
    Variable v("TALVOR_COM1", p.value);
    EXPECT_EQ(PortDeviceName(1), p.device) << '"' << p.value.value_or("(unset)") << '"';
  }
  const struct {
    std::optional<std::string> value;
    bool handshake;
  } flags[] = {
      {std::nullopt, true}, {"", true},        {"   ", true},      {kTenThousand, true},
      {"off", false},           {" off ", false},  {"\tOFF", false},
      {"offf", true},       {"o ff", true},
  };
  for (const auto& f : flags) {
    Variable v("TALVOR_HANDSHAKE", f.value);
    EXPECT_EQ(HandshakeFromEnv(), f.handshake) << '"' << f.value.value_or("(unset)") << '"';
  }
}

TEST(Environment, DataDirectoryVariable) {
  const std::string own = fs::read_symlink("/proc/self/exe").parent_path().string() + "/";
  const struct {
    std::optional<std::string> value;
    std::string programDir;
  } cases[] = {
      {std::nullopt, own},
      {"", own},
      // Blanks around a name are no part of it: blanks alone leave the
      // closing "/", the root directory.
      {"  \t ", "/"},
      {"/" + kTenThousand, ""},   // no such directory: the current one
      {kTenThousand, ""},
      {[] {
         std::string deep;
         while (deep.size() < 10'000) deep += "/x";
         return deep;
       }(),
       ""},
  };
  for (const auto& c : cases) {
    Variable v("TALVOR", c.value);
    EXPECT_EQ(FindProgramDir("TALVOR"), c.programDir) << c.value.value_or("(unset)").substr(0, 20);
  }
}

// SHELL names the program SHELL and DIR start; one that cannot start is the
// warning "Dos error", and TALVOR goes on.
TEST(Environment, ShellVariable) {
  const struct {
    std::optional<std::string> value;
    std::string processor;
    bool starts;
  } cases[] = {
      {std::nullopt, "/bin/sh", true},
      {"", "/bin/sh", true},
      {"   ", "   ", false},
      {"/" + kTenThousand, "/" + kTenThousand, false},
      {"/bin/sh", "/bin/sh", true},
  };
  for (const auto& c : cases) {
    Variable v("SHELL", c.value);
    EXPECT_EQ(CommandProcessor(), c.processor);
    FakeClock clock;
    ScriptedKeyboard keys{clock};
    TextScreen screen;
    Console con{screen, keys, clock};
    con.soundEnabled = false;
    const int result = RunCommand(con, "exit 3");
    EXPECT_EQ(result, c.starts ? 3 : result) << c.processor.substr(0, 20);
    EXPECT_EQ(result >= 0, c.starts) << c.processor.substr(0, 20);
    EXPECT_EQ(test::RowsOf(screen), c.starts ? Strings{} : Strings{" Warning: Dos error !"})
        << c.processor.substr(0, 20);
  }
}

// A data directory of the test's own whose name holds `part`.
class DataDirectory {
 public:
  explicit DataDirectory(const std::string& part) {
    char pattern[] = "/tmp/talvor-env-XXXXXX";
    base_ = ::mkdtemp(pattern);
    path_ = base_ + "/" + part + "/";
    fs::create_directory(path_);
  }
  ~DataDirectory() { fs::remove_all(base_); }
  const std::string& path() const { return path_; }
  const std::string& base() const { return base_; }

 private:
  std::string base_, path_;
};

// Start-up prints the lines of a missing description file on the plain
// terminal before the screen is taken: the directory's name in the
// terminal's UTF-8, an escape sequence in it as "?", not as a command to the
// terminal. The screen keeps them in code page 437 for the notice.
TEST(Environment, StartupNamesTheDataDirectoryInTheTerminalsEncoding) {
  Variable locale("LC_ALL", "C.UTF-8");
  const struct {
    std::string part;   // in the directory's name, as on disk
    std::string shown;  // as the plain terminal gets it
    std::string notice; // as the screen keeps it, code page 437
  } cases[] = {
      {"d\xC3\xA4t\xC3\xA4", "d\xC3\xA4t\xC3\xA4", "d\x84t\x84"},
      {"e\x1B[7mx", "e?[7mx", "e\x1B[7mx"},
  };
  for (const auto& c : cases) {
    DataDirectory data(c.part);
    FakeClock clock;
    SimPort port{&clock};
    ScriptedKeyboard keys{clock};
    Context ctx{clock, port, keys};
    ctx.con.programDir = data.path();
    Strings printed;
    StartupHooks hooks;
    hooks.printLine = [&](const std::string& line) { printed.push_back(line); };
    ASSERT_EQ(ctx.StartUp("/dev/ttyTEST", true, hooks), StartupResult::Connected);
    EXPECT_EQ(printed, (Strings{" Testing connection to Transceiver, please wait ...",
                                " File " + data.base() + "/" + c.shown + "/TALVOR.ID doesn't exist"}));
    EXPECT_EQ(ctx.startupNotice, " File " + data.base() + "/" + c.notice + "/TALVOR.ID doesn't exist\n");
  }
}

// The device's name under message 101 comes from TALVOR_COMn: shown without
// its control characters, and a name too long for the screen shows its start.
TEST(Environment, StartupNamesTheSilentDeviceShortAndWithoutControls) {
  const std::string reason = ": no answer; is the transceiver switched on and set to 4800 baud?";
  const struct {
    std::string device;
    std::string shown;
  } cases[] = {
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"/dev/tty\x1B[2J", "/dev/tty?[2J"},
      {"/" + kTenThousand, "/" + kTenThousand.substr(0, 56) + "..."},
  };
  for (const auto& c : cases) {
    FakeClock clock;
    FakePort port(clock);
    ScriptedKeyboard keys{clock};
    Context ctx{clock, port, keys};
    port.Silence();
    Strings printed;
    StartupHooks hooks;
    hooks.printLine = [&](const std::string& line) { printed.push_back(line); };
    EXPECT_EQ(ctx.StartUp(c.device, true, hooks), StartupResult::NoConnection);
    EXPECT_EQ(printed, (Strings{" Testing connection to Transceiver, please wait ...",
                                " *** Error: No response during timeout period !", " " + c.shown + reason}));
  }
}

}  // namespace
}  // namespace talvor
