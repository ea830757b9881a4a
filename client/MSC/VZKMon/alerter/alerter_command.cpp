/*
 * Checks an alerter command in full before a request is run, then turns it into one for the agent.
 * The checks have a fixed order, lengths, names and values, text blocks, options, whole command,
 * and the first refusal wins. A refusal is shown to the operator and ends in 0 without a request.
 */
#include "vzkmon/alerter_command.h"

namespace {

// Equal counts are not enough: "}{" takes the depth to -1 at its first character and stops there,
// so it is refused. Line breaks and tabs pass, other control characters do not.
std::string BlockRefusal(const std::string& field, const std::string& v) {
  int depth = 0;
  for (const char ch : v) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c == 0x7F)
      return field + " is not valid: it holds a control character.";
    if (c == '{') ++depth;
    if (c == '}' && --depth < 0) break;
  }
  return depth == 0 ? std::string() : field + " is not valid: its braces do not balance.";
}

}  // namespace

std::string TarnAlerterRefusal(const CTarnAlerterCommand& c) {
  for (const CTarnAlerterField& f : c.lengths)
    if (f.value.size() > f.max)
      return f.field + " is too long: the alerter keeps at most " + std::to_string(f.max) + " characters.";
  std::vector<CTarnCheckedValue> values = {{"The server name", c.aqorName, CTarnValueKind::kName},
                                           {"The agent name", c.agentName, CTarnValueKind::kName}};
  values.insert(values.end(), c.values.begin(), c.values.end());
  if (std::string why = TarnCheckValues(values); !why.empty()) return why;
  for (const CTarnAlerterField& f : c.textBlocks)
    if (std::string why = BlockRefusal(f.field, f.value); !why.empty()) return why;
  if (!c.optionValues.empty() && TarnParmsAre(c.options, c.optionValues) == 0)
    return "The values would not reach the alerter as they are: a brace or a blank at an edge of a value changes "
           "how it is read.";
  return TarnCheckLength("The command", c.command, c.limit);
}

int TarnRunAlerterCommand(const CTarnAlerterCommand& c) {
  if (const std::string why = TarnAlerterRefusal(c); !why.empty()) {
    TarnShowFailure(c.owner, c.texts.fail + "\n" + why);
    return 0;
  }
  CTarnCommandRequest q;
  q.session = c.session;
  q.timeoutMs = c.timeoutMs;
  q.target = c.aqorName + "." + c.agentName;
  q.kind = CTarnTargetKind::kAgent;
  q.command = c.command;
  q.limit = c.limit;
  q.texts = c.texts;
  q.owner = c.owner;
  return TarnRunCommand(q);
}
