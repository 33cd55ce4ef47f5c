// The program's context hands the file picker to the console: a missing file
// at the prompt opens it at column 10, row 9, and the chosen file comes back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/Context.h"
#include "base/Clock.h"
#include "screen/MemoryTerminal.h"
#include "sim/SimPort.h"

namespace talvor {
namespace {

namespace fs = std::filesystem;

class PickerWiringTest : public ::testing::Test {
 protected:
  PickerWiringTest() {
    char pattern[] = "/tmp/talvor-wiring-XXXXXX";
    dir = std::string(::mkdtemp(pattern)) + "/";
    std::ofstream(dir + "A.RUN") << "IDENT\r\n";
    keys.beforeWait = [this] { framed = framed || ctx.screen.At(10, 9).ch == 0xC9; };
  }
  ~PickerWiringTest() override { fs::remove_all(dir); }

  std::string dir;
  bool framed = false;
  FakeClock clock;
  SimPort port{&clock};
  ScriptedKeyboard keys{clock};
  Context ctx{clock, port, keys};
};

TEST_F(PickerWiringTest, AMissingFileAtThePromptOpensThePicker) {
  ctx.con.pickerAllowed = true;
  keys.Push(Key::Ext(77), 0);  // Right: from ../ to A.RUN
  keys.Push(Key::Char(13), 0);
  std::string name = dir + "MISSING";
  EXPECT_TRUE(ctx.con.ResolveFile(name, ".RUN"));
  EXPECT_EQ(name, dir + "A.RUN");
  EXPECT_TRUE(framed);

  // Not before the command loop: there the name is only reported.
  framed = false;
  ctx.con.pickerAllowed = false;
  name = dir + "MISSING";
  EXPECT_FALSE(ctx.con.ResolveFile(name, ".RUN"));
  EXPECT_FALSE(framed);
}

}  // namespace
}  // namespace talvor
