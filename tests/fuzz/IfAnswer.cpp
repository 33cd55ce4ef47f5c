// The IF answer for every text a rig may send: the decoder takes exactly the
// 37-character answers and reads each field from its place, and a poll that
// gets any other answer leaves RigStatus as it was. The answer is collected as
// the link collects it: up to the first ";", which must come within 255
// characters.
#include "base/Clock.h"
#include "console/Console.h"
#include "fuzz/FuzzSupport.h"
#include "link/Exchange.h"
#include "link/FakePort.h"
#include "rig/Rig.h"
#include "rig/Cat.h"
#include "rig/Status.h"
#include "screen/MemoryTerminal.h"

namespace {

using namespace talvor;
using fuzz::Shown;

struct PollEnded {};

bool AllDigits(std::string_view t) {
  return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
}

void CheckDecoder(std::string_view answer) {
  constexpr int kPerBank = 100;
  const std::optional<cat::IfAnswer> a = cat::DecodeIf(answer, kPerBank);
  const auto what = [&] { return "\"" + Shown(answer) + "\""; };
  const bool widerIf = answer.size() >= 38 && answer.size() <= 40 && answer.starts_with("IF");
  FUZZ_CHECK(a.has_value() == (answer.size() == 37 || widerIf), what());
  if (!a) return;
  if (answer.size() != 37) {
    // A wider answer: the frequency where it always is, the offset unknown.
    FUZZ_CHECK(a->offset.empty() && a->offsetHz == 0, what());
    const std::string_view wideDigits = answer.substr(2, 11);
    if (AllDigits(wideDigits)) FUZZ_CHECK(a->hz == std::stoll(std::string(wideDigits)), what());
    return;
  }
  FUZZ_CHECK(a->hz >= 0 && a->hz <= 99'999'999'999, what());
  const std::string_view digits = answer.substr(2, 11);
  if (AllDigits(digits)) FUZZ_CHECK(a->hz == std::stoll(std::string(digits)), what());
  FUZZ_CHECK(
      a->offset == std::string(answer.substr(18, 2)) + "." + std::string(answer.substr(20, 2)),
      what());
  const std::string_view offset = answer.substr(18, 4);
  if ((offset[0] == '+' || offset[0] == '-') && AllDigits(offset.substr(1))) {
    const int64_t hz = std::stoll(std::string(offset.substr(1))) * 10;
    FUZZ_CHECK(a->offsetHz == (offset[0] == '-' ? -hz : hz), what());
  }
  FUZZ_CHECK(a->offsetHz % 10 == 0 && a->offsetHz >= -99990 && a->offsetHz <= 99990, what());
  FUZZ_CHECK(a->channel == cat::ChannelIndex(answer.substr(25, 3), kPerBank), what());
  FUZZ_CHECK(a->ritEnabled == (answer[23] == '1') && a->xitEnabled == (answer[24] == '1'), what());
  FUZZ_CHECK(a->transmitting == (answer[28] == '1') && a->mode == answer[29], what());
  FUZZ_CHECK(std::string_view("ABM ").find(a->vfoFunction) != std::string_view::npos, what());
  FUZZ_CHECK(a->scanning == (answer[31] == '1') && a->split == (answer[32] == '1'), what());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckDecoder(bytes);

  // The same bytes as the rig's answer to a poll, closed by ";".
  FakeClock clock;
  FakePort port(clock);
  port.Answer("IF", std::string(bytes) + ";");
  port.Answer("FA", "FA00007050000;");
  port.Answer("FB", "FB00014250000;");
  port.DefaultAnswer("MR00010000353000020000;");
  TextScreen screen;
  ScriptedKeyboard keys(clock);
  Console con(screen, keys, clock);
  Exchange link(port, clock);
  Rig rig(link, con);
  rig.exitProgram = [](int) { throw PollEnded{}; };
  // A status that no decoded answer gives, to see any change.
  rig.status.mode = 'x';
  rig.status.offset = "?";
  rig.status.channel = 200;
  rig.status.vfoA = 12'345'678'901;
  const RigStatus before = rig.status;

  // What reaches the receive ring (it holds 1024 bytes), up to the first ";".
  const size_t end = (std::string(bytes) + ";").substr(0, kRingSize).find(';');
  const bool answered = end != std::string::npos && end < kMaxAnswer;
  const std::string answer(bytes.substr(0, answered ? end : 0));
  const auto what = [&] { return "\"" + Shown(bytes) + "\""; };
  bool ended = false;
  try {
    PollStatus(rig);
  } catch (const PollEnded&) {
    ended = true;
  }
  FUZZ_CHECK(ended == !answered, what());
  FUZZ_CHECK(rig.lastAnswer.size() <= kMaxAnswer, what());
  if (!answered) {
    FUZZ_CHECK(rig.status == before, what());
    return 0;
  }
  FUZZ_CHECK(rig.lastAnswer == answer, what() + " collected as \"" + Shown(rig.lastAnswer) + "\"");
  const std::optional<cat::IfAnswer> decoded = cat::DecodeIf(answer, rig.limits.ChannelsPerBank());
  if (!decoded) {
    FUZZ_CHECK(rig.status == before, what());
  } else {
    const cat::IfAnswer a = *decoded;
    FUZZ_CHECK(rig.status.frequency == a.hz && rig.status.mode == a.mode, what());
    FUZZ_CHECK(rig.status.channel == a.channel, what());
    FUZZ_CHECK(rig.status.vfoA == 7'050'000, what());
  }
  return 0;
}
