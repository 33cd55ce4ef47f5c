// Comma-separated values on arbitrary bytes. The first byte picks the part:
//
//   even  SplitCsv on the rest: every record that reads without a fault,
//         written again with CsvLine, splits back into the same fields and
//         the same text; the records begin on rising lines
//   odd   MEMORY GET of the rest as FUZZ.CSV against the simulated rig, with
//         MemCh from the second byte (see MemoryGetRun.h for the properties)
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "fuzz/MemoryGetRun.h"
#include "base/Csv.h"

namespace {

using talvor::fuzz::Shown;

std::string Fields(const std::vector<std::string>& fields) {
  std::string out;
  for (const std::string& f : fields) out += "[" + Shown(f) + "]";
  return out;
}

void CheckSplit(std::string_view text) {
  const std::vector<talvor::CsvRecord> records = talvor::SplitCsv(text);
  int line = 0;
  for (const talvor::CsvRecord& r : records) {
    FUZZ_CHECK(r.line > line, "record at line " + std::to_string(r.line) + " after " + std::to_string(line));
    line = r.line;
    FUZZ_CHECK(!r.fields.empty(), "record without fields at line " + std::to_string(r.line));
    if (r.fault != talvor::CsvFault::None) continue;
    // A single empty field is written as nothing, and nothing is no record.
    if (r.fields.size() == 1 && r.fields[0].empty()) continue;
    const std::string written = talvor::CsvLine(r.fields);
    const std::vector<talvor::CsvRecord> again = talvor::SplitCsv(written);
    FUZZ_CHECK(again.size() == 1 && again[0].fault == talvor::CsvFault::None &&
                   again[0].fields == r.fields,
               Fields(r.fields) + " written as " + Shown(written) + " reads back as " +
                   (again.empty() ? std::string("nothing") : Fields(again[0].fields)) + " in " +
                   std::to_string(again.size()) + " records");
    FUZZ_CHECK(again[0].text == written, Shown(written));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  talvor::fuzz::Input in(data, size);
  const uint8_t part = in.Byte();
  if (part % 2 == 0) {
    CheckSplit(in.Rest());
    return 0;
  }
  talvor::fuzz::GetFiles files;
  files.memCh = in.Byte() % 100;
  files.mainName = "FUZZ.CSV";
  files.mainBytes = std::string(in.Rest());
  talvor::fuzz::RunGetAndCheck(files);
  return 0;
}
