#pragma once
// The layout of a template's dialog in dialog units, by rule: the description on top, one
// row of label and edit a field, the status line, then the row of buttons; 200 units wide.
#include <string>
#include <vector>

#include "tsl/dyndlg_template.h"

namespace tdyndlg {

inline constexpr int kDialogWidth = 200;
inline constexpr int kDescriptionId = 200;
inline constexpr int kStatusLineId = 210;
inline constexpr int kFirstFieldId = 1001;  // label 1001, edit 1002, next label 1003 ...

enum class ControlRole { kDescription, kLabel, kEdit, kStatusLine, kButton };

struct LaidControl {
  ControlRole role = ControlRole::kLabel;
  int id = 0;
  std::string text;
  int x = 0, y = 0, cx = 0, cy = 0;
  int field = -1;             // the field of a label or edit
  bool defaultButton = false;
};

struct Layout {
  std::string caption;
  int cx = kDialogWidth;
  int cy = 0;
  std::vector<LaidControl> controls;  // in creation order
};

Layout LayOut(const Template& t);

// The id of the edit of field i.
inline int EditId(int field) { return kFirstFieldId + 2 * field + 1; }

// The text of a button id ("OK", "Yes", "No", "Cancel").
const char* ButtonText(int id);

}  // namespace tdyndlg
