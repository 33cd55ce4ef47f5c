// MEMORY GET of a whole memory file and the files it includes, against the
// simulated rig (see MemoryGetRun.h for the properties). The input:
//
//   byte 0   MemCh of the limits (0-99)
//   byte 1   bits 0-1: the include (1-3) that cannot be read, 0: none;
//            bit 2: Ctrl-C arrives, bits 3-7 times 50 ms after the start
//   then     FUZZ.MEM, INC1.MEM, INC2.MEM, INC3.MEM, separated by NUL
//
// A file includes another with "$I INC1" (the lookup finds it in the program's
// directory; the bytes come through the file seam).
#include "fuzz/MemoryGetRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  talvor::fuzz::Input in(data, size);
  talvor::fuzz::GetFiles files;
  files.memCh = in.Byte() % 100;
  const uint8_t flags = in.Byte();
  files.failing = flags & 3;
  if (flags & 4) files.abortAtNs = int64_t{(flags >> 3) & 31} * 50'000'000;
  files.mainName = "FUZZ.MEM";
  files.mainBytes = std::string(in.Until('\0'));
  while (!in.Empty() && files.includes.size() < 3) files.includes.emplace_back(in.Until('\0'));
  talvor::fuzz::RunGetAndCheck(files);
  return 0;
}
