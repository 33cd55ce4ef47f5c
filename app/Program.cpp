#include "app/Program.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Context.h"
#include "app/DataFiles.h"
#include "app/ExitChain.h"
#include "app/RigServer.h"
#include "app/RigctlProtocol.h"
#include "app/SwitchableKeyboard.h"
#include "base/Messages.h"
#include "console/CommandLoop.h"
#include "console/Files.h"
#include "base/Poller.h"
#include "link/CatTrace.h"
#include "link/LineSettings.h"
#include "link/NetworkPort.h"
#include "link/TermiosPort.h"
#include "rig/Status.h"
#include "screen/NcursesTerminal.h"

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

// Until the terminal is taken, and after it is given back, output is plain text,
// a line at a time, so that it works through a pipe.
void PrintLine(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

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

// TALVOR_TRACE names a file that every exchange is appended to. Neither a file
// that cannot be opened nor one that fails later ends the program.
constexpr const char* kTraceVariable = "TALVOR_TRACE";

std::string TraceNotice(std::string_view name, std::string_view reason, std::string_view outcome) {
  return " " + std::string(kTraceVariable) + " " + std::string(name) + ": " + std::string(reason) + "; " +
         std::string(outcome);
}

constexpr const char* kNotTraced = "nothing is traced";
constexpr const char* kTraceStops = "the trace stops here";

// The line as the trace's first line names it.
std::string LineSettingsText(const LineSettings& line, bool network, bool handshake) {
  if (network) return line.Text() + " wire time, network";
  return line.Text() + (handshake ? " RTS/CTS" : " without handshake");
}

// TALVOR_SERVE names the loopback port on which other station software reaches
// the rig through hamlib's network rig. A port that cannot be had is said at
// start-up; the program goes on without serving.
constexpr const char* kServeVariable = "TALVOR_SERVE";

int PortNumber(int argc, char** argv) {
  if (argc < 2) return 0;
  std::string arg = argv[1];
  if (arg == "1" || arg == "2" || arg == "3" || arg == "4") return arg[0] - '0';
  return 0;
}

}  // namespace

