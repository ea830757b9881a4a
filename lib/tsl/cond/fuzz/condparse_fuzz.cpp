// Condition-list texts come from configuration databases: any bytes must parse or fail
// cleanly, and whatever parses must print as a text that parses back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tsl/cond/condcodec.h"
#include "tsl/cond/condlist.h"
#include "tsl/locks.h"
#include "tsl/status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (TSL_InitLocks(), true);
  (void)ready;
  const std::string text(reinterpret_cast<const char*>(data), size);
  TSL_ResetStatus(0);
  if (TCONDLIST* list = TCONDLIST_fromString(text.c_str())) {
    TString* printed = TCONDLIST_toString(list);
    if (!printed) std::abort();
    TCONDLIST* again = TCONDLIST_fromString(printed->data);
    if (!again) std::abort();
    TString* reprinted = TCONDLIST_toString(again);
    if (!reprinted || std::string(printed->data) != reprinted->data) std::abort();
    TString_destroy(reprinted);
    TCONDLIST_destroy(again);
    TString_destroy(printed);
    TCONDLIST_destroy(list);
  }
  TCONDSCHEDULE record;
  TCONDLIST_decodeIncludeExclude(2, text.c_str(), "", &record);
  return 0;
}
