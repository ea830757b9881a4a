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

// The named accessors of an action's own settings, for the action definition and the event
// action that both carry them. Setters answer 1.
class CTarnActionSettingsFields {
 public:
  CTarnActionSettingsFields() = default;
  explicit CTarnActionSettingsFields(const CTarnActionSettings& s) : s_(s) {}
  int SetType(const std::string& v) { return Set(&s_.type, v); }
  std::string GetType() const { return s_.type; }
  int SetData(const std::string& v) { return Set(&s_.data, v); }
  std::string GetData() const { return s_.data; }
  int SetFormat(const std::string& v) { return Set(&s_.format, v); }
  std::string GetFormat() const { return s_.format; }
  int SetTimeDelay(const std::string& v) { return Set(&s_.timeDelay, v); }
  std::string GetTimeDelay() const { return s_.timeDelay; }
  int SetTimeDelayUnit(const std::string& v) { return Set(&s_.timeDelayUnit, v); }
  std::string GetTimeDelayUnit() const { return s_.timeDelayUnit; }
  int SetRepeatInterval(const std::string& v) { return Set(&s_.repeatInterval, v); }
  std::string GetRepeatInterval() const { return s_.repeatInterval; }
  int SetRepeatIntervalUnit(const std::string& v) { return Set(&s_.repeatIntervalUnit, v); }
  std::string GetRepeatIntervalUnit() const { return s_.repeatIntervalUnit; }
  int SetRepeatCount(int32_t v) { return Set(&s_.repeatCount, v); }
  int32_t GetRepeatCount() const { return s_.repeatCount; }
  int SetRetryInterval(const std::string& v) { return Set(&s_.retryInterval, v); }
  std::string GetRetryInterval() const { return s_.retryInterval; }
  int SetRetryIntervalUnit(const std::string& v) { return Set(&s_.retryIntervalUnit, v); }
  std::string GetRetryIntervalUnit() const { return s_.retryIntervalUnit; }
  int SetRetryCount(int32_t v) { return Set(&s_.retryCount, v); }
  int32_t GetRetryCount() const { return s_.retryCount; }
  int SetRepeatOnDups(int32_t v) { return Set(&s_.repeatOnDups, v); }
  int32_t GetRepeatOnDups() const { return s_.repeatOnDups; }
  int SetRunWhen(int32_t v) { return Set(&s_.runWhen, v); }
  int32_t GetRunWhen() const { return s_.runWhen; }
  int SetInclude(const std::string& v) { return Set(&s_.include, v); }
  std::string GetInclude() const { return s_.include; }
  int SetExclude(const std::string& v) { return Set(&s_.exclude, v); }
  std::string GetExclude() const { return s_.exclude; }
  const CTarnActionSettings& Settings() const { return s_; }

 protected:
  CTarnActionSettings s_;

 private:
  template <class T>
  static int Set(T* field, const T& v) {
    *field = v;
    return 1;
  }
};

// ";type=" up to ";repeatondups=...;", then with runWhen the run state and the conditions.
// False (out untouched) when runWhen is due and the run state is none of the three.
bool TarnActionOptions(const CTarnActionSettings& s, bool runWhen, std::string* out);
// Adds the settings' widths and value checks to c.
void TarnAddActionChecks(const CTarnActionSettings& s, CTarnAlerterCommand* c);
// The longest option part the alerter takes whole.
size_t TarnActionOptionsMax();
