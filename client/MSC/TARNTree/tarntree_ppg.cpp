/*
 * Edits a tree control's two colour codes through a raw pointer to its array, which OnInitDialog
 * fetches from the first control. Selecting an entry shows its code in the colour list, and a
 * colour the user picks there comes back as a message whose handler writes the code into the array
 * at once. Applying only sets the property on the page's controls, with that same pointer. Without
 * a control the pointer stays null and choices are ignored.
 */
#include "tarntree_ppg.h"

#include <QListWidget>

#include "color_list_box.h"
#include "tarnctl/ctl_ids.h"
#include "vzk/ui/message.h"
#include "vzkmon/color.h"

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

// The names the page gives the codes 0 to 15.
constexpr const char* kColorNames[16] = {"Black",   "Blue",   "Cyan",       "Green",  "Magenta", "Red",
                                         "Yellow",  "White",  "Dk Blue",    "Dk Cyan", "Dk Green", "Dk Magenta",
                                         "Dk Red",  "Dk Yellow", "Dk Gray", "Lt Gray"};

// The custom item names the colour list by its class name, so the class is registered before the
// template is built.
vzk::ui::DialogDef PageTemplate() {
  CTarnColorListBox::RegisterClass();
  vzk::ui::DialogDef d;
  d.id = CTARNTreePropPage::kTemplateId;
  d.caption = "Colors";
  d.cx = 250;
  d.cy = 110;
  d.controls = {
      {-1, ControlKind::kGroupBox, "Properties", 7, 7, 110, 96},
      {CTARNTreePropPage::kIdEntries, ControlKind::kListBox, "", 14, 20, 96, 76},
      {-1, ControlKind::kGroupBox, "Colors", 126, 7, 117, 96},
      ControlDef::Custom(CTARNTreePropPage::kIdColors, CTarnColorListBox::kClassName, 133, 20, 103, 120, 0),
      {CTARNTreePropPage::kIdArray, ControlKind::kEdit, "", 133, 80, 40, 12, vzk::ui::kStyleHidden},
  };
  return d;
}

}  // namespace

CTARNTreePropPage::CTARNTreePropPage() : vzk::ole::ControlPage(PageTemplate()) {
  // The colour list tells of the user's choice.
  vzk::ui::SetMessageHandler(this, CTarnColorListBox::kMsgColorChosen, [this](intptr_t, intptr_t lParam) -> intptr_t {
    auto* entries = ItemAs<QListWidget>(kIdEntries);
    const int entry = entries != nullptr ? entries->currentRow() : -1;
    // With no row selected the entry is -1. Codes outside 0 to 15 are dropped too, so only the
    // array's two slots are written and only with codes the list offers.
    if (array_ == nullptr || entry < 0 || entry > 1 || lParam < 0 || lParam > 15) return 0;
    array_[entry] = static_cast<int32_t>(lParam);
    arrayChanged_ = true;
    // The array has no visible item, so the hidden edit's id stands for it.
    MarkChanged(kIdArray);
    return 0;
  });
}

bool CTARNTreePropPage::OnInitDialog() {
  vzk::ole::ControlPage::OnInitDialog();
  if (!Controls().empty() && Controls()[0] != nullptr) {
    vzk::ole::Variant v;
    if (vzk::ole::GetProperty(*Controls()[0], tarnctl::CtlDispid(tarnctl::CtlKind::kTree, tarnctl::CtlMember::ColorArray),
                              &v) == vzk::ole::kOleOk)
      array_ = v.AsPointer<int32_t>();
  }
  if (auto* entries = ItemAs<QListWidget>(kIdEntries)) {
    entries->addItem(QStringLiteral("Background"));
    entries->addItem(QStringLiteral("Foreground"));
  }
  // Items go in by ascending code, so an item's index equals its colour code; ShowEntry relies on
  // this.
  if (auto* colors = dynamic_cast<CTarnColorListBox*>(Item(kIdColors)))
    for (int code = 0; code < 16; ++code) colors->AddItem(code, kColorNames[code], CTarnCColor::CodeToRGB(code));
  if (auto* entries = ItemAs<QListWidget>(kIdEntries)) entries->setCurrentRow(0);
  // Comes after the colours are added, since an index can only be selected once its item exists.
  ShowEntry(0);
  return true;
}

void CTARNTreePropPage::ShowEntry(int entry) {
  auto* colors = dynamic_cast<CTarnColorListBox*>(Item(kIdColors));
  if (colors == nullptr || array_ == nullptr || entry < 0 || entry > 1) return;
  colors->setCurrentIndex(array_[entry]);
}

void CTARNTreePropPage::OnControlNotify(int id, vzk::ui::ControlNotify code) {
  if (id == kIdEntries && code == vzk::ui::ControlNotify::kSelChange) {
    auto* entries = ItemAs<QListWidget>(kIdEntries);
    // A missing list or selection gives -1, which ShowEntry ignores.
    ShowEntry(entries != nullptr ? entries->currentRow() : -1);
    return;
  }
  vzk::ole::ControlPage::OnControlNotify(id, code);
}

bool CTARNTreePropPage::OnApply() {
  if (arrayChanged_)
    for (vzk::ole::Control* c : Controls())
      if (c != nullptr)
        vzk::ole::SetProperty(*c, tarnctl::CtlDispid(tarnctl::CtlKind::kTree, tarnctl::CtlMember::ColorArray),
                              vzk::ole::Variant::Pointer(array_));
  // A second Apply without a new choice then leaves the property alone.
  arrayChanged_ = false;
  return vzk::ole::ControlPage::OnApply();
}
