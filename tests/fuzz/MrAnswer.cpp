// The MR answer for every text a rig may send, and the channel texts of every
// memory layout: the decoder takes exactly the 23-character answers and reads
// each field from its place; the listing's pieces of a record keep their
// widths; ChannelText and ChannelIndex invert each other up to MemCh. The
// first two bytes are MEMCH and MEMBANKS as a description file gives them, the
// whole input is the answer.
#include "fuzz/FuzzSupport.h"
#include "rig/ModelLimits.h"
#include "rig/Modes.h"
#include "memory/MemoryFile.h"
#include "rig/Cat.h"

namespace {

using namespace talvor;
using fuzz::Shown;

template <typename What>
void CheckChannels(const RigSpec& rigSpec, const What& what) {
  const int perBank = rigSpec.ChannelsPerBank();
  FUZZ_CHECK(rigSpec.memBanks >= 1 && rigSpec.memBanks <= 9 && perBank >= 1 && perBank <= 100,
             what());
  FUZZ_CHECK(rigSpec.memCh + 1 == perBank * rigSpec.memBanks, what());
  for (int index = 0; index <= rigSpec.memCh; ++index) {
    const std::string text = cat::ChannelText(index, perBank);
    FUZZ_CHECK(text.size() == 3 && text.find_first_not_of("0123456789") == std::string::npos,
               what() + " channel " + std::to_string(index) + " is \"" + Shown(text) + "\"");
    FUZZ_CHECK(cat::ChannelIndex(text, perBank) == index, what() + " channel " + std::to_string(index));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  const auto what = [&] { return "\"" + Shown(answer) + "\""; };

  RigSpec rigSpec;
  if (size >= 2) {
    rigSpec.memCh = data[0];
    rigSpec.memBanks = data[1];
  }
  rigSpec.FitMemoryLayout();
  CheckChannels(rigSpec, what);

  const int perBank = rigSpec.ChannelsPerBank();
  const std::optional<cat::MrAnswer> r = cat::DecodeMr(answer, perBank);
  FUZZ_CHECK(r.has_value() == (answer.size() == 23), what());
  if (!r) return 0;
  FUZZ_CHECK(r->half == answer[2] && r->mode == answer[17] && r->firstExtra == answer[18], what());
  FUZZ_CHECK(r->channel == cat::ChannelIndex(answer.substr(3, 3), perBank), what());
  FUZZ_CHECK(r->Empty() == (answer[17] == '0'), what());
  FUZZ_CHECK(r->hz >= 0 && r->hz <= 99'999'999'999, what());
  const std::string hzText(answer.substr(6, 11));
  const bool hzDigits = hzText.find_first_not_of("0123456789") == std::string::npos;
  if (hzDigits) FUZZ_CHECK(r->hz == std::stoll(hzText), what());
  const std::string shown = ShownFrequency(r->hz);
  FUZZ_CHECK(shown.size() == 9 && shown[2] == '.' && shown[6] == '.',
             what() + " shows " + Shown(shown));
  if (hzDigits)
    FUZZ_CHECK(shown.substr(0, 2) == answer.substr(9, 2) &&
                   shown.substr(3, 3) == answer.substr(11, 3) &&
                   shown.substr(7, 2) == answer.substr(14, 2),
               what() + " shows " + Shown(shown));
  FUZZ_CHECK(ModeName(r->mode).size() == 3, what());

  // A channel text the layout can hold reads as its index and is written back
  // the same way (a bank digit 0 stands for bank 1).
  const uint8_t index = r->channel;
  std::string text(answer.substr(3, 3));
  const bool digits = text.find_first_not_of("0123456789") == std::string::npos;
  if (digits && text[0] == '0') text[0] = '1';
  if (digits && text[0] - '0' <= rigSpec.memBanks && std::stoi(text.substr(1)) < perBank)
    FUZZ_CHECK(index <= rigSpec.memCh && cat::ChannelText(index, perBank) == text,
               what() + " reads as channel " + std::to_string(index));
  return 0;
}
