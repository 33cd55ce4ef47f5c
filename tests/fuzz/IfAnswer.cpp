// The IF answer for every text a rig may send: the decoder takes exactly the
// 37-character answers and reads each field from its place, and a poll that
// gets any other answer leaves RigStatus as it was. The answer is collected as
// the link collects it: up to a ";", which must come within 255 characters of
// the one before; a piece without "IF" that does not end in "?" is thrown
// away, and so is what stands in front of the "IF".
#include "base/Clock.h"
#include "console/Console.h"
#include "fuzz/FuzzSupport.h"
#include "link/Exchange.h"
#include "link/FakePort.h"
#include "rig/Rig.h"
#include "rig/Cat.h"
#include "rig/Status.h"
#include "screen/MemoryTerminal.h"
#include "support/TestServices.h"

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

// The answer the link takes from `stream`, the bytes up to the ring's size;
// none when the poll has to time out.
std::optional<std::string> AnswerIn(std::string_view stream) {
  for (std::size_t from = 0;;) {
    const std::size_t end = stream.find(';', from);
    if (end == std::string_view::npos || end - from >= kMaxAnswer) return std::nullopt;
    const std::string_view piece = stream.substr(from, end - from);
    if (const std::size_t at = piece.find("IF"); at != std::string_view::npos)
      return std::string(piece.substr(at));
    if (!piece.empty() && piece.back() == '?') return std::string("?");
    from = end + 1;
  }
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
  TestServices services{clock};
  con.services = &services;
  services.exitProgram = [](int) { throw PollEnded{}; };
  // A status that no decoded answer gives, to see any change.
  RigStatus odd;
  odd.mode = 'x';
  odd.offset = "?";
  odd.channel = 200;
  odd.vfoA = 12'345'678'901;
  rig.state.Suppose(odd);
  const RigStatus before = rig.state.Status();

  // What reaches the receive ring (it holds 1024 bytes).
  const std::optional<std::string> taken = AnswerIn((std::string(bytes) + ";").substr(0, kRingSize));
  const bool answered = taken.has_value();
  const std::string answer = taken.value_or("");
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
    FUZZ_CHECK(rig.state.Status() == before, what());
    return 0;
  }
  FUZZ_CHECK(rig.lastAnswer == answer, what() + " collected as \"" + Shown(rig.lastAnswer) + "\"");
  const std::optional<cat::IfAnswer> decoded = cat::DecodeIf(answer, rig.rigSpec.ChannelsPerBank());
  if (!decoded) {
    FUZZ_CHECK(rig.state.Status() == before, what());
  } else {
    const cat::IfAnswer a = *decoded;
    FUZZ_CHECK(rig.state.Status().frequency == a.hz && rig.state.Status().mode == a.mode, what());
    FUZZ_CHECK(rig.state.Status().channel == a.channel, what());
    FUZZ_CHECK(rig.state.Status().vfoA == 7'050'000, what());
  }
  return 0;
}