void RunProgram(int argc, char** argv) {
  EnsureStandardDescriptors();
  SurviveFailedWrites();
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "--version") {
    for (const std::string& line : VersionText(FindDataDirs())) PrintLine(line);
    std::exit(0);
  }
  int portNumber = PortNumber(argc, argv);
  if (portNumber == 0) {
    // Asked for, the usage is an answer; otherwise it says the argument was wrong.
    const bool asked = first == "--help" || first == "-h";
    PrintLine(" TALVOR  " + std::string(kVersion));
    for (const char* line : kUsage) PrintLine(line);
    if (asked)
      for (const char* line : kStartOnLinux) PrintLine(line);
    std::exit(asked ? 0 : 1);
  }
  // The line's speed and framing, checked before anything is opened.
  LineSettings line;
  std::vector<std::string> complaints;
  if (!LineSettingsFromEnv(line, complaints)) {
    for (const std::string& complaint : complaints) PrintLine(complaint);
    std::exit(1);
  }
  uint16_t servePort = 0;
  if (const char* serve = std::getenv(kServeVariable); serve && *serve) {
    const std::optional<uint16_t> p = ParseServePort(serve);
    if (!p) {
      PrintLine(" " + std::string(kServeVariable) + " must be a TCP port number from 1 to 65535");
      std::exit(1);
    }
    servePort = *p;
  }

  ExitChain chain;
  MonotonicClock clock;
  Poller poller(clock);
  NcursesTerminal* terminal = nullptr;
  // While a connection is being made, a signal only ends the wait: the end
  // comes once the attempt has said what it gave up.
  bool connecting = false;
  int signalWhileConnecting = 0;
  poller.onSignal = [&](int sig) {
    if (sig == SIGWINCH) {
      if (terminal) {
        terminal->HandleResize();
        if (terminal->ResizeEndsWait()) poller.EndWait();
      }
      return;
    }
    if (chain.Exiting()) return;
    if (connecting) {
      if (signalWhileConnecting == 0) signalWhileConnecting = sig;
      poller.EndWait();
      return;
    }
    chain.Exit(128 + sig, sig);
  };
  poller.InstallSignals();

  // The serial port, taken for the whole run, or the connection to a server
  // that offers it on the network; a signal ends the program while it is made.
  const std::string device = PortDeviceName(portNumber);
  std::string why;
  std::unique_ptr<SerialPort> port;
  // A network link has no handshake lines, so there is no hint about them.
  bool handshake = false;
  if (IsNetworkName(device)) {
    connecting = true;
    port = NetworkPort::Open(device, line, poller, &why);
    connecting = false;
    if (const int sig = signalWhileConnecting; sig != 0) {
      if (port) {
        chain.port = port.get();
      } else {
        PrintLine(" " + TerminalName(device, kShownNameLength) + ": " + why);
      }
      chain.Exit(128 + sig, sig);
    }
  } else {
    handshake = HandshakeFromEnv();
    port = TermiosPort::Open(device, handshake, line, poller, &why);
  }
  if (!port) {
    PrintLine(MessageText(Message::NoSerialHandler));
    PrintLine(" " + TerminalName(device, kShownNameLength) + ": " + why);
    chain.Exit(1114);
  }
  chain.port = port.get();

  // From the connection test on, every exchange.
  std::unique_ptr<CatTrace> trace;
  std::string traceNotice;  // for the screen, once it is taken
  const char* traceFile = std::getenv(kTraceVariable);
  if (traceFile && *traceFile) {
    std::string reason;
    trace = CatTrace::Open(traceFile, clock, &reason);
    if (trace) {
      trace->Begin(device, LineSettingsText(line, IsNetworkName(device), handshake));
    } else {
      PrintLine(TraceNotice(traceFile, reason, kNotTraced));
      traceNotice = TraceNotice(ShownName(traceFile), reason, kNotTraced) + "\n";
    }
  }
  chain.trace = trace.get();

  SwitchableKeyboard keyboard;
  auto sleepUntil = [&poller](int64_t deadline) { poller.SleepUntil(deadline); };
  keyboard.sleepUntil = sleepUntil;
  Context ctx(clock, *port, keyboard);
  ctx.link.SetTrace(trace.get());
  ResetStatus(ctx.rig);
  chain.link = &ctx.link;
  chain.rig = &ctx.rig;
  chain.memoryFiles = &ctx.channels.files;
  ctx.rig.exitProgram = [&chain](int code) { chain.Exit(code); };
  ctx.con.exitProgram = [&chain](int code) { chain.Exit(code); };
  ctx.con.fileFailed = [&chain](int error, const std::string& name) { chain.FileFailed(error, name); };
  ctx.con.sleepUntil = sleepUntil;

  // Where the description file, the help file and the start-up script are.
  const DataDirs dataDirs = FindDataDirs();
  ctx.con.userDir = dataDirs.user;
  ctx.con.programDir = dataDirs.program;
  // Not cut: a long data directory keeps its help file.
  ctx.con.helpFile = DataFileDir(ctx.con, "TALVOR.HLP") + "TALVOR.HLP";

  // Connection test, identity, limits, "AI0".
  StartupHooks startup;
  startup.printLine = PrintLine;
  startup.connected = [&] {
    // From here on a vanished device ends the program at the first exchange
    // that sees it.
    ctx.link.onVanished = [&chain] {
      if (!chain.Exiting()) chain.Exit(1111);
    };
    chain.handlerInPlace = true;
  };
  if (ctx.StartUp(device, handshake, startup, line.baud) != StartupResult::Connected)
    chain.Exit(1111);
  // A trace that stopped is told about once, where a line can stand: here in
  // plain text and again under the banner, later before a prompt.
  if (const std::string reason = trace ? trace->TakeStopReason() : std::string(); !reason.empty()) {
    PrintLine(TraceNotice(traceFile, reason, kTraceStops));
    traceNotice += TraceNotice(ShownName(traceFile), reason, kTraceStops) + "\n";
  }
  // Other station software served from here on, in every wait that may serve.
  RigctlProtocol rigctl(ctx.rig);
  std::unique_ptr<RigServer> server;
  if (servePort != 0) {
    std::string reason;
    server = RigServer::Listen(servePort, rigctl, ctx.link, &reason);
    if (server) {
      poller.Watch(server.get());
      ctx.con.serveWaiting = [&poller] { poller.ServeNow(); };
      chain.keyedFromOutside = [&rigctl] { return rigctl.ClientKeyed(); };
    } else {
      const std::string notice = " " + std::string(kServeVariable) + " 127.0.0.1:" +
                                 std::to_string(servePort) + ": " + reason + "; nothing is served";
      PrintLine(notice);
      traceNotice += notice + "\n";
    }
  }
  ctx.startupNotice = traceNotice + ctx.startupNotice;

  // The screen: the terminal taken, colours chosen, the window cleared.
  std::string whyNot;
  std::unique_ptr<NcursesTerminal> term = NcursesTerminal::Create(
      // Every wait for a key may serve the rig to other station software.
      [&poller](int fd, short events, int64_t deadline) {
        const Poller::MayServe serving(&poller);
        return poller.Wait(fd, events, deadline);
      },
      clock, &whyNot);
  if (!term) {
    const char* t = std::getenv("TERM");
    PrintLine(" TALVOR needs a terminal (TERM=" + TerminalName(t ? t : "", kShownNameLength) + ")");
    if (!whyNot.empty()) PrintLine(" " + TerminalName(whyNot, kShownNameLength + 20));
    chain.Exit(ENOTTY);
  }
  terminal = term.get();
  poller.WatchOutput(term.get());  // what the terminal has not taken yet goes out from every wait
  chain.display = term.get();
  ctx.con.terminalRows = [t = term.get()] { return t->TerminalRows(); };
  // SHELL and DIR lend it to their programs, and wait for them in the poller.
  ctx.con.terminal = term.get();
  ctx.con.execPrograms.UsePoller(poller);
  term->onInputGone = [&chain] {
    if (!chain.Exiting()) chain.Exit(128 + SIGHUP, SIGHUP);
  };
  keyboard.Attach(term.get());
  poller.beforeWait = [&] {
    if (chain.display && !ctx.screen.UpdatesHeld()) chain.display->Present(ctx.screen);
  };
  ctx.hooks.repaint = [&] { term->Repaint(ctx.screen); };
  ctx.hooks.beforePrompt = [&] {
    if (const std::string reason = trace ? trace->TakeStopReason() : std::string(); !reason.empty())
      ctx.con.WriteLn(TraceNotice(ShownName(traceFile), reason, kTraceStops));
  };
  ctx.con.colorEnabled = term->HasColors();
  term->SetColorMode(ctx.con.colorEnabled);
  // NormVideo goes back to light grey on black, so the scheme comes after it.
  ctx.screen.NormVideo();
  if (ctx.con.colorEnabled) {
    ctx.screen.TextColor(ctx.con.scheme[Element::NormText]);
    ctx.screen.TextBackground(ctx.con.scheme[Element::NormBack]);
  }
  ctx.screen.Window(1, 1, TextScreen::kColumns, ctx.screen.Rows());
  ctx.screen.ClrScr();

  ctx.RunStartupScript();

  // The command loop, until EXIT, SYSTEM or Alt-X.
  CommandLoop(ctx.con, ctx.hooks, ctx.dispatcher, ctx.rig.limits.name, ctx.startupNotice);
  chain.Exit(0);
}

}  // namespace talvor
