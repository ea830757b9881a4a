#include "vzkmon/start_end_time_list.h"

#include <string>

#include "vzkmon/window_line.h"

VZK_IMPLEMENT_DYNCREATE(CTarnCStartEndTimeList, Object)

int CTarnCStartEndTimeList::FillListBox(QListWidget* listBox, int reset) {
  if (listBox == nullptr) return -1;
  // Every line is made before the list box is touched: a window without a line text leaves
  // it as it was.
  std::string text;
  for (const auto& w : windows_)
    if (w->GetListText(&text, 0) != 0) return -1;
  if (reset != 0) listBox->clear();
  const int handled = static_cast<int>(windows_.size());
  for (auto& w : windows_) listBox->addItem(CTarnWindowLine::Make(std::move(w)).release());
  windows_.clear();
  return handled;
}
