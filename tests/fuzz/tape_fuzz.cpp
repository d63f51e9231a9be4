// libFuzzer target for the tape reader: arbitrary bytes, as the file itself and behind a valid
// header (there with the checksums of the bytes not verified, so that the fuzzer reaches the
// records behind them), go through the checks a replay makes when it opens a tape. Every input
// must be accepted or refused with a message, never crash or overflow; an accepted tape's values
// must lie in their kinds' ranges, and encoding its reads and checks again must give a tape that
// loads, checksums verified, to the same reads and checks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tape.h"

namespace {

using easel::tape::Encoder;
using easel::tape::Kind;
using easel::tape::Loaded;

void Check(bool ok) {
  if (!ok) std::abort();
}

void LoadAndCheck(std::vector<uint8_t> bytes, bool checkBytes) {
  Loaded tape;
  std::string error;
  if (!easel::tape::Load(std::move(bytes), &tape, &error, checkBytes)) {
    Check(!error.empty());
    return;
  }
  Encoder again(tape.programName);
  size_t check = 0;
  for (size_t i = 0; i <= tape.records.size(); ++i) {
    for (; check < tape.checks.size() && tape.checks[check].readsBefore == i; ++check) {
      const Loaded::Check& c = tape.checks[check];
      again.Check(c.frame, c.page, c.pageChecksum);
    }
    if (i == tape.records.size()) break;
    const easel::tape::Record& r = tape.records[i];
    Check(r.kind != Kind::kEnd && r.kind != Kind::kCheck && r.value >= 0 &&
          r.value <= 0xFFFFFFFFll);
    again.Put(r.kind, r.value);
  }
  Check(check == tape.checks.size());
  if (tape.endedNormally) again.End(tape.end.frame, tape.end.page, tape.end.pageChecksum);
  if (!tape.endedNormally) again.CheckBytes();
  const std::string encoded = again.Take();
  Loaded back;
  Check(easel::tape::Load(std::vector<uint8_t>(encoded.begin(), encoded.end()), &back, &error));
  Check(back.records.size() == tape.records.size() && back.endedNormally == tape.endedNormally);
  for (size_t i = 0; i < tape.records.size(); ++i) {
    Check(back.records[i].kind == tape.records[i].kind);
    Check(back.records[i].value == tape.records[i].value);
  }
  Check(back.checks.size() == tape.checks.size());
  for (size_t i = 0; i < tape.checks.size(); ++i) {
    Check(back.checks[i].frame == tape.checks[i].frame);
    Check(back.checks[i].readsBefore == tape.checks[i].readsBefore);
    Check(back.checks[i].pageChecksum == tape.checks[i].pageChecksum);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The bytes as a whole file: header damage, other files.
  LoadAndCheck(std::vector<uint8_t>(data, data + size), true);
  // The bytes as records behind a valid header, where most of the decoding happens.
  std::string header = Encoder("fuzz").Take();
  std::vector<uint8_t> records(header.begin(), header.end());
  records.insert(records.end(), data, data + size);
  LoadAndCheck(std::move(records), false);
  return 0;
}
