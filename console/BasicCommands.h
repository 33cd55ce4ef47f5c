#pragma once
// The commands that need nothing but the console: IDENT, EXIT and SYSTEM, SOUND,
// and the notice of a keyword whose handler is not built yet.
#include <string>

#include "console/Console.h"

namespace talvor {

// IDENT: names the transceiver model; no exchange with the transceiver.
void Ident(Console& con, const std::string& name);
// EXIT and SYSTEM: the command loop ends after the current line.
void Quit(Console& con);
// SOUND: the ON / OFF / TOGGLE switch of the warning sound.
void Sound(Console& con, const CommandLine& cmd);

}  // namespace talvor
