#pragma once
// The prompt, the line editor with its hot keys, and the loop around them.
#include <string>

#include "console/Console.h"
#include "console/Dispatcher.h"

namespace talvor {

// Reads one line (at most 60 characters, in the case typed); the hot keys go
// to the console's services. `typed` is text
// the line begins with, written out first. With `unfinished` the editor also
// gives the line up when the terminal has become shorter than the screen
// (TerminalBelowScreenLines): it returns what was typed with *unfinished set,
// for the command loop to offer again on a screen that fits.
std::string ReadCommandLine(Console& con, std::string_view typed = {}, bool* unfinished = nullptr);

// Banner, then prompt (with the model's name), edit and dispatch until
// QuitRequested. `notice` is shown under the banner when not empty (a message
// printed before the screen was taken).
void CommandLoop(Console& con, Dispatcher& dispatcher, std::string_view modelName,
                 const std::string& notice = {});

}  // namespace talvor
