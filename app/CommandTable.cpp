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
  // Every handler reaches the context's parts when it runs, not when the table
  // is built: the table may be built before the parts it names.
  auto onRig = [&ctx](void (*handler)(Rig&, const CommandLine&)) -> CommandHandler {
    return [&ctx, handler](const CommandLine& cmd) { handler(ctx.rig, cmd); };
  };
  auto onConsole = [&ctx](void (*handler)(Console&, const CommandLine&)) -> CommandHandler {
    return [&ctx, handler](const CommandLine& cmd) { handler(ctx.con, cmd); };
  };
  const CommandHandler information = [&ctx](const CommandLine& cmd) {
    CmdInformation(ctx.panel, cmd);
  };
  const CommandHandler quit = [&ctx](const CommandLine&) { CmdQuit(ctx.con); };
  return {
      {"IDENT", [&ctx](const CommandLine&) { CmdIdent(ctx.con, ctx.rig.rigSpec.name); }},
      {"DOWN", onRig(CmdDown)},
      {"DIR", onConsole(CmdDir)},
      {"TSCOM", onRig(CmdTscom)},
      {"VFO", onRig(CmdVfo)},
      {"INFORMATION", information},
      {"IF", information},
      {"LOCK", onRig(CmdLock)},
      {"MEMORY", [&ctx](const CommandLine& cmd) { CmdMemory(ctx.channels, cmd); }},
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
      {"SOUND", onConsole(CmdSound)},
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
