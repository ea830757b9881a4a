// The session message pump of the main frame and the session's status callback.
#include <QApplication>
#include <chrono>
#include <cstring>

#include "tmsg/data_object.h"
#include "tsl/scrambler.h"
#include "vzk/dialogs/alertdg.h"
#include "vzk/dialogs/dyndlg.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/console_app.h"
#include "vzkmon/console_ids.h"
#include "vzkmon/main_frame.h"

using namespace vzkmon;

namespace {

constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kBlue = 0xFF0000;
constexpr long kPromptAnswerMs = 5000;
// The logon prompt's user name, and the answer's fields.
constexpr size_t kPromptUserAt = 32;
constexpr size_t kFieldBytes = 32;
constexpr size_t kAnswerBytes = 108;
constexpr size_t kAnswerUserAt = 12;
constexpr size_t kAnswerPasswordAt = 44;
constexpr long kScrambledChars = 31;
constexpr size_t kStatusBytes = 140;
constexpr size_t kStatusTextBytes = 128;

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int32_t Word(const unsigned char* p) {
  int32_t v = 0;
  std::memcpy(&v, p, 4);
  return v;
}

struct StatusRecord {
  int32_t location = 0, rc = 0, errorNo = 0;
  std::string text;
};

StatusRecord ReadStatus(const unsigned char* p) {
  StatusRecord r;
  r.location = Word(p);
  r.rc = Word(p + 4);
  r.errorNo = Word(p + 8);
  const char* t = reinterpret_cast<const char*>(p + 12);
  r.text.assign(t, strnlen(t, kStatusTextBytes));
  return r;
}

// "%d,%d,%d,%s" of a record, built as text: the record's text is never a format.
std::string Numbers(const StatusRecord& r) {
  return std::to_string(r.location) + "," + std::to_string(r.rc) + "," + std::to_string(r.errorNo) + "," + r.text;
}

// Answers a logon prompt at once with the user it names and an empty password.
void AnswerPrompt(HTSESS s, TIPC_MSG* m, const TMSG_HEADER& h) {
  unsigned char answer[kAnswerBytes] = {};
  const unsigned char* d = TSESS_GetMessageData(m);
  if (d != nullptr && h.dataLength > static_cast<int32_t>(kPromptUserAt)) {
    const size_t have = std::min(kFieldBytes, static_cast<size_t>(h.dataLength) - kPromptUserAt);
    const char* user = reinterpret_cast<const char*>(d + kPromptUserAt);
    std::memcpy(answer + kAnswerUserAt, user, strnlen(user, have));  // as strncpy: not terminated at 32
  }
  TSL_CryptString(answer + kAnswerPasswordAt, kScrambledChars, 1);
  TMSG_TRIPLE from{};
  TMSG_GetDestination(TSESS_GetMessageHeader(m), 0, &from);
  const TMSG_TRIPLE* sender = TSESS_GetMessageFrom(m);
  if (TIPC_IsBadPointer(sender)) return;
  const TMSG_TRIPLE to = *sender;
  TMSG_CMDID id = h.cmdId;
  TSESS_SendMessage(s, TMSG_TYPE_CREDENTIALS_RTN, &id, &from, 1, &to, sizeof answer, answer, kPromptAnswerMs);
}

}  // namespace

void CMainFrame::PollSessionMessages(uint32_t timerId) {
  // A tick that comes while one runs (from a modal window the tick opened) does nothing.
  if (pumping_) return;
  auto* app = dynamic_cast<ConsoleApp*>(vzk::ui::App::Current());
  if (timerId != timerId_ || app == nullptr || app->GetSession() == nullptr || TSESS_IsLoggedIn(app->GetSession()) == 0)
    return;
  pumping_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{pumping_};
  HTSESS s = app->GetSession();
  int taken = 0;
  const auto now = [this] { return pumpClock_ ? pumpClock_() : NowMs(); };
  const long long start = now();
  for (;;) {
    TIPC_MSG* m = TSESS_GetMessage(s, TMSGQ_OLDEST, nullptr, 1, 1, 0);
    if (m == nullptr) break;
    if (reinterpret_cast<intptr_t>(m) < 0) {
      if (statusText_ != kStrPollingError) {
        vzk::ui::MessageBeep();
        ShowSessionStatus(kStrPollingError, kRed);
      }
      return;
    }
    TMSG_HEADER h{};
    if (TSESS_ConvertMessage(m, nullptr, 0) != 0 || TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h) != 0) {
      TSESS_FreeMessage(m);
      continue;
    }
    switch (h.type) {
      case TMSG_TYPE_ALERT:
        TALERTDG_Create(qApp, this);
        // Without a popup the message stays the caller's.
        if (TALERTDG_GetWindow() == nullptr || TALERTDG_AddAlert(m) != 0) TSESS_FreeMessage(m);
        continue;
      case TMSG_TYPE_DIALOG:
        TDYNDLG_HandleDialogRequest(s, m, qApp, this);
        TSESS_FreeMessage(m);
        continue;
      case TMSG_TYPE_CREDENTIALS:
        AnswerPrompt(s, m, h);
        TSESS_FreeMessage(m);
        continue;
      default: break;
    }
    if (TDATA_ProcessMessage(s, m) <= 0) {
      TSESS_FreeMessage(m);
      return;
    }
    ++taken;
    if (numberMsgs_ != 0 && taken >= numberMsgs_) break;
    if (elapseTimeMsgs_ != 0 && now() - start >= elapseTimeMsgs_) break;
  }
}

void SessionStatusThunk(void* callbackData, long kind, const void* data, long length) {
  if (callbackData == nullptr) return;
  static_cast<ConsoleApp*>(callbackData)->OnSessionStatus(kind, data, length);
}

void ConsoleApp::OnSessionStatus(long kind, const void* data, long length) {
  const auto* d = static_cast<const unsigned char*>(data);
  if (d == nullptr || length < 0) return;
  auto show = [this](const std::string& text, bool failed) {
    if (frame_ != nullptr) frame_->ShowSessionStatus(text, failed ? kRed : kBlue);
  };
  if (kind == 1) {
    if (static_cast<size_t>(length) < kStatusBytes) return;
    const StatusRecord r = ReadStatus(d);
    if (r.rc != 0) {
      vzk::ui::MessageBeep();
      show(Numbers(r), true);
    } else {
      show(r.text, false);
    }
    return;
  }
  if (kind != 2 || length < 8) return;
  const int32_t count = Word(d);
  const int32_t flag = Word(d + 4);
  // Only the entries that lie in the data.
  const int32_t fits = static_cast<int32_t>((static_cast<size_t>(length) - 8) / kStatusBytes);
  const int32_t n = std::max(0, std::min(count, fits));
  if (flag != 0) {
    std::string text = kStrStatusArray;
    for (int32_t i = 0; i < n; ++i) text += "\n" + std::to_string(i + 1) + ":" + Numbers(ReadStatus(d + 8 + i * kStatusBytes));
    vzk::ui::MessageBox(frame_, text, "", vzk::ui::kMbOk);
    return;
  }
  if (n == 0) return;
  const StatusRecord r = ReadStatus(d + 8);
  if (r.rc != 0) {
    vzk::ui::MessageBeep();
    show("Status:" + Numbers(r), true);
  } else {
    show("Status: " + r.text, false);
  }
}
