#include "vzkmon/start_end_time.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tsl/strings.h"

VZK_IMPLEMENT_DYNCREATE(CTarnCStartEndTime, Object)

namespace {

constexpr const char* kDayWords[7] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
constexpr const char* kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '-' || c == '_';
}

// A slot's text, read no further than the slot.
std::string SlotText(const char* slot) { return std::string(slot, strnlen(slot, TCOND_TIME_PARM_MAX + 1)); }

// A reference's name into its slot of the item (the name fits: references are checked).
void PutName(char* slot, const std::string& reference) {
  const std::string name = reference.substr(1, reference.size() - 2);
  std::memset(slot, 0, TCOND_TIME_PARM_MAX + 1);
  std::memcpy(slot, name.data(), std::min<size_t>(name.size(), TCOND_TIME_PARM_MAX));
}

// One value of an item: a parameter name gets its at-signs back, a number its text.
template <class Slot>
int FromSlot(const Slot& value, int32_t isParameter, int (*convert)(int, std::string*), std::string* out) {
  if (isParameter) {
    *out = "@" + SlotText(value.parm) + "@";
    return 0;
  }
  return convert(value.number, out);
}

// One value into an item: a reference's name, or the number of a day or time text.
template <class Slot>
int ToSlot(const std::string& text, int isParameter, int (*convert)(const std::string&, int*), Slot& value,
           int32_t& flag) {
  flag = isParameter;
  if (isParameter) {
    PutName(value.parm, text);
    return 0;
  }
  int n = 0;
  if (convert(text, &n) != 0) return -1;
  value.number = n;
  return 0;
}

int Out(const std::string& value, int isParameter, std::string* text, int* flag) {
  if (text == nullptr || flag == nullptr) return -1;
  *text = value;
  *flag = isParameter;
  return 0;
}

}  // namespace

