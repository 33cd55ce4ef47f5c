// hamlib's rigctld requests, one per line of the input, answered against the
// simulated rig. The first byte sets the scene:
//
//   bit 0     the limits are a receiver's (MinTxFreq above the receive range)
//   bit 1     a memory transfer holds the rig (transferLocked)
//   bit 2     the rig falls silent after bits 3-7 commands
//
// Every request line gets an answer of whole lines, each closed by LF; an
// answer with an "RPRT n" line is that line alone, n one of hamlib's numbers
// the protocol uses (0, -1, -5, -9, -11); what reaches the rig is of the
// family's commands in their forms (IF, FA/FB, MD, SP, FN, MR, TX, RX), and
// nothing but RX while a transfer holds it; T keys (TX) only where the
// program's TX would, and a client that went away leaves nothing keyed.
#include <string>
#include <vector>

#include "rig/Cat.h"
#include "app/Context.h"
#include "app/ExitChain.h"
#include "app/RigctlProtocol.h"
#include "base/Clock.h"
#include "fuzz/FuzzSupport.h"
#include "rig/Modes.h"
#include "rig/RigStatus.h"
#include "rig/Status.h"
#include "screen/MemoryTerminal.h"
#include "sim/RigModel.h"
#include "sim/SimPort.h"
#include "support/InProcessExit.h"
#include "support/TestServices.h"

namespace {

using namespace talvor;
using fuzz::Shown;

bool Digits(std::string_view text, std::size_t n) {
  return text.size() == n && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The command forms the protocol may send, without ";".
bool OfTheFamily(const std::string& c, const RigSpec& rigSpec) {
  if (c == "IF" || c == "FA" || c == "FB" || c == "TX" || c == "RX") return true;
  const std::string_view rest = std::string_view(c).substr(std::min<std::size_t>(2, c.size()));
  if (c.starts_with("FA") || c.starts_with("FB")) return Digits(rest, 11);
  if (c.starts_with("MD")) return rest.size() == 1 && rest[0] >= '1' && rest[0] <= '6';
  if (c.starts_with("SP")) return rest == "0" || rest == "1";
  if (c.starts_with("FN")) return rest == "0" || rest == "1" || rest == "2";
  if (c.starts_with("MR0") || c.starts_with("MR1")) {
    const std::string channel = c.substr(3);
    return cat::ChannelText(cat::ChannelIndex(channel, rigSpec.ChannelsPerBank()), rigSpec.ChannelsPerBank()) == channel;
  }
  return false;
}

void CheckAnswer(const std::string& request, const std::string& answer) {
  const std::string about = "\"" + Shown(request) + "\" answered \"" + Shown(answer) + "\"";
  FUZZ_CHECK(!answer.empty() && answer.back() == '\n', about);
  const std::size_t report = answer.find("RPRT ");
  if (report == std::string::npos) return;
  FUZZ_CHECK(report == 0, about);
  static const char* const kReports[] = {"RPRT 0\n", "RPRT -1\n", "RPRT -5\n", "RPRT -9\n", "RPRT -11\n"};
  bool known = false;
  for (const char* r : kReports) known = known || answer == r;
  FUZZ_CHECK(known, about);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t scene = in.Byte();

  FakeClock clock;
  SimPort port(&clock);
  if (scene & 4) port.SetMuteAfter((scene >> 3) & 31);
  ScriptedKeyboard keys(clock);
  keys.whenExhausted = WhenExhausted::KeyForEver(Key::Char(' '));
  Context ctx(clock, port, keys);
  TestServices services{clock, &ctx};
  ctx.con.services = &services;
  Rig& rig = ctx.rig;
  RigSpec rigSpec;
  rigSpec.name = "TS-440";
  rigSpec.minRxFreq = 30;
  rigSpec.maxRxFreq = 30000;
  rigSpec.minTxFreq = (scene & 1) ? 31000 : 1800;
  rigSpec.memCh = 99;
  rigSpec.maxModes = 6;
  rigSpec.LearnIdentity(std::string(sim::DefaultModel().id));
  rig.rigSpec = rigSpec;
  MemoryTerminal display;
  ExitChain chain;
  std::vector<std::string> finalLines;
  test::EndInProcess(chain, finalLines);
  chain.display = &display;
  chain.port = &port;
  chain.link = &ctx.link;
  chain.rig = &rig;
  chain.handlerInPlace = true;
  services.exitProgram = [&chain](int code) { chain.Exit(code); };
  services.sleepUntil = [&clock](int64_t deadline) { clock.AdvanceTo(deadline); };
  ctx.con.soundEnabled = false;
  ResetStatus(rig);
  rig.transferLocked = (scene & 2) != 0;

  RigctlProtocol protocol(rig);
  RigctlClient client;
  int requests = 0;
  try {
    while (!in.Empty() && requests < 64 && !client.quit) {
      const std::string request(in.Until('\n'));
      ++requests;
      const std::size_t before = port.core().Log().size();
      const std::string answer = protocol.Answer(request, client);
      CheckAnswer(request, answer);
      const std::vector<std::string> log = port.core().Log();
      bool keyed = false;
      for (std::size_t i = before; i < log.size(); ++i) {
        FUZZ_CHECK(OfTheFamily(log[i], rig.rigSpec),
                   "\"" + Shown(request) + "\" sent " + Shown(log[i]));
        // A transfer's lock lets nothing through but the unkeying.
        FUZZ_CHECK(!rig.transferLocked || log[i] == "RX", "\"" + Shown(request) + "\" sent " +
                                                              Shown(log[i]) + " during a transfer");
        keyed = keyed || log[i] == "TX";
      }
      if (keyed) {
        // TX's rule, asked of the rig as the protocol left it.
        FUZZ_CHECK(TransmitAllowed(rig), "\"" + Shown(request) + "\" keyed where TX refuses");
        FUZZ_CHECK(protocol.ClientKeyed() || ctx.link.LinkFailed(), Shown(request));
      }
    }
    protocol.Disconnected(client);
    FUZZ_CHECK(!protocol.ClientKeyed(), std::to_string(requests) + " requests");
  } catch (const test::ProgramEnded&) {
  }
  return 0;
}
