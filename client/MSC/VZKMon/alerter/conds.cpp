#include "vzkmon/conds.h"

#include <memory>
#include <vector>

#include "tsl/cond/condcodec.h"
#include "vzkmon/start_end_time_list.h"
#include "vzkmon/window_line.h"

VZK_IMPLEMENT_DYNCREATE(CTarnCConds, Object)

namespace {

// The room of each encoded text, its terminator included: 29 windows whose four values are
// all references of the longest name (311 characters each with its ";") and the three
// state conditions. Whether a text fits what the alerter keeps is the editor's to check.
constexpr long kTextRoom = 16384;
// A kind holds at most this many windows on the way out.
constexpr int32_t kMaxWindowsOut = TCOND_MAX_WINDOWS - 1;

std::string TrimmedEnd(const std::string& text) {
  size_t e = text.size();
  while (e > 0 && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r' || text[e - 1] == '\n')) --e;
  return text.substr(0, e);
}

}  // namespace

int CTarnCConds::ConditionsToGUI(int runWhen, const std::string& include, const std::string& exclude,
                                 QAbstractButton* disable, QAbstractButton* standard, QAbstractButton* set,
                                 QAbstractButton* reset, QListWidget* windows) {
  if (loaded_ || disable == nullptr || standard == nullptr || set == nullptr || reset == nullptr || windows == nullptr)
    return -1;
  const std::string inc = TrimmedEnd(include), exc = TrimmedEnd(exclude);
  auto record = std::make_unique<TCONDSCHEDULE>();
  if (TCONDLIST_decodeIncludeExclude(runWhen, inc.c_str(), exc.c_str(), record.get()) != 0) return -1;

  CTarnCStartEndTimeList list;
  auto take = [&](const TCONDWINDOW* items, int32_t count, int includeWindow) {
    for (int32_t i = 0; i < count; ++i) {
      auto w = std::make_unique<CTarnCStartEndTime>();
      if (w->SetWindowFromItem(includeWindow, items[i]) != 0) return false;
      list.Add(std::move(w));
    }
    return true;
  };
  // The list's destructor deletes the windows made so far when one is refused.
  if (!take(record->include, record->includeCount, 1) || !take(record->exclude, record->excludeCount, 0)) return -1;

  // The lines first: a list box that refused them leaves every control as it was.
  if (list.FillListBox(windows, 1) < 0) return -1;
  disable->setChecked(record->enabled == 0);
  standard->setChecked(record->std != 0);
  set->setChecked(record->set != 0);
  reset->setChecked(record->reset != 0);
  if (windows->count() > 0) windows->setCurrentRow(0);
  runWhen_ = runWhen;
  include_ = inc;
  exclude_ = exc;
  loaded_ = 1;
  return 0;
}

int CTarnCConds::GUIToConditions(QAbstractButton* disable, QAbstractButton* standard, QAbstractButton* set,
                                 QAbstractButton* reset, QListWidget* windows, int* runWhen, std::string* include,
                                 std::string* exclude) const {
  if (!loaded_ || disable == nullptr || standard == nullptr || set == nullptr || reset == nullptr ||
      windows == nullptr || runWhen == nullptr || include == nullptr || exclude == nullptr)
    return -1;
  auto record = std::make_unique<TCONDSCHEDULE>();
  TCONDSCHEDULE& r = *record;
  r.enabled = disable->isChecked() ? 0 : 1;
  r.std = standard->isChecked() ? 1 : 0;
  r.set = set->isChecked() ? 1 : 0;
  r.reset = reset->isChecked() ? 1 : 0;
  for (int i = 0; i < windows->count(); ++i) {
    const CTarnCStartEndTime* w = CTarnWindowLine::WindowOf(windows->item(i));
    int includeWindow = 0;
    TCONDWINDOW item{};
    if (w == nullptr || w->ToConditionItem(&item) != 0 || w->GetInclude(&includeWindow) != 0) return -1;
    int32_t& count = includeWindow ? r.includeCount : r.excludeCount;
    if (count >= kMaxWindowsOut) return -1;
    (includeWindow ? r.include : r.exclude)[count] = item;
    (includeWindow ? r.includeMarks : r.excludeMarks)[count] = 0;
    ++count;
  }
  long state = 0;
  std::vector<char> inc(kTextRoom), exc(kTextRoom);
  if (TCONDLIST_encodeIncludeExclude(&r, &state, inc.data(), kTextRoom, exc.data(), kTextRoom) != 0) return -1;
  *runWhen = static_cast<int>(state);
  *include = inc.data();
  *exclude = exc.data();
  return 0;
}
