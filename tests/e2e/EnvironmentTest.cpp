// The environment of the real program: a TALVOR_COMn of 10,000 characters,
// and TERM empty, of blanks, of 10,000 characters or naming a terminal that
// cannot move its cursor. Each ends with its message whole on the screen, its
// exit status, and the serial device's settings as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e/Harness.h"

namespace talvor::e2e {
namespace {

const std::string kTenThousand(10'000, 'x');

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Environment, ADeviceNameOfTenThousandCharactersIsNamedShortUnderMessage104) {
  RunResult r = RunProcess({Talvor(), "1"}, {{"TALVOR_COM1", "/" + kTenThousand}});
  EXPECT_EQ(r.status, 90);
  EXPECT_EQ(LinesOf(r.out), (std::vector<std::string>{" *** Error: Can't install RS232-handler !",
                                                       " /" + kTenThousand.substr(0, 56) +
                                                           "...: File name too long"}));
}

termios SettingsOf(const std::string& device) {
  termios t{};
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  EXPECT_GE(fd, 0) << device;
  if (fd >= 0) {
    EXPECT_EQ(::tcgetattr(fd, &t), 0);
    ::close(fd);
  }
  return t;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

TEST(Environment, ATermTalvorCannotDrawOnEndsWithItsReasonOnTheScreen) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  const struct {
    std::string term;
    std::string reason;  // the line under " TALVOR needs a terminal (TERM=...)"
  } cases[] = {
      {"", " TERM is not set"},
      {"   ", " unknown terminal type"},
      {kTenThousand, " unknown terminal type " + kTenThousand.substr(0, 55) + "..."},
      {"dumb", " the terminal type dumb cannot move the cursor"},
  };
  for (const auto& c : cases) {
    const std::string shown = c.term.substr(0, 20);
    Simulator sim;
    const termios before = SettingsOf(sim.Port());
    Tmux tmux("TERM='" + c.term + "' TALVOR_COM1='" + sim.Port() + "' '" + Talvor() +
                  "' 1; echo \"status=$?\"; sleep 60",
              {{"TALVOR", DataDirWithoutStartupScript(sim.Dir())}});
    ASSERT_TRUE(tmux.WaitFor("status=")) << tmux.Capture();
    // The pane's rows, a message that ran on over several rows joined.
    std::string screen;
    for (const std::string& row : LinesOf(tmux.Capture())) screen += row.size() == 80 ? row : row + "\n";
    std::string termShown = c.term.size() > 60 ? c.term.substr(0, 57) + "..." : c.term;
    EXPECT_NE(screen.find(" Testing connection to Transceiver, please wait ...\n"
                          " TALVOR needs a terminal (TERM=" + termShown + ")\n" + c.reason + "\n"
                          "Exitcode is : 25\nstatus=25\n"),
              std::string::npos)
        << shown << ":\n" << screen;
    EXPECT_TRUE(SameSettings(SettingsOf(sim.Port()), before)) << shown;
  }
}

}  // namespace
}  // namespace talvor::e2e
