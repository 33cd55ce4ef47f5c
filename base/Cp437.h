#pragma once
// Code page 437, the character set of every text inside the program, against
// Unicode (for a UTF-8 terminal and for typed characters) and against what a
// terminal without Unicode can show: its line-drawing set or plain ASCII.
#include <cstdint>
#include <optional>

namespace talvor::cp437 {

// The glyph of each code as the PC shows it: 03h is U+2665, B3h U+2502. Code 0
// is U+0000 (drawn as a blank).
char32_t ToUnicode(uint8_t code);

// The code whose glyph is `u`, or nothing. A few look-alikes map too (Greek beta
// to E1h, micro sign to E6h, ohm sign to EAh).
std::optional<uint8_t> FromUnicode(char32_t u);

// What to draw for a code on a terminal without Unicode. `acs` names a character
// of the VT100 line-drawing set by its ACS letter ('q' horizontal line, 'x'
// vertical, 'l' top-left corner, 'a' checker board ...) or is 0 when there is
// none; `ascii` is the nearest printable ASCII character, always set.
struct NarrowGlyph {
  char ascii;
  char acs;
};
NarrowGlyph Narrow(uint8_t code);

// Upper case as the program knows it: a-z and the umlauts ä ö ü (84h 94h 81h
// become 8Eh 99h 9Ah); every other code stays.
uint8_t ToUpper(uint8_t code);

}  // namespace talvor::cp437
