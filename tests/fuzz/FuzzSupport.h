#pragma once
// What the fuzz targets share: a check that stops the run with the input's
// finding, a reader that cuts an input into the parts a target wants, the
// screen's own rules, and the private directory and shipped data files of a
// target that looks files up.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

#include "screen/TextScreen.h"

// Every target is also linked with the replay main of the ordinary build, which
// calls this for each stored input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace talvor::fuzz {

// A property that must hold for every input. Abort, so that libFuzzer keeps the
// input as a crash and the replay of a stored input fails.
[[noreturn]] inline void Fail(const char* file, int line, const char* what,
                              const std::string& detail) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
  if (!detail.empty()) std::fprintf(stderr, "  %s\n", detail.c_str());
  std::fflush(stderr);
  std::abort();
}

#define FUZZ_CHECK(cond, detail)                                          \
  do {                                                                    \
    if (!(cond)) ::talvor::fuzz::Fail(__FILE__, __LINE__, #cond, detail); \
  } while (0)

// The input as bytes, taken from the front.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}
  explicit Input(std::string_view bytes) : rest_(bytes) {}

  bool Empty() const { return rest_.empty(); }
  std::string_view Rest() const { return rest_; }
  // The next byte, 0 once there is none.
  uint8_t Byte() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<uint8_t>(rest_[0]);
    rest_.remove_prefix(1);
    return b;
  }
  // Up to the next `separator` (dropped) or the end.
  std::string_view Until(char separator) {
    const size_t at = rest_.find(separator);
    const std::string_view part = rest_.substr(0, at);
    rest_.remove_prefix(at == std::string_view::npos ? rest_.size() : at + 1);
    return part;
  }

 private:
  std::string_view rest_;
};

// Printable form of a text for a finding's message.
inline std::string Shown(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

// The screen keeps to 80 columns and ScreenLines rows: its window and its cursor
// lie inside, and the cells are exactly that many (a cell written outside would
// have stopped the checked build already).
inline void CheckScreen(const TextScreen& screen) {
  const Rect w = screen.WindowRect();
  const std::string where = "window " + std::to_string(w.left) + "," + std::to_string(w.top) + "-" +
                            std::to_string(w.right) + "," + std::to_string(w.bottom) + " cursor " +
                            std::to_string(screen.CursorColumn()) + "," +
                            std::to_string(screen.CursorRow()) + " rows " +
                            std::to_string(screen.Rows());
  FUZZ_CHECK(w.left >= 1 && w.left <= w.right && w.right <= TextScreen::kColumns, where);
  FUZZ_CHECK(w.top >= 1 && w.top <= w.bottom && w.bottom <= screen.Rows(), where);
  FUZZ_CHECK(screen.CursorColumn() >= 1 && screen.CursorColumn() <= TextScreen::kColumns, where);
  FUZZ_CHECK(screen.CursorRow() >= 1 && screen.CursorRow() <= screen.Rows(), where);
}

// A data file shipped with the program (data/), read once per process: the
// targets hand it to the program through the file seam.
std::string ShippedFile(const std::string& name);

// A directory of this process's own, made at the first call and removed when
// the process ends normally, holding an empty file of each name in `files` (the
// lookup sees them on disk; their contents come through the file seam). Ends
// in "/".
std::string PrivateDir(std::initializer_list<const char*> files);

}  // namespace talvor::fuzz
