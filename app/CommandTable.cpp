#include "app/CommandTable.h"

#include "app/Context.h"
#include "console/BasicCommands.h"
#include "console/ColorCommands.h"
#include "console/HelpViewer.h"
#include "console/HiRes.h"
#include "console/Scripts.h"
#include "console/ShellCommands.h"
#include "rig/DirectMode.h"
#include "rig/FrequencyCommands.h"
#include "memory/MemoryCommand.h"
#include "rig/Modes.h"
#include "rig/StatusView.h"
#include "rig/Switches.h"

namespace talvor {

std::vector<CommandEntry> BuildCommandTable(Context& ctx) {
  Console& con = ctx.con;
  Rig& rig = ctx.rig;
  // A handler of the transceiver room, on the program's rig.
  auto onRig = [&rig](void (*handler)(Rig&, const CommandLine&)) -> CommandHandler {
    return [&rig, handler](const CommandLine& cmd) { handler(rig, cmd); };
  };
  auto onConsole = [&con](void (*handler)(Console&, const CommandLine&)) -> CommandHandler {
    return [&con, handler](const CommandLine& cmd) { handler(con, cmd); };
  };
  const CommandHandler information = [&ctx](const CommandLine& cmd) {
    CmdInformation(ctx.panel, cmd);
  };
  const CommandHandler quit = [&con](const CommandLine&) { Quit(con); };
  return {
      {"IDENT", [&](const CommandLine&) { Ident(con, rig.limits.name); }},
      {"DOWN", onRig(CmdDown)},
      {"DIR", onConsole(CmdDir)},
      {"TSCOM", onRig(CmdTscom)},
      {"VFO", onRig(CmdVfo)},
      {"INFORMATION", information},
      {"IF", information},
      {"LOCK", onRig(CmdLock)},
      {"MEMORY", [&channels = ctx.channels](const CommandLine& cmd) { CmdMemory(channels, cmd); }},
      {"MODE", onRig(CmdMode)},
      {"RX", onRig(CmdRx)},
      {"RIT", onRig(CmdRit)},
      {"SCAN", onRig(CmdScan)},
      {"SPLIT", onRig(CmdSplit)},
      {"TX", onRig(CmdTx)},
      {"UP", onRig(CmdUp)},
      {"XIT", onRig(CmdXit)},
      {"SYSTEM", quit},
      {"HELP", onConsole(CmdHelp)},
      {"??", onConsole(CmdHelp)},
      {"RUN", onConsole(CmdRun)},
      {"STEP", onRig(CmdStep)},
      {"EXIT", quit},
      {"SOUND", onConsole(Sound)},
      {"COLOR", onConsole(CmdColor)},
      {"SHELL", onConsole(CmdShell)},
      {"HIRES", onConsole(CmdHiRes)},
      {"WAIT", onConsole(CmdWait)},
      {"SET", onConsole(CmdSet)},
      {"PTT", onRig(CmdPtt)},
      {"VFOMEMORY", onRig(CmdVfoMemory)},
  };
}

}  // namespace talvor
