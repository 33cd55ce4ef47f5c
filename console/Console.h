#pragma once
// Console services shared by every command handler: line output through the
// text screen, coloured writing, warnings, pauses, questions, key polling,
// file lookup, and the switches that live for the whole run.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Messages.h"
#include "console/CommandLine.h"
#include "console/FKeyTable.h"
#include "base/Clock.h"
#include "console/FileReader.h"
#include "console/Panel.h"
#include "console/ProgramRunner.h"
#include "console/Scripts.h"
#include "screen/ColorScheme.h"
#include "screen/Terminal.h"
#include "screen/TextScreen.h"

namespace talvor {

enum class PollResult : uint8_t { KeyDelete = 9, KeyNone = 10, KeyOther = 11, KeyAbort = 12 };

class Console {
 public:
  Console(TextScreen& screen, Keyboard& keys, Clock& clock) : screen(screen), keys(keys), clock(clock) {}
  // The seams below point into this object; a copy would share the original's.
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  TextScreen& screen;
  Keyboard& keys;
  Clock& clock;

  // --- platform seams: the disk and fork/exec unless a test puts in its own ---
  DiskFileReader diskFiles;
  ExecProgramRunner execPrograms;
  // Every file read whole (TALVOR.ID, memory files, scripts, help) is read here.
  FileReader* fileReader = &diskFiles;
  // SHELL and DIR start their programs here.
  ProgramRunner* programRunner = &execPrograms;

  // --- run-wide state ---
  ColorScheme scheme;
  FKeyTable fkeys;
  // The line typed at the prompt (or carried by a function key); lines that a
  // handler dispatches itself, script lines among them, do not replace it.
  CommandLine cmd;
  std::string previousLine = "IDENT";
  bool colorEnabled = true;
  bool soundEnabled = true;
  bool pickerAllowed = false;
  bool quitRequested = false;
  bool hiResEnabled = false;
  std::string programDir;  // empty, or an absolute directory ending in "/"
  // The user's own directory of data files, looked in before programDir for
  // each of them (app/DataFiles.h); empty, or absolute ending in "/".
  std::string userDir;
  // The scripts running now (console/Scripts.cpp).
  ScriptNesting scripts;
  // Every Ctrl-C PollKey has handed out: a script stops after a line in which
  // anybody took one.
  uint64_t abortKeysPolled = 0;
  // HELP's file: start-up puts programDir in front; found without regard to case.
  std::string helpFile = "TALVOR.HLP";
  // Time of day for the panel clock; tests fix it.
  std::function<std::time_t()> wallClock = [] { return std::time(nullptr); };

  // --- wired from above ---
  // Sleeps until a clock time without busy-waiting (WAIT, pauses, box animation).
  std::function<void(int64_t deadlineNs)> sleepUntil;
  // Ends the program through the exit chain (I/O errors: errno).
  std::function<void(int code)> exitProgram;
  // Ends the program through the exit chain for a file that could not be
  // opened, created, read or written: exit code errno, and a final message
  // that names the file (as on disk) and the system's reason.
  std::function<void(int error, const std::string& diskName)> fileFailed;
  // The status panel; none in a console that has no transceiver behind it.
  Panel* panel = nullptr;
  // The terminal, for the commands that lend it to another program (SHELL,
  // DIR); none before the screen is taken.
  LendableDisplay* terminal = nullptr;
  // Runs a command line through the dispatcher (scripts, VFOMEMORY, MODE TOGGLE).
  std::function<void(std::string_view line)> dispatch;
  // Rows of the terminal the screen is shown on (HIRES); not wired: no
  // terminal, and no tall screen to be had.
  std::function<int()> terminalRows;
  // The file picker on a pattern: puts the chosen file into `name` or empties it
  // (ChooseFile, console/FilePicker.h, wired by the program's context). A console
  // without it, as in a tool, reports a missing file as at start-up.
  std::function<bool(std::string& name)> pickFile;
  // Serves, without waiting, what other station software has asked of the rig
  // meanwhile (TALVOR_SERVE). PollKey calls it: a long operation looks at the
  // keyboard between its steps, and that is where a request may go in.
  std::function<void()> serveWaiting;

  // The panel holds the top of the screen.
  bool PanelShown() const { return panel != nullptr && panel->Shown(); }

  // --- what the commands did ---
  // A handler tells what it changed; the dispatcher has the panel follow it
  // when the handler's line is over.
  void Tell(Reaction reaction) { told_.push_back(reaction); }
  // How much has been told so far: a line's own reactions are what is told
  // after it began.
  std::size_t ToldSoFar() const { return told_.size(); }
  // The panel follows, in order, what was told since `since`; the rest stays.
  // A console without a panel has nothing to follow.
  void FollowReactions(std::size_t since = 0);
  // What was told since `since` goes unfollowed (a line the program ended in).
  void DropReactions(std::size_t since) {
    if (since < told_.size()) told_.resize(since);
  }

  // --- output ---
  void Write(std::string_view text) { screen.Write(text); }
  void WriteLn(std::string_view text = {}) { screen.WriteLn(text); }
  static std::string Msg(Message m) { return MessageText(m); }
  void WriteColored(std::string_view text, uint8_t color);
  void WriteLnColored(std::string_view text, uint8_t color);
  // Foreground of `e` when colour is on; nothing otherwise.
  void SetForeground(Element e);
  void RestoreNormText();
  void ShowWarning(std::string_view text);
  // Message 120 until a key comes; true when the key was Ctrl-C.
  bool PauseForKey();
  void PauseAndRedraw();
  bool Confirm(std::string_view text);
  PollResult PollKey();
  // Looks for a Ctrl-C among the waiting keys, wherever it stands, and takes
  // that one alone: the keys typed before and behind it stay for the prompt.
  // Counted with those PollKey hands out. Never waits.
  bool TakeAbortKey();
  // Reads one key, blocking.
  Key WaitForKey();
  // Pause of ms milliseconds.
  void SleepMs(uint32_t ms);
  // A file error ends the program: through fileFailed, or with the bare errno
  // through exitProgram where nothing names files. Returns only when neither
  // ends the program (a console without an exit chain).
  void FileFailed(int error, const std::string& diskName);

  // Sounds: the terminal bell stands for the PC speaker.
  void FullLineClick() { screen.RingBell(); }
  void WarningSound(int count);

  // The whole screen becomes the text window and is cleared.
  void UseWholeScreen();

  // Completes `name` with `defaultExt` and looks it up (console/Files.cpp):
  // true when `name` then holds a usable file, as found on disk.
  bool ResolveFile(std::string& name, std::string_view defaultExt);

 private:
  std::vector<Reaction> told_;
};

}  // namespace talvor
