#include "base/TextLines.h"

#include <climits>
#include <cstdint>
#include <cwchar>

#include "base/Cp437.h"
#include "base/Text.h"

namespace talvor {
namespace {

constexpr char kDosEndOfFile = '\x1a';
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The code point at `at` and the bytes it takes; 0 bytes when it is no UTF-8.
struct Decoded {
  char32_t code = 0;
  std::size_t length = 0;
};

Decoded DecodeAt(std::string_view s, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  std::size_t length;
  char32_t code;
  char32_t least;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return {};
  }
  if (at + length > s.size()) return {};
  for (std::size_t i = 1; i < length; ++i) {
    const uint8_t b = byte(at + i);
    if ((b & 0xC0) != 0x80) return {};
    code = (code << 6) | (b & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, length};
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const Decoded d = DecodeAt(bytes, at);
    if (d.length == 0) return false;
    at += d.length;
  }
  return true;
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const Decoded d = DecodeAt(utf8, at);
    if (d.length == 0) {
      out.push_back('?');
      ++at;
      continue;
    }
    // Below 80h code page 437 and Unicode agree on the characters a text holds;
    // the glyphs of the control codes do not turn controls into text.
    if (d.code < 0x80) {
      out.push_back(static_cast<char>(d.code));
    } else {
      const auto code = cp437::FromUnicode(d.code);
      out.push_back(code ? static_cast<char>(*code) : '?');
    }
    at += d.length;
  }
  return out;
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    const auto code = static_cast<uint8_t>(c);
    if (code < 0x80) {
      out.push_back(c);
      continue;
    }
    const char32_t u = cp437::ToUnicode(code);
    if (u < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (u >> 6)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (u >> 12)));
      out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    }
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
  return out;
}

std::string Cp437ToLocale(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  for (char c : cp437) {
    const auto code = static_cast<uint8_t>(c);
    if (code < 0x80) {
      out.push_back(c);
      continue;
    }
    const std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(cp437::ToUnicode(code)), &state);
    if (n == static_cast<std::size_t>(-1)) {
      out.push_back('?');
      state = std::mbstate_t{};
    } else {
      out.append(bytes, n);
    }
  }
  return out;
}

std::vector<std::string> TextLines(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  bytes = bytes.substr(0, bytes.find(kDosEndOfFile));
  const bool utf8 = IsUtf8(bytes);
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", at);
    const bool ended = end != std::string_view::npos;
    if (!ended) end = bytes.size();
    const std::string_view raw = bytes.substr(at, end - at);
    std::string line = utf8 ? Utf8ToCp437(raw) : std::string(raw);
    if (line.size() > kMaxText) line.resize(kMaxText);
    lines.push_back(std::move(line));
    if (!ended) break;
    at = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

}  // namespace talvor
