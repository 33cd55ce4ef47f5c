#pragma once
// MEMORY GET of one file against the in-process simulated rig, shared by the
// targets that feed it a memory file or a CSV file: the program's context on a
// fake clock, every file through the file seam (the lookup sees empty files of
// the same names in a private directory), and the exit chain run in process.
// After the GET, whatever the bytes were: every MW the rig received is well
// formed (21 characters after "MW") and names a channel up to MemCh, the rig
// is unlocked at the end (LK0 after the last LK1) unless the program ended
// (then the exit chain's own LK0 is the last lock command), and no note is
// longer than 67 characters.
#include <cerrno>
#include <string>
#include <vector>

#include "rig/Cat.h"
#include "app/Context.h"
#include "app/ExitChain.h"
#include "base/Clock.h"
#include "console/FileReader.h"
#include "fuzz/FuzzSupport.h"
#include "memory/MemoryFile.h"
#include "rig/RigStatus.h"
#include "rig/Status.h"
#include "screen/Keys.h"
#include "screen/MemoryTerminal.h"
#include "sim/RigModel.h"
#include "sim/SimPort.h"
#include "support/InProcessExit.h"
#include "support/TestServices.h"

namespace talvor::fuzz {

struct GetFiles {
  std::string mainName;          // the file typed after MEMORY GET, in the private directory
  std::string mainBytes;
  std::vector<std::string> includes;  // INC1.MEM, INC2.MEM, ... in order
  int failing = 0;                    // 1-based include that cannot be read (EIO), 0: none
  int memCh = 99;
  int64_t abortAtNs = -1;             // Ctrl-C arrives at this clock time, -1: never
};

inline const char* const kIncludeNames[] = {"INC1.MEM", "INC2.MEM", "INC3.MEM"};

inline void RunGetAndCheck(const GetFiles& in) {
  static const std::string dir =
      PrivateDir({"FUZZ.MEM", "FUZZ.CSV", kIncludeNames[0], kIncludeNames[1], kIncludeNames[2]});
  FakeClock clock;
  SimPort port(&clock);
  ScriptedKeyboard keys(clock);
  // Any prompt is answered with a blank; Ctrl-C comes when the input says.
  keys.whenExhausted = WhenExhausted::KeyForEver(Key::Char(' '));
  if (in.abortAtNs >= 0) keys.Push(Key::Char(keys::kCtrlC), in.abortAtNs);
  Context ctx(clock, port, keys);
  Rig& rig = ctx.rig;
  Channels& channels = ctx.channels;
  Console& con = ctx.con;
  TestServices services{clock, &ctx};
  ctx.con.services = &services;
  RigSpec rigSpec;
  rigSpec.name = "TS-440";
  rigSpec.minRxFreq = 30;
  rigSpec.maxRxFreq = 30000;
  rigSpec.minTxFreq = 1800;
  rigSpec.memCh = in.memCh;
  rigSpec.maxModes = 6;
  rigSpec.LearnIdentity(std::string(sim::DefaultModel().id));
  rig.rigSpec = rigSpec;

  MemoryFileReader files;
  files.Put(dir + in.mainName, in.mainBytes);
  for (std::size_t i = 0; i < in.includes.size() && i < std::size(kIncludeNames); ++i) {
    if (static_cast<int>(i) + 1 == in.failing)
      files.Fail(dir + kIncludeNames[i], EIO);
    else
      files.Put(dir + kIncludeNames[i], in.includes[i]);
  }
  con.fileReader = &files;
  con.programDir = dir;

  MemoryTerminal display;
  ExitChain chain;
  std::vector<std::string> finalLines;
  test::EndInProcess(chain, finalLines);
  chain.display = &display;
  chain.port = &port;
  chain.link = &ctx.link;
  chain.rig = &rig;
  chain.memoryFiles = &channels.files;
  chain.handlerInPlace = true;
  services.exitProgram = [&chain](int code) { chain.Exit(code); };
  services.fileFailed = [&chain](int error, const std::string& name) { chain.FileFailed(error, name); };
  services.sleepUntil = [&clock](int64_t deadline) { clock.AdvanceTo(deadline); };
  con.soundEnabled = false;
  con.colorEnabled = false;
  con.pickerAllowed = false;
  ResetStatus(rig);

  CommandLine cmd;
  cmd.command = "MEMORY";
  cmd.param1 = "GET";
  cmd.param2 = dir + in.mainName;
  cmd.typed = "MEMORY GET " + cmd.param2;
  cmd.line = cmd.typed;
  bool ended = false;
  try {
    MemoryGet(channels, cmd);
  } catch (const test::ProgramEnded&) {
    ended = true;
  }

  const std::vector<std::string> log = port.core().Log();
  std::string what = std::to_string(log.size()) + " commands, memCh " + std::to_string(in.memCh);
  int lastLock = -1;  // 1: LK1, 0: LK0
  bool locked = false;
  for (const std::string& c : log) {
    if (c == "LK1") {
      lastLock = 1;
      locked = true;
    } else if (c == "LK0") {
      lastLock = 0;
    }
    if (!c.starts_with("MW")) continue;
    FUZZ_CHECK(c.size() == 2 + 21, what + ": " + Shown(c));
    FUZZ_CHECK(c[2] == '0' || c[2] == '1', what + ": " + Shown(c));
    const std::string channel = c.substr(3, 3);
    FUZZ_CHECK(cat::ChannelText(cat::ChannelIndex(channel, rig.rigSpec.ChannelsPerBank()), rig.rigSpec.ChannelsPerBank()) == channel &&
                   cat::ChannelIndex(channel, rig.rigSpec.ChannelsPerBank()) <= in.memCh,
               what + ": " + Shown(c));
    FUZZ_CHECK(c.find_first_not_of("0123456789 ", 2) == std::string::npos, what + ": " + Shown(c));
  }
  // The exit chain unlocks on its way out as well, so LK0 is last either way;
  // only a rig that was never locked has none.
  if (locked) FUZZ_CHECK(lastLock == 0, what + (ended ? " (ended)" : ""));
  for (int channel = 0; channel <= in.memCh; ++channel) {
    std::string note = channels.notes.FirstNote(static_cast<uint8_t>(channel));
    while (!note.empty()) {
      FUZZ_CHECK(note.size() <= 67, "channel " + std::to_string(channel) + ": " + Shown(note));
      note = channels.notes.NextNote();
    }
  }
  CheckScreen(ctx.screen);
}

}  // namespace talvor::fuzz
