#include "base/Cp437.h"

#include <array>
#include <string_view>

namespace talvor::cp437 {

namespace {

// 00h-1Fh: the PC shows its control codes as symbols.
constexpr std::array<char32_t, 32> kLow{
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

constexpr char32_t kHouse = 0x2302;  // 7Fh

// 80h-FFh.
constexpr std::array<char32_t, 128> kHigh{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Characters that look the same as a code page 437 glyph and are typed instead.
struct Alias {
  char32_t u;
  uint8_t code;
};
constexpr std::array<Alias, 4> kAliases{{
    {0x03B2, 0xE1},  // Greek beta, for the sharp s that doubles as beta
    {0x03BC, 0xE6},  // Greek mu, for the micro sign
    {0x2126, 0xEA},  // ohm sign, for omega
    {0x2205, 0xED},  // empty set, for phi
}};

// Nearest ASCII character for every code; box and block codes are handled apart.
constexpr std::string_view kAsciiLow = " ooVD+^*o0oMF!!*><|!PS-|^v><L-^v";
constexpr std::string_view kAsciiHigh =
    "CueaaaaceeeiiiAA"  // 80
    "EaAooouuyOUcLYPf"  // 90
    "aiounNao?--?\?!<>"  // A0
    "################"  // B0 (box codes replaced below)
    "################"  // C0
    "################"  // D0
    "asGpSsutFOOd8fen"  // E0
    "=+><()/~o..vn2# "; // F0
static_assert(kAsciiLow.size() == 32 && kAsciiHigh.size() == 128);

// Arms of the box-drawing codes B3h-DAh: up, down, left, right.
enum : uint8_t { kUp = 1, kDown = 2, kLeft = 4, kRight = 8 };
constexpr uint8_t kUD = kUp | kDown, kLR = kLeft | kRight, kAll = kUD | kLR;
constexpr std::array<uint8_t, 40> kBoxArms{
    kUD,          kUD | kLeft,  kUD | kLeft,   kUD | kLeft,   kDown | kLeft,  // B3-B7
    kDown | kLeft, kUD | kLeft, kUD,           kDown | kLeft, kUp | kLeft,    // B8-BC
    kUp | kLeft,  kUp | kLeft,  kDown | kLeft,                                // BD-BF
    kUp | kRight, kLR | kUp,    kLR | kDown,   kUD | kRight,  kLR,  kAll,     // C0-C5
    kUD | kRight, kUD | kRight, kUp | kRight,  kDown | kRight,               // C6-C9
    kLR | kUp,    kLR | kDown,  kUD | kRight,  kLR,  kAll,   kLR | kUp,      // CA-CF
    kLR | kUp,    kLR | kDown,  kLR | kDown,   kUp | kRight,  kUp | kRight,   // D0-D4
    kDown | kRight, kDown | kRight, kAll,      kAll,  kUp | kLeft,           // D5-D9
    kDown | kRight};                                                          // DA

NarrowGlyph BoxGlyph(uint8_t arms) {
  switch (arms) {
    case kDown | kRight: return {'+', 'l'};
    case kDown | kLeft: return {'+', 'k'};
    case kUp | kRight: return {'+', 'm'};
    case kUp | kLeft: return {'+', 'j'};
    case kLR: return {'-', 'q'};
    case kUD: return {'|', 'x'};
    case kUD | kRight: return {'+', 't'};
    case kUD | kLeft: return {'+', 'u'};
    case kLR | kUp: return {'+', 'v'};
    case kLR | kDown: return {'+', 'w'};
    default: return {'+', 'n'};
  }
}

}  // namespace

char32_t ToUnicode(uint8_t code) {
  if (code < 0x20) return kLow[code];
  if (code < 0x7F) return code;
  if (code == 0x7F) return kHouse;
  return kHigh[code - 0x80];
}

std::optional<uint8_t> FromUnicode(char32_t u) {
  if (u >= 0x20 && u < 0x7F) return static_cast<uint8_t>(u);
  if (u == 0) return 0;
  if (u == kHouse) return 0x7F;
  for (size_t i = 1; i < kLow.size(); ++i)
    if (kLow[i] == u) return static_cast<uint8_t>(i);
  for (size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == u) return static_cast<uint8_t>(0x80 + i);
  for (const Alias& a : kAliases)
    if (a.u == u) return a.code;
  return std::nullopt;
}

NarrowGlyph Narrow(uint8_t code) {
  if (code >= 0xB3 && code <= 0xDA) return BoxGlyph(kBoxArms[code - 0xB3]);
  switch (code) {
    case 0x04: return {'D', '`'};            // diamond
    case 0x07: case 0xF9: case 0xFA: return {'.', '~'};  // bullets
    case 0x10: case 0x1A: return {'>', '+'};  // right arrows
    case 0x11: case 0x1B: return {'<', ','};  // left arrows
    case 0x18: case 0x1E: return {'^', '-'};  // up arrows
    case 0x19: case 0x1F: return {'v', '.'};  // down arrows
    case 0x9C: return {'L', '}'};            // pound
    case 0xB0: case 0xB1: case 0xB2: return {'#', 'a'};  // shades
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: return {'#', '0'};  // blocks
    case 0xE3: return {'p', '{'};            // pi
    case 0xF1: return {'+', 'g'};            // plus-minus
    case 0xF2: return {'>', 'z'};
    case 0xF3: return {'<', 'y'};
    case 0xF8: return {'o', 'f'};            // degree
    default: break;
  }
  if (code < 0x20) return {kAsciiLow[code], 0};
  if (code < 0x7F) return {static_cast<char>(code), 0};
  if (code == 0x7F) return {'^', 0};
  return {kAsciiHigh[code - 0x80], 0};
}

uint8_t ToUpper(uint8_t code) {
  if (code >= 'a' && code <= 'z') return static_cast<uint8_t>(code - 'a' + 'A');
  switch (code) {
    case 0x84: return 0x8E;  // ä
    case 0x94: return 0x99;  // ö
    case 0x81: return 0x9A;  // ü
    default: return code;
  }
}

}  // namespace talvor::cp437
