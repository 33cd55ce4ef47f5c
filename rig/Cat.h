#pragma once
// The family's language: every command text TALVOR sends and every answer it
// reads. Encoders give the text of a command; decoders turn an answer into
// numbers (hertz, mode and function characters, channel indexes, flags). The
// answers' layouts stand once, as tables of fields, in Cat.cpp; nothing else
// writes a command's letters and digits or looks at an answer's positions.
// Stands on base/ only: a channel's text needs the channels a bank holds,
// which the caller gives from its model's limits.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvor::cat {

// How a model reads and writes its memory channels, and numbers them.
enum class MemoryLayout : uint8_t {
  Family,  // the family's MR/MW of 23 characters; a bank digit and two channel digits
  Later,   // the later rigs' MR/MW of 41 characters and a name; three channel digits
  None,    // no layout TALVOR knows: memory transfers are not offered
};
struct MemoryFormat {
  MemoryLayout layout = MemoryLayout::Family;
  int channelsPerBank = 100;
};

// Frequencies go out and come in as this many digits of hertz.
inline constexpr std::size_t kHzDigits = 11;
// The lengths of the answers whose length is fixed, with their ";".
inline constexpr std::size_t kIfAnswerBytes = 37 + 1;
inline constexpr std::size_t kFrequencyAnswerBytes = 13 + 1;

// --- Encoders ---

std::string ReadIdentity();           // "ID"
std::string AutoInformationOff();     // "AI0"
std::string ReadStatus();             // "IF"
// "FA" or "FB" for `vfo` 'A' or 'B'.
std::string ReadVfoFrequency(char vfo);
// "FA"/"FB" and the hertz in 11 digits (more when it has more; below 0 as 0).
std::string SetVfoFrequency(char vfo, int64_t hz);
std::string SetMode(char modeDigit);  // "MD" + digit
// The function ('0' VFO A, '1' VFO B, '2' memory) with "FN"; the models that
// keep receive and transmit function apart take "FR" and "FT" instead.
std::string SelectFunction(char functionDigit);
std::string SelectReceiveFunction(char functionDigit);
std::string SelectTransmitFunction(char functionDigit);
// One half of a memory channel ('0' receive data, '1' transmit data).
std::string ReadMemory(char half, int channel, int channelsPerBank);
std::string ReadMemory(char half, int channel, const MemoryFormat& format);
// The half written with frequency and mode, the five further digits zero;
// hertz 0 and mode '0' empty the channel.
std::string WriteMemory(char half, int channel, int64_t hz, char modeDigit, int channelsPerBank);
// In the layout of `format`; the later layout also stores `name` (cut to the
// characters it holds, ";" left out), the family's has no place for one.
std::string WriteMemory(char half, int channel, int64_t hz, char modeDigit, const MemoryFormat& format,
                        std::string_view name = {});
std::string SelectChannel(int channel, int channelsPerBank);  // "MC"
std::string SelectChannel(int channel, const MemoryFormat& format);
std::string ReadLock();                 // "LK"
std::string Lock(bool on);              // "LK1" / "LK0"
std::string Scan(bool on);              // "SC1" / "SC0"
std::string Split(bool on);             // "SP1" / "SP0"
std::string Rit(bool on);               // "RT1" / "RT0"
std::string Xit(bool on);               // "XT1" / "XT0"
std::string ClearRit();                 // "RC"
std::string RitStep(bool up);           // "RU" / "RD"
std::string Step(bool up);              // "UP" / "DN"
std::string Transmit();                 // "TX"
std::string Receive();                  // "RX"
std::string Voice();                    // "VR"

// --- Decoders ---

// The hertz of a 13-character FA or FB answer; nothing for any other length,
// 0 when its digits do not read.
std::optional<int64_t> DecodeFrequencyAnswer(std::string_view answer);

// The fields of an IF answer: the family's 37 characters, or the 38 to 40 of
// kits that widen its offset field. The frequency stands in the same place in
// all of them; in a wider answer the offset cannot be read (it stays empty and
// 0) and the fields after it are read where the widening moved them.
inline constexpr std::size_t kShortestIf = 37, kLongestIf = 40;
struct IfAnswer {
  int64_t hz = 0;        // 0 when the digits do not read: not known
  std::string offset;    // the offset's characters as the panel shows them: "+0.12"
  int64_t offsetHz = 0;  // the same offset in hertz (120); 0 when it does not read
  bool ritEnabled = false, xitEnabled = false;
  uint8_t channel = 0;   // the channel index
  bool transmitting = false;
  char mode = 0;         // the mode digit as received
  char vfoFunction = ' ';  // 'A', 'B', 'M', or ' ' for anything else
  bool scanning = false, split = false;
};
std::optional<IfAnswer> DecodeIf(std::string_view answer, int channelsPerBank);
std::optional<IfAnswer> DecodeIf(std::string_view answer, const MemoryFormat& format);

// An MR answer (one half of a memory channel): the family's 23 characters, or
// the later layout's 41 and a name of up to 8.
struct MrAnswer {
  char half = '0';       // '0' receive data, '1' transmit data
  uint8_t channel = 0;   // the channel index the rig answered for
  int64_t hz = 0;        // 0 when the digits do not read
  char mode = '0';       // '0' an empty channel
  char firstExtra = '0'; // the first of the five further digits
  std::string name;      // the channel's name (later layout), trailing blanks cut
  bool Empty() const { return mode == '0'; }
};
std::optional<MrAnswer> DecodeMr(std::string_view answer, int channelsPerBank);
std::optional<MrAnswer> DecodeMr(std::string_view answer, const MemoryFormat& format);
// Whether `answer` is the record that ReadMemory(half, index) asked for: that
// half of that channel, with a frequency of digits only. A rig without banks
// names its channels with the bank digit "0" or a blank.
bool ReadsChannel(std::string_view answer, char half, int index, int channelsPerBank);
bool ReadsChannel(std::string_view answer, char half, int index, const MemoryFormat& format);

// Whether an answer to "LK" says the front panel is locked.
bool DecodeLock(std::string_view answer);

// The model digits of an identity answer ("ID004" gives "004"; fewer when short).
std::string IdentityDigits(std::string_view idAnswer);

// Channel text (bank digit + two digits) <-> channel index, kept to 8 bits.
uint8_t ChannelIndex(std::string_view text, int channelsPerBank);
std::string ChannelText(int index, int channelsPerBank);
// The later rigs number their channels with three plain digits.
uint8_t ChannelIndex(std::string_view text, const MemoryFormat& format);
std::string ChannelText(int index, const MemoryFormat& format);

}  // namespace talvor::cat
