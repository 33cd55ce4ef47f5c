#include "app/CommandTable.h"

#include "app/Context.h"
#include "console/BasicCommands.h"
#include "console/ColorCommands.h"
#include "console/Scripts.h"
#include "rig/DirectMode.h"
#include "rig/FrequencyCommands.h"
#include "rig/Modes.h"
#include "rig/StatusView.h"
#include "rig/Switches.h"

namespace talvor {

std::vector<CommandEntry> BuildCommandTable(Context& ctx) {
  Console& con = ctx.con;
  Rig& rig = ctx.rig;
  auto notYet = [&con] { NotYet(con); };
  return {
      {"IDENT", [&] { Ident(con, rig.limits.name); }},
      {"DOWN", [&] { CmdDown(rig); }},
      {"DIR", notYet},
      {"TSCOM", [&] { CmdTscom(rig); }},
      {"VFO", [&] { CmdVfo(rig); }},
      {"INFORMATION", [&] { CmdInformation(rig); }},
      {"IF", [&] { CmdInformation(rig); }},
      {"LOCK", [&] { CmdLock(rig); }},
      {"MEMORY", notYet},
      {"MODE", [&] { CmdMode(rig); }},
      {"RX", [&] { CmdRx(rig); }},
      {"RIT", [&] { CmdRit(rig); }},
      {"SCAN", [&] { CmdScan(rig); }},
      {"SPLIT", [&] { CmdSplit(rig); }},
      {"TX", [&] { CmdTx(rig); }},
      {"UP", [&] { CmdUp(rig); }},
      {"XIT", [&] { CmdXit(rig); }},
      {"SYSTEM", [&] { Quit(con); }},
      {"HELP", notYet},
      {"??", notYet},
      {"RUN", [&] { CmdRun(con); }},
      {"STEP", [&] { CmdStep(rig); }},
      {"EXIT", [&] { Quit(con); }},
      {"SOUND", [&] { Sound(con); }},
      {"COLOR", [&] { CmdColor(con); }},
      {"SHELL", notYet},
      {"HIRES", notYet},
      {"WAIT", notYet},
      {"SET", [&] { CmdSet(con); }},
      {"PTT", [&] { CmdPtt(rig); }},
      {"VFOMEMORY", [&] { CmdVfoMemory(rig); }},
  };
}

}  // namespace talvor
