#pragma once
// The simulator's own knowledge of the transceivers of this family: what each
// one calls itself, how its memory is laid out, which modes and frequencies it
// takes. Kept apart from the client's description file on purpose: a simulator
// that read the client's limits would agree with the client even when both are
// wrong.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace talvor::sim {

struct FrequencyRange {
  int64_t minHz = 0;
  int64_t maxHz = 0;
};

// How a rig keeps its memory channels in MR and MW.
enum class MemoryForm : uint8_t {
  Family,  // 23 characters, bank digit and two channel digits
  Later,   // 41 characters and a name of up to 8; three plain channel digits
  None,    // no MR or MW
};

// What SP does on the rig.
enum class SplitCommand : uint8_t {
  Switch,    // SP1 and SP0 switch split on and off
  Ignored,   // taken and ignored: split is FR and FT's business
  TwoStep,   // SP1 starts a split set-up, the SP0 after it turns split on
};

struct RigModel {
  std::string_view id;    // the three digits of the identity answer, "004"
  std::string_view name;  // "TS-440S"
  // The --model word of a rig that shares its identity with another ("qmx");
  // empty for the rig the identity belongs to.
  std::string_view key = {};
  int channels = 100;     // memory channel indexes 0 .. channels - 1
  int banks = 1;          // 1: no bank digit in use (it is sent as "0")
  int splitFrom = 100;    // first channel index that keeps transmit data too
  char maxMode = '6';     // highest mode digit the rig takes ("1" LSB .. "7" CWN)
  std::array<FrequencyRange, 3> rx{};  // receive ranges; unused ones are {0, 0}
  int64_t stepHz = 10;    // what one UP or DN moves a VFO
  bool transmitter = true;
  bool splitFunctions = false;  // FR and FT select the functions instead of FN
  int64_t powerOnHz[2] = {14'250'000, 7'050'000};  // VFO A, VFO B
  char powerOnMode[2] = {'2', '1'};
  // The mode digits the rig takes besides "1" to maxMode (the later rigs' 9, FSK-R).
  std::string_view moreModes = {};
  MemoryForm memory = MemoryForm::Family;
  // The later layout's hundreds place for a channel below 100: what MR answers
  // there (the TS-590S/SG a blank, the TS-2000 and TS-480 "0"), and whether MR,
  // MW and MC take a blank there as well as "0".
  char laterHundreds = '0';
  bool takesBlankHundreds = false;
  SplitCommand splitCommand = SplitCommand::Switch;
  // The IF answer's length before ";": 37, or the kits' 38 and 40, which widen
  // the offset field.
  int ifLength = 37;
  // The family answers an empty or unknown command with "?;"; the later rigs
  // let the empty one go unanswered, and the kits every one they do not know.
  bool answersEmpty = true;
  bool answersUnknown = true;

  int ChannelsPerBank() const { return channels / banks; }
  // The three characters the rig uses for a channel: bank digit and two digits.
  std::string ChannelText(int index) const;
  // The same as an MR answer carries them.
  std::string MemoryChannelText(int index) const;
  // The channel a command names, or nothing when this rig has no such channel.
  // Without banks the bank character is not looked at (the rigs ignore it); with
  // banks "0" and a blank stand for the first bank.
  std::optional<int> ChannelIndex(std::string_view text) const;
  bool InRange(int64_t hz) const;
  // The receive range that holds hz, if any.
  std::optional<FrequencyRange> RangeOf(int64_t hz) const;
  bool HasSplitData(int index) const { return index >= splitFrom && index < channels; }
  bool TakesMode(char mode) const;
};

std::span<const RigModel> AllModels();
// Nothing when the identity digits (or a kit's word) name no model of the table.
const RigModel* FindModel(std::string_view id);
// The TS-440S.
const RigModel& DefaultModel();

}  // namespace talvor::sim
