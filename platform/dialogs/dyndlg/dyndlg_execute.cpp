// Console commands for an entity's agent, with values asked of the operator first.
#include <cstdlib>

#include "tsl/dyndlg_command.h"
#include "tsl/status.h"
#include "vzk/dialogs/dyndlg.h"
#include "vzk/dialogs/dyndlg_dialog.h"
#include "vzk/ui/notifier.h"

namespace {

bool Given(const char* s) { return s != nullptr && *s != '\0'; }

int Refuse(QWidget* owner, long location, const std::string& why) {
  vzk::ui::MessageBox(owner, why + "; the command was not sent.", "", vzk::ui::kMbOk | vzk::ui::kMbIconExclamation);
  TSL_PushStatus(location, -1, 0, "%s", why.c_str());
  return -1;
}

}  // namespace

int TDYNDLG_ExecuteCommand(HTSESS s, QApplication*, QWidget* owner, const char* objectPath, const char* entityId,
                           const char* parms, long timeoutMs) {
  try {
    if (!Given(objectPath) || !Given(entityId) || !Given(parms)) {
      TSL_PushStatus(1430010, -1, 0, "Object path, entity id and command parameters are needed");
      return -1;
    }
    tdyndlg::CommandRequest r;
    switch (tdyndlg::ReadCommandList(parms, &r)) {
      case tdyndlg::ReadOutcome::kNoMemory:
        TSL_PushStatus(1430020, -1, 0, "The command parameters could not be read");
        return -1;
      case tdyndlg::ReadOutcome::kNoCommand:
        TSL_PushStatus(1430030, -1, 0, "The command parameters name no CMD or COMMAND");
        return -1;
      case tdyndlg::ReadOutcome::kOk:
        break;
    }
    std::string command, why;
    if (!tdyndlg::ComposeCommand(r, entityId, &command, &why)) return Refuse(owner, 1430040, why);

    TMSG_TRIPLE agent{};
    if (TSESS_ResolveObject(s, objectPath, &agent, TSESS_GetTimeout(s)) != 0) {
      TSL_PushStatus(1430050, -1, 0, "Unable to resolve %s", objectPath);
      return -1;
    }
    if (!tdyndlg::FillEntityId(&command, entityId)) {
      TSL_PushStatus(1430060, -1, 0, "The entity id could not be put into the command");
      return -1;
    }
    if (r.hasTemplate) {
      std::vector<tdyndlg::Field> fields;
      const int result = tdyndlg::ShowTemplate(owner, r.dialogTemplate.c_str(), &fields);
      if (result != tdyndlg::kResultOk && result != tdyndlg::kResultYes) return 0;
      if (!tdyndlg::FillFromFields(&command, fields, &why)) return Refuse(owner, 1430070, why);
    }

    TSL_ResetStatus(0);
    unsigned char* dict = nullptr;
    unsigned char* result = nullptr;
    long dictLength = 0, resultLength = 0;
    TSESS_ExecuteCommand(s, &agent, command.c_str(), timeoutMs, &dict, &dictLength, &result, &resultLength);
    std::free(dict);
    std::free(result);
    if (TSL_GetStatusCount() == 0) {
      vzk::ui::MessageBox(owner, "Command completed successfully!", "", vzk::ui::kMbOk);
    } else if (r.statusMessageBox) {
      TSL_STATUS first{};
      TSL_GetLastStatus(&first);
      vzk::ui::MessageBox(owner, std::string(first.text, strnlen(first.text, sizeof first.text)), "", vzk::ui::kMbOk);
    }
    return 0;
  } catch (...) {
    TSL_PushStatus(1430080, -1, 0, "The command failed for want of memory");
    return -1;
  }
}
