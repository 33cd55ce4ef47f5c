#include "app/Program.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/Context.h"
#include "app/ExitChain.h"
#include "app/SwitchableKeyboard.h"
#include "base/Messages.h"
#include "console/CommandLoop.h"
#include "console/Files.h"
#include "base/Poller.h"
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
// write fails instead. A handler, not SIG_IGN, so that programs started from
// here get the default again.
void NoteBrokenPipe(int) {}

void SurviveBrokenPipe() {
  struct sigaction action {};
  action.sa_handler = NoteBrokenPipe;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGPIPE, &action, nullptr);
}

int PortNumber(int argc, char** argv) {
  if (argc < 2) return 0;
  std::string arg = argv[1];
  if (arg == "1" || arg == "2" || arg == "3" || arg == "4") return arg[0] - '0';
  return 0;
}

}  // namespace

void RunProgram(int argc, char** argv) {
  EnsureStandardDescriptors();
  SurviveBrokenPipe();
  int portNumber = PortNumber(argc, argv);
  if (portNumber == 0) {
    PrintLine(" TALVOR  " + std::string(kVersion));
    for (const char* line : kUsage) PrintLine(line);
    std::exit(1);
  }

  ExitChain chain;
  MonotonicClock clock;
  Poller poller(clock);
  NcursesTerminal* terminal = nullptr;
  poller.onSignal = [&](int sig) {
    if (sig == SIGWINCH) {
      if (terminal) {
        terminal->HandleResize();
        if (terminal->ResizeEndsWait()) poller.EndWait();
      }
      return;
    }
    if (chain.Exiting()) return;
    chain.Exit(128 + sig, sig);
  };
  poller.InstallSignals();

  // The serial port, taken for the whole run.
  const std::string device = PortDeviceName(portNumber);
  const bool handshake = HandshakeFromEnv();
  std::string why;
  std::unique_ptr<TermiosPort> port = TermiosPort::Open(device, handshake, poller, &why);
  if (!port) {
    PrintLine(MessageText(104));
    PrintLine(" " + TerminalName(device, kShownNameLength) + ": " + why);
    chain.Exit(1114);
  }
  chain.port = port.get();

  SwitchableKeyboard keyboard;
  auto sleepUntil = [&poller](int64_t deadline) { poller.SleepUntil(deadline); };
  keyboard.sleepUntil = sleepUntil;
  Context ctx(clock, *port, keyboard);
  ResetStatus(ctx.rig);
  chain.link = &ctx.link;
  chain.rig = &ctx.rig;
  ctx.rig.exitProgram = [&chain](int code) { chain.Exit(code); };
  ctx.con.exitProgram = [&chain](int code) { chain.Exit(code); };
  ctx.con.fileFailed = [&chain](int error, const std::string& name) { chain.FileFailed(error, name); };
  ctx.con.sleepUntil = sleepUntil;

  // Where the description file, the help file and the start-up script are.
  ctx.con.programDir = FindProgramDir("TALVOR");
  // Not cut: a long data directory keeps its help file.
  ctx.con.helpFile = ctx.con.programDir + "TALVOR.HLP";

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
  if (ctx.StartUp(device, handshake, startup) != StartupResult::Connected) chain.Exit(1111);

  // The screen: the terminal taken, colours chosen, the window cleared.
  std::string whyNot;
  std::unique_ptr<NcursesTerminal> term = NcursesTerminal::Create(
      [&poller](int fd, short events, int64_t deadline) { return poller.Wait(fd, events, deadline); },
      clock, &whyNot);
  if (!term) {
    const char* t = std::getenv("TERM");
    PrintLine(" TALVOR needs a terminal (TERM=" + TerminalName(t ? t : "", kShownNameLength) + ")");
    if (!whyNot.empty()) PrintLine(" " + TerminalName(whyNot, kShownNameLength + 20));
    chain.Exit(ENOTTY);
  }
  terminal = term.get();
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

  // The start-up script runs through the dispatcher as a line of its own: not
  // cut, so that a long program directory keeps its script, and in the case
  // it has on disk, since a Linux path may hold bytes that upper-casing would
  // turn into a name that exists nowhere.
  CommandLine script;
  script.command = "RUN";
  script.param1 = ctx.con.programDir + "TALVOR";
  script.typed = "RUN " + script.param1;
  script.line = UpperCase(script.typed);
  ctx.dispatcher.Dispatch(script);

  // The command loop, until EXIT, SYSTEM or Alt-X.
  CommandLoop(ctx.con, ctx.hooks, ctx.dispatcher, ctx.rig.limits.name, ctx.startupNotice);
  chain.Exit(0);
}

}  // namespace talvor
