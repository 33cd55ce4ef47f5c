#include "base/Text.h"

#include <algorithm>

#include "base/Cp437.h"

namespace talvor {
namespace {

bool InSet(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

}  // namespace

std::string WordOf(std::string_view text, int n, std::string_view separators) {
  std::size_t pos = 0;
  for (int k = 1; n >= 1; ++k) {
    while (pos < text.size() && InSet(text[pos], separators)) ++pos;
    if (pos == text.size()) break;
    std::size_t end = pos;
    while (end < text.size() && !InSet(text[end], separators)) ++end;
    if (k == n) return std::string(text.substr(pos, end - pos));
    pos = end;
  }
  return {};
}

std::string TrimLeft(std::string_view text, std::string_view set) {
  std::size_t pos = 0;
  while (pos < text.size() && InSet(text[pos], set)) ++pos;
  return std::string(text.substr(pos));
}

std::string TrimRight(std::string_view text, std::string_view set) {
  std::size_t end = text.size();
  while (end > 0 && InSet(text[end - 1], set)) --end;
  return std::string(text.substr(0, end));
}

std::string TrimBoth(std::string_view text, std::string_view set) {
  return TrimRight(TrimLeft(text, set), set);
}

std::string DropFirstWord(std::string_view text, std::string_view set) {
  std::size_t pos = 0;
  while (pos < text.size() && InSet(text[pos], set)) ++pos;
  while (pos < text.size() && !InSet(text[pos], set)) ++pos;
  while (pos < text.size() && InSet(text[pos], set)) ++pos;
  return std::string(text.substr(pos));
}

std::string PadOrCut(std::string_view text, std::size_t n) {
  std::string out(text.substr(0, n));
  out.resize(n, ' ');
  return out;
}

std::string TabsToBlanks(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\t', ' ');
  return out;
}

std::string ExpandTabs(std::string_view text, int n) {
  const std::size_t stop = n < 1 ? 1 : static_cast<std::size_t>(n);
  std::string out;
  for (char c : text) {
    if (c == '\t') {
      // The next character starts at the next stop of 1, n + 1, 2n + 1, ...
      out.append(stop - out.size() % stop, ' ');
    } else {
      out.push_back(c);
    }
    if (out.size() >= kMaxText) break;
  }
  if (out.size() > kMaxText) out.resize(kMaxText);
  return out;
}

uint8_t UpperChar(uint8_t c) { return cp437::ToUpper(c); }

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(UpperChar(static_cast<uint8_t>(c)));
  return out;
}

std::string TwoDigits(int n) {
  std::string digits = std::to_string(n);
  return n >= 0 && n < 10 ? "0" + digits : digits;
}

bool IsPrefixOf(std::string_view word, std::string_view name) {
  return !word.empty() && name.starts_with(word);
}

std::optional<int32_t> ParseNumber(std::string_view text) {
  // Only the first 11 characters count, and every one of them must belong to the number.
  const std::string_view t = text.substr(0, 11);
  std::size_t pos = 0;
  while (pos < t.size() && t[pos] == ' ') ++pos;
  bool negative = false;
  if (pos < t.size() && (t[pos] == '+' || t[pos] == '-')) negative = t[pos++] == '-';
  int64_t value = 0;
  if (pos < t.size() && t[pos] == '$') {
    ++pos;
    if (pos == t.size()) return std::nullopt;
    for (; pos < t.size(); ++pos) {
      const char c = t[pos];
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else return std::nullopt;
      value = value * 16 + digit;
      if (value > 0xFFFFFFFFLL) return std::nullopt;
    }
    // Hexadecimal fills the 32 bits as they stand: $FFFFFFFF is -1.
    const auto bits = static_cast<uint32_t>(value);
    const auto result = static_cast<int32_t>(bits);
    return negative ? static_cast<int32_t>(0u - bits) : result;
  }
  if (pos == t.size()) return std::nullopt;
  for (; pos < t.size(); ++pos) {
    const char c = t[pos];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > 2147483647LL) return std::nullopt;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace talvor
