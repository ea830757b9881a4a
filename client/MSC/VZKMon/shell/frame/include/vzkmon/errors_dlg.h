#pragma once
// The console's Errors dialog (template 905): the errors of an error array, the last one
// first, under a caption naming the window, entity and control of the array ("Errors -
// VZKMON" when none is named). It is the display controls' dialog, shown by the console over
// its own windows; it only shows.
#include "tarnctl/errors_dlg.h"

class CTarnErrorsDlg : public tarnctl::CTarnCtlErrorsDlg {
 public:
  using tarnctl::CTarnCtlErrorsDlg::CTarnCtlErrorsDlg;
};
