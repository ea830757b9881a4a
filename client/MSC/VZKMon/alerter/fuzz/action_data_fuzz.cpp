// Action data texts come from the alerter's definitions, written by any console or by hand:
// any text of any kind must read without a crash and without a field left unterminated, and
// what reads and writes back must read back into the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tsl/locks.h"
#include "vzkmon/action_data.h"

namespace {

constexpr const char* kKinds[] = {"EXTERNAL", "NAMEDPIPE", "EMAIL",  "EMAIL_USING_SMTP", "PAGE",     "STANDARD",
                                  "FORWARD",  "SYSTEMLOG", "OPENVIEW", "TIVOLI",         "SNMPTRAP", "NOTIFY"};

template <size_t N>
void Check(const char (&field)[N]) {
  if (strnlen(field, N) == N) __builtin_trap();
}

void CheckFields(const char* kind, const TACTEXTERNAL& x, const void* r) {
  Check(x.cmdLine);
  Check(x.inPath);
  Check(x.outPath);
  Check(x.inTempl);
  Check(x.outTempl);
  Check(x.pipeName);
  if (r == nullptr) return;
  const std::string k = kind;
  if (k == "EMAIL" || k == "EMAIL_USING_SMTP") {
    const auto& e = *static_cast<const TACTEMAIL*>(r);
    Check(e.to), Check(e.from), Check(e.subject), Check(e.message), Check(e.server);
  } else if (k == "PAGE") {
    const auto& p = *static_cast<const TACTPAGE*>(r);
    Check(p.phone), Check(p.pagerId), Check(p.pagerPassword), Check(p.message);
  } else if (k == "STANDARD") {
    Check(static_cast<const TACTSTANDARD*>(r)->objectName), Check(static_cast<const TACTSTANDARD*>(r)->format);
  } else if (k == "FORWARD") {
    Check(static_cast<const TACTFORWARD*>(r)->objectName);
  } else if (k == "SYSTEMLOG" || k == "OPENVIEW") {
    Check(static_cast<const TACTLOGMSG*>(r)->message);
  } else if (k == "TIVOLI") {
    const auto& t = *static_cast<const TACTTIVOLI*>(r);
    Check(t.configFile), Check(t.className), Check(t.severity), Check(t.message), Check(t.slots);
  } else if (k == "SNMPTRAP") {
    const auto& t = *static_cast<const TACTSNMPTRAP*>(r);
    Check(t.destIpAddr), Check(t.community), Check(t.objectId), Check(t.varObjectId), Check(t.varValue);
  }
}

size_t RecordSize(const std::string& k) {
  if (k == "EMAIL" || k == "EMAIL_USING_SMTP") return sizeof(TACTEMAIL);
  if (k == "PAGE") return sizeof(TACTPAGE);
  if (k == "STANDARD") return sizeof(TACTSTANDARD);
  if (k == "FORWARD") return sizeof(TACTFORWARD);
  if (k == "SYSTEMLOG" || k == "OPENVIEW") return sizeof(TACTLOGMSG);
  if (k == "TIVOLI") return sizeof(TACTTIVOLI);
  if (k == "SNMPTRAP") return sizeof(TACTSNMPTRAP);
  return 0;
}

// One reading into fresh records; the kind record is freed by the caller.
struct Read {
  int rc = -1;
  TACTEXTERNAL* x = static_cast<TACTEXTERNAL*>(std::calloc(1, sizeof(TACTEXTERNAL)));
  void* record = nullptr;
  ~Read() {
    std::free(x);
    std::free(record);
  }
};

void Parse(const char* kind, const std::string& data, const std::string& format, Read& r) {
  r.rc = ParseActionData(kind, data.c_str(), format.c_str(), r.x, &r.record);
  if (r.rc == 0) CheckFields(kind, *r.x, r.record);
}

}  // namespace

// The first byte chooses the kind; the rest is the data text, a NUL, then the format.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static const bool ready = (TSL_InitLocks(), true);
  (void)ready;
  if (size == 0) return 0;
  const char* kind = kKinds[bytes[0] % (sizeof kKinds / sizeof kKinds[0])];
  const std::string rest(reinterpret_cast<const char*>(bytes + 1), size - 1);
  const size_t nul = rest.find('\0');
  const std::string data = rest.substr(0, nul);
  const std::string format = nul == std::string::npos ? "" : rest.substr(nul + 1);
  const size_t recordSize = RecordSize(kind);

  Read first;
  Parse(kind, data, format, first);
  if (first.rc != 0) return 0;
  // A mail record already in the place is filled as it is.
  if (recordSize == sizeof(TACTEMAIL)) {
    Read again;
    again.record = std::calloc(1, recordSize);
    void* given = again.record;
    Parse(kind, data, format, again);
    if (again.rc != 0 || again.record != given) __builtin_trap();
  }
  // What formats must read back; a cut may leave blanks at a value's end that the next
  // reading drops, so the second writing is the one that must stay.
  std::string d1, f1, d2, f2, d3, f3;
  if (FormatActionData(kind, first.x, first.record, &d1, &f1) != 0) return 0;
  Read second;
  Parse(kind, d1, f1, second);
  if (second.rc != 0) __builtin_trap();
  if (FormatActionData(kind, second.x, second.record, &d2, &f2) != 0) __builtin_trap();
  Read third;
  Parse(kind, d2, f2, third);
  if (third.rc != 0) __builtin_trap();
  if (FormatActionData(kind, third.x, third.record, &d3, &f3) != 0 || d3 != d2 || f3 != f2) __builtin_trap();
  if (recordSize > 0 && std::memcmp(third.record, second.record, recordSize) != 0) __builtin_trap();
  if (std::memcmp(third.x, second.x, sizeof(TACTEXTERNAL)) != 0) __builtin_trap();
  return 0;
}
