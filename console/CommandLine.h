#pragma once
// The parsed command line.
#include <string>

#include "base/Text.h"

namespace talvor {

// A typed line is cut to this many characters.
inline constexpr std::size_t kMaxLine = 60;

struct CommandLine {
  std::string line;     // upper case, cut to 60
  std::string typed;    // as typed, cut to 60, case kept (SHELL runs it)
  std::string command;  // word 1
  std::string param1;   // word 2
  std::string param2;   // word 3
  std::string keyword;  // full keyword of the matching table entry
};

}  // namespace talvor
