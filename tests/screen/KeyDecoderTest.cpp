#include "screen/KeyDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvor {
namespace {

using keys::kAltF1;
using keys::kCtrlF1;
using keys::kF1;
using keys::kShiftF1;

std::vector<Key> Drain(KeyDecoder& d) {
  std::vector<Key> out;
  while (auto k = d.Next()) out.push_back(*k);
  return out;
}

std::vector<Key> DecodeAll(std::string_view bytes) {
  KeyDecoder d;
  d.Feed(bytes);
  d.Flush();
  return Drain(d);
}

std::vector<Key> DecodeByteByByte(std::string_view bytes) {
  KeyDecoder d;
  std::vector<Key> out;
  for (char c : bytes) {
    d.Feed(std::string_view(&c, 1));
    for (Key k : Drain(d)) out.push_back(k);
  }
  d.Flush();
  for (Key k : Drain(d)) out.push_back(k);
  return out;
}

std::string Show(const std::vector<Key>& keys) {
  std::string s;
  for (Key k : keys)
    s += k.Extended() ? "[0," + std::to_string(k.scan) + "]" : "[" + std::to_string(k.ch) + "]";
  return s;
}

Key C(uint8_t c) { return Key::Char(c); }
Key X(int scan) { return Key::Ext(static_cast<uint8_t>(scan)); }

struct Case {
  const char* terminal;
  std::string bytes;
  std::vector<Key> keys;
};

const Case kCases[] = {
    // Ordinary characters and the control keys the editor uses.
    {"any", "a", {C('a')}},
    {"any", "\r", {C(13)}},
    {"any", "\n", {C(13)}},
    {"any", "\x7f", {C(8)}},
    {"any", "\b", {C(8)}},
    {"any", "\x03", {C(3)}},
    {"any", "\x12", {C(18)}},
    {"any", "\x16", {C(22)}},
    {"any", "\x0c", {C(12)}},
    {"any", "\t", {C(9)}},
    {"any", std::string(1, '\0'), {}},
    {"any", "ab\x1b[Ac", {C('a'), C('b'), X(72), C('c')}},
    // xterm.
    {"xterm", "\x1bOP", {X(kF1)}},
    {"xterm", "\x1bOQ", {X(kF1 + 1)}},
    {"xterm", "\x1bOR", {X(kF1 + 2)}},
    {"xterm", "\x1bOS", {X(kF1 + 3)}},
    {"xterm", "\x1b[15~", {X(kF1 + 4)}},
    {"xterm", "\x1b[17~", {X(kF1 + 5)}},
    {"xterm", "\x1b[18~", {X(kF1 + 6)}},
    {"xterm", "\x1b[19~", {X(kF1 + 7)}},
    {"xterm", "\x1b[20~", {X(kF1 + 8)}},
    {"xterm", "\x1b[21~", {X(68)}},
    {"xterm", "\x1b[1;2P", {X(kShiftF1)}},
    {"xterm", "\x1b[1;2S", {X(kShiftF1 + 3)}},
    {"xterm", "\x1b[15;2~", {X(kShiftF1 + 4)}},
    {"xterm", "\x1b[21;2~", {X(93)}},
    {"xterm", "\x1b[1;5P", {X(kCtrlF1)}},
    {"xterm", "\x1b[15;5~", {X(98)}},
    {"xterm", "\x1b[21;5~", {X(103)}},
    {"xterm", "\x1b[1;3P", {X(kAltF1)}},
    {"xterm", "\x1b[18;3~", {X(kAltF1 + 6)}},
    {"xterm", "\x1b[21;3~", {X(113)}},
    {"xterm", "\x1b[1;9P", {X(kAltF1)}},       // meta counts as Alt
    {"xterm", "\x1b[1;6P", {X(kCtrlF1)}},      // Ctrl-Shift: Ctrl wins, as on the PC
    {"xterm", "\x1b[1;7Q", {X(kAltF1 + 1)}},   // Ctrl-Alt: Alt wins
    {"xterm", "\x1b[23~", {X(kShiftF1)}},      // F11 is Shift-F1 in the VT220 numbering
    {"xterm", "\x1b[24~", {X(kShiftF1 + 1)}},
    {"xterm", "\x1b[23;2~", {}},               // a modified F11 has no PC code
    {"xterm", "\x1b[24;5~", {}},
    {"xterm", "\x1b[A", {X(72)}},
    {"xterm", "\x1b[B", {X(80)}},
    {"xterm", "\x1b[C", {X(77)}},
    {"xterm", "\x1b[D", {X(75)}},
    {"xterm", "\x1bOA", {X(72)}},
    {"xterm", "\x1bOD", {X(75)}},
    {"xterm", "\x1b[H", {X(71)}},
    {"xterm", "\x1b[F", {X(79)}},
    {"xterm", "\x1bOH", {X(71)}},
    {"xterm", "\x1bOF", {X(79)}},
    {"xterm", "\x1b[5~", {X(73)}},
    {"xterm", "\x1b[6~", {X(81)}},
    {"xterm", "\x1b[3~", {X(83)}},
    {"xterm", "\x1b[2~", {X(82)}},
    {"xterm", "\x1b[1;2A", {X(72)}},   // Shift leaves the arrows alone
    {"xterm", "\x1b[1;5D", {X(115)}},  // Ctrl-Left
    {"xterm", "\x1b[1;5C", {X(116)}},
    {"xterm", "\x1b[1;3A", {X(152)}},  // Alt-Up
    {"xterm", "\x1b[5;5~", {X(132)}},  // Ctrl-PgUp
    {"xterm", "\x1b[3;5~", {X(147)}},  // Ctrl-Del
    {"xterm", "\x1b[Z", {X(15)}},      // Shift-Tab
    {"xterm", "\x1bOM", {C(13)}},      // keypad Enter in application mode
    {"xterm", "\x1bOk", {C('+')}},
    {"xterm", "\x1bOp", {C('0')}},
    {"xterm", "\x1bx", {X(keys::kAltX)}},
    {"xterm", "\x1bX", {X(keys::kAltX)}},
    {"xterm", "\x1b" "a", {X(30)}},
    {"xterm", "\x1bq", {X(16)}},
    {"xterm", "\x1bm", {X(50)}},
    {"xterm", "\x1b" "1", {X(120)}},
    {"xterm", "\x1b" "0", {X(129)}},
    {"xterm", "\x1bO2P", {X(kShiftF1)}},  // the older modifier form
    {"xterm", "\x1bO5Q", {X(kCtrlF1 + 1)}},
    {"xterm", "\x1bO1;3R", {X(kAltF1 + 2)}},
    // tmux (TERM=tmux-256color) passes the xterm forms on, with its own Home and End.
    {"tmux", "\x1bOP", {X(kF1)}},
    {"tmux", "\x1b[1;2P", {X(kShiftF1)}},
    {"tmux", "\x1b[15;5~", {X(kCtrlF1 + 4)}},
    {"tmux", "\x1b[1;3S", {X(kAltF1 + 3)}},
    {"tmux", "\x1b[1~", {X(71)}},
    {"tmux", "\x1b[4~", {X(79)}},
    {"tmux", "\x1b[3~", {X(83)}},
    {"tmux", "\x1bOA", {X(72)}},
    // The Linux console.
    {"linux", "\x1b[[A", {X(kF1)}},
    {"linux", "\x1b[[B", {X(kF1 + 1)}},
    {"linux", "\x1b[[C", {X(kF1 + 2)}},
    {"linux", "\x1b[[D", {X(kF1 + 3)}},
    {"linux", "\x1b[[E", {X(kF1 + 4)}},
    {"linux", "\x1b[[F", {}},
    {"linux", "\x1b[17~", {X(kF1 + 5)}},
    {"linux", "\x1b[25~", {X(kShiftF1 + 2)}},
    {"linux", "\x1b[26~", {X(kShiftF1 + 3)}},
    {"linux", "\x1b[28~", {X(kShiftF1 + 4)}},
    {"linux", "\x1b[29~", {X(kShiftF1 + 5)}},
    {"linux", "\x1b[31~", {X(kShiftF1 + 6)}},
    {"linux", "\x1b[32~", {X(kShiftF1 + 7)}},
    {"linux", "\x1b[33~", {X(kShiftF1 + 8)}},
    {"linux", "\x1b[34~", {X(kShiftF1 + 9)}},
    {"linux", "\x1b[1~", {X(71)}},
    {"linux", "\x1b[4~", {X(79)}},
    // rxvt and PuTTY.
    {"rxvt", "\x1b[11~", {X(kF1)}},
    {"rxvt", "\x1b[14~", {X(kF1 + 3)}},
    {"rxvt", "\x1b[11^", {X(kCtrlF1)}},
    {"rxvt", "\x1b[21^", {X(kCtrlF1 + 9)}},
    {"rxvt", "\x1b[7~", {X(71)}},
    {"rxvt", "\x1b[8~", {X(79)}},
    {"rxvt", "\x1b[a", {X(72)}},
    {"rxvt", "\x1bOd", {X(115)}},
    {"rxvt", "\x1b[2$", {X(82)}},
    {"rxvt", "\x1b[2$a", {X(82), C('a')}},
    {"rxvt", "\x1b\x1b[11~", {X(kAltF1)}},
    {"rxvt", "\x1b\x1bOP", {X(kAltF1)}},
    {"rxvt", "\x1b\x1b[24~", {X(kAltF1 + 1)}},  // Alt-F12 = Alt-Shift-F2: Alt wins
    {"rxvt", "\x1b\x1b[A", {X(152)}},
    // Unknown sequences are read to their final byte and give nothing.
    {"unknown", "\x1b[99~x", {C('x')}},
    {"unknown", "\x1b[200~", {}},
    {"unknown", "\x1b[?1;2c", {}},
    {"unknown", "\x1b[<0;10;5M", {}},
    {"unknown", "\x1b[1;2X", {}},
    {"unknown", "\x1b[1 q", {}},
    {"unknown", "\x1bOz", {}},
    {"unknown", "\x1b[~", {}},
    {"unknown", "\x1b[1;5\x01", {C(1)}},  // broken off by a control byte
    {"unknown", "\x1b[" + std::string(40, '1') + "~z", {C('z')}},
    {"unknown", "\x1b[" + std::string(40, '1') + ";1$ yz", {C('z')}},
    // '$' anywhere but right after a key's number is an intermediate byte: the
    // sequence (a report) runs on to its final byte, which is not typed.
    {"unknown", "\x1b[1;2$yq", {C('q')}},
    {"unknown", "\x1b[?1;2$yq", {C('q')}},
    {"unknown", "\x1b[1;2$ @Cy", {C('C'), C('y')}},
    {"unknown", "\x1b[$x", {}},
    // Esc before something that is no sequence: Esc, then the byte as typed.
    {"any", "\x1b\r", {C(27), C(13)}},
    {"any", "\x1b-", {C(27), C('-')}},
    {"any", "\x1b\x1b", {C(27), C(27)}},
    {"any", "\x1b\x1bx", {C(27), X(keys::kAltX)}},
    {"any", "\x1b", {C(27)}},
};

TEST(KeyDecoderTest, TerminalSequences) {
  for (const Case& c : kCases) {
    EXPECT_EQ(Show(DecodeAll(c.bytes)), Show(c.keys)) << c.terminal << " " << testing::PrintToString(c.bytes);
    EXPECT_EQ(Show(DecodeByteByByte(c.bytes)), Show(c.keys))
        << "byte by byte: " << c.terminal << " " << testing::PrintToString(c.bytes);
  }
}

TEST(KeyDecoderTest, LoneEscWaitsForFlush) {
  KeyDecoder d;
  d.Feed("\x1b");
  EXPECT_TRUE(d.Pending());
  EXPECT_FALSE(d.Next());
  d.Flush();
  EXPECT_FALSE(d.Pending());
  EXPECT_EQ(d.Next(), C(27));
  EXPECT_FALSE(d.Next());
}

TEST(KeyDecoderTest, UnfinishedSequenceAtFlush) {
  struct FlushCase {
    std::string bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"\x1b[", {}}, {"\x1b[1;5", {}}, {"\x1b[[", {}}, {"\x1b\x1b[", {}},
      {"\x1bO", {X(24)}},  // nothing more came: Alt-O
  };
  for (const FlushCase& c : cases) {
    KeyDecoder d;
    d.Feed(c.bytes);
    EXPECT_TRUE(d.Pending()) << testing::PrintToString(c.bytes);
    EXPECT_TRUE(Drain(d).empty());
    d.Flush();
    EXPECT_EQ(Show(Drain(d)), Show(c.keys)) << testing::PrintToString(c.bytes);
    EXPECT_FALSE(d.Pending());
    d.Feed("a");  // the decoder starts afresh
    EXPECT_EQ(d.Next(), C('a'));
  }
}

