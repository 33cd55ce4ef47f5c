#pragma once
// A console on the in-memory screen, a fake clock and scripted keys.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/Messages.h"
#include "console/Console.h"
#include "tests/console/FakePanel.h"
#include "base/Clock.h"
#include "screen/MemoryTerminal.h"
#include "screen/TextScreen.h"
#include "support/ScreenText.h"
#include "support/TestServices.h"

namespace talvor::test {

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() {
    con.panel = &panel;
    con.services = &services;
    // Every ReadKey and WaitKey passes here; a caller that keeps waiting without
    // the script moving on polls instead of sleeping.
    keys.beforeWait = [this] {
      if (++waits > kMaxWaits) throw std::runtime_error("the caller polls instead of sleeping");
    };
  }

  // Keys arriving at clock time atNs, after those already queued for that time.
  void At(int64_t atNs, Key key) { keys.Push(key, atNs); }
  // Keys arriving together now: a paste, or keys typed before the program looked.
  void Press(Key key) { At(clock.NowNs(), key); }
  void Type(std::string_view text) {
    for (char c : text) Press(Key::Char(static_cast<uint8_t>(c)));
  }

  std::string Row(int row) const { return RowOf(screen, row); }
  // Rows from the top down to the last one that holds anything.
  std::vector<std::string> Rows() const { return RowsOf(screen); }

  static constexpr int kMaxWaits = 100000;
  std::string modelName = "TS440";
  FakeClock clock;
  ScriptedKeyboard keys{clock};
  int waits = 0;  // ReadKey and WaitKey calls
  TextScreen screen;
  Console con{screen, keys, clock};
  // Each test sets the services it needs; the rest do what a console on its own does.
  TestServices services{clock};
  FakePanel panel{clock};  // hidden until a test shows it
};

}  // namespace talvor::test
