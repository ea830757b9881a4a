#pragma once
// The Errors dialog of the display controls (template 905): the entries of an error list,
// the last one first, under a caption that names the window, entity and control. It only
// shows; it changes nothing.
#include "vzk/ui/dialog.h"
#include "vzkmon/error.h"

namespace tarnctl {

class CTarnCtlErrorsDlg : public vzk::ui::Dialog {
 public:
  enum : int { kTemplateId = 905, kIdList = 9025 };

  explicit CTarnCtlErrorsDlg(QWidget* parent = nullptr);
  // Keeps the list (the caller keeps it); 1.
  int SetErrors(const CTarnCErrorArray* errors);

 protected:
  // Caption "Errors - <window> <<entity>> - <control>" ("Errors - VZKMON" when all three
  // are empty) and one line "<location> - <message>" per entry, each put at the top.
  bool OnInitDialog() override;

 private:
  const CTarnCErrorArray* errors_ = nullptr;
};

// Shows the list in the dialog modally over parent.
void ShowErrorsDialog(QWidget* parent, const CTarnCErrorArray& errors);

}  // namespace tarnctl
