#include "console/Scripts.h"

namespace talvor {

void CmdRun(Console& con, const CommandLine& cmd) {
  std::string name = cmd.param1;
  if (!con.ResolveFile(name, ".RUN")) return;
  con.WriteLn(" RUN " + name + ": scripts are not available in this version");
}

}  // namespace talvor
