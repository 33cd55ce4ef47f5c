#include "rig/DirectMode.h"

#include <string>

#include "rig/Status.h"

namespace talvor {

namespace {

constexpr std::size_t kMaxDirectLine = 255;
constexpr uint8_t kDel = 127;  // what many terminals send for Backspace

bool Printable(uint8_t c) { return c >= 32 && c != kDel; }

// A bare line reader: no history and no hot keys. Extended keys and control
// characters are dropped, so an arrow never reaches the rig as an escape sequence.
std::string ReadPlainLine(Console& con) {
  std::string line;
  for (;;) {
    const Key k = con.keys.ReadKey();
    if (k.Extended()) continue;
    if (k.ch == keys::kEnter) {
      con.WriteLn();  // Enter ends the screen line as well, as a typed line does
      return line;
    }
    if (k.ch == keys::kBackspace || k.ch == kDel) {
      if (!line.empty()) {
        line.pop_back();
        con.Write("\b \b");
      }
    } else if (Printable(k.ch) && line.size() < kMaxDirectLine) {
      line += static_cast<char>(k.ch);
      con.Write(std::string(1, static_cast<char>(k.ch)));
    }
  }
}

}  // namespace

void CmdTscom(Rig& rig, const CommandLine&) {
  Console& con = rig.con;
  con.UseWholeScreen();
  con.WriteLn();
  con.Write(con.Msg(Message::DirectMode));
  con.screen.HighVideo();
  con.Write(con.Msg(Message::Exit));
  con.screen.LowVideo();
  con.WriteLn(con.Msg(Message::ToTerminate));
  con.screen.SetCursorShape(CursorShape::Normal);
  std::string line;
  do {
    con.WriteLn();
    con.Write(MessageText(Message::DirectPrompt, WithName(rig.rigSpec.name)));
    line = UpperCase(ReadPlainLine(con));
    con.WriteLn();
    std::string answer;
    // EXIT itself goes to the rig too; its outcome is shown before the mode ends.
    if (rig.link.Query(line, answer))
      con.WriteLn(rig.rigSpec.name + con.Msg(Message::RespondsWith) + answer);
    else
      con.WriteLn(rig.rigSpec.name + con.Msg(Message::NotResponding));
  } while (line != con.Msg(Message::Exit));
  con.Tell(Reaction::ScreenUsed);
}

}  // namespace talvor
