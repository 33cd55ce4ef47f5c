#pragma once
// Text files as the program reads them, and names between code page 437 and UTF-8.
#include <string>
#include <string_view>
#include <vector>

namespace talvor {

// The lines of a text file, each in code page 437:
// - LF, CR LF and CR each end a line; the last line may lack its end; the line
//   end is never part of the line;
// - a UTF-8 byte order mark at the start is skipped, and a DOS end-of-file mark
//   (Ctrl-Z) ends the text;
// - the bytes are read as UTF-8 when all of them decode as UTF-8, otherwise as
//   code page 437; a character without a code page 437 form becomes "?";
// - a line keeps its first 255 characters; the rest of it is skipped.
std::vector<std::string> TextLines(std::string_view bytes);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view bytes);
// UTF-8 to code page 437, "?" for a character it has no form for (and for a
// byte that is no UTF-8).
std::string Utf8ToCp437(std::string_view utf8);
// Code page 437 to UTF-8; code 0 stays a NUL byte.
std::string Cp437ToUtf8(std::string_view cp437);
// Code page 437 to the encoding of the current locale (LC_CTYPE), for text
// that leaves the program as it stands (a command handed to a shell); "?" for
// a character the locale has no form for. ASCII stays as it is.
std::string Cp437ToLocale(std::string_view cp437);

}  // namespace talvor
