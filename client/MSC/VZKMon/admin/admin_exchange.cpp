#include "vzkmon/admin_exchange.h"

#include <string.h>
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "tsl/parms.h"
#include "tsl/status.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/tree_item.h"

namespace {

bool Header(TIPC_MSG* m, TMSG_HEADER* h) {
  return TSESS_ConvertMessage(m, nullptr, 0) == 0 && TMSG_ReadHeader(TSESS_GetMessageHeader(m), h) == 0;
}

// The return code and text of a status reply; false when it is none or too short. A status
// array (an agent's whole status stack, oldest first) is decided by its last entry, and its
// reason is the text of every failing entry, one a line.
bool StatusOf(TIPC_MSG* m, const TMSG_HEADER& h, int32_t* rc, std::string* text) {
  const unsigned char* d = TSESS_GetMessageData(m);
  if (h.type == TMSG_TYPE_STATUSARRAY && d != nullptr && h.dataLength >= 8) {
    int32_t count = 0;
    std::memcpy(&count, d, 4);
    if (count < 1 || (h.dataLength - 8) / TMSG_STATUS_BYTES < count) return false;
    text->clear();
    for (int32_t i = 0; i < count; ++i) {
      const unsigned char* e = d + 8 + static_cast<size_t>(i) * TMSG_STATUS_BYTES;
      std::memcpy(rc, e + 4, 4);
      const auto* t = reinterpret_cast<const char*>(e + 12);
      if (*rc != 0 && *t != '\0') *text += (text->empty() ? "" : "\n") + std::string(t, strnlen(t, 128));
    }
    return true;
  }
  if (h.type != TMSG_TYPE_STATUS || d == nullptr || h.dataLength < TMSG_STATUS_BYTES) return false;
  std::memcpy(rc, d + 4, 4);
  const auto* t = reinterpret_cast<const char*>(d + 12);
  text->assign(t, strnlen(t, 128));
  return true;
}

bool IsNameChar(unsigned char c) { return (c < 0x80 && std::isalnum(c) != 0) || c == '-' || c == '_'; }

bool HasControl(const std::string& v) {
  for (const unsigned char c : v)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// The failure text, then the status's own reason on the next line when there is one.
std::string WithReason(const std::string& text, const std::string& reason) {
  return reason.empty() ? text : text + "\n" + reason;
}

}  // namespace

CTarnExchangeTexts TarnResolveTexts(CTarnTargetKind kind) {
  switch (kind) {
    case CTarnTargetKind::kAgent:
      return {"Error sending 'Resolve Agent' message to server", "Error retrieving 'Resolve Agent' message from server",
              "Error resolving agent"};
    case CTarnTargetKind::kQorAgents:
      return {"Error sending 'Resolve Server' message to server",
              "Error retrieving 'Resolve Server' message from server", "Error resolving server"};
    case CTarnTargetKind::kEntity:
      return {"Error sending 'Resolve Entity' message to server",
              "Error retrieving 'Resolve Entity' message from server", "Error resolving entity"};
    case CTarnTargetKind::kQorUsers:
      break;
  }
  return {"Error sending 'Resolve server' message to server", "Error retrieving 'Resolve server' message from server",
          "Error resolving server"};
}

std::string TarnCheckValue(const CTarnCheckedValue& v) {
  const std::string& s = v.value;
  const std::string bad = v.field + " is not valid: ";
  if (HasControl(s)) return bad + "it holds a control character.";
  switch (v.kind) {
    case CTarnValueKind::kName:
    case CTarnValueKind::kJoinedName: {
      if (s.empty()) return bad + "it is empty.";
      bool lastDot = true;
      for (const unsigned char c : s) {
        if (c == '.' && v.kind == CTarnValueKind::kJoinedName && !lastDot) {
          lastDot = true;
          continue;
        }
        if (!IsNameChar(c)) return bad + "it may hold only letters, digits, '-' and '_'" +
                                   (v.kind == CTarnValueKind::kJoinedName ? " joined by '.'." : ".");
        lastDot = false;
      }
      if (lastDot) return bad + "a name is missing after '.'.";
      return {};
    }
    case CTarnValueKind::kDoubleQuoted:
      return s.find('"') == std::string::npos ? std::string() : bad + "it holds a double quote.";
    case CTarnValueKind::kSingleQuoted:
      return s.find('\'') == std::string::npos ? std::string() : bad + "it holds a single quote.";
    case CTarnValueKind::kBraced: {
      int depth = 0;
      for (const char c : s) {
        if (c == '{') ++depth;
        if (c == '}' && --depth < 0) return bad + "its braces do not balance.";
      }
      return depth == 0 ? std::string() : bad + "its braces do not balance.";
    }
    case CTarnValueKind::kWord:
      return s.find_first_of(" \t;=") == std::string::npos ? std::string()
                                                            : bad + "it may not hold a blank, ';' or '='.";
    case CTarnValueKind::kToken:
      if (s.empty()) return bad + "it is empty.";
      return s.find_first_of(" \t;={}") == std::string::npos ? std::string()
                                                              : bad + "it may not hold a blank, ';', '=' or a brace.";
  }
  return {};
}

std::string TarnCheckValues(const std::vector<CTarnCheckedValue>& values) {
  for (const CTarnCheckedValue& v : values)
    if (std::string why = TarnCheckValue(v); !why.empty()) return why;
  return {};
}

std::string TarnCheckLength(const std::string& field, const std::string& text, size_t limit) {
  if (limit == 0 || text.size() + 1 <= limit) return {};
  return field + " is too long: at most " + std::to_string(limit - 1) + " characters can be sent.";
}

int TarnParmsAre(const std::string& text, const std::vector<std::pair<std::string, std::string>>& expected) {
  struct Owner {
    TPARMLIST* p;
    ~Owner() { TSL_ParmFree(p); }
  } list{TSL_ParmAlloc(text.c_str())};
  if (list.p == nullptr || TSL_ParmGetParmCount(list.p) != static_cast<long>(expected.size())) return 0;
  std::vector<char> buf(text.size() + 2, 0);
  for (size_t i = 0; i < expected.size(); ++i) {
    char name[TSL_PARM_NAME_MAX + 2] = {};
    TSL_ParmGetParmName(list.p, static_cast<long>(i), name, sizeof name);
    if (strcasecmp(name, expected[i].first.c_str()) != 0) return 0;
    if (TSL_ParmGetValCountByIdx(list.p, static_cast<long>(i)) != 1) return 0;
    if (TSL_ParmGetWholeVal(list.p, name, buf.data(), static_cast<long>(buf.size())) < 0) return 0;
    if (expected[i].second != buf.data()) return 0;
  }
  return 1;
}

void TarnShowFailure(QWidget* owner, const std::string& text) {
  // The text is shown as it stands, never used as a format.
  vzk::ui::MessageBox(owner, text, "", vzk::ui::kMbOk | vzk::ui::kMbIconExclamation);
}

CTarnResolved TarnResolve(HTSESS session, const std::string& target, int32_t timeoutMs) {
  CTarnResolved r;
  TMSG_CMDID id{0, 0};
  const TMSG_TRIPLE none{{0, 0, 0}};
  if (TSESS_SendMessage(session, TMSG_TYPE_RESOLVE, &id, nullptr, 1, &none, static_cast<long>(target.size() + 1),
                        target.c_str(), timeoutMs) < 0) {
    r.end = CTarnResolveEnd::kNotSent;
    return r;
  }
  const CTarnReply reply(TSESS_GetMessage(session, TMSGQ_BY_CMDID, &id, 1, 1, timeoutMs));
  if (!reply.ok() || reply.get() == nullptr) {
    r.end = CTarnResolveEnd::kNoReply;
    r.waitValue = reply.get() == nullptr ? -1 : reply.failure();
    return r;
  }
  TMSG_HEADER h{};
  if (!Header(reply.get(), &h) || h.type != TMSG_TYPE_RESOLVERTN) {
    int32_t rc = 0;
    StatusOf(reply.get(), h, &rc, &r.statusText);
    r.end = CTarnResolveEnd::kNotResolved;
    return r;
  }
  r.end = CTarnResolveEnd::kResolved;
  r.address = h.sender;
  return r;
}

int TarnRunCommand(const CTarnCommandRequest& q, const std::function<void()>& after) {
  std::string refusal = TarnCheckValues(q.values);
  if (refusal.empty()) refusal = TarnCheckLength("The target", q.target, q.limit);
  if (refusal.empty()) refusal = TarnCheckLength("The command", q.command, q.limit);
  if (!refusal.empty()) {
    TarnShowFailure(q.owner, refusal);
    return 0;
  }
  const CTarnExchangeTexts rt = TarnResolveTexts(q.kind);
  const CTarnResolved resolved = TarnResolve(q.session, q.target, q.timeoutMs);
  switch (resolved.end) {
    case CTarnResolveEnd::kNotSent: TarnShowFailure(q.owner, rt.send); return 0;
    case CTarnResolveEnd::kNoReply: TarnShowFailure(q.owner, rt.retrieve); return 0;
    case CTarnResolveEnd::kNotResolved: TarnShowFailure(q.owner, rt.fail); return 0;
    case CTarnResolveEnd::kResolved: break;
  }
  TMSG_CMDID id{0, 0};
  if (TSESS_SendMessage(q.session, TMSG_TYPE_COMMAND, &id, nullptr, 1, &resolved.address,
                        static_cast<long>(q.command.size() + 1), q.command.c_str(), q.timeoutMs) < 0) {
    TarnShowFailure(q.owner, q.texts.send);
    return 0;
  }
  const CTarnReply reply(TSESS_GetMessage(q.session, TMSGQ_BY_CMDID, &id, 1, 1, q.timeoutMs));
  if (!reply.ok() || reply.get() == nullptr) {
    TarnShowFailure(q.owner, q.texts.retrieve);
    return 0;
  }
  TMSG_HEADER h{};
  int32_t rc = -1;
  std::string reason;
  // An agent that refuses the sender answers with its status stack (a status array).
  if (!Header(reply.get(), &h) || !StatusOf(reply.get(), h, &rc, &reason) || rc != 0) {
    TarnShowFailure(q.owner, WithReason(q.texts.fail, rc != 0 ? reason : std::string()));
    return 0;
  }
  if (after) after();
  return 1;
}

void CTarnFreeBytes::operator()(unsigned char* p) const { std::free(p); }

CTarnListRun TarnRunListQuiet(const CTarnListRequest& q) {
  CTarnListRun run;
  run.refusal = TarnCheckValues(q.values);
  if (run.refusal.empty()) run.refusal = TarnCheckLength("The target", q.target, q.limit);
  if (run.refusal.empty()) run.refusal = TarnCheckLength("The command", q.command, q.limit);
  if (!run.refusal.empty()) {
    run.end = CTarnListEnd::kRefused;
    return run;
  }
  const CTarnResolved resolved = TarnResolve(q.session, q.target, q.timeoutMs);
  switch (resolved.end) {
    case CTarnResolveEnd::kNotSent: run.end = CTarnListEnd::kResolveNotSent; return run;
    case CTarnResolveEnd::kNoReply:
      run.end = CTarnListEnd::kResolveNoReply;
      run.value = resolved.waitValue;
      return run;
    case CTarnResolveEnd::kNotResolved:
      run.end = CTarnListEnd::kNotResolved;
      run.statusText = resolved.statusText;
      return run;
    case CTarnResolveEnd::kResolved: break;
  }
  TSL_ResetStatus(0);
  unsigned char* dict = nullptr;
  unsigned char* rows = nullptr;
  const int rc = TSESS_ExecuteCommand(q.session, &resolved.address, q.command.c_str(),
                                      q.listTimeoutMs != 0 ? q.listTimeoutMs : q.timeoutMs, &dict,
                                      &run.result.dictLength, &rows, &run.result.rowsLength);
  run.result.dict.reset(dict);
  run.result.rows.reset(rows);
  run.value = rc;
  if (rc < 0) {
    run.end = CTarnListEnd::kListFailed;
    // A refusing status is pushed (newest first) on top of the session's own entry: its text
    // says why.
    const std::vector<TSL_STATUS> entries = tsl::StatusEntries();
    if (entries.size() >= 2 && std::strncmp(entries[1].text, "Error executing cmd", 19) == 0)
      run.statusText.assign(entries[0].text, strnlen(entries[0].text, sizeof entries[0].text));
    return run;
  }
  run.end = CTarnListEnd::kListed;
  return run;
}

bool TarnResultSetOf(TIPC_MSG* reply, CTarnResultSet* out) {
  TMSG_HEADER h{};
  if (out == nullptr || !Header(reply, &h) || h.type != TMSG_TYPE_RESULTDICT || h.dataLength < 8) return false;
  const unsigned char* d = TSESS_GetMessageData(reply);
  if (d == nullptr) return false;
  int32_t resultOffset = 0, columns = 0;
  std::memcpy(&resultOffset, d, 4);
  std::memcpy(&columns, d + 4, 4);
  const int64_t dictLength = TMSG_DICT_HEADER + int64_t{TMSG_DICT_COLUMN} * columns;
  if (columns < 0 || 4 + dictLength > resultOffset || resultOffset > h.dataLength) return false;
  const auto copy = [](const unsigned char* from, size_t n) {
    auto* p = static_cast<unsigned char*>(std::malloc(n > 0 ? n : 1));
    if (p != nullptr && n > 0) std::memcpy(p, from, n);
    return p;
  };
  out->dict.reset(copy(d + 4, static_cast<size_t>(dictLength)));
  out->rows.reset(copy(d + resultOffset, static_cast<size_t>(h.dataLength - resultOffset)));
  out->dictLength = static_cast<long>(dictLength);
  out->rowsLength = h.dataLength - resultOffset;
  return out->dict != nullptr && out->rows != nullptr;
}

bool TarnRunList(const CTarnListRequest& q, CTarnTargetKind kind, const std::string& listFail, CTarnListRun* out,
                 QWidget* owner) {
  CTarnListRun run = TarnRunListQuiet(q);
  const CTarnExchangeTexts rt = TarnResolveTexts(kind);
  switch (run.end) {
    case CTarnListEnd::kListed: break;
    case CTarnListEnd::kRefused: TarnShowFailure(owner, run.refusal); break;
    case CTarnListEnd::kResolveNotSent: TarnShowFailure(owner, rt.send); break;
    case CTarnListEnd::kResolveNoReply: TarnShowFailure(owner, rt.retrieve); break;
    case CTarnListEnd::kNotResolved: TarnShowFailure(owner, rt.fail); break;
    case CTarnListEnd::kListFailed:
      TarnShowFailure(owner, run.value == -2 ? listFail + kTarnConsoleString96 : WithReason(listFail, run.statusText));
      break;
  }
  const bool listed = run.end == CTarnListEnd::kListed;
  if (out != nullptr) *out = std::move(run);
  return listed;
}

bool TarnVersionAtLeast(const CTarnCTreeItem& item, int32_t major, int32_t minor, int32_t release) {
  int32_t v[4] = {};
  item.GetVersion(v);
  if (v[0] == 0 && v[1] == 0 && v[2] == 0) return false;  // a version never learnt passes no gate
  return item.CompareVersion(major, minor, release) >= 0;
}
