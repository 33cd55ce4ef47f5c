#include "console/CommandLoop.h"

#include <algorithm>

namespace talvor {

void CommandLoop(Console& con, const EditorHooks& hooks, Dispatcher& dispatcher,
                 std::string_view modelName, const std::string& notice) {
  con.screen.HighVideo();
  con.WriteLn(con.Msg(1));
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
    if (con.PanelShown()) con.panel->Refresh();
    // Output that left its line open must not run into the prompt; a finished
    // line is not followed by an empty one.
    if (con.screen.WhereX() > 1) con.WriteLn();
    con.Write(MessageText(2, WithName(modelName)));
    const std::string line = ReadCommandLine(con, hooks);
    dispatcher.Dispatch(line);
  } while (!con.quitRequested);
}

}  // namespace talvor
