#include "app/Station.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "app/DataFiles.h"
#include "base/Messages.h"
#include "console/CommandLoop.h"
#include "console/Files.h"
#include "link/NetworkPort.h"
#include "link/TermiosPort.h"
#include "rig/Status.h"

namespace talvor {
namespace {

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

}  // namespace

void PrintLine(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

Station::Station()
    : poller_(clock_),
      // Every wait for a key may serve the rig to other station software.
      terminal_(
          [this](int fd, short events, int64_t deadline) {
            const Poller::MayServe serving(&poller_);
            return poller_.Wait(fd, events, deadline);
          },
          clock_) {
  poller_.onSignal = [this](int sig) { OnSignal(sig); };
  poller_.InstallSignals();
}

void Station::OnSignal(int sig) {
  if (sig == SIGWINCH) {
    if (terminal_.Taken()) {
      terminal_.HandleResize();
      if (terminal_.ResizeEndsWait()) poller_.EndWait();
    }
    return;
  }
  if (chain_.Exiting()) return;
  if (connecting_) {
    if (signalWhileConnecting_ == 0) signalWhileConnecting_ = sig;
    poller_.EndWait();
    return;
  }
  chain_.Exit(128 + sig, sig);
}

void Station::OpenPort(const StationSettings& settings) {
  settings_ = settings;
  const std::string& device = settings_.device;
  std::string why;
  if (IsNetworkName(device)) {
    connecting_ = true;
    port_ = NetworkPort::Open(device, settings_.line, poller_, &why);
    connecting_ = false;
    if (const int sig = signalWhileConnecting_; sig != 0) {
      if (port_) {
        chain_.port = port_.get();
      } else {
        PrintLine(" " + TerminalName(device, kShownNameLength) + ": " + why);
      }
      chain_.Exit(128 + sig, sig);
    }
  } else {
    handshake_ = HandshakeFromEnv();
    port_ = TermiosPort::Open(device, handshake_, settings_.line, poller_, &why);
  }
  if (!port_) {
    PrintLine(MessageText(Message::NoSerialHandler));
    PrintLine(" " + TerminalName(device, kShownNameLength) + ": " + why);
    chain_.Exit(1114);
  }
  chain_.port = port_.get();
  OpenTrace();
}

// From the connection test on, every exchange.
void Station::OpenTrace() {
  if (settings_.traceFile.empty()) return;
  std::string reason;
  trace_ = CatTrace::Open(settings_.traceFile, clock_, &reason);
  if (trace_) {
    trace_->Begin(settings_.device,
                  LineSettingsText(settings_.line, IsNetworkName(settings_.device), handshake_));
  } else {
    PrintLine(TraceNotice(settings_.traceFile, reason, kNotTraced));
    notice_ = TraceNotice(ShownName(settings_.traceFile), reason, kNotTraced) + "\n";
  }
  chain_.trace = trace_.get();
}

std::string Station::TakeTraceStop() { return trace_ ? trace_->TakeStopReason() : std::string(); }

void Station::StartUp() {
  ctx_ = std::make_unique<Context>(clock_, *port_, terminal_);
  Context& ctx = *ctx_;
  ctx.run = this;
  ctx.link.SetTrace(trace_.get());
  ResetStatus(ctx.rig);
  chain_.Attach(ctx);

  // Where the description file, the help file and the start-up script are.
  const DataDirs dataDirs = FindDataDirs();
  ctx.con.userDir = dataDirs.user;
  ctx.con.programDir = dataDirs.program;
  // Not cut: a long data directory keeps its help file.
  ctx.con.helpFile = DataFileDir(ctx.con, "TALVOR.HLP") + "TALVOR.HLP";

  StartupHooks startup;
  startup.printLine = PrintLine;
  startup.connected = [this] {
    // From here on a vanished device ends the program at the first exchange
    // that sees it.
    ctx_->link.onVanished = [this] {
      if (!chain_.Exiting()) chain_.Exit(1111);
    };
    chain_.handlerInPlace = true;
  };
  if (ctx.StartUp(settings_.device, handshake_, startup, settings_.line.baud) !=
      StartupResult::Connected)
    chain_.Exit(1111);
  // A trace that stopped is told about once, where a line can stand: here in
  // plain text and again under the banner, later before a prompt.
  if (const std::string reason = TakeTraceStop(); !reason.empty()) {
    PrintLine(TraceNotice(settings_.traceFile, reason, kTraceStops));
    notice_ += TraceNotice(ShownName(settings_.traceFile), reason, kTraceStops) + "\n";
  }
}

void Station::Serve() {
  rigctl_ = std::make_unique<RigctlProtocol>(ctx_->rig);
  if (settings_.servePort == 0) return;
  std::string reason;
  server_ = RigServer::Listen(settings_.servePort, *rigctl_, ctx_->link, &reason);
  if (server_) {
    poller_.Watch(server_.get());
    chain_.keyedFromOutside = [this] { return rigctl_->ClientKeyed(); };
  } else {
    const std::string notice = " " + std::string(kServeVariable) + " 127.0.0.1:" +
                               std::to_string(settings_.servePort) + ": " + reason +
                               "; nothing is served";
    PrintLine(notice);
    notice_ += notice + "\n";
  }
}

void Station::TakeTerminal() {
  Context& ctx = *ctx_;
  ctx.startupNotice = notice_ + ctx.startupNotice;
  std::string whyNot;
  if (!terminal_.Take(&whyNot)) {
    const char* t = std::getenv("TERM");
    PrintLine(" TALVOR needs a terminal (TERM=" + TerminalName(t ? t : "", kShownNameLength) + ")");
    if (!whyNot.empty()) PrintLine(" " + TerminalName(whyNot, kShownNameLength + 20));
    chain_.Exit(ENOTTY);
  }
  poller_.WatchOutput(&terminal_);  // what the terminal has not taken yet goes out from every wait
  chain_.display = &terminal_;
  // SHELL and DIR lend it to their programs, and wait for them in the poller.
  ctx.con.execPrograms.UsePoller(poller_);
  terminal_.onInputGone = [this] {
    if (!chain_.Exiting()) chain_.Exit(128 + SIGHUP, SIGHUP);
  };
  poller_.beforeWait = [this] {
    if (chain_.display && !ctx_->screen.UpdatesHeld()) chain_.display->Present(ctx_->screen);
  };
  ctx.con.colorEnabled = terminal_.HasColors();
  terminal_.SetColorMode(ctx.con.colorEnabled);
  // NormVideo goes back to light grey on black, so the scheme comes after it.
  ctx.screen.NormVideo();
  if (ctx.con.colorEnabled) {
    ctx.screen.TextColor(ctx.con.scheme[Element::NormText]);
    ctx.screen.TextBackground(ctx.con.scheme[Element::NormBack]);
  }
  ctx.screen.Window(1, 1, TextScreen::kColumns, ctx.screen.Rows());
  ctx.screen.ClrScr();
}

void Station::Loop() {
  Context& ctx = *ctx_;
  ctx.RunStartupScript();
  CommandLoop(ctx.con, ctx.dispatcher, ctx.rig.rigSpec.name, ctx.startupNotice);
  chain_.Exit(0);
}

void Station::SleepUntil(int64_t deadlineNs) { poller_.SleepUntil(deadlineNs); }

void Station::ExitProgram(int code) { chain_.Exit(code); }

void Station::FileFailed(int error, const std::string& diskName) { chain_.FileFailed(error, diskName); }

int Station::TerminalRows() { return terminal_.Taken() ? terminal_.TerminalRows() : 0; }

LendableDisplay* Station::Terminal() { return terminal_.Taken() ? &terminal_ : nullptr; }

void Station::ServeWaiting() {
  if (server_) poller_.ServeNow();
}

void Station::Repaint() {
  if (terminal_.Taken()) terminal_.Repaint(ctx_->screen);
}

void Station::BeforePrompt() {
  if (const std::string reason = TakeTraceStop(); !reason.empty())
    ctx_->con.WriteLn(TraceNotice(ShownName(settings_.traceFile), reason, kTraceStops));
}

}  // namespace talvor
