#pragma once
// The run, built in one place in the order its parts stand on each other:
// the settings read, the port opened, start-up, the terminal taken, the loop.
// The station owns what it builds and is the run the context's console
// reaches (RunServices): sleeping in the poller, ending through the exit
// chain, the terminal, serving other station software.
#include <cstdint>
#include <memory>
#include <string>

#include "app/Context.h"
#include "app/ExitChain.h"
#include "app/RigServer.h"
#include "app/RigctlProtocol.h"
#include "base/Clock.h"
#include "base/Poller.h"
#include "console/ConsoleServices.h"
#include "link/CatTrace.h"
#include "link/LineSettings.h"
#include "link/SerialPort.h"
#include "screen/NcursesTerminal.h"

namespace talvor {

// Until the terminal is taken, and after it is given back, output is plain text,
// a line at a time, so that it works through a pipe.
void PrintLine(const std::string& text);

// TALVOR_TRACE names a file that every exchange is appended to. Neither a file
// that cannot be opened nor one that fails later ends the program.
inline constexpr const char* kTraceVariable = "TALVOR_TRACE";
// TALVOR_SERVE names the loopback port on which other station software reaches
// the rig through hamlib's network rig. A port that cannot be had is said at
// start-up; the program goes on without serving.
inline constexpr const char* kServeVariable = "TALVOR_SERVE";

// What the run is told before anything is opened.
struct StationSettings {
  std::string device;      // the serial device, or host:port of a network link
  LineSettings line;       // speed and framing
  uint16_t servePort = 0;  // TALVOR_SERVE's port; 0: nothing is served
  std::string traceFile;   // TALVOR_TRACE's file; empty: nothing is traced
};

class Station final : public RunServices {
 public:
  // The exit chain, the clock and the poller, which every end and every wait
  // go through; signals handled from here on.
  Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  // Each step ends the program through the exit chain when it fails.
  // The serial port, or the connection to a server that offers it; the trace.
  void OpenPort(const StationSettings& settings);
  // The program's context over the port; connection test, identity, limits, "AI0".
  void StartUp();
  // Other station software served from here on, in every wait that may serve.
  void Serve();
  // The screen: the terminal taken, colours chosen, the window cleared.
  void TakeTerminal();
  // The start-up script, then the command loop until EXIT, SYSTEM or Alt-X.
  [[noreturn]] void Loop();

  // --- RunServices ---
  void SleepUntil(int64_t deadlineNs) override;
  void ExitProgram(int code) override;
  void FileFailed(int error, const std::string& diskName) override;
  int TerminalRows() override;
  LendableDisplay* Terminal() override;
  void ServeWaiting() override;
  void Repaint() override;
  void BeforePrompt() override;

 private:
  void OnSignal(int sig);
  void OpenTrace();
  // Why the trace stopped, once; empty while it goes on.
  std::string TakeTraceStop();

  StationSettings settings_;
  ExitChain chain_;
  MonotonicClock clock_;
  Poller poller_;
  // Made with the station so that the context reads its keys; taken (the
  // terminal's modes set, the screen drawn) only after start-up.
  NcursesTerminal terminal_;
  // While a connection is being made, a signal only ends the wait: the end
  // comes once the attempt has said what it gave up.
  bool connecting_ = false;
  int signalWhileConnecting_ = 0;
  // A network link has no handshake lines, so there is no hint about them.
  bool handshake_ = false;
  std::unique_ptr<SerialPort> port_;
  std::unique_ptr<CatTrace> trace_;
  // What start-up printed before the screen was taken, shown again under the banner.
  std::string notice_;
  std::unique_ptr<Context> ctx_;
  std::unique_ptr<RigctlProtocol> rigctl_;
  std::unique_ptr<RigServer> server_;
};

}  // namespace talvor
