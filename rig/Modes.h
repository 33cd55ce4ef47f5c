#pragma once
// Mode names and mode words; MODE, TX, RX, PTT and the Ctrl-V voice key.
#include <array>
#include <string_view>

#include "rig/Rig.h"

namespace talvor {

// Indexed by the mode digit of "MD" and of the IF answer.
inline constexpr std::array<std::string_view, 8> ModeNames{"   ", "LSB", "USB", "CW ",
                                                           "FM ", "AM ", "FSK", "CWN"};

// The three-character name of a mode character; anything that is no digit 0-7
// shows as three blanks.
std::string_view ModeName(char modeDigit);
// The model's name of a mode digit, three characters; a digit it has no name
// for shows as three blanks.
std::string_view ModeName(char modeDigit, const RigSpec& rigSpec);
// The digit of the first mode word that `text` begins, '0' when none (or empty).
char ParseMode(std::string_view text);

void CmdMode(Rig& rig, const CommandLine& cmd);
// TX's rule: polls, then whether the transmitter may be keyed on the frequency
// it would transmit on (the other side's with split). Sends nothing else.
bool TransmitAllowed(Rig& rig);
// The same rule on `status`, which holds the frequency in use: nothing is
// polled; with split the other side's frequency is read when it is not known.
bool TransmitAllowedOn(Rig& rig, const RigStatus& status);
void CmdTx(Rig& rig, const CommandLine& cmd);
void CmdRx(Rig& rig, const CommandLine& cmd);
void CmdPtt(Rig& rig, const CommandLine& cmd);
// Ctrl-V at the prompt.
void SendVoice(Rig& rig);

}  // namespace talvor
