#include "console/BasicCommands.h"

#include "console/SwitchGrammar.h"

namespace talvor {

void Ident(Console& con, const std::string& name) { con.WriteLn(" Your unit is a " + name); }

void Quit(Console& con) { con.quitRequested = true; }

void Sound(Console& con, const CommandLine& cmd) { SwitchGrammar(con, cmd, con.soundEnabled); }

}  // namespace talvor
