#include "app/Program.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/DataFiles.h"
#include "app/RigServer.h"
#include "app/Station.h"
#include "base/Messages.h"
#include "link/LineSettings.h"
#include "link/TermiosPort.h"

namespace talvor {
namespace {

constexpr const char* kUsage[] = {
    " Control program for KENWOOD transceivers",
    "",
    " Usage: TALVOR <COM port number>",
    "",
    "",
    "",
    " Connections between Host- and transceiver's serial interface:",
    "        Transceiver :      Host:",
    "          1 GND            5 GND",
    "          2 TXD            2 RXD",
    "          3 RXD            3 TXD",
    "          4 CTS   n.c",
    "          5 RTS            8 CTS",
    "          6 (Vcc) n.c.",
    "                           4 DTR with 6 DSR",
};

// After the usage text, for --help: what starting it takes on Linux.
constexpr const char* kStartOnLinux[] = {
    "",
    " On Linux: talvor <port>, with port n the device named by TALVOR_COMn,",
    " by default /dev/ttyS(n-1):  TALVOR_COM1=/dev/ttyUSB0 talvor 1",
    "",
    " Environment:",
    "   TALVOR_COM1..TALVOR_COM4  device of port 1..4, or tcp:host:port",
    "   TALVOR_BAUD               1200 to 115200 (default 4800)",
    "   TALVOR_FRAMING            8N2 (default) or 8N1",
    "   TALVOR_HANDSHAKE          off for a cable without RTS/CTS",
    "   TALVOR_TRACE              file that every exchange is appended to",
    "   TALVOR_SERVE              TCP port on 127.0.0.1 for hamlib's network rig",
    "   TALVOR                    the one directory of the data files",
    " Without TALVOR, TALVOR.RUN, TALVOR.ID and TALVOR.HLP are looked for first in",
    " $XDG_CONFIG_HOME/talvor/ (~/.config/talvor/), then in the program's directory;",
    " talvor --version says where each was found.",
    "",
    " talvor --help: this text; talvor --version: version and data files.",
    " See talvor(1).",
};

// A program started with a descriptor 0-2 closed would otherwise hand that
// number to the serial device, and the first message would go to the rig.
void EnsureStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      int devnull = open("/dev/null", O_RDWR);
      if (devnull >= 0 && devnull != fd) {
        dup2(devnull, fd);
        close(devnull);
      }
    }
  }
}

// A reader of standard output that goes away (TALVOR's output piped into
// "head") must not kill the program with the device still in its settings: the
// write fails instead (EPIPE). So must a write beyond the file-size limit
// (ulimit -f): it fails with EFBIG and takes the way of every failed write.
// A handler, not SIG_IGN, so that programs started from here get the default
// again.
void NoteFailedWrite(int) {}

void SurviveFailedWrites() {
  struct sigaction action {};
  action.sa_handler = NoteFailedWrite;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGPIPE, SIGXFSZ}) ::sigaction(sig, &action, nullptr);
}

int PortNumber(int argc, char** argv) {
  if (argc < 2) return 0;
  std::string arg = argv[1];
  if (arg == "1" || arg == "2" || arg == "3" || arg == "4") return arg[0] - '0';
  return 0;
}

// The settings, read and checked before anything is opened; the usage or the
// complaints end the program here.
StationSettings ReadSettings(int argc, char** argv) {
  StationSettings settings;
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "--version") {
    for (const std::string& line : VersionText(FindDataDirs())) PrintLine(line);
    std::exit(0);
  }
  const int portNumber = PortNumber(argc, argv);
  if (portNumber == 0) {
    // Asked for, the usage is an answer; otherwise it says the argument was wrong.
    const bool asked = first == "--help" || first == "-h";
    PrintLine(" TALVOR  " + std::string(kVersion));
    for (const char* line : kUsage) PrintLine(line);
    if (asked)
      for (const char* line : kStartOnLinux) PrintLine(line);
    std::exit(asked ? 0 : 1);
  }
  settings.device = PortDeviceName(portNumber);
  // The line's speed and framing.
  std::vector<std::string> complaints;
  if (!LineSettingsFromEnv(settings.line, complaints)) {
    for (const std::string& complaint : complaints) PrintLine(complaint);
    std::exit(1);
  }
  if (const char* serve = std::getenv(kServeVariable); serve && *serve) {
    const std::optional<uint16_t> p = ParseServePort(serve);
    if (!p) {
      PrintLine(" " + std::string(kServeVariable) + " must be a TCP port number from 1 to 65535");
      std::exit(1);
    }
    settings.servePort = *p;
  }
  if (const char* trace = std::getenv(kTraceVariable)) settings.traceFile = trace;
  return settings;
}

}  // namespace

void RunProgram(int argc, char** argv) {
  EnsureStandardDescriptors();
  SurviveFailedWrites();
  const StationSettings settings = ReadSettings(argc, argv);
  Station station;
  station.OpenPort(settings);
  station.StartUp();
  station.Serve();
  station.TakeTerminal();
  station.Loop();
}

}  // namespace talvor
