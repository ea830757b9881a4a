#pragma once
// What an action definition and an event action with its own settings both carry: the kind
// with its data and format, the delay, repeat and retry settings and the run state with its
// conditions; and the option part of their create and alter commands, with the checks the
// alerter's widths and parser call for.
#include <cstddef>
#include <cstdint>
#include <string>

struct CTarnAlerterCommand;

// The longest texts the alerter keeps for an action's fields (characters).
inline constexpr size_t kTarnAlerterActionTextMax = 1023;  // data, format, include, exclude
inline constexpr size_t kTarnAlerterTimeMax = 15;          // amount, blank and unit
inline constexpr size_t kTarnAlerterMaskMax = 127;
inline constexpr size_t kTarnAlerterEventIdMax = 31;
inline constexpr size_t kTarnAlerterSequenceMax = 7;

struct CTarnActionSettings {
  std::string type, data, format;
  std::string timeDelay, timeDelayUnit;
  std::string repeatInterval, repeatIntervalUnit;
  int32_t repeatCount = 0;
  std::string retryInterval, retryIntervalUnit;
  int32_t retryCount = 0;
  int32_t repeatOnDups = 0;
  int32_t runWhen = 0;  // 0 ALWAYS, 1 NEVER, 2 CONDITIONAL
  std::string include, exclude;
};

// ";type=" up to ";repeatondups=...;", then with runWhen the run state and the conditions.
// False (out untouched) when runWhen is due and the run state is none of the three.
bool TarnActionOptions(const CTarnActionSettings& s, bool runWhen, std::string* out);
// Adds the settings' widths and value checks to c.
void TarnAddActionChecks(const CTarnActionSettings& s, CTarnAlerterCommand* c);
// The longest option part the alerter takes whole.
size_t TarnActionOptionsMax();
