/*
 * Sends a resolve request and loops until its reply arrives, a login request has been served or
 * the time runs out. Each turn first looks in the queue without waiting, for the resolve's command
 * id and then for a login request, and sleeps only when it finds neither. Once a prompt has been
 * answered, login requests are no longer looked for by type, and the loop goes on waiting for the
 * resolve's reply.
 */
#include <string.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "tmsg/queue.h"
#include "tsl/scrambler.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/logon_prompt_dlg.h"
#include "vzkmon/session_target.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kResolveSendMs = 2000;
constexpr long kAnswerSendMs = 10000;
constexpr long kReadStepMs = 1000;
// The login request's data: the user to prompt for at byte 32.
constexpr size_t kPromptUserAt = 32;
// The answer: zero, user, password (scrambled), zero.
constexpr size_t kAnswerBytes = 108;
// The user field covers bytes 12 to 43 and the password field 44 to 75. With at most 31 characters
// each, a zero byte always follows the text.
constexpr size_t kAnswerUserAt = 12;
constexpr size_t kAnswerPasswordAt = 44;
constexpr size_t kFieldChars = 31;

// Frees its message at the end of each loop turn. Assigning through get() does not free what was
// held, so assign only while it is null.
class Taken {
 public:
  ~Taken() {
    if (m_ != nullptr && !TIPC_IsBadPointer(m_)) TSESS_FreeMessage(m_);
  }
  TIPC_MSG*& get() { return m_; }
  TIPC_MSG* msg() const { return m_; }

 private:
  TIPC_MSG* m_ = nullptr;
};

// Never reads past the data: with length 36 and at 32, at most 4 characters are taken, and with
// length 32 the text is empty.
std::string TextAt(const unsigned char* data, long length, size_t at, size_t maxChars) {
  if (data == nullptr || length <= 0 || static_cast<size_t>(length) <= at) return "";
  const char* p = reinterpret_cast<const char*>(data + at);
  return std::string(p, strnlen(p, std::min(maxChars, static_cast<size_t>(length) - at)));
}

// A status too short to hold a return code counts as unresolved. The code sits at byte 4 and is
// copied out, which needs no alignment.
bool StatusResolved(TIPC_MSG* m, const TMSG_HEADER& h) {
  const unsigned char* d = TSESS_GetMessageData(m);
  if (d == nullptr || h.dataLength < TMSG_STATUS_BYTES) return false;
  int32_t rc = 0;
  std::memcpy(&rc, d + 4, 4);
  return rc != -1;
}

// Asks the user for the login the request names and answers it, with empty fields when the
// prompt was cancelled. True when the user gave one and the answer went.
bool AnswerPrompt(HTSESS s, TIPC_MSG* prompt, const TMSG_HEADER& h, QWidget* owner) {
  CTarnLogonPromptDlg dlg(owner != nullptr ? owner : QApplication::activeWindow());
  dlg.user = TextAt(TSESS_GetMessageData(prompt), h.dataLength, kPromptUserAt, kFieldChars);
  const bool given = dlg.DoModal() == vzk::ui::kIdOk;
  if (!given) {
    dlg.user.clear();
    dlg.password.clear();
  }
  unsigned char answer[kAnswerBytes] = {};
  const size_t userChars = std::min(dlg.user.size(), kFieldChars);
  const size_t passwordChars = std::min(dlg.password.size(), kFieldChars);
  std::memcpy(answer + kAnswerUserAt, dlg.user.data(), userChars);
  std::memcpy(answer + kAnswerPasswordAt, dlg.password.data(), passwordChars);
  explicit_bzero(dlg.password.data(), dlg.password.size());
  // Both passes work in place on the typed characters only, and their order is part of what the
  // receiver has to undo.
  TSL_CryptString(answer + kAnswerPasswordAt, static_cast<long>(passwordChars), 0);
  TSL_CryptString(answer + kAnswerPasswordAt, static_cast<long>(passwordChars), 1);
  // The QOR takes its answer by the request's command id.
  TMSG_CMDID id = h.cmdId;
  const TMSG_TRIPLE qor{{0, 0, 0}};
  const long sent = TSESS_SendMessage(s, TMSG_TYPE_CREDENTIALS_RTN, &id, nullptr, 1, &qor, sizeof answer, answer,
                                      kAnswerSendMs);
  // Unlike a plain memset just before the return, explicit_bzero is not optimised away.
  explicit_bzero(answer, sizeof answer);
  return given && sent > 0;
}

}  // namespace

int ResolveSessionTarget(HTSESS session, const char* target, TMSG_CMDID* cmdId, TMSG_TRIPLE* from,
                         long timeoutSeconds, QWidget* owner) {
  if (target == nullptr) return 0;
  TMSG_CMDID id{0, 0};
  const TMSG_TRIPLE qor{{0, 0, 0}};
  if (TSESS_SendMessage(session, TMSG_TYPE_RESOLVE, &id, nullptr, 1, &qor, static_cast<long>(std::strlen(target) + 1),
                        target, kResolveSendMs) <= 0)
    return 0;
  bool prompted = false;
  // A negative time-out counts as 0: the queue is looked at once, and if nothing is there the
  // result is 0.
  auto deadline = Clock::now() + std::chrono::seconds(std::max(0L, timeoutSeconds));
  for (;;) {
    // The resolve's reply, or a login request (once), taken from among the other messages.
    Taken m;
    m.get() = TSESS_GetMessage(session, TMSGQ_BY_CMDID, &id, 1, 1, 0);
    if (m.msg() == nullptr && !prompted) m.get() = TSESS_GetMessageOfType(session, TMSG_TYPE_CREDENTIALS, 1, 0);
    if (m.msg() == nullptr) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return 0;
      // Sleeps for at most a second at a time, then looks again: with 2500 ms left it waits up to
      // 1000, and with 300 left up to 300.
      if (TSESS_WaitForInput(session, std::min<long>(static_cast<long>(left), kReadStepMs)) < 0) return 0;
      continue;
    }
    if (TIPC_IsBadPointer(m.msg())) return 0;
    TMSG_HEADER h{};
    if (TSESS_ConvertMessage(m.msg(), nullptr, 0) != 0 || TMSG_ReadHeader(TSESS_GetMessageHeader(m.msg()), &h) != 0)
      return 0;
    // The outs are set before the type is judged, so they are also filled when the result is 0
    // because of a refusal or a cancelled prompt.
    if (cmdId != nullptr) *cmdId = h.cmdId;
    if (from != nullptr) *from = h.sender;
    switch (h.type) {
      case TMSG_TYPE_RESOLVERTN: return 1;
      case TMSG_TYPE_STATUS: return StatusResolved(m.msg(), h) ? 1 : 0;
      case TMSG_TYPE_CREDENTIALS:
        if (!AnswerPrompt(session, m.msg(), h, owner)) return 0;
        prompted = true;
        // The clock starts afresh, since the time the user spent in the prompt may have used up
        // the first deadline.
        deadline = Clock::now() + std::chrono::seconds(std::max(0L, timeoutSeconds));
        break;
      default: return 0;
    }
  }
}
