// LoadRigSpec over every description file, read through the file seam: the
// limits it leaves fit the protocol (a name of at most 6 characters, 1 to 9
// banks of at most 100 channels whose texts and indexes invert each other up
// to MemCh), a block with an invalid keyword leaves them untouched, it says
// that it printed exactly when it did, and a file that cannot be read ends the
// program with its errno. The first byte picks the identity (ID000-ID015; bit
// 7: the file cannot be read), the rest is TALVOR.ID.
#include <cerrno>

#include "rig/Cat.h"
#include "app/DescriptionFile.h"
#include "base/Clock.h"
#include "console/Console.h"
#include "fuzz/FuzzSupport.h"
#include "rig/RigStatus.h"
#include "screen/MemoryTerminal.h"
#include "support/TestServices.h"

namespace {

using namespace talvor;
using fuzz::Shown;

struct ProgramEnded {
  int code;
};

RigSpec Sentinel() {
  RigSpec s;
  s.name = "SENTRY";
  s.minRxFreq = 100;
  s.maxRxFreq = 30000;
  s.minTxFreq = 1800;
  s.memCh = 41;
  s.memBanks = 3;
  s.maxModes = 4;
  s.idDigits = "xyz";
  s.delay = 7;
  return s;
}

bool Same(const RigSpec& a, const RigSpec& b) {
  return a.name == b.name && a.minRxFreq == b.minRxFreq && a.maxRxFreq == b.maxRxFreq &&
         a.minTxFreq == b.minTxFreq && a.memCh == b.memCh && a.memBanks == b.memBanks &&
         a.maxModes == b.maxModes && a.idDigits == b.idDigits && a.delay == b.delay;
}

bool Shows(const TextScreen& screen, std::string_view text) {
  for (int row = 1; row <= screen.Rows(); ++row)
    if (screen.RowText(row).find(text) != std::string::npos) return true;
  return false;
}

bool Blank(const TextScreen& screen) {
  for (int row = 1; row <= screen.Rows(); ++row)
    if (screen.RowText(row).find_first_not_of(' ') != std::string::npos) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = fuzz::PrivateDir({"TALVOR.ID"});
  fuzz::Input in(data, size);
  const uint8_t first = in.Byte();
  const std::string identity = "ID0" +
                               std::string(1, static_cast<char>('0' + (first & 0x0F) / 10)) +
                               std::string(1, static_cast<char>('0' + (first & 0x0F) % 10));
  const bool unreadable = first & 0x80;
  const std::string_view file = in.Rest();

  FakeClock clock;
  TextScreen screen;
  ScriptedKeyboard keys(clock);
  Console con(screen, keys, clock);
  TestServices services{clock};
  con.services = &services;
  MemoryFileReader files;
  if (unreadable)
    files.Fail(dir + "TALVOR.ID", EIO);
  else
    files.Put(dir + "TALVOR.ID", std::string(file));
  con.fileReader = &files;
  con.programDir = dir;
  services.exitProgram = [](int code) { throw ProgramEnded{code}; };

  RigSpec taken = Sentinel();
  const auto what = [&] { return identity + " in \"" + Shown(file.substr(0, 400)) + "\""; };
  bool printed = false;
  try {
    printed = LoadRigSpec(identity, con, taken);
  } catch (const ProgramEnded& ended) {
    FUZZ_CHECK(unreadable && ended.code == EIO, what());
    FUZZ_CHECK(Same(taken, Sentinel()), what());
    return 0;
  }
  FUZZ_CHECK(!unreadable, what());
  FUZZ_CHECK(files.reads.size() == 1, what());
  FUZZ_CHECK(printed == !Blank(screen), what());
  fuzz::CheckScreen(screen);
  if (Shows(screen, "Invalid keyword in RIGDEFS !")) {
    FUZZ_CHECK(Same(taken, Sentinel()), what());
    return 0;
  }
  const auto rigSpec = [&] {
    return what() + " gives " + taken.name + " MEMCH " + std::to_string(taken.memCh) + " MEMBANKS " +
           std::to_string(taken.memBanks);
  };
  FUZZ_CHECK(taken.name.size() <= 6, rigSpec());
  const int perBank = taken.ChannelsPerBank();
  FUZZ_CHECK(taken.memBanks >= 1 && taken.memBanks <= 9 && perBank >= 1 && perBank <= 100, rigSpec());
  FUZZ_CHECK(taken.memCh + 1 == perBank * taken.memBanks, rigSpec());
  for (int index = 0; index <= taken.memCh; ++index) {
    const std::string text = cat::ChannelText(index, taken.ChannelsPerBank());
    FUZZ_CHECK(text.size() == 3 && cat::ChannelIndex(text, taken.ChannelsPerBank()) == index,
               rigSpec() + " channel " + std::to_string(index));
  }
  return 0;
}
