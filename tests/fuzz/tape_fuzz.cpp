// libFuzzer target for the tape reader: arbitrary bytes, as the file itself and behind a valid
// header, go through the checks a replay makes when it opens a tape. Every input must be
// accepted or refused with a message, never crash or overflow; an accepted tape's values must
// lie in their kinds' ranges, and encoding its reads again must give a tape that loads to the
// same reads.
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

void LoadAndCheck(std::vector<uint8_t> bytes) {
  Loaded tape;
  std::string error;
  if (!easel::tape::Load(std::move(bytes), &tape, &error)) {
    Check(!error.empty());
    return;
  }
  Encoder again(tape.programName);
  for (const easel::tape::Record& r : tape.records) {
    Check(r.kind != Kind::kEnd && r.value >= 0 && r.value <= 0xFFFFFFFFll);
    again.Put(r.kind, r.value);
  }
  if (tape.endedNormally) again.Put(Kind::kEnd, 0);
  const std::string encoded = again.Take();
  Loaded back;
  Check(easel::tape::Load(std::vector<uint8_t>(encoded.begin(), encoded.end()), &back, &error));
  Check(back.records.size() == tape.records.size() && back.endedNormally == tape.endedNormally);
  for (size_t i = 0; i < tape.records.size(); ++i) {
    Check(back.records[i].kind == tape.records[i].kind);
    Check(back.records[i].value == tape.records[i].value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The bytes as a whole file: header damage, other files.
  LoadAndCheck(std::vector<uint8_t>(data, data + size));
  // The bytes as records behind a valid header, where most of the decoding happens.
  std::string header = Encoder("fuzz").Take();
  std::vector<uint8_t> records(header.begin(), header.end());
  records.insert(records.end(), data, data + size);
  LoadAndCheck(std::move(records));
  return 0;
}
