#pragma once
// MEMORY GET and MEMORY PUT: every channel to and from an editable text file.
#include <string>
#include <string_view>

#include "memory/Channels.h"
#include "rig/Cat.h"

namespace talvor {

// MEMORY GET name: loads the channels of a memory file and its includes.
void MemoryGet(Channels& channels, const CommandLine& cmd);
// MEMORY PUT name: writes every channel into a memory file.
void MemoryPut(Channels& channels, const CommandLine& cmd);

// The line PUT writes for one channel's MR record, without its line end: the
// frequency in kHz without leading zeros (at least two digits) and up to two
// decimals after ",", a TAB, the three-character mode name, a TAB.
std::string MemoryDataLine(const cat::MrAnswer& mr);
// PUT's empty channel: frequency all zeros, mode "0" and first extra digit "0".
bool EmptyForPut(const cat::MrAnswer& mr);
// A channel's frequency as DUMP and LIST show it: tens and units of MHz, kHz,
// hundreds and tens of Hz ("07.050.00").
std::string ShownFrequency(int64_t hz);

// Completes the name given to PUT (".MEM" for an empty extension, "*" for an
// empty name), lets the picker choose when it holds wildcards, and asks before
// an existing file is overwritten. On yes, `name` is the file to write as it
// stands on disk (a file found without regard to case keeps its own name; a
// new file's directory is the one on disk).
bool ChooseTargetFile(Console& con, std::string& name);
// Message 64, the name and " ? (Y/N)"; keys until Y or N (either case).
bool AskOverwrite(Console& con, const std::string& name);

// Texts of GET and PUT.
inline constexpr std::string_view kPutTerminated = "MEMORY PUT terminated";

}  // namespace talvor
