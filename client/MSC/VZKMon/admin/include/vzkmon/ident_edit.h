#pragma once
// An edit field for a host name or identifier: typed characters other than letters, digits,
// "-", "_" and "." beep and are dropped (character 8, erase to the left, passes), and the
// whole text is selected whenever the field gets the focus. Pasted text and text set by the
// program are not filtered. Attached to a dialog's edit with SubclassDlgItem.
#include "vzkmon/name_edit.h"

class CTarnIdentEdit : public CTarnNameEdit {
 public:
  static constexpr const char* kIdentChars =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.";

  CTarnIdentEdit();
  ~CTarnIdentEdit() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
