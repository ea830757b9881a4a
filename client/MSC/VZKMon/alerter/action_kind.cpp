/*
 * Looks a keyword up in a constant table of words and kinds, comparing whole words, so EMAIL is
 * not taken for EMAIL_USING_SMTP.
 */
#include "action_kind.h"

#include "tsl/strings.h"

namespace vzkmon::alerter {

ActionKind ActionKindOf(const char* keyword) {
  static constexpr struct {
    const char* word;
    ActionKind kind;
  } kKinds[] = {
      {"STANDARD", ActionKind::kStandard},   {"FORWARD", ActionKind::kForward},
      {"SYSTEMLOG", ActionKind::kSystemLog}, {"OPENVIEW", ActionKind::kOpenView},
      {"TIVOLI", ActionKind::kTivoli},       {"SNMPTRAP", ActionKind::kSnmpTrap},
      {"PAGE", ActionKind::kPage},           {"EMAIL", ActionKind::kEmail},
      {"EMAIL_USING_SMTP", ActionKind::kSmtpEmail}, {"EXTERNAL", ActionKind::kExternal},
      {"NAMEDPIPE", ActionKind::kNamedPipe},
  };
  // Tested before the loop because the comparison is handed keyword as it stands. An empty keyword
  // equals no word and ends at the last return.
  if (keyword == nullptr) return ActionKind::kNone;
  for (const auto& k : kKinds)
    if (TSL_strcmpi(keyword, k.word) == 0) return k.kind;
  return ActionKind::kNone;
}

}  // namespace vzkmon::alerter
