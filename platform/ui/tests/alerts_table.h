#pragma once
// A details dialog of labels, value fields, a list and buttons, as the alert popup lays
// them out: the table that the layout and screenshot tests place.
#include "vzk/ui/dialog_template.h"

inline vzk::ui::DialogDef AlertsTable(const std::string& face = "MS Sans Serif") {
  using vzk::ui::ControlKind;
  vzk::ui::DialogDef d;
  d.caption = "Alerts";
  d.cx = 352;
  d.cy = 201;
  d.fontFace = face;
  d.pointSize = 8;
  d.controls = {
      {8000, ControlKind::kStatic, "Time", 10, 6, 25, 10},
      {8001, ControlKind::kStatic, "Event Object", 44, 6, 50, 10},
      {8002, ControlKind::kStatic, "Message", 162, 6, 50, 10},
      {8003, ControlKind::kListBox, "", 8, 16, 337, 86},
      {8004, ControlKind::kStatic, "Incident #:", 5, 110, 50, 10},
      {8005, ControlKind::kStatic, "", 59, 110, 55, 10},
      {8006, ControlKind::kStatic, "Priority:", 123, 110, 28, 10},
      {8007, ControlKind::kStatic, "", 155, 110, 45, 10},
      {8008, ControlKind::kStatic, "Time:", 211, 110, 23, 10},
      {8010, ControlKind::kStatic, "Event Object:", 5, 123, 50, 10},
      {8011, ControlKind::kEdit, "", 59, 123, 285, 10, vzk::ui::kStyleReadOnly},
      {8012, ControlKind::kStatic, "Alert Object:", 5, 136, 50, 10},
      {8014, ControlKind::kStatic, "Message:", 5, 149, 50, 10},
      {8016, ControlKind::kPushButton, "&Dismiss", 72, 180, 50, 14},
      {8017, ControlKind::kPushButton, "Dismiss &All", 130, 180, 50, 14},
      {2, ControlKind::kPushButton, "Close", 221, 180, 50, 14},
  };
  return d;
}
