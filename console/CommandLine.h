#pragma once
// The parsed command line and the text helpers that split and clean words.
#include <cstdint>
#include <string>
#include <string_view>

namespace talvor {

inline constexpr std::size_t kMaxLine = 60;
inline constexpr std::size_t kMaxText = 255;

struct CommandLine {
  std::string line;     // upper case, cut to 60
  std::string typed;    // as typed, cut to 60, case kept (SHELL runs it)
  std::string command;  // word 1
  std::string param1;   // word 2
  std::string param2;   // word 3
  std::string keyword;  // full keyword of the matching table entry
};

// Separator sets.
inline constexpr std::string_view kBlankTab = " \t";
inline constexpr std::string_view kBlankTabEq = " \t=";

std::string WordOf(std::string_view text, int n, std::string_view separators);
std::string TrimLeft(std::string_view text, std::string_view set);
std::string TrimRight(std::string_view text, std::string_view set);
std::string TrimBoth(std::string_view text, std::string_view set);
std::string DropFirstWord(std::string_view text, std::string_view set);
std::string PadOrCut(std::string_view text, std::size_t n);
std::string TabsToBlanks(std::string_view text);
std::string ExpandTabs(std::string_view text, int n);
// a-z and the code page 437 umlauts ä ö ü (84h 94h 81h) to upper case.
std::string UpperCase(std::string_view text);
uint8_t UpperChar(uint8_t c);
std::string TwoDigits(int n);
// True when `word` is a non-empty prefix of `name`.
bool IsPrefixOf(std::string_view word, std::string_view name);

}  // namespace talvor