std::string CTarnCStartEndTime::Trim(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

int CTarnCStartEndTime::IsParameterRef(const std::string& text) {
  const std::string t = Trim(text);
  if (t.size() < 3 || t.front() != '@' || t.back() != '@') return 0;
  // The name travels in a window item's slot: one that does not fit is refused, never cut.
  if (t.size() - 2 > static_cast<size_t>(TCOND_TIME_PARM_MAX)) return 0;
  for (size_t i = 1; i + 1 < t.size(); ++i)
    if (!IsNameChar(t[i])) return 0;
  return 1;
}

int CTarnCStartEndTime::DayNameToNumber(const std::string& text, int* number) {
  const std::string t = Trim(text);
  for (int d = 0; d < 7; ++d)
    if (TSL_strcmpi(t.c_str(), kDayWords[d]) == 0) {
      if (number != nullptr) *number = d;
      return 0;
    }
  return -1;
}

int CTarnCStartEndTime::IsWeekdayWord(const std::string& text) { return DayNameToNumber(text, nullptr) == 0 ? 1 : 0; }

int CTarnCStartEndTime::DayNumberToName(int number, std::string* text) {
  if (number < 0 || number > 6 || text == nullptr) return -1;
  *text = kDayNames[number];
  return 0;
}

int CTarnCStartEndTime::TimeTextToMinutes(const std::string& text, int* minutes) {
  const std::string t = Trim(text);
  const size_t colon = t.find(':');
  if (colon == std::string::npos || t.size() - colon - 1 != 2) return -1;
  long hour = 0;
  for (size_t i = 0; i < colon; ++i) {
    if (!IsDigit(t[i])) return -1;
    hour = hour * 10 + (t[i] - '0');
    if (hour > 23) return -1;
  }
  if (!IsDigit(t[colon + 1]) || !IsDigit(t[colon + 2])) return -1;
  const int minute = (t[colon + 1] - '0') * 10 + (t[colon + 2] - '0');
  if (minute > 59) return -1;
  if (minutes != nullptr) *minutes = static_cast<int>(hour) * 60 + minute;
  return 0;
}

int CTarnCStartEndTime::IsTimeText(const std::string& text) { return TimeTextToMinutes(text, nullptr) == 0 ? 1 : 0; }

int CTarnCStartEndTime::MinutesToTimeText(int minutes, std::string* text) {
  if (minutes < 0 || minutes >= 1440 || text == nullptr) return -1;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", minutes / 60, minutes % 60);
  *text = buf;
  return 0;
}

int CTarnCStartEndTime::SetWindow(int include, const std::string& startDay, const std::string& startTime,
                                  const std::string& endDay, const std::string& endTime) {
  if (valid_) return -1;
  const std::string sd = Trim(startDay), st = Trim(startTime), ed = Trim(endDay), et = Trim(endTime);
  const int sdRef = IsParameterRef(sd), stRef = IsParameterRef(st), edRef = IsParameterRef(ed),
            etRef = IsParameterRef(et);
  if (!sdRef && !IsWeekdayWord(sd)) return -1;
  if (!stRef && !IsTimeText(st)) return -1;
  if (!edRef && !IsWeekdayWord(ed)) return -1;
  if (!etRef && !IsTimeText(et)) return -1;
  if (stRef || etRef) {
    if (st == et) return -1;
  } else {
    int a = 0, b = 0;
    TimeTextToMinutes(st, &a);
    TimeTextToMinutes(et, &b);
    if (a == b) return -1;
  }
  include_ = include != 0 ? 1 : 0;
  startDay_ = sd;
  startTime_ = st;
  endDay_ = ed;
  endTime_ = et;
  startDayIsParameter_ = sdRef;
  startTimeIsParameter_ = stRef;
  endDayIsParameter_ = edRef;
  endTimeIsParameter_ = etRef;
  valid_ = 1;
  return 0;
}

int CTarnCStartEndTime::SetWindowFromItem(int include, TCONDWINDOW item) {
  if (valid_) return -1;
  const TCONDTIME& s = item.start.data.time;
  const TCONDTIME& e = item.end.data.time;
  std::string sd, st, ed, et;
  if (FromSlot(s.weekday, s.weekdayIsParm, DayNumberToName, &sd) != 0 ||
      FromSlot(s.minute, s.minuteIsParm, MinutesToTimeText, &st) != 0 ||
      FromSlot(e.weekday, e.weekdayIsParm, DayNumberToName, &ed) != 0 ||
      FromSlot(e.minute, e.minuteIsParm, MinutesToTimeText, &et) != 0)
    return -1;
  return SetWindow(include, sd, st, ed, et);
}

int CTarnCStartEndTime::GetInclude(int* include) const {
  if (!valid_ || include == nullptr) return -1;
  *include = include_;
  return 0;
}

int CTarnCStartEndTime::GetStartDay(std::string* text, int* isParameter) const {
  return valid_ ? Out(startDay_, startDayIsParameter_, text, isParameter) : -1;
}
int CTarnCStartEndTime::GetStartTime(std::string* text, int* isParameter) const {
  return valid_ ? Out(startTime_, startTimeIsParameter_, text, isParameter) : -1;
}
int CTarnCStartEndTime::GetEndDay(std::string* text, int* isParameter) const {
  return valid_ ? Out(endDay_, endDayIsParameter_, text, isParameter) : -1;
}
int CTarnCStartEndTime::GetEndTime(std::string* text, int* isParameter) const {
  return valid_ ? Out(endTime_, endTimeIsParameter_, text, isParameter) : -1;
}

int CTarnCStartEndTime::GetListText(std::string* text, int plain) const {
  if (!valid_ || text == nullptr) return -1;
  std::string line = plain != 0 ? (include_ ? "Include " : "Exclude ") : (include_ ? "+Include\t" : "-Exclude\t");
  line += startDay_;
  if (TSL_strcmpi(startDay_.c_str(), endDay_.c_str()) != 0) line += " through " + endDay_;
  line += " " + startTime_ + " to " + endTime_;
  *text = line;
  return 0;
}

int CTarnCStartEndTime::ToConditionItem(TCONDWINDOW* item) const {
  if (!valid_ || item == nullptr) return -1;
  TCONDWINDOW w{};
  w.start.kind = w.end.kind = TCOND_KIND_TIME;
  TCONDTIME& s = w.start.data.time;
  TCONDTIME& e = w.end.data.time;
  if (ToSlot(startDay_, startDayIsParameter_, DayNameToNumber, s.weekday, s.weekdayIsParm) != 0 ||
      ToSlot(startTime_, startTimeIsParameter_, TimeTextToMinutes, s.minute, s.minuteIsParm) != 0 ||
      ToSlot(endDay_, endDayIsParameter_, DayNameToNumber, e.weekday, e.weekdayIsParm) != 0 ||
      ToSlot(endTime_, endTimeIsParameter_, TimeTextToMinutes, e.minute, e.minuteIsParm) != 0)
    return -1;
  *item = w;
  return 0;
}
