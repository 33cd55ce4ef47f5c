#pragma once
// The command table walk: the first keyword that the command word abbreviates wins.
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "console/Console.h"

namespace talvor {

// A handler receives the line it was dispatched with, split and with the
// keyword of its entry filled in.
using CommandHandler = std::function<void(const CommandLine& cmd)>;

struct CommandEntry {
  std::string_view keyword;
  CommandHandler handler;  // never empty: every keyword has its handler
};

// Upper-cases `text`, cuts it to 60 characters and splits it into words.
CommandLine ParseCommandLine(std::string_view text);

class Dispatcher {
 public:
  Dispatcher(Console& con, std::vector<CommandEntry> table) : con_(con), table_(std::move(table)) {}
  // A line as typed, read from a script or carried by a function key.
  void Dispatch(std::string_view text);
  // A line already split, run as it stands: start-up's own "RUN" line, whose
  // file name keeps its case and its length.
  void Dispatch(CommandLine cmd);
  std::span<const CommandEntry> Table() const { return table_; }

 private:
  Console& con_;
  std::vector<CommandEntry> table_;
  // Lines dispatched from inside a handler (scripts, VFOMEMORY, MODE TOGGLE)
  // leave the console's record of the outer line alone.
  int depth_ = 0;
};

}  // namespace talvor
