#pragma once
// SHELL, and the step it shares with DIR: the terminal lent to another
// program and taken back.
#include <string>
#include <string_view>
#include <vector>

#include "console/Console.h"

namespace talvor {

// Lends the terminal to the program `argv` and takes it back:
// 1. the status screen is hidden: the whole screen becomes the text window and
//    is cleared (the model; nobody sees it until step 5);
// 2. the terminal leaves its full-screen mode (Display::Restore), the real
//    screen is cleared and each line of `banner` is written on it;
// 3. the program runs through `Console::programRunner` on the real terminal,
//    with the user's environment and working directory; nothing else happens
//    meanwhile (no status poll);
// 4. when `keyWait`, or when the program could not be started, a line break
//    and "Press any key to continue..." go to the real terminal, where the
//    program's output still stands, and one key is read there;
// 5. the terminal is taken back and drawn from the model (Display::Resume);
// 6. a program that could not be started (fork or exec failed) is reported as
//    the warning "Dos error"; its own exit status, 127 included, never is;
// 7. the idle timer restarts, so that the next status refresh comes a full
//    period later, and the status screen is drawn again when it is shown.
// Without a terminal (`Console::terminal` null) only steps 1, 3, 6 and 7 run.
// Returns the runner's result: the exit status, 128 + the signal that ended
// the program, or a negative errno when it could not be started.
int RunOutside(Console& con, const std::vector<std::string>& argv,
               const std::vector<std::string>& banner, bool keyWait);
// The same for several programs run one after the other in step 3, under one
// lending and one key wait; a program that could not be started, or that a
// signal ended (Ctrl-C), stops the rest. Returns the result of the last one run.
int RunOutside(Console& con, const std::vector<std::vector<std::string>>& argvs,
               const std::vector<std::string>& banner, bool keyWait);

// The command processor: the environment variable SHELL when it is set and not
// empty, else /bin/sh. (Linux has no COMSPEC; one inherited from a DOS
// emulator's set-up would name a DOS path.)
std::string CommandProcessor();

// `RunCommand`: a command text (code page 437) runs as {processor, "-c", text}
// in the locale's encoding and is followed by the key wait; an empty text
// starts the processor alone, interactive, after two banner lines (the memory
// available to programs, and how to come back) and without a key wait.
int RunCommand(Console& con, std::string_view text);

// SHELL [command text]: the line as typed (Linux commands are case sensitive)
// without its first word and the blanks and tabs around the rest.
void CmdShell(Console& con, const CommandLine& cmd);

// DIR [path]: `ls -l` on the path expanded against the current directory, run
// with an argument vector and never through a shell, so that no character of
// the path is read as shell syntax. Directory parts are found without regard to
// case; a last part with "*" or "?" is matched against the directory's entries
// (NameMatches) and the matches go to `ls -ld --`, in as many runs as the
// system's limit on a program's arguments asks for; a path that is not found, or
// a pattern that matches nothing, goes to ls as typed, which says so. Then the
// key wait, as for a command of SHELL.
void CmdDir(Console& con, const CommandLine& cmd);

}  // namespace talvor
