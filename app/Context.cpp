#include "app/Context.h"

#include "rig/Commands.h"
#include "rig/StatusView.h"

namespace talvor {

Context::Context(Clock& clock, SerialPort& port, Keyboard& keys)
    : clock(clock),
      link(port, clock),
      con(screen, keys, clock, messages),
      rig(link, con),
      dispatcher(con, {}) {
  messages.name = &rig.spec.name;
  messages.offset = &rig.status.offset;
  dispatcher = Dispatcher(con, BuildCommandTable(*this));
  con.dispatch = [this](std::string_view line) { dispatcher.Dispatch(line); };
  con.redrawPanel = [this] { RedrawStatus(rig); };
  hooks.tuningKey = [this](uint8_t scan) { TuningKey(rig, scan); };
  hooks.ctrlV = [this] { SendVoice(rig); };
  hooks.refreshStatus = [this] { RefreshStatus(rig); };
  hooks.clockTick = [this] { return TickClock(rig); };
}

}  // namespace talvor
