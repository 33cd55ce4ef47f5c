// The rig's side of the line, played through the fake port over a whole
// session: start-up (";", ID, AI0), the panel shown and polled (IF, FA, FB,
// MR), LOCK, TSCOM with a few typed lines, MEMORY DUMP and MEMORY LIST. Each
// command the program sends is answered by the next record of the input:
//
//   flags, then the answer's bytes up to "\n"
//   flags bits 0-1  the answer starts 0, 100 ms, 1.98 s or 2.1 s after the command
//         bit 2     it comes in pieces of 1 + bits 4-6 bytes, 30 ms apart
//         bit 3     ";" is added at its end
//         bit 7     a count byte follows: the record answers that many commands more
//
// and once the records are used up the rig is silent. Whatever comes: no
// collected answer is longer than 255 characters, an IF answer of another
// length than 37 leaves RigStatus unchanged, the channel texts of the limits
// taken invert, the screen keeps to itself, and the program either goes on or
// ends through the exit chain with 1111 with nothing sent after the failed
// exchange but the chain's own "RX" and "LK0".
//
// Seeds: with TALVOR_FUZZ_RECORD naming a file, the simulated rig (with a few
// memories filled) answers instead of the input, and its answers are written
// to that file as the records of a whole session.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "rig/Cat.h"
#include "app/Context.h"
#include "app/ExitChain.h"
#include "base/Clock.h"
#include "fuzz/FuzzSupport.h"
#include "link/FakePort.h"
#include "memory/MemoryListing.h"
#include "rig/RigStatus.h"
#include "rig/Status.h"
#include "screen/MemoryTerminal.h"
#include "sim/RigCore.h"
#include "support/InProcessExit.h"
#include "support/TestServices.h"

