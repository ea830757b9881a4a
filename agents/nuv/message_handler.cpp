// The NUV agent's message handler: the delivery check, the command words and the replies.
#include "nuv/messages.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "handler_internal.h"
#include "tagent/sender.h"
#include "tsl/entity.h"
#include "tsl/status.h"

namespace tnuv {

namespace {

// TNUV_HandleMessage switches on one number from two sources: a parsed command id or, for ATTACH,
// DETACH and RESOLVE messages, the message type. kAttach, kDetach and kResolve therefore have to
// fit both.
constexpr long kRelease = 10, kList = 20, kSet = 30, kNow = 40, kSuspend = 50, kResume = 60, kCreate = 70,
               kAlter = 80, kDelete = 90, kExecuteCmd = 120, kAttach = 140, kDetach = 150, kExecute = 190,
               kResolve = 200, kGetVersion = 220, kInstall = 230, kUninstall = 240, kShutdown = 990;

// Falls back to def when there is no configuration, when the read fails and when the stored value
// is zero or negative. A MessageTimeoutMS of 0 thus gives 5000, not "no timeout".
int32_t Setting(const COLLDATA* data, const char* name, int32_t def) {
  int32_t v = def;
  if (data == nullptr || TSL_CfgBadHandle(data->systemConfig)) return def;
  if (TSL_CfgRead(data->systemConfig, data->configPath, name, T_LONG, 4, &def, &v, nullptr) != 4) {
    // A setting that can't be read is no error of the request. Left on the stack, it would go out
    // with the next ReplyError.
    TSL_ResetStatus(0);
    return def;
  }
  return v > 0 ? v : def;
}

// The copy ends at the first NUL or after dataLength bytes, whichever comes first, so the sender
// need not terminate the text.
std::string DataText(TIPC_MSG* msg, const TMSG_HEADER& h) {
  const unsigned char* d = TSESS_GetMessageData(msg);
  if (d == nullptr || h.dataLength <= 0) return {};
  const char* t = reinterpret_cast<const char*>(d);
  return std::string(t, strnlen(t, static_cast<size_t>(h.dataLength)));
}

// A command text goes into the log with its passwords masked.
std::string Masked(const std::string& text) {
  std::vector<char> out(text.size() * 2 + 16, '\0');
  if (TSESS_MaskPasswords(text.c_str(), out.data(), static_cast<long>(out.size())) < 0) return text;
  return std::string(out.data(), strnlen(out.data(), out.size()));
}

}  // namespace

// With blanks as delimiters, "  SET a b" gives "SET" and leaves "a b" in rest. The word is copied
// out before rest is assigned, so rest may be the same string as text.
std::string FirstWord(const std::string& text, const char* delims, size_t max, std::string* rest) {
  const size_t a = text.find_first_not_of(delims);
  if (a == std::string::npos) {
    if (rest != nullptr) rest->clear();
    return {};
  }
  const size_t b = text.find_first_of(delims, a);
  std::string word = text.substr(a, b == std::string::npos ? std::string::npos : b - a);
  if (rest != nullptr) {
    const size_t c = b == std::string::npos ? std::string::npos : text.find_first_not_of(delims, b);
    *rest = c == std::string::npos ? std::string() : text.substr(c);
  }
  // Only the word is cut to max; the characters cut off don't move into rest.
  if (word.size() > max) word.resize(max);
  return word;
}

// Accepts abbreviations in either case: for "RELEASE" with a minimum of 3, "rel" matches, while
// "re" and "releases" don't. A minimum of 0 would let an empty word match.
bool PrefixOf(const std::string& word, const char* full, size_t minimum) {
  const size_t n = std::strlen(full);
  return word.size() >= minimum && word.size() <= n && strncasecmp(word.c_str(), full, word.size()) == 0;
}

int ReplyOk(const Request& r, long location, const TMSG_TRIPLE& from) {
  TSL_STATUS ok{};
  TSL_FillStatus(&ok, location, 0, 0, "OK");
  // A failed send is on the stack ("Unable to send status message"); the loop logs it.
  TSESS_SendStatus(r.session, r.msg, &ok, &from);
  return 1;
}

// What the requester gets is the status stack, so push the reason before calling. The send comes
// before the log call, whose last argument of 1 clears the stack.
int ReplyError(const Request& r, const TMSG_TRIPLE& from) {
  TSESS_SendStatusStack(r.session, r.msg, &from, 1);
  TSL_PrintStatusToLog(r.data != nullptr ? r.data->log : nullptr, 2, 1);
  return 1;
}

// The answer goes back to the request's sender. False means that the reply could not be built or
// that the send did not return a positive number.
bool ReplyMessage(const Request& r, long type, const TMSG_TRIPLE& from, const void* data, long length) {
  // The request's command id exactly: a send would give a zero id (the server's own
  // requests) a new one.
  TMSG* reply = TMSG_BuildMessage(type, &r.header.cmdId, nullptr, &from, 1, &r.header.sender, length, data);
  return reply != nullptr && TSESS_SendBuiltMessage(r.session, reply, Setting(r.data, "MessageTimeoutMS", 5000)) > 0;
}

// On false the error reply has already been sent, so the caller just returns and sends none of its
// own.
bool SenderMay(const Request& r, int capability, std::string* who) {
  const TMSG_HEADER& h = r.header;
  // The server's own address has the same first word as ours and zeros in the other two; it passes
  // without a capability check.
  if (h.sender.w[0] == r.own.w[0] && h.sender.w[1] == 0 && h.sender.w[2] == 0) {
    if (who != nullptr) *who = "the server";
    return true;
  }
  TAGENT_USER user{};
  if (TAGENT_CheckSender(r.session, r.msg, capability, Setting(r.data, "MessageTimeoutMS", 5000),
                         Setting(r.data, "ReplyTimeoutMS", 10000), &user) == 1) {
    if (who != nullptr) *who = user.name;
    return true;
  }
  ReplyError(r, r.to);
  return false;
}

int NotAvailable(Request& r, const std::string& what) {
  TSL_PushStatus(10020998, -1, 0, "%s is not available in this agent", what);
  return ReplyError(r, r.to);
}

}  // namespace tnuv

