#include "console/NameCodec.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "base/Cp437.h"
#include "base/TextLines.h"

namespace talvor {
namespace {

// A character of a code page 437 name: below 80h the codes are ASCII, control
// codes included (their PC glyphs do not make them letters of a name).
char32_t Cp437Char(uint8_t code) { return code < 0x80 ? code : cp437::ToUnicode(code); }

}  // namespace

std::u32string Cp437Characters(std::string_view cp437) {
  std::u32string chars;
  chars.reserve(cp437.size());
  for (char c : cp437) chars.push_back(Cp437Char(static_cast<uint8_t>(c)));
  return chars;
}

namespace {

// The characters of text that IsUtf8 has accepted.
std::u32string DecodeUtf8(std::string_view s) {
  std::u32string chars;
  for (std::size_t i = 0; i < s.size();) {
    const auto lead = static_cast<uint8_t>(s[i]);
    const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? lead : n == 2 ? lead & 0x1F : n == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t k = 1; k < n && i + k < s.size(); ++k)
      c = (c << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
    chars.push_back(c);
    i += n;
  }
  return chars;
}

// Lower case for every letter of code page 437 and for its partner, which is
// often outside code page 437 (â and Â, ÿ and Ÿ, the Greek letters): a name
// typed in code page 437 must find the name on disk in either case.
char32_t FoldCase(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c < 0x80) return c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;     // À-Þ but ×
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;  // Α-Ω
  switch (c) {
    case 0x0178: return 0x00FF;  // Ÿ
    case 0x0191: return 0x0192;  // Ƒ
    case 0x1E9E: return 0x00DF;  // capital sharp s
    case 0x03C2: return 0x03C3;  // final sigma
    case 0x00B5: return 0x03BC;  // micro sign, code page 437's µ
    case 0x2126: return 0x03C9;  // ohm sign
    case 0x212A: return 'k';     // Kelvin sign
    case 0x212B: return 0x00E5;  // Angstrom sign
    default: return c;
  }
}

}  // namespace

std::u32string FoldedCase(std::u32string chars) {
  for (char32_t& c : chars) c = FoldCase(c);
  return chars;
}

namespace {

// The bytes converted from one character set to another, or nothing when
// some character has no form in the target set.
std::optional<std::string> Convert(const std::string& to, const std::string& from,
                                   std::string_view in) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(in.size() * 4 + 16, '\0');
  char* inAt = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  char* outAt = out.data();
  std::size_t outLeft = out.size();
  bool ok = iconv(cd, &inAt, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1);
  // A stateful set may have a shift sequence to close.
  if (ok) ok = iconv(cd, nullptr, nullptr, &outAt, &outLeft) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  if (!ok) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

bool NamesUtf8(std::string_view codeset) {
  constexpr std::array<const char*, 7> kUtf8Sets{"UTF-8",  "UTF8",     "ANSI_X3.4-1968", "ASCII",
                                                 "US-ASCII", "646", ""};
  const std::string set(codeset);
  for (const char* s : kUtf8Sets)
    if (strcasecmp(set.c_str(), s) == 0) return true;
  return false;
}

}  // namespace

NameCodec NameCodec::FromLocale() {
  // The environment's locale, not the one the program has set: before the
  // terminal is taken the program still runs in the C locale.
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return NameCodec("UTF-8");
  NameCodec codec(nl_langinfo_l(CODESET, locale));
  freelocale(locale);
  return codec;
}

NameCodec::NameCodec(std::string_view codeset) {
  if (NamesUtf8(codeset)) return;
  const std::string set(codeset);
  // A set iconv does not know cannot be converted: names are then taken as UTF-8.
  iconv_t cd = iconv_open(set.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return;
  iconv_close(cd);
  codeset_ = set;
}

std::string NameCodec::ToDisk(std::string_view cp437) const {
  if (IsUtf8()) return Cp437ToUtf8(cp437);
  std::string disk;
  for (char c : cp437) {
    const std::string utf8 = Cp437ToUtf8(std::string_view(&c, 1));
    const std::optional<std::string> converted = Convert(codeset_, "UTF-8", utf8);
    disk += converted ? *converted : utf8;
  }
  return disk;
}

std::u32string NameCodec::Characters(std::string_view disk) const {
  if (IsUtf8()) return talvor::IsUtf8(disk) ? DecodeUtf8(disk) : Cp437Characters(disk);
  const std::optional<std::string> utf8 = Convert("UTF-8", codeset_, disk);
  return utf8 && talvor::IsUtf8(*utf8) ? DecodeUtf8(*utf8) : Cp437Characters(disk);
}

std::string NameCodec::Shown(std::string_view disk) const {
  std::string shown;
  // Part by part: a directory in UTF-8 and a name in another set each read right.
  for (std::size_t at = 0; at <= disk.size();) {
    const std::size_t slash = std::min(disk.find('/', at), disk.size());
    if (at > 0) shown += '/';
    const std::string_view part = disk.substr(at, slash - at);
    at = slash + 1;
    for (char32_t c : Characters(part)) {
      if (c < 0x20 || c == 0x7F) {
        shown += '?';
      } else if (c < 0x80) {
        shown += static_cast<char>(c);
      } else {
        const std::optional<uint8_t> code = cp437::FromUnicode(c);
        shown += code ? static_cast<char>(*code) : '?';
      }
    }
  }
  return shown;
}

std::string ShownName(std::string_view diskName) { return NameCodec::FromLocale().Shown(diskName); }

bool NameMatches(std::string_view pattern, std::string_view diskName, const NameCodec& codec) {
  std::string_view last = pattern.substr(pattern.rfind('/') + 1);
  // Every name, with or without an extension.
  if (last == "*.*") last = "*";
  const std::u32string p = FoldedCase(Cp437Characters(last));
  const std::u32string n = FoldedCase(codec.Characters(diskName));
  // A hidden name is only found by a pattern that names its dot.
  if (!n.empty() && n[0] == U'.' && !p.empty() && (p[0] == U'*' || p[0] == U'?')) return false;
  // Greedy with one step back to the latest "*": linear in practice, never exponential.
  std::size_t pi = 0, ni = 0, star = std::u32string::npos, resume = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == U'*') {
      star = pi++;
      resume = ni;
    } else if (pi < p.size() && (p[pi] == U'?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (star != std::u32string::npos) {
      pi = star + 1;
      ni = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'*') ++pi;
  return pi == p.size();
}

}  // namespace talvor
