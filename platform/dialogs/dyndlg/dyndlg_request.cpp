// Dialog requests (530) from other programs, answered with 540.
#include <optional>

#include "tsl/dyndlg_wire.h"
#include "tsl/status.h"
#include "vzk/dialogs/dyndlg.h"
#include "vzk/dialogs/dyndlg_dialog.h"

int TDYNDLG_HandleDialogRequest(HTSESS s, TIPC_MSG* request, QApplication*, QWidget* owner) {
  try {
    if (TIPC_IsBadPointer(request) || TSESS_GetMessageType(request) != TMSG_TYPE_DIALOG) return -1;
    TMSG* m = TSESS_GetMessageHeader(request);
    TMSG_HEADER h{};
    if (TIPC_IsBadPointer(m) || TMSG_ReadHeader(m, &h) != 0 || TSESS_ConvertMessage(request, nullptr, 0) != 0) return -1;
    tdyndlg::DialogRequest r;
    if (!tdyndlg::ReadDialogRequest(TSESS_GetMessageData(request), h.dataLength, &r) || r.word0 != 0) return -1;

    std::vector<tdyndlg::Field> fields;
    const int result = tdyndlg::ShowTemplate(owner, r.templateText.c_str(), &fields);
    if (r.replyWanted == 0) return 0;

    std::optional<std::string> answer;
    if (result > 0 && result != tdyndlg::kResultCancel) answer = tdyndlg::AnswerText(fields);
    const std::vector<unsigned char> data = tdyndlg::DialogReplyData(r.requestId, result, answer);
    TMSG_TRIPLE from{};
    if (data.empty() || TMSG_GetDestination(m, 0, &from) != 0) {
      TSL_PushStatus(1420010, -1, 0, "Dialog request %ld: no answer could be made", static_cast<long>(r.requestId));
      return -1;
    }
    // The answer keeps the request's command id as it came, so that its sender finds it.
    TMSG* reply = TMSG_BuildMessage(TMSG_TYPE_DIALOG_RTN, &h.cmdId, nullptr, &from, 1, &h.sender,
                                    static_cast<long>(data.size()), data.data());
    if (reply == nullptr || TSESS_SendBuiltMessage(s, reply, 5000) <= 0) {
      TSL_PushStatus(1420020, -1, 0, "Dialog request %ld: the answer could not be sent", static_cast<long>(r.requestId));
      return -1;
    }
    return 0;
  } catch (...) {
    TSL_PushStatus(1420030, -1, 0, "Dialog request failed for want of memory");
    return -1;
  }
}
