// TLINEEXPR_EvalScriptCondition on any text.
#include "lineexpr_fuzz.h"

// A mismatch traps inside Run, so returning means both evaluations agreed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lineexpr_fuzz::Run(lineexpr_fuzz::Variant::kScriptCondition, data, size);
  return 0;
}
