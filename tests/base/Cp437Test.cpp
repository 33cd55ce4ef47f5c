/*
 * Checks the mapping between code page 437 bytes and Unicode, the plain glyphs used where a
 * terminal lacks Unicode, and the upper-casing of those bytes. Loops over all 256 codes hold the
 * general rules, while small tables pin single codes, so that two swapped characters show even
 * though the mapping stays one-to-one. The tests share no state.
 */
#include "base/Cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace talvor {
namespace {

// The set catches two codes that give the same character, since insert then returns false in
// second. With such a pair the way back could be right for only one of them.
TEST(Cp437Test, EveryCodeRoundTripsThroughUnicode) {
  std::set<char32_t> seen;
  for (int c = 0; c < 256; ++c) {
    const char32_t u = cp437::ToUnicode(static_cast<uint8_t>(c));
    EXPECT_TRUE(seen.insert(u).second) << "two codes share U+" << std::hex << static_cast<uint32_t>(u);
    EXPECT_EQ(cp437::FromUnicode(u), c) << c;
  }
}

TEST(Cp437Test, KnownGlyphs) {
  struct Case {
    uint8_t code;
    char32_t u;
  } cases[] = {
      {0x03, 0x2665}, {0x07, 0x2022}, {0x1B, 0x2190}, {'A', 'A'},     {0x7F, 0x2302},
      {0x81, 0x00FC}, {0x84, 0x00E4}, {0x8E, 0x00C4}, {0x94, 0x00F6}, {0x99, 0x00D6},
      {0x9A, 0x00DC}, {0xE1, 0x00DF}, {0xB3, 0x2502}, {0xBA, 0x2551}, {0xC4, 0x2500},
      {0xC9, 0x2554}, {0xBB, 0x2557}, {0xC8, 0x255A}, {0xBC, 0x255D}, {0xCD, 0x2550},
      {0xD6, 0x2553}, {0xB7, 0x2556}, {0xD3, 0x2559}, {0xBD, 0x255C}, {0xD5, 0x2552},
      {0xB8, 0x2555}, {0xD4, 0x2558}, {0xBE, 0x255B}, {0xDA, 0x250C}, {0xBF, 0x2510},
      {0xC0, 0x2514}, {0xD9, 0x2518}, {0xDB, 0x2588}, {0xB0, 0x2591}, {0xF8, 0x00B0},
      {0xFF, 0x00A0},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437::ToUnicode(c.code), c.u) << int(c.code);
}

TEST(Cp437Test, LookAlikesAndStrangers) {
  // Code 0xE1 itself gives U+00DF, so beta is accepted on the way in but does not come back as
  // beta.
  EXPECT_EQ(cp437::FromUnicode(0x03B2), 0xE1);  // beta
  EXPECT_EQ(cp437::FromUnicode(0x03BC), 0xE6);  // mu
  EXPECT_FALSE(cp437::FromUnicode(0x20AC));     // euro
  EXPECT_FALSE(cp437::FromUnicode(0x00E3));     // ã
  EXPECT_FALSE(cp437::FromUnicode(0x1F600));
}

// An acs of 0 marks a code that has only its ASCII form. Single and double frames share one
// letter: 0xDA and 0xC9 both give '+' and 'l'.
TEST(Cp437Test, NarrowGlyphsForTerminalsWithoutUnicode) {
  struct Case {
    uint8_t code;
    char ascii, acs;
  } cases[] = {
      {'A', 'A', 0},    {' ', ' ', 0},    {0x00, ' ', 0},   {0x84, 'a', 0},   {0x8E, 'A', 0},
      {0x9A, 'U', 0},   {0xE1, 's', 0},   {0xC9, '+', 'l'}, {0xDA, '+', 'l'}, {0xBB, '+', 'k'},
      {0xC8, '+', 'm'}, {0xD9, '+', 'j'}, {0xCD, '-', 'q'}, {0xC4, '-', 'q'}, {0xBA, '|', 'x'},
      {0xB3, '|', 'x'}, {0xC3, '+', 't'}, {0xB9, '+', 'u'}, {0xCA, '+', 'v'}, {0xD1, '+', 'w'},
      {0xCE, '+', 'n'}, {0xD8, '+', 'n'}, {0xB1, '#', 'a'}, {0xDB, '#', '0'}, {0xF8, 'o', 'f'},
      {0xF1, '+', 'g'}, {0x18, '^', '-'}, {0x19, 'v', '.'},
  };
  for (const Case& c : cases) {
    const cp437::NarrowGlyph g = cp437::Narrow(c.code);
    EXPECT_EQ(g.ascii, c.ascii) << int(c.code);
    EXPECT_EQ(g.acs, c.acs) << int(c.code);
  }
  for (int c = 0; c < 256; ++c) {
    const char a = cp437::Narrow(static_cast<uint8_t>(c)).ascii;
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << "no control byte ever reaches the terminal: " << c;
  }
}

TEST(Cp437Test, UpperCaseChangesOnlyLettersAndTheThreeUmlauts) {
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<uint8_t>(c);
    // Starting from the code itself makes every other byte, such as 0x82, one that must come back
    // unchanged.
    uint8_t expected = code;
    if (c >= 'a' && c <= 'z') expected = static_cast<uint8_t>(c - 'a' + 'A');
    if (c == 0x84) expected = 0x8E;  // ä
    if (c == 0x94) expected = 0x99;  // ö
    if (c == 0x81) expected = 0x9A;  // ü
    EXPECT_EQ(cp437::ToUpper(code), expected) << c;
  }
}

}  // namespace
}  // namespace talvor
