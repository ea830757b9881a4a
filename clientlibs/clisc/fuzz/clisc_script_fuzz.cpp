// The script parser on any text: it never fails other than with a result, keeps its texts
// within their bounds, and an accepted text always had its tag.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "script_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto r = clisc::ParseScript(text);
  if (r == nullptr) std::abort();
  if (r->error != !r->errorText.empty()) std::abort();
  if (!r->error && !r->tag) std::abort();
  for (const std::string* s : {&r->errorText, &r->description, &r->command, &r->arguments, &r->workingDir})
    if (s->size() > clisc::kParseTextMax) std::abort();
  // A small stack fails with a text, never past its end.
  const auto small = clisc::ParseScriptWithStack(text, 4);
  if (small == nullptr || (small->error && small->errorText.empty())) std::abort();
  return 0;
}
