#include "console/BasicCommands.h"

#include "console/SwitchGrammar.h"

namespace talvor {

void CmdIdent(Console& con, const std::string& name) { con.WriteLn(" Your unit is a " + name); }

void CmdQuit(Console& con) { con.quitRequested = true; }

void CmdSound(Console& con, const CommandLine& cmd) { SwitchGrammar(con, cmd, con.soundEnabled); }

}  // namespace talvor
