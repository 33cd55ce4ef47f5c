#pragma once
// The status panel as the rest of the program sees it: draw, refresh, redraw.
#include <cstdint>

#include "rig/Rig.h"

namespace talvor {

void DrawStatusFrame(Rig& rig);
// Polls and rewrites what changed; the clock always.
void RefreshStatus(Rig& rig);
// InvalidateStatus, then RefreshStatus.
void ForceRefresh(Rig& rig);
// When the panel is shown: DrawStatusFrame then RefreshStatus.
void RedrawStatus(Rig& rig);
// Writes the clock when its second changed; returns the clock time (ns) of the next second.
int64_t TickClock(Rig& rig);

// INFORMATION and IF: shows or hides the panel.
void CmdInformation(Rig& rig, const CommandLine& cmd);

}  // namespace talvor
