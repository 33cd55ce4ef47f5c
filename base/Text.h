#pragma once
// The text helpers every room uses: words, trimming, padding, upper case and
// numbers typed by the user. Texts are code page 437, one byte a character.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvor {

// Every text of the program has at most this many characters unless a field says less.
inline constexpr std::size_t kMaxText = 255;

// Separator sets.
inline constexpr std::string_view kBlankTab = " \t";
inline constexpr std::string_view kBlankTabEq = " \t=";

std::string WordOf(std::string_view text, int n, std::string_view separators);
std::string TrimLeft(std::string_view text, std::string_view set);
std::string TrimRight(std::string_view text, std::string_view set);
std::string TrimBoth(std::string_view text, std::string_view set);
std::string DropFirstWord(std::string_view text, std::string_view set);
// Exactly n characters: cut, or filled with blanks.
std::string PadOrCut(std::string_view text, std::size_t n);
std::string TabsToBlanks(std::string_view text);
std::string ExpandTabs(std::string_view text, int n);
// a-z and the code page 437 umlauts ä ö ü (84h 94h 81h) to upper case.
std::string UpperCase(std::string_view text);
uint8_t UpperChar(uint8_t c);
std::string TwoDigits(int n);
// True when `word` is a non-empty prefix of `name`.
bool IsPrefixOf(std::string_view word, std::string_view name);

// A number typed by the user: signed 32-bit, decimal or "$" hexadecimal;
// empty for anything that is not a number.
std::optional<int32_t> ParseNumber(std::string_view text);

}  // namespace talvor
