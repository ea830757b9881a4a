// Bytes as they might arrive on the popup program's input, split into records at a point
// the input chooses: every record found is checked as a message, nothing is read past it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "alertpopup/popup_wire.h"
#include "tmsg/session.h"
#include "tsl/status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t split = data[0] % (size);
  talertpopup::RecordReader reader;
  std::vector<unsigned char> record;
  auto drain = [&] {
    for (auto item = reader.Next(&record); item != talertpopup::RecordReader::Item::kNone; item = reader.Next(&record)) {
      if (item != talertpopup::RecordReader::Item::kRecord) continue;
      if (TIPC_MSG* m = talertpopup::MessageOfRecord(record)) TSESS_FreeMessage(m);
    }
  };
  reader.Feed(data + 1, split);
  drain();
  reader.Feed(data + 1 + split, size - 1 - split);
  drain();
  TSL_ResetStatus(0);
  return 0;
}
