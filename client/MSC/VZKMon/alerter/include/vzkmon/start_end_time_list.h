#pragma once
// The windows that the condition bridge decodes, held in order until they become the lines
// of the editor's window list box.
#include <QListWidget>
#include <memory>
#include <vector>

#include "vzk/ui/runtime_class.h"
#include "vzkmon/start_end_time.h"

class CTarnCStartEndTimeList : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCStartEndTimeList)

 public:
  CTarnCStartEndTimeList() = default;

  void Add(std::unique_ptr<CTarnCStartEndTime> window) { windows_.push_back(std::move(window)); }
  size_t GetCount() const { return windows_.size(); }
  CTarnCStartEndTime* GetAt(size_t i) const { return i < windows_.size() ? windows_[i].get() : nullptr; }

  // Hands every window, in order, to a new line of the list box (emptied first when reset
  // is non-zero): the number of windows handed over, or -1 (list box and windows as they
  // were) when the list box is null or a window has no line text.
  int FillListBox(QListWidget* listBox, int reset);
  // Deletes the windows the list still holds.
  void DeleteAll() { windows_.clear(); }

 private:
  std::vector<std::unique_ptr<CTarnCStartEndTime>> windows_;
};
