// The EMAIL_USING_SMTP action: addresses taken from the action data, the message composed
// and sent with the mail layer's SMTP client.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "alerter/notify_actions.h"
#include "tsl/clock.h"
#include "tsl/status.h"
#include "vzk/mapi/mail_text.h"
#include "vzk/mapi/mapi.h"
#include "vzk/mapi/smtp.h"

namespace {

constexpr long LocMail(long site) { return 12 * 1000000L + 682 * 1000 + site; }
constexpr long LocSmtp(long function, long site) { return 38 * 1000000L + function * 1000 + site; }

bool AddressChar(unsigned char c) { return std::isalnum(c) || c == '.' || c == '_' || c == '-'; }

bool Valid(const std::string& s) {
  const size_t at = s.find('@');
  if (at == std::string::npos || s.find('@', at + 1) != std::string::npos) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (i != at && !AddressChar(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

char* Copy(const std::string& s) {
  char* out = static_cast<char*>(std::malloc(s.size() + 1));
  if (out != nullptr) std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

std::string Extract(const char* text) {
  if (text == nullptr) return {};
  char* found = TALERTER_ExtractMailAddress(text);
  if (found == nullptr) return {};
  std::string out = found;
  std::free(found);
  return out;
}

// The header form of a FROM or TO text: its display name and the address that was taken
// from it (the whole text, on one line, when it is no plain "Name <address>").
vzk::mapi::MailAddress Display(const char* text, const std::string& address) {
  vzk::mapi::MailAddress parsed;
  std::string why;
  if (vzk::mapi::ParseAddress(text, &parsed, &why) && parsed.address == address) return parsed;
  std::string name = vzk::mapi::OneLine(text);
  const size_t lt = name.find('<' + address + '>');
  if (lt != std::string::npos) name.erase(lt);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  return {name == address ? std::string() : name, address};
}

// The first character of a text for the refusal that names the empty parts.
char First(const char* s) { return s != nullptr && *s != '\0' ? *s : ' '; }

}  // namespace

int TALERTER_IsValidMailAddress(const char* text) { return text != nullptr && Valid(text) ? 1 : 0; }

char* TALERTER_ExtractMailAddress(const char* text) {
  if (text == nullptr) return nullptr;
  const std::string s = text;
  for (size_t lt = s.find('<'); lt != std::string::npos; lt = s.find('<', lt + 1)) {
    for (size_t gt = s.find('>', lt + 1); gt != std::string::npos; gt = s.find('>', gt + 1)) {
      const std::string inner = s.substr(lt + 1, gt - lt - 1);
      if (Valid(inner)) return Copy(inner);
    }
  }
  return Valid(s) ? Copy(s) : nullptr;
}

int TALERTER_PrepareMail(const TALERTER_SMTPDATA* record, int32_t timeoutSeconds, TALERTER_MAILJOB* job) {
  if (record == nullptr || job == nullptr) {
    TSL_PushStatus(LocMail(50), -1, 0, "Invalid function arguments [%p]", static_cast<const void*>(record));
    return -1;
  }
  const std::string from = Extract(record->from);
  if (from.empty()) {
    TSL_PushStatus(LocMail(100), -1, 0, "Could not extract valid FROM: e-mail address from %s",
                   vzk::mapi::OneLine(record->from));
    return -1;
  }
  const std::string to = Extract(record->to);
  if (to.empty()) {
    TSL_PushStatus(LocMail(200), -1, 0, "Could not extract valid TO: e-mail address from %s",
                   vzk::mapi::OneLine(record->to));
    return -1;
  }
  if (record->server[0] == '\0' || record->port <= 0 || record->port > 65535) {
    TSL_PushStatus(LocSmtp(1, 50), -1, 0, "Invalid method arguments [%p] [%p]",
                   static_cast<const void*>(record->server[0] != '\0' ? record->server : nullptr),
                   reinterpret_cast<const void*>(static_cast<intptr_t>(record->port)));
    TSL_PushStatus(LocMail(400), -1, 0, "Could not create TSMTP object");
    return -1;
  }
  const char* parts[6] = {from.c_str(), record->from, to.c_str(), record->to, record->subject, record->message};
  bool complete = true;
  for (const char* p : parts) complete = complete && *p != '\0';
  if (!complete) {
    TSL_PushStatus(LocSmtp(3, 100), -1, 0,
                   "One or more parts of the SMTP message are invalid [%p;%c] [%p;%c] [%p;%c] [%p;%c] [%p;%c] [%p;%c]",
                   static_cast<const void*>(parts[0]), First(parts[0]), static_cast<const void*>(parts[1]),
                   First(parts[1]), static_cast<const void*>(parts[2]), First(parts[2]),
                   static_cast<const void*>(parts[3]), First(parts[3]), static_cast<const void*>(parts[4]),
                   First(parts[4]), static_cast<const void*>(parts[5]), First(parts[5]));
    TSL_PushStatus(LocMail(500), -1, 0, "Could not send SMTP message.");
    return -1;
  }
  vzk::mapi::MailText m;
  m.from = Display(record->from, from);
  m.to.push_back(Display(record->to, to));
  m.subject = vzk::mapi::OneLine(record->subject);
  // CRLF and a lone CR end a line as LF does: every line end goes out as CRLF.
  for (const char* c = record->message; *c != '\0'; ++c) {
    if (*c == '\r') {
      m.body += '\n';
      if (c[1] == '\n') ++c;
    } else {
      m.body += *c;
    }
  }
  m.date = TSL_ClockNow();
  job->data = vzk::mapi::ComposeMessage(m);
  // The alerter's own marks, among the headers.
  const size_t end = job->data.find("\r\n\r\n");
  if (end != std::string::npos)
    job->data.insert(end + 2, "Comment: Unauthenticated sender\r\nX-Mailer: Zelko Varnosk SMTP\r\n");
  job->server.host = record->server;
  job->server.port = record->port;
  job->server.timeoutMs =
      static_cast<long>(timeoutSeconds > 0 ? timeoutSeconds : TALERTER_DEFAULT_SMTP_TIMEOUT_SECONDS) * 1000;
  job->from = from;
  job->to = to;
  return 0;
}

int32_t TALERTER_RunMail(const TALERTER_MAILJOB& job, std::string* why) {
  return vzk::mapi::SmtpSend(job.server, job.from, {job.to}, job.data, why);
}

int TALERTER_MailOutcome(const TALERTER_MAILJOB& job, int32_t rc, const std::string& why) {
  if (rc == VZKMAPI_OK) return 0;
  const bool connecting = why.rfind("could not connect", 0) == 0 || why.rfind("could not find", 0) == 0;
  if (connecting) {
    TSL_PushStatus(LocSmtp(1, 600), -1, 0, "Could not connect to %s; msg=%s", job.server.host, why);
    TSL_PushStatus(LocMail(400), -1, 0, "Could not create TSMTP object");
  } else {
    TSL_PushStatus(LocSmtp(3, 200), -1, 0, "%s", why);
    TSL_PushStatus(LocMail(500), -1, 0, "Could not send SMTP message.");
  }
  return -1;
}

int TALERTER_SendMail(const TALERTER_SMTPDATA* record, int32_t timeoutSeconds) {
  TALERTER_MAILJOB job;
  if (TALERTER_PrepareMail(record, timeoutSeconds, &job) != 0) return -1;
  std::string why;
  const int32_t rc = TALERTER_RunMail(job, &why);
  return TALERTER_MailOutcome(job, rc, why);
}
