#include "console/Dispatcher.h"

#include "console/BasicCommands.h"

namespace talvor {

void Dispatcher::Dispatch(std::string_view text) {
  CommandLine& cmd = con_.cmd;
  cmd.typed = std::string(text.substr(0, kMaxLine));
  cmd.line = UpperCase(cmd.typed);
  cmd.command = WordOf(cmd.line, 1, kBlankTab);
  for (const CommandEntry& entry : table_) {
    // An empty command word abbreviates every keyword, so it runs the first one.
    if (!cmd.command.empty() && !IsPrefixOf(cmd.command, entry.keyword)) continue;
    cmd.param1 = WordOf(cmd.line, 2, kBlankTab);
    cmd.param2 = WordOf(cmd.line, 3, kBlankTab);
    cmd.keyword = std::string(entry.keyword);
    if (entry.handler) {
      entry.handler();
    } else {
      NotYet(con_);
    }
    return;
  }
  con_.WriteLn(con_.Msg(4));
}

}  // namespace talvor
