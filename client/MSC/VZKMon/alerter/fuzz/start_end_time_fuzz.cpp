// Window texts come from what an operator types and from stored condition texts: any four
// texts must be checked without a crash, and a window that is accepted must go into the
// condition codec's item, through the text the alerter reads, and back into the same window.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tsl/cond/condcodec.h"
#include "tsl/locks.h"
#include "tsl/status.h"
#include "vzkmon/start_end_time.h"

namespace {

void CheckSlot(const char* slot) {
  if (strnlen(slot, TCOND_TIME_PARM_MAX + 1) == TCOND_TIME_PARM_MAX + 1) __builtin_trap();
}

// The Include and Exclude texts (joined by a line break) of a record holding the one window.
std::string Encode(const TCONDWINDOW& item, int include, long* state) {
  auto record = std::make_unique<TCONDSCHEDULE>();
  record->enabled = record->set = record->reset = record->std = 1;
  (include ? record->include : record->exclude)[0] = item;
  (include ? record->includeCount : record->excludeCount) = 1;
  std::vector<char> inc(4096), exc(4096);
  if (TCONDLIST_encodeIncludeExclude(record.get(), state, inc.data(), 4096, exc.data(), 4096) != 0) __builtin_trap();
  return std::string(inc.data()) + '\n' + exc.data();
}

}  // namespace

// The first byte is the include flag; the rest holds the four texts separated by NULs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static const bool ready = (TSL_InitLocks(), true);
  (void)ready;
  if (size == 0) return 0;
  const int include = bytes[0] & 1;
  std::vector<std::string> texts(1);
  for (size_t i = 1; i < size; ++i) {
    if (bytes[i] == 0 && texts.size() < 4) texts.emplace_back();
    else texts.back().push_back(static_cast<char>(bytes[i]));
  }
  texts.resize(4);
  for (const std::string& t : texts) {
    int n = 0;
    CTarnCStartEndTime::IsParameterRef(t);
    CTarnCStartEndTime::DayNameToNumber(t, &n);
    if (CTarnCStartEndTime::TimeTextToMinutes(t, &n) == 0 && (n < 0 || n > 1439)) __builtin_trap();
  }
  CTarnCStartEndTime w;
  if (w.SetWindow(include, texts[0], texts[1], texts[2], texts[3]) != 0) return 0;
  std::string line, plain;
  if (w.GetListText(&line, 0) != 0 || w.GetListText(&plain, 1) != 0) __builtin_trap();
  TCONDWINDOW item{};
  if (w.ToConditionItem(&item) != 0) __builtin_trap();
  for (const TCONDVALUE* v : {&item.start, &item.end}) {
    if (v->data.time.weekdayIsParm) CheckSlot(v->data.time.weekday.parm);
    if (v->data.time.minuteIsParm) CheckSlot(v->data.time.minute.parm);
  }
  long state = 0;
  const std::string encoded = Encode(item, include, &state);
  const size_t cut = encoded.find('\n');
  auto decoded = std::make_unique<TCONDSCHEDULE>();
  if (TCONDLIST_decodeIncludeExclude(state, encoded.substr(0, cut).c_str(), encoded.substr(cut + 1).c_str(),
                                     decoded.get()) != 0)
    __builtin_trap();
  if ((include ? decoded->includeCount : decoded->excludeCount) != 1) __builtin_trap();
  CTarnCStartEndTime back;
  if (back.SetWindowFromItem(include, (include ? decoded->include : decoded->exclude)[0]) != 0) __builtin_trap();
  // Days and times come back as the names and "hh:mm" texts of their numbers: the same window.
  TCONDWINDOW again{};
  long state2 = 0;
  if (back.ToConditionItem(&again) != 0 || Encode(again, include, &state2) != encoded) __builtin_trap();
  TSL_ResetStatus(0);
  return 0;
}
