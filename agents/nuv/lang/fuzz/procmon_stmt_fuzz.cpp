// The process-monitor statement on any text.
#include "stmt_sets_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzStatement(data, size, TNUV_ParseProcMonStatement, TNUV_FreeProcMonDef, [](const TNUV_PROCMONENTRY&) {});
}
