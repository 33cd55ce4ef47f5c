// The key decoder and the line editor behind it, for every byte stream a
// terminal may send.
//
// The input is read twice. As raw bytes: however the reads split them, the
// same keys come out, and nothing is held back after a flush. As a program of
// typing: ordinary characters, the Esc key alone, and escape sequences of
// every kind (known ones, any CSI or SS3 with parameters and intermediates,
// Alt with a key, sequences too long to be keys), fed in chunks of any size
// with pauses only between keys. Then the character keys that come out are
// exactly the characters typed, and the line the editor collects from them
// holds no byte of an escape sequence.
#include "screen/KeyDecoder.h"

#include <string>
#include <vector>

#include "base/Clock.h"
#include "console/CommandLoop.h"
#include "console/Console.h"
#include "fuzz/FuzzSupport.h"
#include "screen/MemoryTerminal.h"

namespace {

using namespace talvor;
using fuzz::Shown;

std::string Describe(const std::vector<Key>& keys) {
  std::string out;
  for (const Key& k : keys)
    out += k.Extended() ? "[" + std::to_string(k.scan) + "]"
                        : Shown(std::string(1, static_cast<char>(k.ch)));
  return out;
}

std::vector<Key> Drain(KeyDecoder& d) {
  std::vector<Key> out;
  while (const auto k = d.Next()) out.push_back(*k);
  return out;
}

// Feeds `bytes` in chunks of `chunk` bytes, taking the keys as they come.
void FeedInChunks(KeyDecoder& d, std::string_view bytes, size_t chunk, std::vector<Key>& out) {
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    d.Feed(bytes.substr(at, chunk));
    for (const Key& k : Drain(d)) out.push_back(k);
  }
}

void CheckRaw(std::string_view bytes, size_t chunk) {
  std::vector<Key> whole, split;
  KeyDecoder a, b;
  FeedInChunks(a, bytes, bytes.size() + 1, whole);
  FeedInChunks(b, bytes, chunk, split);
  a.Flush();
  b.Flush();
  for (const Key& k : Drain(a)) whole.push_back(k);
  for (const Key& k : Drain(b)) split.push_back(k);
  const auto what = [&] {
    return "\"" + Shown(bytes) + "\" in chunks of " + std::to_string(chunk);
  };
  FUZZ_CHECK(whole == split, what() + ": " + Describe(whole) + " / " + Describe(split));
  FUZZ_CHECK(!a.Pending() && !b.Pending(), what());
  for (const Key& k : whole) FUZZ_CHECK(k.Extended() ? k.scan != 0 : k.ch != 0, what());
}

// Sequences as terminals send them; none of them is a character.
constexpr std::string_view kKnown[] = {
    "\x1b[A",       "\x1b[B",     "\x1b[C",     "\x1b[D",       "\x1b[H",    "\x1b[F",
    "\x1bOA",       "\x1bOH",     "\x1bOP",     "\x1bOS",       "\x1b[1;5C", "\x1b[1;3D",
    "\x1b[5~",      "\x1b[6;5~",  "\x1b[3~",    "\x1b[2~",      "\x1b[15~",  "\x1b[24;2~",
    "\x1b[[A",      "\x1b[[E",    "\x1b\x1b[A", "\x1b\x1bOP",   "\x1b[Z",    "\x1b[2$",
    "\x1b[5^",      "\x1b[3@",    "\x1bOa",     "\x1b[a",       "\x1bO5P",   "\x1b[1;2P",
    "\x1b[<0;1;1M", "\x1b[?1;2c", "\x1b[200~",  "\x1b[27;5;9~", "\x1bx",     "\x1b\x31"};
// Characters typed in UTF-8, with their code page 437 form.
constexpr std::pair<std::string_view, uint8_t> kUtf8[] = {
    {"\xc3\xa9", 0x82}, {"\xc3\xbc", 0x81},     {"\xc3\x84", 0x8E},     {"\xc3\x9f", 0xE1},
    {"\xc2\xa3", 0x9C}, {"\xe2\x96\x91", 0xB0}, {"\xe2\x94\x80", 0xC4}, {"\xcf\x80", 0xE3},
};

// The key a typed control or printable character becomes.
std::optional<Key> Typed(uint8_t c) {
  if (c == 0) return std::nullopt;
  if (c == '\n' || c == '\r') return Key::Char(keys::kEnter);
  if (c == 0x7F || c == 0x08) return Key::Char(keys::kBackspace);
  return Key::Char(c);
}

struct Typing {
  // Runs of bytes, each ended by a pause long enough to flush the decoder.
  std::vector<std::string> runs{std::string()};
  std::vector<Key> chars;  // the character keys typed, in order
  int sequences = 0;       // escape sequences typed (each at most one key)
  size_t chunk = 1;
};

char Between(uint8_t b, char low, char high) {
  return static_cast<char>(low + b % (high - low + 1));
}