int TNUV_HandleMessage(HTSESS session, TIPC_MSG* message, COLLDATA* data) {
  using namespace tnuv;
  if (message == nullptr || data == nullptr) return 0;
  Request r;
  r.session = session;
  r.msg = message;
  r.data = data;
  TMSG* m = TSESS_GetMessageHeader(message);
  if (TIPC_IsBadPointer(m) || TMSG_ReadHeader(m, &r.header) != 0) return 0;
  // Only the first destination counts, and only its first two words. For an own address of 5,3,0 a
  // message to 5,3,9 is accepted and one to 5,4,0 is refused.
  if (r.header.destCount < 1 || TMSG_GetDestination(m, 0, &r.to) != 0 || TSESS_CopyOwnAddress(session, &r.own) != 0 ||
      r.to.w[0] != r.own.w[0] || r.to.w[1] != r.own.w[1]) {
    TSL_PushStatus(10020001, -1, 0, "Invalid message delivery, bad objpathTo");
    return -1;
  }
  // Has to come before DataText, which copies the text out of the message as it stands at that
  // moment.
  TSESS_ConvertMessage(message, nullptr, 0);
  r.text = DataText(message, r.header);
  switch (r.header.type) {
    case TMSG_TYPE_ATTACH:
    case TMSG_TYPE_DETACH:
    case TMSG_TYPE_RESOLVE:
      // These message types carry no command word, so the whole text is the operand.
      r.command = r.header.type;
      r.operand = r.text;
      break;
    case TMSG_TYPE_COMMAND: {
      const char* rest = nullptr;
      r.command = TSL_ParseCommandID(r.text.c_str(), &rest);
      // rest points into r.text; the operand is a copy of its own.
      r.operand = rest != nullptr ? rest : "";
      break;
    }
    default:
      return 0;
  }
  switch (r.command) {
    case kAttach: return Attach(r, false);
    case kResolve: return Attach(r, true);
    case kDetach: return Detach(r, 0);
    case kRelease: return Detach(r, 1);
    case kSet: return Set(r);
    case kNow:
    case kSuspend:
    case kResume: return Schedule(r);
    case kCreate:
    case kAlter:
    case kDelete: return Maintain(r);
    case kExecute: return Execute(r);
    case kGetVersion: return Version(r);
    case kShutdown: return Shutdown(r);
    case kExecuteCmd: return NotAvailable(r, "EXECUTECMD");
    case kList: return NotAvailable(r, "LIST");
    case kInstall: return NotAvailable(r, "INSTALL");
    case kUninstall: return NotAvailable(r, "UNINSTALL");
    default: break;
  }
  // ReplyError both sends and logs this status, so the text is masked before it goes in.
  TSL_PushStatus(10020999, -1, 0, "  Invalid Command: %s", Masked(r.text));
  return ReplyError(r, r.to);
}
