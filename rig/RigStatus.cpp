// The only place where answer positions are known. Each layout stands once as a
// table of fields (0-based offset, width); the decoders read through it.
#include "rig/RigStatus.h"

#include <algorithm>

#include "console/CommandLine.h"

namespace talvor {

namespace {

struct Field {
  std::size_t at;  // 0-based
  std::size_t width;
};

std::string_view Cut(std::string_view text, Field f) {
  return f.at < text.size() ? text.substr(f.at, f.width) : std::string_view();
}

// The 11 frequency digits after a two-letter command (FA, FB, IF).
constexpr Field kFreqDigits{2, 11};
constexpr std::size_t kFrequencyAnswerLength = 13;
constexpr std::array<Field, 4> kGroups{{{0, 2}, {2, 3}, {5, 3}, {8, 3}}};

// IF answer, 37 characters.
namespace ifl {
constexpr std::size_t kLength = 37;
constexpr Field kOffsetSign{18, 1};
constexpr Field kOffsetKHz{19, 1};
constexpr Field kOffsetHz{20, 2};
// The offset's last digit counts tens of hertz.
constexpr int64_t kOffsetUnitHz = 10;
constexpr std::size_t kRit = 23, kXit = 24;
constexpr Field kChannel{25, 3};
constexpr std::size_t kTransmit = 28, kMode = 29, kFunction = 30, kScan = 31, kSplit = 32;
}  // namespace ifl

// MR answer, 23 characters.
namespace mrl {
constexpr std::size_t kLength = 23;
constexpr std::size_t kDataKind = 2;
constexpr Field kChannel{3, 3};
constexpr Field kHz{6, 11};
constexpr std::size_t kMode = 17;
constexpr Field kExtra{18, 5};
// Within the 11 hertz digits: the shown tens and units of MHz, kHz, hundreds and tens of Hz.
constexpr Field kShownMHz{3, 2};
constexpr Field kShownKHz{5, 3};
constexpr Field kShownHz{8, 2};
}  // namespace mrl

// Digits after optional leading blanks, at least one; nullopt otherwise.
std::optional<int64_t> ReadDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return std::nullopt;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    if (v > (INT64_MAX - 9) / 10) return std::nullopt;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

// An optional sign and at least one digit, nothing else; nullopt otherwise.
std::optional<int64_t> ReadSigned(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  const auto v = ReadDecimal(text);
  if (!v) return std::nullopt;
  return negative ? -*v : *v;
}

// Leading zeros become blanks; true when the whole group went blank.
bool BlankLeadingZeros(std::string& group) {
  for (char& c : group) {
    if (c != '0') break;
    c = ' ';
  }
  return !group.empty() && group.back() == ' ';
}

char FunctionLetter(char c) {
  switch (c) {
    case '0': return 'A';
    case '1': return 'B';
    case '2': return 'M';
    default: return ' ';
  }
}

}  // namespace

FreqText FormatFreqText(std::string_view text) {
  std::string digits(Cut(text, kFreqDigits));
  digits.resize(kFreqDigits.width, '0');  // a short text reads as if zero-filled
  FreqText f;
  for (std::size_t g = 0; g < kGroups.size(); ++g) f.groups[g] = std::string(Cut(digits, kGroups[g]));
  // The last group is never blanked: the frequency keeps at least its hertz digits.
  for (std::size_t g = 0; g + 1 < kGroups.size(); ++g)
    if (!BlankLeadingZeros(f.groups[g])) break;
  // The number is read from the groups as shown, so the two never disagree.
  std::string joined;
  for (const std::string& g : f.groups) joined += g;
  f.hz = ReadDecimal(joined).value_or(0);
  return f;
}

std::optional<FreqText> DecodeFrequencyAnswer(std::string_view answer) {
  if (answer.size() != kFrequencyAnswerLength) return std::nullopt;
  return FormatFreqText(answer);
}

std::optional<IfAnswer> DecodeIf(std::string_view a) {
  using namespace ifl;
  if (a.size() != kLength) return std::nullopt;
  IfAnswer r;
  r.frequency = FormatFreqText(a);
  const std::string sign(Cut(a, kOffsetSign)), kilo(Cut(a, kOffsetKHz));
  const std::string fraction(Cut(a, kOffsetHz));
  r.offset = sign + kilo + "." + fraction;
  r.offsetHz = ReadSigned(sign + kilo + fraction).value_or(0) * kOffsetUnitHz;
  r.ritEnabled = a[kRit] == '1';
  r.xitEnabled = a[kXit] == '1';
  r.channelText = std::string(Cut(a, kChannel));
  r.transmitting = a[kTransmit] == '1';
  r.mode = a[kMode];
  r.vfoFunction = FunctionLetter(a[kFunction]);
  r.scanning = a[kScan] == '1';
  r.split = a[kSplit] == '1';
  return r;
}

std::optional<MrAnswer> DecodeMr(std::string_view a) {
  using namespace mrl;
  if (a.size() != kLength) return std::nullopt;
  MrAnswer r;
  r.dataKind = a[kDataKind];
  r.channelText = std::string(Cut(a, kChannel));
  r.hzText = std::string(Cut(a, kHz));
  r.frequency = FormatFreqText("MR" + r.hzText);
  r.mode = a[kMode];
  r.extra = std::string(Cut(a, kExtra));
  r.raw = std::string(a);
  return r;
}

bool ReadsChannel(const MrAnswer& mr, char half, int index, const RigSpec& limits) {
  std::string named = mr.channelText;
  if (!named.empty() && (named[0] == '0' || named[0] == ' ')) named[0] = '1';
  return mr.dataKind == half && named == ChannelText(index, limits) && mr.hzText.size() == mrl::kHz.width &&
         mr.hzText.find_first_not_of("0123456789") == std::string::npos;
}

std::string MrAnswer::ShownFrequency() const {
  return std::string(Cut(hzText, mrl::kShownMHz)) + "." + std::string(Cut(hzText, mrl::kShownKHz)) +
         "." + std::string(Cut(hzText, mrl::kShownHz));
}

uint8_t ChannelIndex(std::string_view text, const RigSpec& limits) {
  std::string t(text.substr(0, 3));
  if (t.empty()) return 0;
  if (t[0] == '0' || t[0] == ' ') t[0] = '1';
  const auto bank = ReadDecimal(std::string_view(t).substr(0, 1));
  const auto channel = ReadDecimal(std::string_view(t).substr(1));
  if (!bank || !channel) return 0;
  return static_cast<uint8_t>((*bank - 1) * limits.ChannelsPerBank() + *channel);
}

std::string ChannelText(int index, const RigSpec& limits) {
  const int perBank = limits.ChannelsPerBank();
  const int bank = index / perBank + 1;
  // A bank past 9 cannot occur for an index up to MemCh once the layout is fitted;
  // for a larger index the text keeps its first three characters.
  return (std::to_string(bank) + TwoDigits(index - perBank * (bank - 1))).substr(0, 3);
}

std::string IdentityDigits(std::string_view idAnswer) {
  return idAnswer.size() > 2 ? std::string(idAnswer.substr(2, 3)) : std::string();
}

}  // namespace talvor
