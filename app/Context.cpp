#include "app/Context.h"

#include "app/CommandTable.h"
#include "rig/FrequencyCommands.h"
#include "rig/Modes.h"
#include "rig/StatusView.h"

namespace talvor {

Context::Context(Clock& clock, SerialPort& port, Keyboard& keys)
    : clock(clock),
      link(port, clock),
      con(screen, keys, clock),
      rig(link, con),
      // The table's handlers only keep references to con and rig, built above.
      dispatcher(con, BuildCommandTable(*this)) {
  con.dispatch = [this](std::string_view line) { dispatcher.Dispatch(line); };
  con.redrawPanel = [this] {
    DrawStatusFrame(rig);
    ForceRefresh(rig);
  };
  hooks.tuningKey = [this](uint8_t scan) { TuningKey(rig, scan); };
  hooks.ctrlV = [this] { SendVoice(rig); };
  hooks.refreshStatus = [this] { RefreshStatus(rig); };
  hooks.clockTick = [this] { return TickClock(rig); };
}

}  // namespace talvor