Typing ReadTyping(fuzz::Input in) {
  Typing t;
  auto add = [&t](std::string_view bytes) { t.runs.back() += bytes; };
  auto pause = [&t] { t.runs.emplace_back(); };
  while (!in.Empty()) {
    const uint8_t op = in.Byte();
    if (op < 0x80) {
      if (op == 0x1B) continue;  // Esc is typed alone, with its pause (0x93)
      if (const auto k = Typed(op)) t.chars.push_back(*k);
      add(std::string(1, static_cast<char>(op)));
      continue;
    }
    switch (op) {
      case 0x80: {
        add(kKnown[in.Byte() % std::size(kKnown)]);
        ++t.sequences;
        break;
      }
      case 0x81:
      case 0x82: {  // CSI or SS3 with parameters, intermediates and a final byte
        const bool csi = op == 0x81;
        std::string s = csi ? "\x1b[" : "\x1bO";
        if (in.Byte() & 1) s.insert(0, "\x1b");
        for (int n = in.Byte() % 12; n > 0; --n) s += Between(in.Byte(), 0x30, 0x3F);
        if (csi) {
          const size_t params = s.size();
          for (int n = in.Byte() % 3; n > 0; --n) s += Between(in.Byte(), 0x20, 0x2F);
          // "$" right after a plain number is rxvt's Shift key, complete there.
          const size_t first = s.find_first_not_of("0123456789", s.find('[') + 1);
          if (s.size() > params && first == params && s[params] == '$' && params > s.find('[') + 1)
            s[params] = '#';
        }
        char final = Between(in.Byte(), 0x40, 0x7E);
        // "[" after CSI is the Linux console's F-key form, whose letter comes
        // next; the keypad's SS3 forms are characters.
        if (csi && final == '[') final = '~';
        if (!csi && (final == 'M' || final == 'X' || (final >= 'j' && final <= 'y'))) final = 'A';
        s += final;
        add(s);
        ++t.sequences;
        break;
      }
      case 0x83: {  // Alt with a letter or a digit ("O" starts SS3)
        const int pick = in.Byte() % 36;
        const char c = static_cast<char>(pick < 26 ? 'a' + pick : '0' + (pick - 26));
        add(std::string("\x1b") + c);
        ++t.sequences;
        break;
      }
      case 0x84:
        add("\x1b");
        pause();
        t.chars.push_back(Key::Char(keys::kEsc));
        break;
      case 0x85:
        pause();
        break;
      case 0x86: {
        const auto& [bytes, code] = kUtf8[in.Byte() % std::size(kUtf8)];
        add(bytes);
        t.chars.push_back(Key::Char(code));
        break;
      }
      case 0x87: {  // far longer than any key
        std::string s = "\x1b[";
        for (int n = 30 + in.Byte() % 40; n > 0; --n) s += Between(in.Byte(), 0x30, 0x3F);
        s += Between(in.Byte(), 0x40, 0x7E);
        if (s.back() == '[') s.back() = '~';
        add(s);
        ++t.sequences;
        break;
      }
      default:
        t.chunk = op - 0x87;
        break;
    }
  }
  return t;
}

// The line editor's rules for the keys that reach it without hooks or macros:
// characters up to 60, Backspace, Esc, Ctrl-R (the previous line), Enter and
// Alt-X end the line, every other key is taken and dropped.
std::string Edited(const std::vector<Key>& keys, const std::string& previous) {
  std::string line;
  for (const Key& k : keys) {
    if (k.Extended()) {
      if (k.scan == keys::kAltX) break;
      continue;
    }
    if (k.ch == keys::kEnter) break;
    if (k.ch == keys::kBackspace) {
      if (!line.empty()) line.pop_back();
    } else if (k.ch == keys::kEsc) {
      line.clear();
    } else if (k.ch == keys::kCtrlR) {
      line += previous.substr(0, kMaxLine - line.size());
    } else if (k.ch != keys::kCtrlV && k.ch != keys::kCtrlL && line.size() < kMaxLine) {
      line.push_back(static_cast<char>(k.ch));
    }
  }
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckRaw(bytes, size > 0 ? 1 + data[0] % 7 : 1);

  const Typing typing = ReadTyping(fuzz::Input(data, size));
  KeyDecoder decoder;
  std::vector<Key> got;
  std::string stream;
  for (const std::string& run : typing.runs) {
    FeedInChunks(decoder, run, typing.chunk, got);
    decoder.Flush();
    for (const Key& k : Drain(decoder)) got.push_back(k);
    stream += run + "|";
  }
  std::vector<Key> chars;
  int extended = 0;
  for (const Key& k : got) {
    if (k.Extended())
      ++extended;
    else
      chars.push_back(k);
  }
  const auto what = [&] { return "typed \"" + Shown(stream) + "\" gives " + Describe(got); };
  FUZZ_CHECK(chars == typing.chars, what() + ", characters typed " + Describe(typing.chars));
  FUZZ_CHECK(extended <= typing.sequences, what());
  FUZZ_CHECK(decoder.TakeRefused() == 0, what());

  // The editor, given those keys and an Enter.
  FakeClock clock;
  TextScreen screen;
  ScriptedKeyboard keyboard(clock);
  Console con(screen, keyboard, clock);
  for (const Key& k : got) keyboard.PushAfter(k);
  keyboard.PushAfter(Key::Char(keys::kEnter));
  const std::string previous = con.previousLine;
  const std::string line = ReadCommandLine(con);
  FUZZ_CHECK(line == Edited(got, previous), what() + " edits to \"" + Shown(line) + "\"");
  fuzz::CheckScreen(screen);
  return 0;
}
