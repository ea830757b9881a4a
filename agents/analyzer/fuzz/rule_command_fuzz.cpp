// The RULE language's parser on any text: it never reads past the text, a refusal always
// comes as a status reply of 140 bytes whose text ends within its field, and a parsed
// record keeps the language's limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tanalyze/rule_command.h"
#include "tsl/parms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TRULECMD cmd;
  TANALYZE_REPLY error;
  const int rc = TANALYZE_ParseRuleText(text.c_str(), &cmd, &error);
  if (rc == 1 && (error.type != TMSG_TYPE_STATUS || error.data.size() != 140 || error.data[139] != 0)) std::abort();
  if (rc == 0) {
    if (cmd.kind == 0 || cmd.ruleName.size() > TRULECMD_MAXTEXT || cmd.declarations.size() > TRULECMD_MAXTEXT) std::abort();
    if (cmd.entType && cmd.entType->size() > TRULECMD_MAXENTTYPE) std::abort();
    // Only a WHERE text of its one first character may end in a blank.
    if (cmd.where && (cmd.where->empty() || cmd.where->size() > TRULECMD_MAXTEXT ||
                      (cmd.where->size() > 1 && cmd.where->back() == ' '))) {
      std::abort();
    }
    if (!cmd.declarations.empty() && TSL_ParmValueFitsBraces(cmd.declarations.c_str()) == 0) std::abort();
  }
  return 0;
}
