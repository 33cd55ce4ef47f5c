#pragma once
// Reading typed frequencies, the band plan, and moving the transceiver's frequency.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/Console.h"
#include "rig/Rig.h"
#include "rig/ModelLimits.h"

namespace talvor {

enum class Direction : uint8_t { Up, Down };

// The hertz of `text` (digits, optional "." or "," decimals, optional unit HZ,
// KHZ, MHZ, GHZ or a beginning of one; kHz without a unit), cut to the 11
// digits a command carries. Nothing when the value falls outside the receive
// range of `limits` (the caller reports message 62); the range is checked when
// `checkRange` is set or when no unit fitted.
std::optional<int64_t> ParseFrequency(std::string_view text, bool checkRange, const RigSpec& rigSpec);

// The band plan's mode digit ('1'-'5') for a frequency.
char DefaultMode(int64_t hz);

// '0' VFO A, '1' VFO B, '2' memory.
void SelectVfo(Rig& rig, char function);
// A command of the family acts on the VFO in use; `act` sends one for VFO
// `vfo` ('A' or 'B'): that VFO is selected for it and the function in use
// (as RigState knows it) selected again after, its split restored where the
// model's way of selecting ends it. Nothing is selected when `vfo` is in use.
void OnVfo(Rig& rig, char vfo, const std::function<void()>& act);

// Split on or off the way the model switches it: "SP1"/"SP0", or, on a model
// that receives on the VFO FR chose and transmits on the one FT chose, on as
// receive on `receiveVfo` ('A' or 'B') and transmit on the other, off as FT set
// to the VFO the rig receives on (`receiveVfo`). False, and nothing sent, on a
// model without a split TALVOR can switch.
bool SwitchSplit(Rig& rig, bool on, char receiveVfo);

// Polls, then the current frequency in hertz (0 when it does not read).
int32_t CurrentHz(Rig& rig);
// Loads `hz` into the VFO in use; sends nothing unless the last poll saw VFO A or B.
void SendFrequency(Rig& rig, int64_t hz);
// One step on the raster the frequency range calls for; stores the step in tuningStep.
void TuneAuto(Rig& rig, Direction dir);
// Moves by `amount` Hz, wrapping at the edges of the receive range.
void TuneBy(Rig& rig, Direction dir, int32_t amount);
// One memory channel up or down, wrapping at 0 and MemCh.
void StepMemory(Rig& rig, Direction dir);
// The UP/DOWN stepping: the rig's own step, or channel to channel in memory mode.
// `count` 0 is one step, unless `countWord` (the count as typed) is not empty:
// then it was no number. Ctrl-C stops it; `quiet` leaves out the report line.
void StepUpDown(Rig& rig, Direction dir, uint16_t count, std::string_view countWord, bool quiet);

}  // namespace talvor
