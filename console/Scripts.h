#pragma once
#include "console/Console.h"

namespace talvor {

// RUN: finds the script with ".RUN" as default extension. Running its lines
// arrives with the script support; until then an existing script is only named.
void CmdRun(Console& con, const CommandLine& cmd);

}  // namespace talvor
