#pragma once
// Console services shared by every command handler: line output through the
// text screen, coloured writing, warnings, pauses, questions, key polling,
// file lookup, and the switches that live for the whole run.
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Messages.h"
#include "console/CommandLine.h"
#include "console/ConsoleServices.h"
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

// Sleeps until `deadlineNs` on `clock` in the plainest way, blocking: a
// console with nothing around it.
void SleepPlainly(Clock& clock, int64_t deadlineNs);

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

  // --- above the console ---
  // The run and the program's context; none in a console on its own.
  ConsoleServices* services = nullptr;
  // The status panel; none in a console that has no transceiver behind it.
  Panel* panel = nullptr;

  // The services, each as a console on its own has it when there are none.
  void SleepUntil(int64_t deadlineNs);
  void ExitProgram(int code) {
    if (services) services->ExitProgram(code);
  }
  bool Dispatch(std::string_view line) { return services && services->Dispatch(line); }
  std::optional<bool> PickFile(std::string& name) {
    return services ? services->PickFile(name) : std::nullopt;
  }
  int TerminalRows() const { return services ? services->TerminalRows() : 0; }
  LendableDisplay* Terminal() const { return services ? services->Terminal() : nullptr; }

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
  // A file error ends the program through the services. Returns only when
  // they do not end it (a console without an exit chain).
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
