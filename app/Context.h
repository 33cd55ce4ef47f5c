#pragma once
// The program's state for one run: created at start-up, handed to the handlers.
#include <memory>
#include <string>

#include "base/Messages.h"
#include "console/CommandLoop.h"
#include "console/Console.h"
#include "console/Dispatcher.h"
#include "base/Clock.h"
#include "link/Exchange.h"
#include "link/SerialPort.h"
#include "rig/Rig.h"
#include "screen/Terminal.h"
#include "screen/TextScreen.h"

namespace talvor {

struct Context {
  Context(Clock& clock, SerialPort& port, Keyboard& keys);

  Clock& clock;
  TextScreen screen;
  Exchange link;
  Console con;
  Rig rig;
  Dispatcher dispatcher;
  EditorHooks hooks;
  // Shown again under the banner: what start-up printed before the screen was taken.
  std::string startupNotice;
};

}  // namespace talvor
