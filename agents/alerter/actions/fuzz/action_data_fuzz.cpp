// Action data texts come from the configuration commands and the console's editors. Whatever
// parses must format back into a text that parses into the same record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "alerter/action_data.h"
#include "tsl/status.h"

namespace {

constexpr const char* kKinds[] = {"EXTERNAL", "NAMEDPIPE", "EMAIL",    "EMAIL_USING_SMTP", "PAGE",    "STANDARD",
                                  "FORWARD",  "SYSTEMLOG", "OPENVIEW", "TIVOLI",           "SNMPTRAP", "LOG"};

// Records are compared byte by byte, padding included: each is filled in place, never copied.
struct Round {
  int rc = -1;
  TALERTER_ACTIONTYPE settings;
  TALERTER_ACTIONDATA record;
  bool hasRecord = false;
  Round() {
    std::memset(&settings, 0, sizeof settings);
    std::memset(&record, 0, sizeof record);
  }
  Round(const Round&) = delete;
};

void Parse(const char* kind, const char* data, const char* format, Round& r) {
  TALERTER_ACTIONDATA* p = &r.record;
  r.rc = TALERTER_ParseActionData(kind, data, format, &r.settings, &p);
  r.hasRecord = r.rc == 0 && std::strcmp(kind, "EXTERNAL") != 0 && std::strcmp(kind, "NAMEDPIPE") != 0;
  if (r.rc == 0 && p != &r.record) __builtin_trap();
}

bool Format(const char* kind, const Round& r, std::string* data, std::string* format) {
  char d[TALERTER_ACTIONDATA_TEXT_SIZE] = {};
  char f[TALERTER_MESSAGEFORMAT_SIZE] = {};
  const int rc = TALERTER_FormatActionData(kind, &r.settings, r.hasRecord ? &r.record : nullptr, d, sizeof d, f, sizeof f);
  if (rc != 0 && rc != -1) __builtin_trap();
  if (strnlen(d, sizeof d) == sizeof d || strnlen(f, sizeof f) == sizeof f) __builtin_trap();
  *data = d;
  *format = f;
  return rc == 0;
}

}  // namespace

// The first byte chooses the kind; the rest is the data text, a NUL, then the message format.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  const char* kind = kKinds[bytes[0] % (sizeof kKinds / sizeof kKinds[0])];
  const std::string rest(reinterpret_cast<const char*>(bytes + 1), size - 1);
  const size_t nul = rest.find('\0');
  const std::string data = rest.substr(0, nul);
  const std::string format = nul == std::string::npos ? "" : rest.substr(nul + 1);
  Round first, second, third;
  Parse(kind, data.c_str(), format.c_str(), first);
  std::string d1, f1, d2, f2;
  if (first.rc == 0 && Format(kind, first, &d1, &f1)) {
    // One round may trim blanks that a cut left at a value's end; from then on nothing moves.
    Parse(kind, d1.c_str(), f1.c_str(), second);
    if (second.rc != 0) __builtin_trap();
    if (Format(kind, second, &d2, &f2)) {
      Parse(kind, d2.c_str(), f2.c_str(), third);
      if (third.rc != 0) __builtin_trap();
      if (std::memcmp(&third.record, &second.record, sizeof third.record) != 0) __builtin_trap();
      if (std::memcmp(&third.settings, &second.settings, sizeof third.settings) != 0) __builtin_trap();
    }
  }
  TSL_ResetStatus(0);
  return 0;
}
