#pragma once
// Names between the program's code page 437 and the disk's character set, and
// the one test of a name against a pattern.
#include <string>
#include <string_view>

namespace talvor {

// How names stand on disk: the character set of the locale that the
// environment names (LC_ALL, LC_CTYPE, LANG), read from the environment
// whatever locale the program itself has set, so that a lookup before the
// terminal is taken agrees with one after it. UTF-8 unless the locale names
// another set; the plain C locale counts as UTF-8 too, since it says nothing
// about names and Linux names are mostly UTF-8.
class NameCodec {
 public:
  static NameCodec FromLocale();
  // A set by its iconv name ("UTF-8", "ISO-8859-1", ...).
  explicit NameCodec(std::string_view codeset);

  bool IsUtf8() const { return codeset_.empty(); }
  // A code page 437 name as bytes on disk. A character the set lacks keeps its
  // UTF-8 form (no name in that set can hold it anyway).
  std::string ToDisk(std::string_view cp437) const;
  // The characters (Unicode) of a name on disk. Bytes that do not decode in
  // the set are taken as code page 437, control bytes as the controls they are.
  std::u32string Characters(std::string_view disk) const;
  // A name on disk in code page 437, each "/"-separated part on its own; "?"
  // for a character code page 437 lacks and for a control character.
  std::string Shown(std::string_view disk) const;

 private:
  std::string codeset_;  // empty for UTF-8
};

// A name as it stands on disk, as messages and views show it (NameCodec::Shown
// in the locale's set).
std::string ShownName(std::string_view diskName);

// The one test of a name against a pattern (the picker, FileExists, DIR): the
// last part of `pattern` (code page 437) against `diskName` (an entry name on
// disk), without regard to case for every letter code page 437 has and its
// partner (ä finds Ä on disk). "*" matches any run of characters, dots
// included, "?" exactly one character; neither matches a leading "." of the
// name. "*.*" matches every name, as on the PC. Every other character, "["
// and "\" among them, stands for itself.
bool NameMatches(std::string_view pattern, std::string_view diskName,
                 const NameCodec& codec = NameCodec::FromLocale());

// The characters (Unicode) of a code page 437 text; below 80h the codes are
// ASCII, control codes included.
std::u32string Cp437Characters(std::string_view cp437);
// Lower case for every letter code page 437 has and for its partner.
std::u32string FoldedCase(std::u32string chars);

}  // namespace talvor
