#pragma once
// The commands that need nothing but the console: IDENT, EXIT and SYSTEM, SOUND.
#include <string>

#include "console/Console.h"

namespace talvor {

// IDENT: names the transceiver model; no exchange with the transceiver.
void CmdIdent(Console& con, const std::string& name);
// EXIT and SYSTEM: the command loop ends after the current line.
void CmdQuit(Console& con);
// SOUND: the ON / OFF / TOGGLE switch of the warning sound.
void CmdSound(Console& con, const CommandLine& cmd);

}  // namespace talvor
