#pragma once
// The exit chain run inside a test process: its final message goes into a list
// of lines and its last step throws ProgramEnded with the code instead of
// ending the process. Every other step (terminal, message, "RX", "LK0", the
// port's release) runs as in the program.
#include <string>
#include <vector>

#include "app/ExitChain.h"

namespace talvor::test {

struct ProgramEnded {
  int code;  // as the program knows it: 1111, not 87
};

inline void EndInProcess(ExitChain& chain, std::vector<std::string>& lines) {
  chain.writeLine = [&lines](const std::string& line) { lines.push_back(line); };
  chain.endProcess = [](int code) { throw ProgramEnded{code}; };
}

// Runs the chain to its end and returns the code it ended with.
inline int EndCode(ExitChain& chain, int code, int signal = 0) {
  try {
    chain.Exit(code, signal);
  } catch (const ProgramEnded& ended) {
    return ended.code;
  }
}

}  // namespace talvor::test
