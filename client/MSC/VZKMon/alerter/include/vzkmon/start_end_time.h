#pragma once
// One time window of an action's run conditions, as an operator enters it: include or
// exclude, a start day and time and an end day and time. A day is a weekday word (MONDAY ...
// SUNDAY, any case), a time is "hh:mm" (the hour part may be empty or longer, 0 to 23; the
// minutes exactly two digits, 0 to 59), and either may instead be a parameter reference
// @NAME@ (letters, digits, "-" and "_"), which the alerter replaces by the value of its
// parameter of that name. Texts are trimmed of blanks, tabs and line breaks at both ends.
//
// A window is set once; from then on it is fixed (editing replaces it by a new one). In the
// condition codec's window item a reference is carried as its name without the at-signs,
// in a slot of 67 characters: a longer name is no reference here.
#include <string>

#include "tsl/cond/condcodec.h"
#include "vzk/ui/runtime_class.h"

class CTarnCStartEndTime : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCStartEndTime)

 public:
  CTarnCStartEndTime() = default;

  // 0 when the four texts are valid (stored trimmed; the window is then valid); -1 when the
  // window is valid already or a text is refused (nothing changes then). include: non-zero
  // for an include window.
  int SetWindow(int include, const std::string& startDay, const std::string& startTime, const std::string& endDay,
                const std::string& endTime);
  // As SetWindow, from a window item of the condition codec.
  int SetWindowFromItem(int include, TCONDWINDOW item);

  // The getters give -1 when the window is not valid or an output is null.
  int GetInclude(int* include) const;
  int GetStartDay(std::string* text, int* isParameter) const;
  int GetStartTime(std::string* text, int* isParameter) const;
  int GetEndDay(std::string* text, int* isParameter) const;
  int GetEndTime(std::string* text, int* isParameter) const;
  // The list-box line (plain 0: "+Include\t..." or "-Exclude\t...") or the message form
  // (plain non-zero: "Include ..." or "Exclude ...").
  int GetListText(std::string* text, int plain) const;
  int ToConditionItem(TCONDWINDOW* item) const;

  // Conversions: 0, or -1 for a value outside the form (or a null output).
  static int DayNumberToName(int number, std::string* text);     // 0 "Sunday" ... 6 "Saturday"
  static int DayNameToNumber(const std::string& text, int* number);
  static int MinutesToTimeText(int minutes, std::string* text);  // 0 to 1439, "%02d:%02d"
  static int TimeTextToMinutes(const std::string& text, int* minutes);
  // 1 when the text, trimmed, has that form; else 0.
  static int IsParameterRef(const std::string& text);
  static int IsWeekdayWord(const std::string& text);
  static int IsTimeText(const std::string& text);

  static std::string Trim(const std::string& text);

 private:
  int valid_ = 0;
  int include_ = 1;
  std::string startDay_, startTime_, endDay_, endTime_;
  int startDayIsParameter_ = 0, startTimeIsParameter_ = 0, endDayIsParameter_ = 0, endTimeIsParameter_ = 0;
};
