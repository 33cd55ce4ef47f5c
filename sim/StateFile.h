#pragma once
// The rig's state as a plain text file, so that a test can preset the simulator
// and read what it holds while it runs or after it is gone.
//
// One setting a line, words separated by blanks; "#" starts a comment line.
// Frequencies are in Hz, modes are the protocol's mode digits, channels are
// channel indexes from 0 (not the bank and channel text of the protocol).
//
//   model 004              the identity (used when no --model is given)
//   vfoa 14250000 2        VFO A frequency and mode
//   vfob 7050000 1         VFO B
//   function 0             0 VFO A, 1 VFO B, 2 memory
//   txfunction 0           transmit function (TS-950S, TS-850S)
//   channel 5              selected memory channel
//   offset -120            RIT/XIT offset in Hz (-9990 .. 9990)
//   rit 0   xit 0   lock 0   scan 0   split 0   transmit 0   autoinfo 0
//   memory 5 14250000 2 00000     receive data of a channel (the five further
//                                 digits are optional)
//   memorytx 95 14300000 2        transmit data of a split channel
//
// Channels without a memory line are empty. Settings left out keep their
// power-on values.
#include <string>
#include <string_view>

#include "sim/RigCore.h"

namespace talvor::sim {

std::string StateText(const RigCore& core);
// Powers the rig on and applies the text. On failure `error` names the line.
bool ApplyStateText(std::string_view text, RigCore& core, std::string& error);
// The identity digits of the text's model line, or empty.
std::string StateModelId(std::string_view text);

bool ReadTextFile(const std::string& path, std::string& text, std::string& error);
// Writes the whole state to a temporary file beside `path` and renames it, so
// that a reader never sees half a file.
bool SaveStateFile(const std::string& path, const RigCore& core, std::string& error);

}  // namespace talvor::sim
