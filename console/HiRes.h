#pragma once
// HIRES: the tall screen. The PC switched to its 43- or 50-line text mode; a
// terminal offers its own height instead, when it has at least 43 rows. The
// screen's rows are `ScreenLines`; the panel and the command area follow them.
#include "console/Console.h"

namespace talvor {

inline constexpr int kNormalScreenLines = 25;
// The EGA's 43 lines: the fewest a tall screen has.
inline constexpr int kHiResMinRows = 43;

// `HiResCapable`: the terminal has at least 43 rows.
bool HiResCapable(const Console& con);

// HIRES [ON | OFF | TOGGLE]: on a terminal that is not capable only the warning
// of message 24, whatever the parameter; otherwise the switch rule, where ON
// makes the screen as tall as the terminal and OFF gives it 25 rows.
void CmdHiRes(Console& con, const CommandLine& cmd);

// The screen has more than 25 rows and the terminal has become shorter than
// the screen (the terminal shows the small-terminal notice).
bool TerminalBelowScreenLines(const Console& con);

// What HIRES OFF does, without its confirmation: for a terminal that has
// become too short. Only between commands, when no saved region is open.
void LeaveHiRes(Console& con);

// For a terminal that has become shorter than the tall screen: one that still
// has 43 rows or more gets a screen of its new height and HIRES stays on (as
// HIRES ON there would give, without the confirmation); a shorter one gets
// LeaveHiRes. Only between commands, when no saved region is open.
void FitHiResToTerminal(Console& con);

}  // namespace talvor
