#include "tsl/dyndlg_layout.h"

namespace tdyndlg {

namespace {

constexpr int kMargin = 2;
constexpr int kTop = 8;
constexpr int kRowHeight = 16;
constexpr int kAfterFields = 4;
constexpr int kStatusHeight = 12;
constexpr int kAfterStatus = 8;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kBottomMargin = 4;

// The gap between buttons spreads the row over the dialog's width.
int ButtonGap(size_t buttons) {
  switch (buttons) {
    case 1: return 75;
    case 2: return 33;
    default: return 12;
  }
}

}  // namespace

const char* ButtonText(int id) {
  switch (id) {
    case kResultOk: return "OK";
    case kResultYes: return "Yes";
    case kResultNo: return "No";
    default: return "Cancel";
  }
}

Layout LayOut(const Template& t) {
  Layout l;
  l.caption = t.title;
  int row = kTop;
  if (t.hasDescription) {
    const int height = 8 * t.descriptionLines + 8;
    l.controls.push_back({ControlRole::kDescription, kDescriptionId, t.description, kMargin, kTop, 196, height});
    row = kTop + height + 8;
  }
  for (size_t i = 0; i < t.fields.size(); ++i) {
    const int f = static_cast<int>(i);
    l.controls.push_back({ControlRole::kLabel, kFirstFieldId + 2 * f, t.fields[i].label, kMargin, row + 2, 67, 12, f});
    l.controls.push_back({ControlRole::kEdit, EditId(f), t.fields[i].value, 73, row, 117, 12, f});
    row += kRowHeight;
  }
  row += kAfterFields;
  if (t.hasStatusLine) {
    l.controls.push_back({ControlRole::kStatusLine, kStatusLineId, t.statusText, kMargin, row, 196, kStatusHeight});
    row += kStatusHeight + kAfterStatus;
  }
  const std::vector<int> ids = ButtonIds(t.buttons);
  const int gap = ButtonGap(ids.size());
  int x = gap + 1;
  for (int id : ids) {
    LaidControl b{ControlRole::kButton, id, ButtonText(id), x, row, kButtonWidth, kButtonHeight};
    b.defaultButton = id == t.defaultButton;
    l.controls.push_back(b);
    x += kButtonWidth + gap + 1;
  }
  l.cy = row + kButtonHeight + kBottomMargin;
  return l;
}

}  // namespace tdyndlg
