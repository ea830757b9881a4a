/*
 * Turns an action's settings into the option part of an alerter command, and supplies the checks
 * and the size bound that belong to that text. The builder puts the values in as they stand,
 * without escaping, while the checks queued on the command cover the texts among them. The bound
 * is found by running the builder itself on empty texts. A new option therefore needs its text,
 * its checks and its share of the bound together.
 */
#include "vzkmon/action_settings.h"

#include <climits>

#include "vzkmon/alert_action_type.h"
#include "vzkmon/alerter_command.h"

namespace {

const char* RunWhenWord(int32_t v) {
  switch (v) {
    case 0: return "ALWAYS";
    case 1: return "NEVER";
    case 2: return "CONDITIONAL";
    default: return nullptr;
  }
}

// The blank is there even when both parts are empty, and "5" with "Minutes" gives "5 Minutes".
std::string Time(const std::string& amount, const std::string& unit) { return amount + " " + unit; }

}  // namespace

bool TarnActionOptions(const CTarnActionSettings& s, bool runWhen, std::string* out) {
  std::string t = ";type=" + s.type + ";data={" + s.data + "};format={" + s.format + "}" +
                  ";timedelay=" + Time(s.timeDelay, s.timeDelayUnit) +
                  ";repeatinterval=" + Time(s.repeatInterval, s.repeatIntervalUnit) +
                  ";repeatcount=" + std::to_string(s.repeatCount) +
                  ";retryinterval=" + Time(s.retryInterval, s.retryIntervalUnit) +
                  ";retrycount=" + std::to_string(s.retryCount) +
                  (s.repeatOnDups != 0 ? ";repeatondups=true;" : ";repeatondups=false;");
  // The text so far ends in a semicolon, so RunWhen= follows without one of its own.
  if (runWhen) {
    const char* word = RunWhenWord(s.runWhen);
    // out is assigned only at the end, so a run state outside 0 to 2 leaves the caller's string as
    // it was.
    if (word == nullptr) return false;
    t += std::string("RunWhen=") + word + ";Include={" + s.include + "};Exclude={" + s.exclude + "};";
  }
  *out = std::move(t);
  return true;
}

void TarnAddActionChecks(const CTarnActionSettings& s, CTarnAlerterCommand* c) {
  c->lengths.push_back({"The type", s.type, kTarnAlerterNameMax});
  c->lengths.push_back({"The data", s.data, kTarnAlerterActionTextMax});
  c->lengths.push_back({"The format", s.format, kTarnAlerterActionTextMax});
  c->lengths.push_back({"The time delay", Time(s.timeDelay, s.timeDelayUnit), kTarnAlerterTimeMax});
  c->lengths.push_back({"The repeat interval", Time(s.repeatInterval, s.repeatIntervalUnit), kTarnAlerterTimeMax});
  c->lengths.push_back({"The retry interval", Time(s.retryInterval, s.retryIntervalUnit), kTarnAlerterTimeMax});
  c->lengths.push_back({"The include conditions", s.include, kTarnAlerterActionTextMax});
  c->lengths.push_back({"The exclude conditions", s.exclude, kTarnAlerterActionTextMax});
  c->values.push_back({"The type", s.type, CTarnValueKind::kName});
  // Amount and unit are each checked as a word of their own, though their length is checked above
  // as the joined text that is sent.
  for (const auto& [field, value] :
       {std::pair<const char*, const std::string*>{"The time delay", &s.timeDelay},
        {"The time delay unit", &s.timeDelayUnit},
        {"The repeat interval", &s.repeatInterval},
        {"The repeat interval unit", &s.repeatIntervalUnit},
        {"The retry interval", &s.retryInterval},
        {"The retry interval unit", &s.retryIntervalUnit}})
    c->values.push_back({field, *value, CTarnValueKind::kWord});
  for (const auto& [field, value] : {std::pair<const char*, const std::string*>{"The data", &s.data},
                                     {"The format", &s.format},
                                     {"The include conditions", &s.include},
                                     {"The exclude conditions", &s.exclude}})
    c->values.push_back({field, *value, CTarnValueKind::kBraced});
}

size_t TarnActionOptionsMax() {
  CTarnActionSettings widest;
  // INT32_MIN prints as -2147483648, 11 characters, the longest text an int32_t can give.
  widest.repeatCount = widest.retryCount = INT32_MIN;
  // State 2 gives CONDITIONAL, the longest of the three words, and keeps the builder from failing
  // here.
  widest.runWhen = 2;
  std::string text;
  TarnActionOptions(widest, true, &text);
  // The three blanks between empty amounts and units are counted in the time widths.
  return text.size() - 3 + kTarnAlerterNameMax + 4 * kTarnAlerterActionTextMax + 3 * kTarnAlerterTimeMax;
}
