#pragma once
// Command scripts: RUN runs a file of command lines through the dispatcher,
// one after the other, each echoed first; WAIT pauses between them.
#include <vector>

#include "console/FileReader.h"

namespace talvor {

class Console;
struct CommandLine;

// The scripts RUN has open at one time, outermost first. A script that runs
// itself, directly or through others, is told by its file (device and inode),
// so that it cannot nest without end.
struct ScriptNesting {
  static constexpr std::size_t kMaxDepth = 16;
  // Which file each running level is; the identity alone, not the text.
  std::vector<FileBytes> running;
  // Ctrl-C stopped the run: every level ends after the line it is on, and only
  // the innermost says so.
  bool stopped = false;
};

// RUN name: finds the script with ".RUN" as default extension and runs its
// lines. A level more than 16 deep, or a file already running further out, is
// skipped with a warning. Ctrl-C, whoever reads it while a line runs (WAIT, a
// long operation, or the look between lines), stops every level after the
// line it is on with " RUN aborted by ^C". The look between lines takes a
// Ctrl-C alone; the other keys typed meanwhile stay waiting.
void CmdRun(Console& con, const CommandLine& cmd);

// WAIT n: pauses n milliseconds (the low 16 bits of the number: WAIT -1 is
// 65535 ms; no number, no pause). Only Ctrl-C ends it early, also one typed
// behind other keys; it alone is taken, and the keys typed meanwhile wait, in
// order, for the prompt (or the next command that reads keys).
void CmdWait(Console& con, const CommandLine& cmd);

}  // namespace talvor
