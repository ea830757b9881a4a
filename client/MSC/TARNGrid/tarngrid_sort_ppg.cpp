/*
 * Lays out six slots, a column list with an Asc/Desc pair each, and translates between them and
 * the CurrentSort text. OnInitDialog fills the lists from sortFields_ and sets the slots from the
 * parsed keys; a saving exchange gathers the slots into keys, writes the text and rearranges the
 * slots to match. Each list begins with a blank entry, so column n is entry n + 1. Clear Sort
 * changes the controls only, and the text follows at the next save.
 */
#include "tarngrid_sort_ppg.h"

#include <QComboBox>

#include "grid_sort_text.h"
#include "vzk/ui/data_exchange.h"

using vzk::ui::ControlKind;

namespace {

vzk::ui::DialogDef PageTemplate() {
  vzk::ui::DialogDef d;
  d.id = CSortPropPage::kTemplateId;
  d.caption = "Sort";
  d.cx = 344;
  d.cy = 115;
  for (int i = 0; i < 6; ++i) {
    // Slots 0 to 2 go down the left side, 3 to 5 down the right: slot 4 lands at x 176, y 4 + 1 *
    // 34 = 38.
    const int x = i < 3 ? 7 : 176;
    const int y = 4 + (i % 3) * 34;
    d.controls.push_back({-1, ControlKind::kGroupBox, "Sort Field &" + std::to_string(i + 1), x, y, 161, 31});
    d.controls.push_back({CSortPropPage::kIdFirstList + i, ControlKind::kComboBox, "", x + 6, y + 12, 95, 80,
                          vzk::ui::kStyleDropDownList | vzk::ui::kStyleVScroll});
    d.controls.push_back({CSortPropPage::kIdFirstAsc + i, ControlKind::kRadioButton, "Asc", x + 106, y + 13, 24, 10,
                          vzk::ui::kStyleGroup});
    d.controls.push_back({CSortPropPage::kIdFirstDesc + i, ControlKind::kRadioButton, "Desc", x + 131, y + 13, 28, 10});
  }
  d.controls.push_back({CSortPropPage::kIdSortFields, ControlKind::kStatic, "SortFields", 7, 104, 40, 8,
                        vzk::ui::kStyleHidden});
  d.controls.push_back({CSortPropPage::kIdCurrentSort, ControlKind::kStatic, "CurrentSort", 50, 104, 40, 8,
                        vzk::ui::kStyleHidden | vzk::ui::kStyleGroup});
  d.controls.push_back({CSortPropPage::kIdClearSort, ControlKind::kPushButton, "Clear Sort", 287, 104, 50, 11,
                        vzk::ui::kStyleGroup});
  return d;
}

}  // namespace

CSortPropPage::CSortPropPage() : vzk::ole::ControlPage(PageTemplate()) {}

bool CSortPropPage::OnInitDialog() {
  vzk::ole::ControlPage::OnInitDialog();
  // The names as they stand, cut where a 4,096-byte buffer ends; empty ones are left out.
  const std::string fields = sortFields_.substr(0, kFieldsBuffer - 1);
  for (int i = 0; i < 6; ++i) {
    auto* list = ItemAs<QComboBox>(kIdFirstList + i);
    if (list == nullptr) continue;
    list->clear();
    list->addItem(QString());
    size_t start = 0;
    // The last piece has no comma and ends the loop by the break: "PID,,USER" gives PID, an empty
    // piece that is skipped, and USER.
    while (start <= fields.size()) {
      const size_t comma = fields.find(',', start);
      const std::string name = fields.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (!name.empty()) list->addItem(QString::fromStdString(name));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    list->setCurrentIndex(-1);  // a filled list chooses nothing yet
    CheckButton(kIdFirstAsc + i, 1);
    CheckButton(kIdFirstDesc + i, 0);
  }
  bool faulty = false;
  const std::vector<GridSortKey> keys = ReadGridSort(currentSort_, &faulty);
  for (size_t i = 0; i < keys.size(); ++i) {
    auto* list = ItemAs<QComboBox>(kIdFirstList + static_cast<int>(i));
    // Column 2 is entry 3, past the blank one; a column beyond the list selects nothing.
    const int entry = static_cast<int>(keys[i].column) + 1;
    if (list != nullptr) list->setCurrentIndex(entry >= 0 && entry < list->count() ? entry : -1);
    CheckButton(kIdFirstDesc + static_cast<int>(i), keys[i].direction == 1 ? 1 : 0);
    CheckButton(kIdFirstAsc + static_cast<int>(i), keys[i].direction == 1 ? 0 : 1);
  }
  initialised_ = true;
  return true;
}

void CSortPropPage::DoDataExchange(vzk::ui::DataExchange& dx) {
  // A save before OnInitDialog has filled the slots would find no choices and wipe the loaded
  // sort.
  if (initialised_ && dx.saving()) {
    std::vector<GridSortKey> keys;
    for (int i = 0; i < 6; ++i) {
      auto* list = ItemAs<QComboBox>(kIdFirstList + i);
      const int chosen = list != nullptr ? list->currentIndex() : -1;
      if (chosen <= 0) continue;  // no selection or the empty entry: no key, the ones behind move up
      keys.push_back({chosen - 1L, IsButtonChecked(kIdFirstDesc + i) == 1 ? 1L : 0L});
    }
    currentSort_ = WriteGridSort(keys);
    // Needs the full key list first, as it overwrites the selections read above. With slots 1 and
    // 3 chosen, the key of slot 3 moves to slot 2, and slot 3 goes back to no selection and Asc.
    for (int i = 0; i < 6; ++i) {
      auto* list = ItemAs<QComboBox>(kIdFirstList + i);
      const bool set = static_cast<size_t>(i) < keys.size();
      if (list != nullptr) list->setCurrentIndex(set ? static_cast<int>(keys[static_cast<size_t>(i)].column) + 1 : -1);
      const bool desc = set && keys[static_cast<size_t>(i)].direction == 1;
      CheckButton(kIdFirstDesc + i, desc ? 1 : 0);
      CheckButton(kIdFirstAsc + i, desc ? 0 : 1);
    }
    SetItemText(kIdCurrentSort, currentSort_);
    MarkChanged(kIdCurrentSort);
  }
  PropText(dx, kIdSortFields, "SortFields", sortFields_);
  PropText(dx, kIdCurrentSort, "CurrentSort", currentSort_);
}

bool CSortPropPage::OnCommandId(uint32_t id) {
  if (id != kIdClearSort) return vzk::ole::ControlPage::OnCommandId(id);
  for (int i = 0; i < 6; ++i) {
    // Entry 0 is the blank one, which a save reads as no key.
    if (auto* list = ItemAs<QComboBox>(kIdFirstList + i)) list->setCurrentIndex(0);
    CheckButton(kIdFirstAsc + i, 1);
    CheckButton(kIdFirstDesc + i, 0);
  }
  return true;
}