namespace {

using namespace talvor;
using fuzz::Shown;

constexpr int64_t kMs = 1'000'000;

struct Record {
  std::vector<FakePort::Piece> pieces;
  int uses = 1;
};

std::vector<Record> ReadRecords(fuzz::Input in) {
  std::vector<Record> records;
  while (!in.Empty()) {
    const uint8_t flags = in.Byte();
    Record r;
    if (flags & 0x80) r.uses = 1 + in.Byte();
    std::string bytes(in.Until('\n'));
    if (flags & 0x08) bytes += ';';
    static constexpr int64_t kDelays[] = {0, 100 * kMs, 1980 * kMs, 2100 * kMs};
    const int64_t delay = kDelays[flags & 3];
    if ((flags & 0x04) && !bytes.empty()) {
      const size_t piece = 1 + ((flags >> 4) & 7);
      for (size_t at = 0; at < bytes.size(); at += piece)
        r.pieces.push_back({at == 0 ? delay : 30 * kMs, bytes.substr(at, piece)});
    } else {
      r.pieces.push_back({delay, bytes});
    }
    records.push_back(std::move(r));
  }
  return records;
}

void CheckChannels(const RigSpec& rigSpec) {
  for (int index = 0; index <= rigSpec.memCh; ++index)
    FUZZ_CHECK(cat::ChannelIndex(cat::ChannelText(index, rigSpec.ChannelsPerBank()), rigSpec.ChannelsPerBank()) == index,
               rigSpec.name + " channel " + std::to_string(index));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = fuzz::PrivateDir({"TALVOR.ID"});
  std::vector<Record> records = ReadRecords(fuzz::Input(data, size));

  FakeClock clock;
  FakePort port(clock);
  size_t next = 0;
  port.responder = [&](const std::string&) -> std::vector<FakePort::Piece> {
    if (next >= records.size()) return {};
    Record& r = records[next];
    if (--r.uses == 0) ++next;
    return r.pieces;
  };
  const char* recordTo = std::getenv("TALVOR_FUZZ_RECORD");
  sim::RigCore simulated;
  std::string recorded;
  if (recordTo) {
    simulated.StoreMemory(0, {7'050'000, '3', "00000"});
    simulated.StoreMemory(5, {14'250'000, '2', "00000"});
    simulated.StoreMemory(99, {145'500'000, '4', "00000"});
    port.responder = [&](const std::string& command) -> std::vector<FakePort::Piece> {
      const std::string answer = simulated.Execute(command);
      recorded += std::string(1, '\0') + answer + "\n";
      return {{0, answer}};
    };
  }
  ScriptedKeyboard keys(clock);
  keys.whenExhausted = WhenExhausted::KeyForEver(Key::Char(' '));
  Context ctx(clock, port, keys);
  TestServices services{clock, &ctx};
  ctx.con.services = &services;
  MemoryFileReader files;
  files.Put(dir + "TALVOR.ID", fuzz::ShippedFile("TALVOR.ID"));
  ctx.con.fileReader = &files;
  ctx.con.programDir = dir;
  ctx.con.soundEnabled = false;
  ctx.con.wallClock = [&clock] {
    return std::time_t{1'700'000'000} + clock.NowNs() / 1'000'000'000;
  };
  services.sleepUntil = [&clock](int64_t deadline) { clock.AdvanceTo(deadline); };

  MemoryTerminal display;
  ExitChain chain;
  std::vector<std::string> finalLines;
  test::EndInProcess(chain, finalLines);
  chain.display = &display;
  chain.port = &port;
  chain.Attach(ctx);
  // What the rig had received when the program decided to end.
  size_t receivedAtEnd = 0;
  auto end = [&](int code) {
    receivedAtEnd = port.received().size();
    chain.Exit(code);
  };
  services.exitProgram = end;
  ResetStatus(ctx.rig);

  StartupHooks hooks;
  hooks.connected = [&chain] { chain.handlerInPlace = true; };
  const auto what = [&] { return std::to_string(records.size()) + " records"; };
  auto checkAll = [&] {
    FUZZ_CHECK(ctx.rig.lastAnswer.size() <= kMaxAnswer,
               what() + ": \"" + Shown(ctx.rig.lastAnswer) + "\"");
    fuzz::CheckScreen(ctx.screen);
  };
  try {
    if (ctx.StartUp("/dev/ttyFUZZ", true, hooks) != StartupResult::Connected) return 0;
    checkAll();
    CheckChannels(ctx.rig.rigSpec);

    ctx.dispatcher.Dispatch("INFORMATION ON");
    checkAll();
    const RigStatus before = ctx.rig.state.Status();
    try {
      PollStatus(ctx.rig);
    } catch (const test::ProgramEnded&) {
      // No answer: nothing decoded; only the way out notes the "RX" it sent.
      RigStatus after = ctx.rig.state.Status();
      after.transmitting = before.transmitting;
      FUZZ_CHECK(after == before, what());
      throw;
    }
    if (ctx.rig.lastAnswer.size() != 37)
      FUZZ_CHECK(ctx.rig.state.Status() == before,
                 what() + ": IF answer \"" + Shown(ctx.rig.lastAnswer) + "\"");
    ctx.panel.Refresh();
    checkAll();
    ctx.dispatcher.Dispatch("LOCK");
    checkAll();
    keys.Type("IF\rFA\r");
    keys.Type("exit\r");
    ctx.dispatcher.Dispatch("TSCOM");
    checkAll();
    FUZZ_CHECK(keys.Queued() == 0, what() + ": TSCOM left keys");
    ctx.dispatcher.Dispatch("MEMORY DUMP");
    checkAll();
    ctx.dispatcher.Dispatch("MEMORY LIST");
    checkAll();
    FUZZ_CHECK(!ctx.rig.transferLocked, what());
  } catch (const test::ProgramEnded& ended) {
    FUZZ_CHECK(ended.code == 1111, what() + ": ended with " + std::to_string(ended.code));
    FUZZ_CHECK(port.releases() == 1 && display.Restores() == 1, what());
    for (size_t i = receivedAtEnd; i < port.received().size(); ++i) {
      const std::string& sent = port.received()[i].text;
      FUZZ_CHECK(sent == "RX" || sent == "LK0",
                 what() + ": \"" + Shown(sent) + "\" sent after the end");
    }
    checkAll();
  }
  if (recordTo) std::ofstream(recordTo, std::ios::binary) << recorded;
  return 0;
}