TEST(KeyDecoderTest, TypedUtf8BecomesCodePage437) {
  struct TextCase {
    std::string bytes;
    std::vector<Key> keys;
    int refused;
  } cases[] = {
      {"\xc3\xa4", {C(0x84)}, 0},        // ä
      {"\xc3\xb6\xc3\xbc", {C(0x94), C(0x81)}, 0},
      {"\xc3\x84\xc3\x96\xc3\x9c", {C(0x8E), C(0x99), C(0x9A)}, 0},
      {"\xc3\x9f", {C(0xE1)}, 0},        // ß
      {"\xc2\xb0", {C(0xF8)}, 0},        // °
      {"\xe2\x94\x80", {C(0xC4)}, 0},    // a box line typed or pasted
      {"\xe2\x82\xac", {}, 1},           // the euro sign has no code
      {"\xe2\x98\xba", {}, 1},           // a glyph of the control range is no character
      {"\xff", {}, 1},
      {"\xc3(", {C('(')}, 1},            // broken sequence: the byte after it survives
      {"\xc0\x80", {}, 2},               // overlong
      {"\xc3", {}, 1},                   // cut off at Flush
  };
  for (const TextCase& c : cases) {
    KeyDecoder d;
    d.Feed(c.bytes);
    d.Flush();
    EXPECT_EQ(Show(Drain(d)), Show(c.keys)) << testing::PrintToString(c.bytes);
    EXPECT_EQ(d.TakeRefused(), c.refused) << testing::PrintToString(c.bytes);
    EXPECT_EQ(d.TakeRefused(), 0);
  }
}

