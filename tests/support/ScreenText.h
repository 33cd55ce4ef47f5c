#pragma once
// What a test reads off the in-memory screen: rows as text, trailing blanks dropped.
#include <string>
#include <vector>

#include "screen/TextScreen.h"

namespace talvor::test {

inline std::string RowOf(const TextScreen& screen, int row) {
  std::string text = screen.RowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Rows from the top down to the last one that holds anything.
inline std::vector<std::string> RowsOf(const TextScreen& screen) {
  std::vector<std::string> rows;
  for (int r = 1; r <= screen.Rows(); ++r) rows.push_back(RowOf(screen, r));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

}  // namespace talvor::test
