#pragma once
// A console with COLOR, SET and a stand-in INFORMATION in a small command table,
// on the in-memory screen with scripted keys.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/Messages.h"
#include "console/ColorCommands.h"
#include "console/Console.h"
#include "tests/console/FakePanel.h"
#include "console/Dispatcher.h"
#include "base/Clock.h"
#include "screen/MemoryTerminal.h"
#include "screen/TextScreen.h"
#include "support/ScreenText.h"
#include "support/TestServices.h"

namespace talvor::test {

class ColorConsoleTest : public ::testing::Test {
 protected:
  ColorConsoleTest() {
    services.dispatch = [this](std::string_view line) { dispatcher.Dispatch(line); };
    con.services = &services;
    con.panel = &panel;
    panel.onRedraw = [this] { ++redraws; };
    // A wait for a key that the script does not hold would never end.
    keys.beforeWait = [this] {
      ++waits;
      if (keys.Queued() == 0) throw std::runtime_error("waits for a key that never comes");
    };
  }

  void Run(std::string_view line) { dispatcher.Dispatch(line); }

  std::string Row(int row) const { return RowOf(screen, row); }
  // Rows from the top down to the last one that holds anything.
  std::vector<std::string> Rows() const { return RowsOf(screen); }
  // The panel as INFORMATION would show it: shown, the command area below.
  void ShowPanel() {
    panel.shown = true;
    screen.Window(1, 20, 80, 25);
  }

  std::string modelName = "TS440";
  FakeClock clock;
  ScriptedKeyboard keys{clock};
  TextScreen screen;
  Console con{screen, keys, clock};
  TestServices services{clock};
  FakePanel panel{clock};
  int redraws = 0;
  int waits = 0;
  // INFORMATION as far as COLOR sees it: a switch whose drawing notes the mode.
  std::vector<std::string> informationCalls;
  std::vector<bool> drawnInColor;
  Dispatcher dispatcher{con,
                        {{"INFORMATION",
                          [this](const CommandLine& cmd) {
                            // Silent as the real one when it switches.
                            informationCalls.push_back(cmd.param1);
                            if (IsPrefixOf(cmd.param1, "TOGGLE"))
                              panel.shown = !panel.shown;
                            if (panel.shown) drawnInColor.push_back(con.colorEnabled);
                          }},
                         {"COLOR", [this](const CommandLine& cmd) { CmdColor(con, cmd); }},
                         {"SET", [this](const CommandLine& cmd) { CmdSet(con, cmd); }}}};
};

}  // namespace talvor::test
