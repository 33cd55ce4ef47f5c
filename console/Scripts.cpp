#include "console/Scripts.h"

namespace talvor {

void CmdRun(Console& con) {
  std::string name = con.cmd.param1;
  if (!con.ResolveFile(name, ".RUN")) return;
  con.WriteLn(" RUN " + name + ": scripts are not available in this version");
}

}  // namespace talvor
