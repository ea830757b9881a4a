// SNMPTRAP action data reaches the trap encoder from events and the console's editors.
// Whatever is encoded must be well-formed BER within the trap's buffer: every length read
// back spans exactly what follows it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "alerter/action_data.h"
#include "alerter/snmp_trap.h"
#include "tsl/status.h"

namespace {

// The end of the element at pos, or 0 when its length runs past end.
size_t Element(const std::vector<unsigned char>& b, size_t pos, size_t end) {
  if (pos + 2 > end) return 0;
  const unsigned char tag = b[pos];
  size_t at = pos + 1;
  size_t length = b[at++];
  if (length == 0x81 || length == 0x82) {
    const size_t bytes = length - 0x80;
    if (at + bytes > end) return 0;
    length = 0;
    for (size_t i = 0; i < bytes; ++i) length = length * 256 + b[at++];
  } else if (length > 0x7F) {
    return 0;
  }
  if (at + length > end) return 0;
  if (tag == 0x30 || tag == 0xA4) {
    for (size_t inner = at; inner < at + length;) {
      inner = Element(b, inner, at + length);
      if (inner == 0) return 0;
    }
  }
  return at + length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TALERTER_ACTIONDATA* raw = nullptr;
  if (TALERTER_ParseActionData("SNMPTRAP", text.c_str(), "", nullptr, &raw) == 0 && raw != nullptr) {
    const TALERTER_SNMPTRAPDATA& t = raw->snmpTrap;
    std::unique_ptr<TSNMP_VARBINDLIST, int (*)(TSNMP_VARBINDLIST*)> list(TSNMP_newVarBindList(),
                                                                         TSNMP_freeVarBindList);
    const unsigned char agent[4] = {127, 0, 0, 1};
    std::vector<unsigned char> out;
    if (list && TSNMP_addVarBind(list.get(), t.varObjectId, t.varType, t.varValue) == 0 &&
        TSNMP_encodeTrap(t.community, t.objectId, t.trapType, t.trapSpecific, 0xFFFFFFFFu, agent, list.get(), &out) ==
            0) {
      if (out.size() > static_cast<size_t>(TSNMP_BUFFER_SIZE) || Element(out, 0, out.size()) != out.size()) abort();
    }
    TALERTER_FreeActionData(raw);
  }
  TSL_ResetStatus(0);
  return 0;
}
