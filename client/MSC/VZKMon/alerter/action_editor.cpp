#include "vzkmon/action_editor.h"

#include <array>
#include <iterator>

#include "vzkmon/e_mail_action_dlg.h"
#include "vzkmon/e_mail_template_dlg.h"
#include "vzkmon/external_action_dlg.h"
#include "vzkmon/external_template_dlg.h"
#include "vzkmon/forward_action_dlg.h"
#include "vzkmon/forward_template_dlg.h"
#include "vzkmon/named_pipe_action_dlg.h"
#include "vzkmon/named_pipe_template_dlg.h"
#include "vzkmon/open_view_action_dlg.h"
#include "vzkmon/open_view_template_dlg.h"
#include "vzkmon/page_action_dlg.h"
#include "vzkmon/page_template_dlg.h"
#include "vzkmon/smtp_e_mail_action_dlg.h"
#include "vzkmon/smtp_e_mail_template_dlg.h"
#include "vzkmon/snmp_trap_action_dlg.h"
#include "vzkmon/snmp_trap_template_dlg.h"
#include "vzkmon/standard_action_dlg.h"
#include "vzkmon/standard_template_dlg.h"
#include "vzkmon/system_log_action_dlg.h"
#include "vzkmon/system_log_template_dlg.h"
#include "vzkmon/tivoli_action_dlg.h"
#include "vzkmon/tivoli_template_dlg.h"

namespace {

constexpr size_t kKinds = std::size(kTarnEditorKinds);

int IndexOf(const std::string& kind) {
  for (size_t i = 0; i < kKinds; ++i)
    if (kind == kTarnEditorKinds[i]) return static_cast<int>(i);
  return -1;
}

template <class T>
CTarnActionEditorMaker Maker() {
  return [] { return std::make_unique<T>(); };
}

// The kinds whose editors stand on the frame.
void PutBuiltIn(std::array<CTarnActionEditorMaker, kKinds>& templates,
                std::array<CTarnActionEditorMaker, kKinds>& actions) {
  templates[static_cast<size_t>(IndexOf("TIVOLI"))] = Maker<CTarnTivoliTemplateDlg>();
  templates[static_cast<size_t>(IndexOf("OPENVIEW"))] = Maker<CTarnOpenViewTemplateDlg>();
  actions[static_cast<size_t>(IndexOf("TIVOLI"))] = Maker<CTarnTivoliActionDlg>();
  actions[static_cast<size_t>(IndexOf("OPENVIEW"))] = Maker<CTarnOpenViewActionDlg>();
  templates[static_cast<size_t>(IndexOf("SNMPTRAP"))] = Maker<CTarnSnmpTrapTemplateDlg>();
  actions[static_cast<size_t>(IndexOf("SNMPTRAP"))] = Maker<CTarnSnmpTrapActionDlg>();
  templates[static_cast<size_t>(IndexOf("PAGE"))] = Maker<CTarnPageTemplateDlg>();
  actions[static_cast<size_t>(IndexOf("PAGE"))] = Maker<CTarnPageActionDlg>();
  templates[static_cast<size_t>(IndexOf("EMAIL_USING_SMTP"))] = Maker<CTarnSmtpEMailTemplateDlg>();
  actions[static_cast<size_t>(IndexOf("EMAIL_USING_SMTP"))] = Maker<CTarnSmtpEMailActionDlg>();
  templates[static_cast<size_t>(IndexOf("EMAIL"))] = Maker<CTarnEMailTemplateDlg>();
  actions[static_cast<size_t>(IndexOf("EMAIL"))] = Maker<CTarnEMailActionDlg>();
  templates[static_cast<size_t>(IndexOf("FORWARD"))] = Maker<CTarnForwardTemplateDlg>();
  templates[static_cast<size_t>(IndexOf("SYSTEMLOG"))] = Maker<CTarnSystemLogTemplateDlg>();
  templates[static_cast<size_t>(IndexOf("STANDARD"))] = Maker<CTarnStandardTemplateDlg>();
  actions[static_cast<size_t>(IndexOf("FORWARD"))] = Maker<CTarnForwardActionDlg>();
  actions[static_cast<size_t>(IndexOf("SYSTEMLOG"))] = Maker<CTarnSystemLogActionDlg>();
  actions[static_cast<size_t>(IndexOf("STANDARD"))] = Maker<CTarnStandardActionDlg>();
  templates[static_cast<size_t>(IndexOf("EXTERNAL"))] = Maker<CTarnExternalTemplateDlg>();
  actions[static_cast<size_t>(IndexOf("EXTERNAL"))] = Maker<CTarnExternalActionDlg>();
  templates[static_cast<size_t>(IndexOf("NAMEDPIPE"))] = Maker<CTarnNamedPipeTemplateDlg>();
  actions[static_cast<size_t>(IndexOf("NAMEDPIPE"))] = Maker<CTarnNamedPipeActionDlg>();
}

std::array<CTarnActionEditorMaker, kKinds>& Table(CTarnEditorFor what) {
  static std::array<CTarnActionEditorMaker, kKinds> templates, actions;
  static const bool filled = (PutBuiltIn(templates, actions), true);
  (void)filled;
  return what == CTarnEditorFor::kTemplate ? templates : actions;
}

}  // namespace

int TarnRegisterActionEditor(CTarnEditorFor what, const std::string& kind, CTarnActionEditorMaker maker) {
  const int i = IndexOf(kind);
  if (i < 0) return 0;
  Table(what)[static_cast<size_t>(i)] = std::move(maker);
  return 1;
}

std::unique_ptr<CTarnActionEditor> TarnMakeActionEditor(CTarnEditorFor what, const std::string& kind) {
  const int i = IndexOf(kind);
  if (i < 0) return nullptr;
  const CTarnActionEditorMaker& m = Table(what)[static_cast<size_t>(i)];
  return m ? m() : nullptr;
}
