#pragma once
// The program's state for one run: created at start-up, handed to the handlers.
#include <functional>
#include <memory>
#include <string>

#include "base/Messages.h"
#include "console/CommandLoop.h"
#include "console/Console.h"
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

struct Context {
  Context(Clock& clock, SerialPort& port, Keyboard& keys);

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
  EditorHooks hooks;
  // Shown again under the banner: what start-up printed before the screen was taken.
  std::string startupNotice;
};

}  // namespace talvor
