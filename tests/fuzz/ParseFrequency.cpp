// ParseFrequency for every text and limits: nothing or at most 11 digits of
// hertz; a result inside the receive range whenever the range was checked
// (asked for, or no unit fitted); nothing printed; and the hertz read back
// with their unit give themselves.
#include <cstring>

#include "base/Clock.h"
#include "console/Console.h"
#include "fuzz/FuzzSupport.h"
#include "rig/Frequency.h"
#include "screen/MemoryTerminal.h"

namespace {

using talvor::fuzz::Shown;

int32_t Int32(talvor::fuzz::Input& in) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in.Byte()) << (8 * i);
  return static_cast<int32_t>(v);
}

// Whether the text after the number (digits, optionally "." or "," and
// digits) is empty or begins one of the unit names.
bool UnitFits(std::string_view text) {
  std::string t = talvor::UpperCase(text);
  size_t pos = t.find_first_not_of("0123456789");
  if (pos == std::string::npos) return true;
  if (t[pos] == '.' || t[pos] == ',') pos = t.find_first_not_of("0123456789", pos + 1);
  if (pos == std::string::npos) return true;
  const std::string_view rest = std::string_view(t).substr(pos);
  for (std::string_view unit : {"HZ", "KHZ", "MHZ", "GHZ"})
    if (unit.starts_with(rest)) return true;
  return false;
}

bool Shows(const talvor::TextScreen& screen, const std::string& text) {
  for (int row = 1; row <= screen.Rows(); ++row)
    if (screen.RowText(row).find(text) != std::string::npos) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvor;
  static FakeClock clock;
  static TextScreen screen;
  static ScriptedKeyboard keys(clock);
  static Console con(screen, keys, clock);
  screen.Window(1, 1, TextScreen::kColumns, screen.Rows());
  screen.ClrScr();

  fuzz::Input in(data, size);
  const uint8_t flags = in.Byte();
  const bool checkRange = flags & 1;
  RigSpec rigSpec;
  if (flags & 2) {
    rigSpec.minRxFreq = Int32(in);
    rigSpec.maxRxFreq = Int32(in);
  }
  const std::string_view text = in.Rest();
  const std::optional<int64_t> got = ParseFrequency(text, checkRange, rigSpec);
  const auto what = [&] {
    return "\"" + Shown(text) + "\" check " + std::to_string(checkRange) + " rigSpec " +
           std::to_string(rigSpec.minRxFreq) + "-" + std::to_string(rigSpec.maxRxFreq) +
           " kHz gives " + (got ? std::to_string(*got) : std::string("nothing"));
  };

  FUZZ_CHECK(!got || (*got >= 0 && *got <= 99'999'999'999), what());
  const bool rangeChecked = checkRange || !UnitFits(text);
  FUZZ_CHECK(got || rangeChecked, what());
  FUZZ_CHECK(!Shows(screen, MessageText(Message::FrequencyOutOfRange)), what());
  if (got) {
    if (rangeChecked) FUZZ_CHECK(rigSpec.Receives(*got), what());
    FUZZ_CHECK(ParseFrequency(std::to_string(*got) + "HZ", false, rigSpec) == got, what());
  }
  fuzz::CheckScreen(screen);
  return 0;
}
