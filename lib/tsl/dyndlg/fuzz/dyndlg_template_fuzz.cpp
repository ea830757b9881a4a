// Template texts and command lists from other programs: reading them, laying out their
// dialog and filling a command from their fields never fails.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tsl/dyndlg_command.h"
#include "tsl/dyndlg_layout.h"
#include "tsl/dyndlg_template.h"
#include "tsl/dyndlg_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tdyndlg::DialogRequest r;
  if (!tdyndlg::ReadDialogRequest(data, static_cast<long>(size), &r)) r.templateText.assign(reinterpret_cast<const char*>(data), size);
  tdyndlg::Template t;
  if (!tdyndlg::ParseTemplate(r.templateText.c_str(), &t)) return 0;
  const tdyndlg::Layout l = tdyndlg::LayOut(t);
  if (l.cy <= 0 || l.controls.empty()) __builtin_trap();
  (void)tdyndlg::TimeoutResult(t);
  const std::string answer = tdyndlg::AnswerText(t.fields);
  (void)tdyndlg::DialogReplyData(r.requestId, 1, answer);

  tdyndlg::CommandRequest c;
  if (tdyndlg::ReadCommandList(r.templateText.c_str(), &c) != tdyndlg::ReadOutcome::kOk) return 0;
  std::string command, why;
  if (!tdyndlg::ComposeCommand(c, "E", &command, &why)) return 0;
  tdyndlg::FillEntityId(&command, "E");
  tdyndlg::FillFromFields(&command, t.fields, &why);
  return 0;
}
