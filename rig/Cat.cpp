// The only place where command texts are built and answer positions are
// known. Each answer layout stands once as a table of fields (0-based offset,
// width); the decoders read through it.
#include "rig/Cat.h"

#include <array>

#include "base/Text.h"

namespace talvor::cat {

namespace {

struct Field {
  std::size_t at;  // 0-based
  std::size_t width;
};

std::string_view Cut(std::string_view text, Field f) {
  return f.at < text.size() ? text.substr(f.at, f.width) : std::string_view();
}

// A one-character field: 0 when the answer is too short to hold it.
char At(std::string_view text, Field f) { return f.at < text.size() ? text[f.at] : '\0'; }
bool Flag(std::string_view text, Field f) { return At(text, f) == '1'; }

// FA and FB answers, 13 characters: the command's letters and the hertz.
struct FrequencyLayout {
  std::size_t length;
  Field hz;
};
constexpr FrequencyLayout kFrequency{13, {2, 11}};

// IF answer, 37 characters. Positions 14-18 and 23 are not read.
struct IfLayout {
  std::size_t length;
  Field hz, offsetSign, offsetKHz, offsetHz, rit, xit, channel, transmit, mode, function, scan,
      split;
};
constexpr IfLayout kIf{
    .length = 37,
    .hz = {2, 11},
    .offsetSign = {18, 1},
    .offsetKHz = {19, 1},
    .offsetHz = {20, 2},
    .rit = {23, 1},
    .xit = {24, 1},
    .channel = {25, 3},
    .transmit = {28, 1},
    .mode = {29, 1},
    .function = {30, 1},
    .scan = {31, 1},
    .split = {32, 1},
};
constexpr std::string_view kIfLetters = "IF";
// The offset's last digit counts tens of hertz.
constexpr int64_t kOffsetUnitHz = 10;

// MR answer, 23 characters.
struct MrLayout {
  std::size_t length;
  Field half, channel, hz, mode, extra;
};
constexpr MrLayout kMr{
    .length = 23, .half = {2, 1}, .channel = {3, 3}, .hz = {6, 11}, .mode = {17, 1}, .extra = {18, 5}};
// Written after frequency and mode in every MW.
constexpr std::string_view kNoExtras = "00000";

// The later rigs' MR answer, the same in the PC command references of the
// TS-2000, TS-480 and TS-590S/SG: 41 characters, then the channel's name of up
// to 8. After the half digit a hundreds place and two channel digits (the
// TS-590 pair answers a blank in the hundreds place below channel 100), then
// frequency and mode. Between mode and name: 23 characters of tone, offset,
// step and lockout settings (their meanings differ from rig to rig), which
// TALVOR does not read and writes as zeros, as a vacant channel answers them.
struct LaterMrLayout {
  std::size_t length, longest;
  Field half, channel, hz, mode, name;
};
constexpr LaterMrLayout kLaterMr{
    .length = 41, .longest = 49, .half = {2, 1}, .channel = {3, 3}, .hz = {6, 11}, .mode = {17, 1},
    .name = {41, 8}};
constexpr std::string_view kLaterNoExtras = "00000000000000000000000";  // 23 characters

// Channel text: a bank digit and two channel digits.
constexpr Field kBank{0, 1};
constexpr Field kChannelInBank{1, 2};
constexpr std::size_t kChannelTextLength = 3;

// Identity answer: "ID" and the model's three digits.
constexpr Field kIdentity{2, 3};

// Digits after optional leading blanks, at least one; nothing otherwise.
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

// An optional sign and at least one digit, nothing else; nothing otherwise.
std::optional<int64_t> ReadSigned(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  const auto v = ReadDecimal(text);
  if (!v) return std::nullopt;
  return negative ? -*v : *v;
}

// The 11 hertz digits of an answer as a number. Leading zeros may stand as
// blanks, group by group (2, 3, 3 digits, as the rig's display groups them),
// the way a rig that blanks them sends them; anything else that is no digit
// reads as 0 Hz.
int64_t ReadHz(std::string_view text) {
  std::string digits(text);
  digits.resize(kHzDigits, '0');  // a short text reads as if zero-filled
  constexpr std::array<Field, 3> kLeadingGroups{{{0, 2}, {2, 3}, {5, 3}}};
  for (const Field g : kLeadingGroups) {
    for (std::size_t i = g.at; i < g.at + g.width; ++i) {
      if (digits[i] != '0') break;
      digits[i] = ' ';
    }
    // The next group counts only when this one went blank to its end.
    if (digits[g.at + g.width - 1] != ' ') break;
  }
  return ReadDecimal(digits).value_or(0);
}

char FunctionLetter(char c) {
  switch (c) {
    case '0': return 'A';
    case '1': return 'B';
    case '2': return 'M';
    default: return ' ';
  }
}

std::string HzText(int64_t hz) {
  std::string digits = std::to_string(hz < 0 ? 0 : hz);
  if (digits.size() < kHzDigits) digits.insert(0, kHzDigits - digits.size(), '0');
  return digits;
}

std::string OnOff(std::string_view letters, bool on) { return std::string(letters) + (on ? '1' : '0'); }

}  // namespace

std::string ReadIdentity() { return "ID"; }
std::string AutoInformationOff() { return "AI0"; }
std::string ReadStatus() { return "IF"; }
std::string ReadVfoFrequency(char vfo) { return std::string("F") + vfo; }
std::string SetVfoFrequency(char vfo, int64_t hz) { return ReadVfoFrequency(vfo) + HzText(hz); }
std::string SetMode(char modeDigit) { return std::string("MD") + modeDigit; }
std::string SelectFunction(char functionDigit) { return std::string("FN") + functionDigit; }
std::string SelectReceiveFunction(char functionDigit) { return std::string("FR") + functionDigit; }
std::string SelectTransmitFunction(char functionDigit) { return std::string("FT") + functionDigit; }

std::string ReadMemory(char half, int channel, int channelsPerBank) {
  return std::string("MR") + half + ChannelText(channel, channelsPerBank);
}

std::string ReadMemory(char half, int channel, const MemoryFormat& format) {
  return std::string("MR") + half + ChannelText(channel, format);
}

std::string WriteMemory(char half, int channel, int64_t hz, char modeDigit, int channelsPerBank) {
  return std::string("MW") + half + ChannelText(channel, channelsPerBank) + HzText(hz) + modeDigit +
         std::string(kNoExtras);
}

std::string WriteMemory(char half, int channel, int64_t hz, char modeDigit, const MemoryFormat& format,
                        std::string_view name) {
  if (format.layout != MemoryLayout::Later)
    return WriteMemory(half, channel, hz, modeDigit, format.channelsPerBank);
  std::string text = std::string("MW") + half + ChannelText(channel, format) + HzText(hz) + modeDigit +
                     std::string(kLaterNoExtras);
  // The answer's ";" closes the command: a note may not carry one into it.
  for (char c : name.substr(0, kLaterMr.name.width)) text += c == ';' ? ' ' : c;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string SelectChannel(int channel, int channelsPerBank) {
  return "MC" + ChannelText(channel, channelsPerBank);
}

std::string SelectChannel(int channel, const MemoryFormat& format) {
  return "MC" + ChannelText(channel, format);
}

std::string ReadLock() { return "LK"; }
std::string Lock(bool on) { return OnOff("LK", on); }
std::string Scan(bool on) { return OnOff("SC", on); }
std::string Split(bool on) { return OnOff("SP", on); }
std::string Rit(bool on) { return OnOff("RT", on); }
std::string Xit(bool on) { return OnOff("XT", on); }
std::string ClearRit() { return "RC"; }
std::string RitStep(bool up) { return up ? "RU" : "RD"; }
std::string Step(bool up) { return up ? "UP" : "DN"; }
std::string Transmit() { return "TX"; }
std::string Receive() { return "RX"; }
std::string Voice() { return "VR"; }

std::optional<int64_t> DecodeFrequencyAnswer(std::string_view answer) {
  if (answer.size() != kFrequency.length) return std::nullopt;
  return ReadHz(Cut(answer, kFrequency.hz));
}

std::optional<IfAnswer> DecodeIf(std::string_view a, int channelsPerBank) {
  return DecodeIf(a, MemoryFormat{MemoryLayout::Family, channelsPerBank});
}

std::optional<IfAnswer> DecodeIf(std::string_view a, const MemoryFormat& format) {
  if (a.size() < kShortestIf || a.size() > kLongestIf) return std::nullopt;
  // The fields behind the offset, where a wider offset field moved them.
  const std::size_t widened = a.size() - kIf.length;
  // The family's own length is taken as it stands; a wider one only when it is
  // an IF answer, not one that stray bytes made longer.
  if (widened > 0 && !a.starts_with(kIfLetters)) return std::nullopt;
  auto moved = [widened](Field f) { return Field{f.at + widened, f.width}; };
  IfAnswer r;
  r.hz = ReadHz(Cut(a, kIf.hz));
  if (widened == 0) {
    const std::string sign(Cut(a, kIf.offsetSign)), kilo(Cut(a, kIf.offsetKHz));
    const std::string fraction(Cut(a, kIf.offsetHz));
    r.offset = sign + kilo + "." + fraction;
    r.offsetHz = ReadSigned(sign + kilo + fraction).value_or(0) * kOffsetUnitHz;
  }
  r.ritEnabled = Flag(a, moved(kIf.rit));
  r.xitEnabled = Flag(a, moved(kIf.xit));
  r.channel = ChannelIndex(Cut(a, moved(kIf.channel)), format);
  r.transmitting = Flag(a, moved(kIf.transmit));
  r.mode = At(a, moved(kIf.mode));
  r.vfoFunction = FunctionLetter(At(a, moved(kIf.function)));
  r.scanning = Flag(a, moved(kIf.scan));
  r.split = Flag(a, moved(kIf.split));
  return r;
}

std::optional<MrAnswer> DecodeMr(std::string_view a, int channelsPerBank) {
  if (a.size() != kMr.length) return std::nullopt;
  MrAnswer r;
  r.half = At(a, kMr.half);
  r.channel = ChannelIndex(Cut(a, kMr.channel), channelsPerBank);
  r.hz = ReadHz(Cut(a, kMr.hz));
  r.mode = At(a, kMr.mode);
  r.firstExtra = At(a, kMr.extra);
  return r;
}

std::optional<MrAnswer> DecodeMr(std::string_view a, const MemoryFormat& format) {
  if (format.layout != MemoryLayout::Later) return DecodeMr(a, format.channelsPerBank);
  if (a.size() < kLaterMr.length || a.size() > kLaterMr.longest) return std::nullopt;
  MrAnswer r;
  r.half = At(a, kLaterMr.half);
  r.channel = ChannelIndex(Cut(a, kLaterMr.channel), format);
  r.hz = ReadHz(Cut(a, kLaterMr.hz));
  // A vacant channel answers zeros in every field but the channel number.
  r.mode = r.hz == 0 ? '0' : At(a, kLaterMr.mode);
  r.name = std::string(Cut(a, kLaterMr.name));
  while (!r.name.empty() && r.name.back() == ' ') r.name.pop_back();
  return r;
}

bool ReadsChannel(std::string_view a, char half, int index, int channelsPerBank) {
  if (a.size() != kMr.length || At(a, kMr.half) != half) return false;
  std::string named(Cut(a, kMr.channel));
  if (!named.empty() && (named[0] == '0' || named[0] == ' ')) named[0] = '1';
  const std::string_view hz = Cut(a, kMr.hz);
  return named == ChannelText(index, channelsPerBank) && hz.find_first_not_of("0123456789") == std::string_view::npos;
}

bool ReadsChannel(std::string_view a, char half, int index, const MemoryFormat& format) {
  if (format.layout != MemoryLayout::Later) return ReadsChannel(a, half, index, format.channelsPerBank);
  if (a.size() < kLaterMr.length || a.size() > kLaterMr.longest || At(a, kLaterMr.half) != half) return false;
  const std::string_view hz = Cut(a, kLaterMr.hz);
  std::string named(Cut(a, kLaterMr.channel));
  if (!named.empty() && named[0] == ' ') named[0] = '0';
  return named == ChannelText(index, format) &&
         hz.find_first_not_of("0123456789") == std::string_view::npos;
}

bool DecodeLock(std::string_view answer) { return answer == Lock(true); }

std::string IdentityDigits(std::string_view idAnswer) { return std::string(Cut(idAnswer, kIdentity)); }

uint8_t ChannelIndex(std::string_view text, int channelsPerBank) {
  std::string t(text.substr(0, kChannelTextLength));
  if (t.empty()) return 0;
  // A bank digit 0, or none, is the first bank.
  if (t[0] == '0' || t[0] == ' ') t[0] = '1';
  const auto bank = ReadDecimal(Cut(t, kBank));
  const auto channel = ReadDecimal(Cut(t, kChannelInBank));
  if (!bank || !channel) return 0;
  return static_cast<uint8_t>((*bank - 1) * channelsPerBank + *channel);
}

uint8_t ChannelIndex(std::string_view text, const MemoryFormat& format) {
  if (format.layout == MemoryLayout::Family) return ChannelIndex(text, format.channelsPerBank);
  const auto n = ReadDecimal(text.substr(0, kChannelTextLength));
  return n ? static_cast<uint8_t>(*n) : 0;
}

std::string ChannelText(int index, const MemoryFormat& format) {
  if (format.layout == MemoryLayout::Family) return ChannelText(index, format.channelsPerBank);
  std::string digits = std::to_string(index < 0 ? 0 : index % 1000);
  return std::string(kChannelTextLength - digits.size(), '0') + digits;
}

std::string ChannelText(int index, int channelsPerBank) {
  const int perBank = channelsPerBank < 1 ? 1 : channelsPerBank;
  const int bank = index / perBank + 1;
  // A bank past 9 cannot occur for an index up to MemCh once the layout is fitted;
  // for a larger index the text keeps its first three characters.
  return (std::to_string(bank) + TwoDigits(index - perBank * (bank - 1))).substr(0, kChannelTextLength);
}

}  // namespace talvor::cat
