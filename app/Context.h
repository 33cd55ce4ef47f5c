#pragma once
// The program's state for one run: created at start-up, handed to the handlers.
#include <functional>
#include <memory>
#include <string>

#include "base/Messages.h"
#include "console/CommandLoop.h"
#include "console/Console.h"
#include "console/ConsoleServices.h"
#include "console/Dispatcher.h"
#include "base/Clock.h"
#include "link/Exchange.h"
#include "link/SerialPort.h"
#include "memory/Channels.h"
#include "rig/Rig.h"
#include "rig/StatusView.h"
#include "screen/Terminal.h"
#include "screen/TextScreen.h"

namespace talvor {

// What start-up hands out before the screen is taken, and whom it tells that
// the transceiver answered.
struct StartupHooks {
  // One plain line to the user; standard output in the program.
  std::function<void(const std::string& line)> printLine;
  // The connection test was answered and nothing else has gone out yet: from
  // here on every end prints its final message and a vanished device ends
  // the program.
  std::function<void()> connected;
};

enum class StartupResult {
  Connected,     // through to "AI0"
  NoConnection,  // message 101 and the reason printed; the program ends with 1111
};

// The console's services are the context's: it runs lines through its
// dispatcher, picks files and gives the hot keys to the rig, and hands what
// belongs to the run (sleeping, ending, the terminal, serving) to `run`.
struct Context final : public ConsoleServices {
  Context(Clock& clock, SerialPort& port, Keyboard& keys);
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // Start-up from the connection test to "AI0", in its fixed order: message 3,
  // the lone ";", the identity, the description file with PickerAllowed off,
  // Delay, IdDigits, "AI0". `device`, `handshake` and `baud` describe the line
  // for the reason printed under message 101.
  StartupResult StartUp(const std::string& device, bool handshake, const StartupHooks& startup,
                        int baud = 4800);

  // RUN of ProgramDir + "TALVOR", dispatched as a line of its own: not cut, so
  // that a long program directory keeps its script, and in the case it has on
  // disk, since a Linux path may hold bytes that upper-casing would turn into a
  // name that exists nowhere.
  void RunStartupScript();

  Clock& clock;
  TextScreen screen;
  Exchange link;
  Console con;
  Rig rig;
  Channels channels{rig};
  StatusView panel{rig, channels.notes};
  Dispatcher dispatcher;
  // The run around the context: the Station in the program, a test's fake.
  // None: the context sleeps plainly, never ends the program and has no
  // terminal.
  RunServices* run = nullptr;
  // Shown again under the banner: what start-up printed before the screen was taken.
  std::string startupNotice;

  // --- ConsoleServices ---
  bool Dispatch(std::string_view line) override;
  std::optional<bool> PickFile(std::string& name) override;
  bool TuningKey(uint8_t scan) override;
  void SendVoice() override;
  void SleepUntil(int64_t deadlineNs) override;
  void ExitProgram(int code) override;
  void FileFailed(int error, const std::string& diskName) override;
  int TerminalRows() override;
  LendableDisplay* Terminal() override;
  void ServeWaiting() override;
  void Repaint() override;
  void BeforePrompt() override;
};

}  // namespace talvor
