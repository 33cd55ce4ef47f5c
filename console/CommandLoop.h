#pragma once
// The prompt, the line editor with its hot keys, and the loop around them.
#include <functional>
#include <string>

#include "console/Console.h"
#include "console/Dispatcher.h"

namespace talvor {

// What the editor's hot keys and idle time do; wired by the program from the rig.
struct EditorHooks {
  // Home, End, PgUp, PgDn and the four arrows (scan code); the rig decides what they do.
  std::function<void(uint8_t scan)> tuningKey;
  // Ctrl-V: send "VR".
  std::function<void()> ctrlV;
  // Ctrl-L: draw the whole terminal anew.
  std::function<void()> repaint;
  // Just before each prompt, on a line of its own: the place for news that
  // came while a command ran (the trace has stopped).
  std::function<void()> beforePrompt;
};

// Reads one line (at most 60 characters, in the case typed). `typed` is text
// the line begins with, written out first. With `unfinished` the editor also
// gives the line up when the terminal has become shorter than the screen
// (TerminalBelowScreenLines): it returns what was typed with *unfinished set,
// for the command loop to offer again on a screen that fits.
std::string ReadCommandLine(Console& con, const EditorHooks& hooks, std::string_view typed = {},
                            bool* unfinished = nullptr);

// Banner, then prompt (with the model's name), edit and dispatch until
// QuitRequested. `notice` is shown under the banner when not empty (a message
// printed before the screen was taken).
void CommandLoop(Console& con, const EditorHooks& hooks, Dispatcher& dispatcher,
                 std::string_view modelName, const std::string& notice = {});

}  // namespace talvor
