// Alert records from other programs: decoding and the texts shown of them never read past
// the data.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tmsg/alert_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  talertdg::AlertRecord r;
  if (!talertdg::DecodeAlert(data, static_cast<long>(size), &r)) return 0;
  if (r.eventObject.size() + r.alertObject.size() + r.message.size() > size) __builtin_trap();
  std::string line;
  std::array<std::string, 6> details;
  talertdg::LineText(r, &line);
  talertdg::DetailTexts(r, &details);
  return 0;
}
