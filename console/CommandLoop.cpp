#include "console/CommandLoop.h"

#include <algorithm>

#include "console/HiRes.h"

namespace talvor {

void CommandLoop(Console& con, Dispatcher& dispatcher, std::string_view modelName,
                 const std::string& notice) {
  con.screen.HighVideo();
  con.WriteLn(con.Msg(Message::Banner));
  con.screen.LowVideo();
  con.WriteLn();
  std::size_t start = 0;
  while (start < notice.size()) {
    const std::size_t end = std::min(notice.find('\n', start), notice.size());
    con.WriteLn(std::string_view(notice).substr(start, end - start));
    start = end + 1;
  }
  con.pickerAllowed = true;
  do {
    std::string line;
    bool unfinished = false;
    do {
      // A terminal that became too short for a tall screen showed the
      // small-terminal notice until now; here, between commands, the screen can
      // safely take the terminal's new height, or go back to 25 rows when the
      // terminal has fewer than 43. A line begun at the prompt is kept.
      if (TerminalBelowScreenLines(con)) FitHiResToTerminal(con);
      if (con.PanelShown()) con.panel->Refresh();
      // Output that left its line open must not run into the prompt; a finished
      // line is not followed by an empty one.
      if (con.screen.WhereX() > 1) con.WriteLn();
      if (con.services) con.services->BeforePrompt();
      con.Write(MessageText(Message::Prompt, WithName(modelName)));
      line = ReadCommandLine(con, line, &unfinished);
    } while (unfinished);
    dispatcher.Dispatch(line);
  } while (!con.quitRequested);
}

}  // namespace talvor
