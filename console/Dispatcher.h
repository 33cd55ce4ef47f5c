#pragma once
// The command table walk: the first keyword that the command word abbreviates wins.
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "console/Console.h"

namespace talvor {

struct CommandEntry {
  std::string_view keyword;
  std::function<void()> handler;
};

class Dispatcher {
 public:
  Dispatcher(Console& con, std::vector<CommandEntry> table) : con_(con), table_(std::move(table)) {}
  // Upper-cases, cuts to 60, splits into the console's CommandLine and runs the handler.
  void Dispatch(std::string_view text);
  std::span<const CommandEntry> Table() const { return table_; }

 private:
  Console& con_;
  std::vector<CommandEntry> table_;
};

}  // namespace talvor
