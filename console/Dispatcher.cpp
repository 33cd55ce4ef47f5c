#include "console/Dispatcher.h"

#include "console/BasicCommands.h"

namespace talvor {

CommandLine ParseCommandLine(std::string_view text) {
  CommandLine cmd;
  cmd.typed = std::string(text.substr(0, kMaxLine));
  cmd.line = UpperCase(cmd.typed);
  cmd.command = WordOf(cmd.line, 1, kBlankTab);
  cmd.param1 = WordOf(cmd.line, 2, kBlankTab);
  cmd.param2 = WordOf(cmd.line, 3, kBlankTab);
  return cmd;
}

void Dispatcher::Dispatch(std::string_view text) { Dispatch(ParseCommandLine(text)); }

void Dispatcher::Dispatch(CommandLine cmd) {
  // The console's record takes the line and its command word at once, the
  // words after it and the keyword only when an entry matches.
  const bool outer = depth_ == 0;
  if (outer) {
    con_.cmd.typed = cmd.typed;
    con_.cmd.line = cmd.line;
    con_.cmd.command = cmd.command;
  }
  for (const CommandEntry& entry : table_) {
    // An empty command word abbreviates every keyword, so it runs the first one.
    if (!cmd.command.empty() && !IsPrefixOf(cmd.command, entry.keyword)) continue;
    cmd.keyword = std::string(entry.keyword);
    if (outer) con_.cmd = cmd;
    ++depth_;
    // What the handler tells is followed once it is over, here, where every
    // line ends: the prompt's, a script's, and the lines a command runs
    // itself, so that each command's refresh comes where its line ends. A
    // line the program ends in follows nothing.
    const std::size_t told = con_.ToldSoFar();
    struct Leave {
      int& depth;
      Console& con;
      std::size_t told;
      ~Leave() {
        --depth;
        con.DropReactions(told);
      }
    } leave{depth_, con_, told};
    entry.handler(cmd);
    con_.FollowReactions(told);
    return;
  }
  con_.WriteLn(con_.Msg(Message::CommandNotFound));
}

}  // namespace talvor
