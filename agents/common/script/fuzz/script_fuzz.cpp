// Scripts and their input come from alert templates and from the programs that actions ran.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tscript/script.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // PRINT and the error reports go to standard output; the fuzzer's own report does not.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
  return 0;
}

// The first byte switches the debug trace; the rest is the script, a NUL, then the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  TSCRIPT_debug = data[0] & 1;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t nul = rest.find('\0');
  const std::string script = rest.substr(0, nul);
  const std::string input = nul == std::string::npos ? "" : rest.substr(nul + 1);
  TSCRIPT_STATE st{};
  const int rc = TSCRIPT_run(&st, input.c_str(), script.c_str());
  if (rc != 0 && rc != -1 && rc != -2) __builtin_trap();
  if (st.bSuccess != 0 && st.bSuccess != 1) __builtin_trap();
  // The input pointer only moves forward inside the input.
  if (st.input < input.c_str() || st.input > input.c_str() + input.size()) __builtin_trap();
  return 0;
}
