#pragma once
// What the console reaches above itself, through one interface: the run that
// holds it (sleeping, ending, the terminal, serving other station software)
// and the program's context (the dispatcher, the file picker, the rig's hot
// keys). A console with none, in a tool or a test of one service, does
// without: it sleeps plainly, does not end, has no terminal and dispatches
// nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvor {

class LendableDisplay;

// What the run gives: the program's Station, or a test's fake.
class RunServices {
 public:
  virtual ~RunServices() = default;
  // Sleeps until a clock time without busy-waiting (WAIT, pauses, box animation).
  virtual void SleepUntil(int64_t deadlineNs) = 0;
  // Ends the program through the exit chain (an I/O error: errno; a rig that
  // stopped answering: 1111).
  virtual void ExitProgram(int code) = 0;
  // Ends the program through the exit chain for a file that could not be
  // opened, created, read or written: exit code errno, and a final message
  // that names the file (as on disk) and the system's reason.
  virtual void FileFailed(int error, const std::string& diskName) = 0;
  // Rows of the terminal the screen is shown on (HIRES); 0 while there is none.
  virtual int TerminalRows() = 0;
  // The terminal, for the commands that lend it to another program (SHELL,
  // DIR); none before the screen is taken.
  virtual LendableDisplay* Terminal() = 0;
  // Serves, without waiting, what other station software has asked of the rig
  // meanwhile (TALVOR_SERVE). PollKey calls it: a long operation looks at the
  // keyboard between its steps, and that is where a request may go in.
  virtual void ServeWaiting() = 0;
  // Ctrl-L at the prompt: the whole terminal drawn anew.
  virtual void Repaint() = 0;
  // Just before each prompt, on a line of its own: the place for news that
  // came while a command ran (the trace has stopped).
  virtual void BeforePrompt() = 0;
};

// What the console needs: the run's services and what the program's context
// adds to them.
class ConsoleServices : public RunServices {
 public:
  // Runs a command line through the dispatcher (scripts, VFOMEMORY, MODE
  // TOGGLE, COLOR); false when there is none to run it.
  virtual bool Dispatch(std::string_view line) = 0;
  // The file picker on a pattern: puts the chosen file into `name` or empties
  // it, and says whether one was chosen; nothing when there is no picker (a
  // missing file is then reported as at start-up).
  virtual std::optional<bool> PickFile(std::string& name) = 0;
  // Home, End, PgUp, PgDn and the four arrows at the prompt (scan code): the
  // rig decides what they do. False when nothing took the key.
  virtual bool TuningKey(uint8_t scan) = 0;
  // Ctrl-V at the prompt: the voice announcement.
  virtual void SendVoice() = 0;
};

}  // namespace talvor