TEST(KeyDecoderTest, Utf8CharacterSplitAcrossReads) {
  KeyDecoder d;
  d.Feed("x\xe2\x94");
  EXPECT_EQ(d.Next(), C('x'));
  EXPECT_FALSE(d.Next());
  EXPECT_TRUE(d.Pending());
  d.Feed("\xac");
  EXPECT_EQ(d.Next(), C(0xC2));  // U+252C
  EXPECT_FALSE(d.Pending());
}

TEST(KeyDecoderTest, TheLocaleDecoderIsReplaceable) {
  KeyDecoder d;
  // ISO 8859-1: every byte is its own code point.
  d.SetTextDecoder([](std::string_view b) {
    return KeyDecoder::Text{1, static_cast<char32_t>(static_cast<uint8_t>(b[0]))};
  });
  d.Feed("\xe4\xdf\xa4");
  EXPECT_EQ(d.Next(), C(0x84));
  EXPECT_EQ(d.Next(), C(0xE1));
  EXPECT_FALSE(d.Next());  // the currency sign has no code page 437 form
  EXPECT_EQ(d.TakeRefused(), 1);
}

TEST(KeyDecoderTest, ResetDropsHeldBytesAndKeys) {
  KeyDecoder d;
  d.Feed("ab\x1b[1;");
  d.Reset();
  EXPECT_FALSE(d.Pending());
  EXPECT_FALSE(d.Next());
  d.Feed("5P");
  EXPECT_EQ(Show(Drain(d)), Show({C('5'), C('P')}));
}

}  // namespace
}  // namespace talvor
