#include "screen/KeyDecoder.h"

#include <array>
#include <vector>

#include "base/Cp437.h"

namespace talvor {

namespace {

constexpr char kEscByte = 0x1B;
// An escape sequence longer than this is garbage (a burst of noise or a
// paste gone wrong); it is dropped instead of holding back every later key.
constexpr size_t kMaxSequence = 32;
constexpr uint8_t kShiftTab = 15;

// Modifier bits of the xterm parameter (value - 1).
enum : unsigned { kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8 };

enum class Nav { Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del };

struct NavCodes {
  uint8_t plain, ctrl, alt;
};
// The enhanced PC keyboard's codes for the keys alone, with Ctrl and with Alt;
// Shift leaves them as they are.
constexpr std::array<NavCodes, 10> kNavCodes{{
    {71, 119, 151}, {72, 141, 152}, {73, 132, 153}, {75, 115, 155}, {77, 116, 157},
    {79, 117, 159}, {80, 145, 160}, {81, 118, 161}, {82, 146, 162}, {83, 147, 163},
}};

Key NavKey(Nav n, unsigned mods) {
  const NavCodes& c = kNavCodes[static_cast<size_t>(n)];
  if (mods & kAlt) return Key::Ext(c.alt);
  if (mods & kCtrl) return Key::Ext(c.ctrl);
  return Key::Ext(c.plain);
}

// F1-F10 with the BIOS's priority when several modifiers are held: Alt, then
// Ctrl, then Shift.
Key FunctionKey(int n, unsigned mods) {
  const auto i = static_cast<uint8_t>(n - 1);
  if (mods & kAlt) return Key::Ext(keys::kAltF1 + i);
  if (mods & kCtrl) return Key::Ext(keys::kCtrlF1 + i);
  if (mods & kShift) return Key::Ext(keys::kShiftF1 + i);
  return Key::Ext(keys::kF1 + i);
}

// F11-F20 are Shift-F1..F10 where the Linux console, rxvt and PuTTY send them;
// an F11 or F12 that carries its own modifier is xterm's real F11/F12 and has no
// PC code.
std::optional<Key> FunctionKeyNumber(int n, unsigned mods, bool explicitMods) {
  if (n >= 1 && n <= 10) return FunctionKey(n, mods);
  if (n >= 11 && n <= 20 && !explicitMods) return FunctionKey(n - 10, mods | kShift);
  return std::nullopt;
}

// The number in ESC [ n ~.
std::optional<Key> TildeKey(int code, unsigned mods, bool explicitMods) {
  switch (code) {
    case 1: case 7: return NavKey(Nav::Home, mods);
    case 2: return NavKey(Nav::Ins, mods);
    case 3: return NavKey(Nav::Del, mods);
    case 4: case 8: return NavKey(Nav::End, mods);
    case 5: return NavKey(Nav::PgUp, mods);
    case 6: return NavKey(Nav::PgDn, mods);
    default: break;
  }
  // 11-15 F1-F5, 17-21 F6-F10, 23-26 F11-F14, 28-29 F15-F16, 31-34 F17-F20.
  static constexpr std::array<std::pair<int, int>, 5> kRuns{
      {{11, 1}, {17, 6}, {23, 11}, {28, 15}, {31, 17}}};
  static constexpr std::array<int, 5> kRunLength{5, 5, 4, 2, 4};
  for (size_t r = 0; r < kRuns.size(); ++r)
    if (code >= kRuns[r].first && code < kRuns[r].first + kRunLength[r])
      return FunctionKeyNumber(kRuns[r].second + code - kRuns[r].first, mods, explicitMods);
  return std::nullopt;
}

// Keys named by the final letter (CSI and SS3 alike).
std::optional<Key> LetterKey(char final, unsigned mods) {
  switch (final) {
    case 'A': return NavKey(Nav::Up, mods);
    case 'B': return NavKey(Nav::Down, mods);
    case 'C': return NavKey(Nav::Right, mods);
    case 'D': return NavKey(Nav::Left, mods);
    case 'H': return NavKey(Nav::Home, mods);
    case 'F': return NavKey(Nav::End, mods);
    case 'P': case 'Q': case 'R': case 'S': return FunctionKey(final - 'P' + 1, mods);
    default: return std::nullopt;
  }
}

// Alt with a letter or digit: the PC's scan code of that key.
std::optional<uint8_t> AltScan(char c) {
  static constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr uint8_t kRowStart[] = {16, 30, 44};
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (int r = 0; r < 3; ++r) {
    const size_t at = kRows[r].find(c);
    if (at != std::string_view::npos) return static_cast<uint8_t>(kRowStart[r] + at);
  }
  if (c >= '1' && c <= '9') return static_cast<uint8_t>(120 + (c - '1'));
  if (c == '0') return 129;
  return std::nullopt;
}

struct Params {
  std::vector<int> values;  // -1 where a parameter is empty
  int At(size_t i) const { return i < values.size() ? values[i] : -1; }
};

Params SplitParams(std::string_view text) {
  Params p;
  int value = -1;
  bool sub = false;  // digits after ':' belong to a sub-parameter we ignore
  for (char c : text) {
    if (c == ';') {
      p.values.push_back(value);
      value = -1;
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (c >= '0' && c <= '9' && !sub) {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 9999) value = 9999;
    }
  }
  p.values.push_back(value);
  return p;
}

// The modifier bits of an xterm modifier parameter (2 Shift, 3 Alt, 5 Ctrl ...).
unsigned ModifierBits(int param) {
  if (param < 2) return 0;
  unsigned bits = static_cast<unsigned>(param - 1);
  if (bits & kMeta) bits = (bits & ~kMeta) | kAlt;
  return bits & (kShift | kAlt | kCtrl);
}

bool IsParamByte(char c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediate(char c) { return c >= 0x20 && c <= 0x2F && c != '$'; }
// rxvt ends Shift-modified keys with '$', which is an intermediate byte elsewhere.
bool IsFinal(char c) { return (c >= 0x40 && c <= 0x7E) || c == '$'; }
// rxvt's '$' stands right after the key's number ("ESC [ 2 $"). Anywhere else it
// is the intermediate byte it is in ECMA-48 (a report like "ESC [ 1 ; 2 $ y"),
// and the sequence runs on to its own final byte: taken as the end, it would
// leave that byte to be typed.
bool EndsRxvtKey(std::string_view params) {
  return !params.empty() && params.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<Key> DecodeCsi(std::string_view params, char final, unsigned prefixMods) {
  if (!params.empty() && (params[0] == '<' || params[0] == '=' || params[0] == '>' ||
                          params[0] == '?'))
    return std::nullopt;  // reports and private forms, never keys
  for (char c : params)
    if (!IsParamByte(c)) return std::nullopt;
  const Params p = SplitParams(params);
  const bool explicitMods = p.At(1) >= 0;
  const unsigned mods = ModifierBits(p.At(1)) | prefixMods;
  switch (final) {
    case '~': return p.At(0) < 0 ? std::nullopt : TildeKey(p.At(0), mods, explicitMods);
    case '^': return p.At(0) < 0 ? std::nullopt : TildeKey(p.At(0), mods | kCtrl, true);
    case '$': return p.At(0) < 0 ? std::nullopt : TildeKey(p.At(0), mods | kShift, true);
    case '@': return p.At(0) < 0 ? std::nullopt : TildeKey(p.At(0), mods | kShift | kCtrl, true);
    case 'Z': return Key::Ext(kShiftTab);
    case 'a': return NavKey(Nav::Up, mods | kShift);
    case 'b': return NavKey(Nav::Down, mods | kShift);
    case 'c': return NavKey(Nav::Right, mods | kShift);
    case 'd': return NavKey(Nav::Left, mods | kShift);
    default: return LetterKey(final, mods);
  }
}

std::optional<Key> DecodeSs3(std::string_view params, char final, unsigned prefixMods) {
  const Params p = SplitParams(params);
  // ESC O 1;5P and the older ESC O 5P both carry the modifier.
  const int modParam = p.values.size() > 1 ? p.At(1) : p.At(0);
  const unsigned mods = ModifierBits(modParam) | prefixMods;
  if (final >= 'a' && final <= 'd') {  // rxvt: Ctrl with the arrows
    static constexpr Nav kArrows[] = {Nav::Up, Nav::Down, Nav::Right, Nav::Left};
    return NavKey(kArrows[final - 'a'], mods | kCtrl);
  }
  if (final == 'M') return Key::Char(keys::kEnter);  // keypad Enter
  if (final == 'X') return Key::Char('=');
  if (final >= 'j' && final <= 'y') return Key::Char(static_cast<uint8_t>("*+,-./0123456789"[final - 'j']));
  return LetterKey(final, mods);
}

}  // namespace

KeyDecoder::Text KeyDecoder::DecodeUtf8(std::string_view b) {
  const auto lead = static_cast<uint8_t>(b[0]);
  int need;
  char32_t ch;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
    ch = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    ch = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    ch = lead & 0x07;
  } else {
    return {-1, 0};
  }
  for (int i = 1; i < need; ++i) {
    if (static_cast<size_t>(i) >= b.size()) return {0, 0};
    const auto c = static_cast<uint8_t>(b[static_cast<size_t>(i)]);
    if ((c & 0xC0) != 0x80) return {-1, 0};
    ch = (ch << 6) | (c & 0x3F);
  }
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (ch < kMinimum[need] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return {-1, 0};
  return {need, ch};
}

void KeyDecoder::Feed(std::string_view bytes) {
  buffer_.append(bytes);
  Process(false);
}

std::optional<Key> KeyDecoder::Next() {
  if (keys_.empty()) return std::nullopt;
  const Key k = keys_.front();
  keys_.pop_front();
  return k;
}

void KeyDecoder::Flush() {
  Process(true);
  skipping_ = false;
}

int KeyDecoder::TakeRefused() {
  const int n = refused_;
  refused_ = 0;
  return n;
}

void KeyDecoder::Reset() {
  skipping_ = false;
  buffer_.clear();
  keys_.clear();
}

void KeyDecoder::Process(bool atEnd) {
  while (!buffer_.empty()) {
    if (skipping_) {
      size_t i = 0;
      // No key is this long: a '$' in it is no rxvt key's end.
      while (i < buffer_.size() &&
             (IsParamByte(buffer_[i]) || IsIntermediate(buffer_[i]) || buffer_[i] == '$'))
        ++i;
      if (i < buffer_.size()) {
        skipping_ = false;
        if (IsFinal(buffer_[i])) ++i;
      }
      buffer_.erase(0, i);
      continue;
    }
    const Step step = Parse(buffer_, atEnd);
    if (step.consumed == 0) break;
    buffer_.erase(0, step.consumed);
    if (step.key) keys_.push_back(*step.key);
    if (step.refused) ++refused_;
    if (step.overlong) skipping_ = !atEnd;
  }
}

KeyDecoder::Step KeyDecoder::ParseText(std::string_view b, bool atEnd) const {
  const Text t = text_(b);
  if (t.length == 0) {
    if (atEnd) return {b.size(), std::nullopt, true};
    return {};
  }
  if (t.length < 0) return {1, std::nullopt, true};
  const std::optional<uint8_t> code = cp437::FromUnicode(t.ch);
  // A glyph of the control range would act as a control key, not as a character.
  if (!code || *code < 0x20 || *code == 0x7F)
    return {static_cast<size_t>(t.length), std::nullopt, true};
  return {static_cast<size_t>(t.length), Key::Char(*code), false};
}

KeyDecoder::Step KeyDecoder::Parse(std::string_view b, bool atEnd) const {
  const auto c0 = static_cast<uint8_t>(b[0]);
  if (c0 != kEscByte) {
    if (c0 >= 0x80) return ParseText(b, atEnd);
    switch (c0) {
      case 0: return Drop(1);  // Ctrl-Space has no PC character (0 marks an extended key)
      case '\n': case '\r': return {1, Key::Char(keys::kEnter)};
      case 0x7F: case 0x08: return {1, Key::Char(keys::kBackspace)};
      default: return {1, Key::Char(c0)};
    }
  }
  if (b.size() == 1) return atEnd ? Step{1, Key::Char(keys::kEsc)} : Step{};
  size_t start = 1;
  unsigned prefixMods = 0;
  if (b[1] == kEscByte) {
    // ESC before a whole sequence is Alt (rxvt and the meta-sends-escape xterms).
    if (b.size() == 2) return atEnd ? Step{1, Key::Char(keys::kEsc)} : Step{};
    if (b[2] != '[' && b[2] != 'O') return {1, Key::Char(keys::kEsc)};
    start = 2;
    prefixMods = kAlt;
  }
  const char introducer = b[start];
  if (introducer != '[' && introducer != 'O') {
    if (const auto scan = AltScan(b[1])) return {2, Key::Ext(*scan)};
    return {1, Key::Char(keys::kEsc)};  // Esc, then the byte as typed
  }
  if (introducer == 'O' && prefixMods == 0 && b.size() == 2 && atEnd)
    return {2, Key::Ext(*AltScan('o'))};
  size_t i = start + 1;
  if (introducer == '[' && i < b.size() && b[i] == '[') {  // Linux console F1-F5
    if (i + 1 >= b.size()) return atEnd ? Drop(b.size()) : Step{};
    const char f = b[i + 1];
    if (f >= 'A' && f <= 'E') return {i + 2, FunctionKey(f - 'A' + 1, prefixMods)};
    return Drop(i + 2);
  }
  const size_t paramStart = i;
  while (i < b.size() && i - start <= kMaxSequence) {
    const char c = b[i];
    if (c == '$' && introducer == '[' && !EndsRxvtKey(b.substr(paramStart, i - paramStart))) {
      ++i;
      continue;
    }
    if (IsFinal(c)) {
      const std::string_view params = b.substr(paramStart, i - paramStart);
      return {i + 1, introducer == '[' ? DecodeCsi(params, c, prefixMods)
                                       : DecodeSs3(params, c, prefixMods)};
    }
    if (!IsParamByte(c) && !(introducer == '[' && IsIntermediate(c)))
      return Drop(i);  // broken off: drop what came so far, the byte starts anew
    ++i;
  }
  if (i < b.size()) return Step{i, std::nullopt, false, true};
  if (atEnd) return Drop(i);
  return {};
}

}  // namespace talvor
