#include "vzkmon/open_view_action_dlg.h"

CTarnEditorKind CTarnOpenViewActionDlg::Descriptor() {
  CTarnEditorKind k;
  k.variant = CTarnEditorVariant::kAction;
  k.dialogId = 953;
  k.caption = "Open View Action";
  k.helpTopic = "Alerter Action Open View";
  k.firstId = 9753;
  k.tabId = 9759;
  k.generalFirst = 9760;
  k.delayFirst = 9766;
  k.helpId = 9784;
  return k;
}

CTarnOpenViewActionDlg::CTarnOpenViewActionDlg() : CTarnActionEditorFrame(Descriptor(), std::make_unique<CTarnOpenViewFields>()) {}
