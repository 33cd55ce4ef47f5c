// ParseNumber against a reading of its rule made another way (std::from_chars):
// the first 11 characters, blanks before an optional sign, then decimal digits
// or "$" and hexadecimal digits, all 11 used up, inside 32 bits.
#include <charconv>
#include <optional>

#include "base/Text.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::optional<int32_t> Expected(std::string_view text) {
  std::string_view t = text.substr(0, 11);
  t.remove_prefix(std::min(t.find_first_not_of(' '), t.size()));
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  const bool hex = !t.empty() && t[0] == '$';
  if (hex) t.remove_prefix(1);
  // from_chars takes no sign of its own here and needs at least one digit.
  if (t.empty() || t[0] == '+' || t[0] == '-') return std::nullopt;
  uint64_t magnitude = 0;
  const auto [end, error] =
      std::from_chars(t.data(), t.data() + t.size(), magnitude, hex ? 16 : 10);
  if (error != std::errc() || end != t.data() + t.size()) return std::nullopt;
  if (hex) {
    if (magnitude > 0xFFFFFFFFull) return std::nullopt;
    // Hexadecimal is the 32 bits as they stand; a sign negates them.
    const auto bits = static_cast<uint32_t>(magnitude);
    return static_cast<int32_t>(negative ? 0u - bits : bits);
  }
  if (magnitude > 2147483647ull) return std::nullopt;
  const auto value = static_cast<int32_t>(magnitude);
  return negative ? -value : value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<int32_t> got = talvor::ParseNumber(text);
  const std::optional<int32_t> want = Expected(text);
  FUZZ_CHECK(got == want, "text \"" + talvor::fuzz::Shown(text) + "\" gives " +
                              (got ? std::to_string(*got) : "no number") + ", expected " +
                              (want ? std::to_string(*want) : "no number"));
  // What follows the first 11 characters never counts.
  if (text.size() > 11)
    FUZZ_CHECK(talvor::ParseNumber(text.substr(0, 11)) == got, talvor::fuzz::Shown(text));
  return 0;
}
