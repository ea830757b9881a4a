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
  // Texts may share bytes, but none reaches the end of the data.
  for (const std::string* t : {&r.eventObject, &r.alertObject, &r.message})
    if (t->size() + 1 + talertdg::kAlertWords > size && !t->empty()) __builtin_trap();
  std::string line;
  std::array<std::string, 6> details;
  talertdg::LineText(r, &line);
  talertdg::DetailTexts(r, &details);
  return 0;
}
