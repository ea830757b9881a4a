// The monitoring commands: heartbeat subscriptions, the partner lists and the versions of
// this QOR and its agents.
#include <strings.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "server_hb_util.h"
#include "tmsg/queue.h"
#include "tsl/bytes.h"
#include "tsl/result.h"
#include "tsl/status.h"

using namespace tqor::hb;

namespace {

struct Request {
  TMSG_CMDID cmdId{};
  TMSG_TRIPLE sender{};
};

bool ReadRequest(TIPC_MSG* msg, Request* out) {
  if (TIPC_IsBadPointer(msg)) return false;
  TMSG* m = TMSG_GetHeader(msg);
  TMSG_HEADER h{};
  if (m == nullptr || TMSG_ReadHeader(m, &h) != 0) return false;
  out->cmdId = h.cmdId;
  out->sender = h.sender;
  return true;
}

TMSG_TRIPLE Self(HTQOR q) { return TMSG_TRIPLE{{static_cast<int32_t>(q->qorId), 0, 0}}; }

void PutText(std::vector<unsigned char>& b, size_t off, size_t width, const std::string& s) {
  const size_t n = std::min(s.size(), width - 1);
  std::memcpy(b.data() + off, s.data(), n);
}

int StatusReply(HTQOR q, TIPC_MSG* msg, TMSG** reply, long rc, const char* text) {
  Request r;
  if (reply == nullptr || !ReadRequest(msg, &r)) return -1;
  std::vector<unsigned char> st(TMSG_STATUS_BYTES, 0);
  tsl::Store32(st.data(), 0, 0);
  tsl::Store32(st.data(), 4, static_cast<int32_t>(rc));
  tsl::Store32(st.data(), 8, 0);
  PutText(st, 12, 128, text);
  const TMSG_TRIPLE from = Self(q);
  *reply = TMSG_BuildMessage(TMSG_TYPE_STATUS, &r.cmdId, nullptr, &from, 1, &r.sender,
                             static_cast<long>(st.size()), st.data());
  return *reply != nullptr ? 0 : -1;
}

struct Column {
  const char* name;
  long type;
  long size;
  long width;
};

// A 310: the result offset, the dictionary, then a result of one block with the rows.
int ResultReply(HTQOR q, TIPC_MSG* msg, TMSG** reply, const std::vector<Column>& cols,
                const std::vector<unsigned char>& rows, long rowLength) {
  Request r;
  if (reply == nullptr || !ReadRequest(msg, &r)) return -1;
  TDICT* dict = nullptr;
  unsigned dictSize = 0;
  if (TSL_CreateDict(&dict, &dictSize, static_cast<long>(cols.size()), 0, 0) != 0) return -1;
  tsl::Store32(dict, 12, 1);
  long offset = 0;
  for (size_t i = 0; i < cols.size(); ++i) {
    TSL_SetDictCol(tsl::DictColumn(dict, static_cast<long>(i)), cols[i].type, 0, 0, cols[i].size, cols[i].width, 0,
                   0, offset, cols[i].name, cols[i].name, 0);
    offset += cols[i].size;
  }
  const long rowCount = rowLength > 0 ? static_cast<long>(rows.size()) / rowLength : 0;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const long secs = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
  const long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000);
  std::vector<unsigned char> data(4 + dictSize + tsl::kResultHeaderSize + tsl::kBlockHeaderSize, 0);
  tsl::Store32(data.data(), 0, static_cast<int32_t>(4 + dictSize));
  std::memcpy(data.data() + 4, dict, dictSize);
  std::free(dict);
  const size_t res = 4 + dictSize;
  tsl::Store32(data.data(), res, 1);
  tsl::Store32(data.data(), res + 4, static_cast<int32_t>(secs));
  tsl::SetBlockHeader(reinterpret_cast<TDATABLOCK*>(data.data() + res + tsl::kResultHeaderSize), 0, rowCount,
                      rowLength, secs, ms);
  data.insert(data.end(), rows.begin(), rows.end());
  const TMSG_TRIPLE from = Self(q);
  *reply = TMSG_BuildMessage(TMSG_TYPE_RESULTDICT, &r.cmdId, nullptr, &from, 1, &r.sender,
                             static_cast<long>(data.size()), data.data());
  return *reply != nullptr ? 0 : -1;
}

// A command's words, split at blanks, semicolons and line ends.
std::vector<std::string> CommandWords(const char* command) { return Words(command, 4096, " \t;\r\n"); }

std::string Cut(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

// The agents to ask, in table order, less the installer and the query agent.
std::vector<std::string> AgentNames(HTQOR q) {
  std::vector<std::string> names;
  for (const TQOR_AGENT& a : q->agents) {
    if (!a.inUse) continue;
    const std::string name = Bounded(a.name, sizeof a.name);
    if (strcasecmp(name.c_str(), "installer") == 0 || strcasecmp(name.c_str(), "vzkqry") == 0) continue;
    names.push_back(name);
  }
  return names;
}

}  // namespace

void TQOR_OwnVersion(HTQOR q, int32_t out[4]) {
  const std::string v = q != nullptr && q->version[0] != '\0' ? Bounded(q->version, sizeof q->version) : TQOR_VERSION;
  const std::string b =
      q != nullptr && q->buildSuffix[0] != '\0' ? Bounded(q->buildSuffix, sizeof q->buildSuffix) : TQOR_BUILD_SUFFIX;
  auto at = [](const std::string& s, size_t pos) {
    return pos < s.size() ? static_cast<int32_t>(std::atoi(s.c_str() + pos)) : 0;
  };
  out[0] = at(v, 0);
  out[1] = at(v, 3);
  out[2] = at(v, 6);
  out[3] = at(b, 1);
}

int TQOR_CmdSubscribe(HTQOR q, TQOR_SESSION*, const char* command, TIPC_MSG* msg, TMSG** reply) {
  if (q == nullptr || !TQOR_HBIsReady(q)) return -1;
  const std::vector<std::string> w = CommandWords(command);
  if (w.size() < 8) return -1;
  long id = 0, pulse = 0, timeOut = 0, resub = 0;
  if (!ParseLong(w[1], &id) || id < 0 || !ParseLong(w[5], &pulse) || !ParseLong(w[6], &timeOut) ||
      !ParseLong(w[7], &resub))
    return -1;
  if (static_cast<uint32_t>(id) == q->qorId) return -1;
  TQOR_HBRemovePartner(q, TQOR_HB_BEATLIST, id);
  const std::string name = Cut(Cut(w[2], 63), 31), domain = Cut(Cut(w[3], 63), 31), cs = Cut(Cut(w[4], 255), 63);
  TQOR_HBVALUES v;
  v.qorId = id;
  v.name = name.c_str();
  v.domain = domain.c_str();
  v.connect = cs.c_str();
  v.kind = TQOR_HB_BEATLIST;
  v.state = TQOR_HB_UNKNOWN;
  v.pulseInterval = pulse;
  v.timeOut = timeOut;
  v.resubscribeInterval = resub;
  TQOR_HBPARTNER rec;
  TQOR_HBInitPartner(&rec, v);
  // Texts that the monitor file could not hold are refused before anything is sent.
  int stamp = -1;
  if (SafeText(name) && SafeText(domain) && SafeText(cs)) stamp = TQOR_HBSendSubscribe(q, &rec, 1, 20);
  bool added = false;
  if (stamp > 0) {
    const int at = TQOR_HBAddPartner(q, TQOR_HB_BEATLIST, id, v);
    if (at >= 0) {
      // The record waits for the READY of the subscription just sent.
      TQOR_HBPARTNER& p = q->beatList[static_cast<size_t>(at)];
      p.stamp = rec.stamp;
      p.changed = rec.changed;
      p.lastPulse = rec.lastPulse;
      added = true;
      TQOR_HBSavePartners(q, 0);
    }
  }
  TSL_LogWrite(q->log, 2, "SUBSCRIBE to QOR %ld (%s): %s", id, name, added ? "sent" : "refused");
  return added ? StatusReply(q, msg, reply, 0, "OK")
               : StatusReply(q, msg, reply, -1, "Can NOT subscribe to specified Qor");
}

int TQOR_CmdUnsubscribe(HTQOR q, TQOR_SESSION*, const char* command, TIPC_MSG*, TMSG**) {
  if (q == nullptr || !TQOR_HBIsReady(q)) return -1;
  const std::vector<std::string> w = CommandWords(command);
  long id = 0;
  if (w.size() < 2 || !ParseLong(w[1], &id)) return -1;
  if (TQOR_HBFindPartner(q, TQOR_HB_BEATLIST, id) != nullptr) TQOR_HBSendUnsubscribe(q, id);
  TQOR_HBSavePartners(q, 0);
  return 0;
}

int TQOR_CmdListPartners(HTQOR q, TQOR_SESSION*, const char*, TIPC_MSG* msg, TMSG** reply, int selector) {
  if (q == nullptr) return -1;
  if (!TQOR_HBIsReady(q)) return StatusReply(q, msg, reply, -1, "Qor Heartbeat Service NOT READY !");
  if (selector != TQOR_HB_BEATLIST && selector != TQOR_HB_MONITORLIST) return -1;
  static const std::vector<Column> kCols = {
      {"Serial#", TSL_TYPE_LONG, 4, 8},       {"QorName", TSL_TYPE_STRING, 32, 16},
      {"DomainName", TSL_TYPE_STRING, 32, 16}, {"Connect", TSL_TYPE_STRING, 128, 32},
      {"BeatRate", TSL_TYPE_LONG, 4, 8},      {"Overdue", TSL_TYPE_LONG, 4, 8},
      {"Expiration", TSL_TYPE_LONG, 4, 10},   {"Status", TSL_TYPE_LONG, 4, 6},
      {"StatusDesc", TSL_TYPE_STRING, 32, 16}, {"Duration", TSL_TYPE_LONG, 4, 8},
  };
  constexpr long kRow = 248;
  const int32_t now = Now();
  std::vector<unsigned char> rows;
  const long n = TQOR_HBCountPartners(q, selector);
  for (long i = 0; i < n; ++i) {
    const TQOR_HBPARTNER& p = List(q, selector)[static_cast<size_t>(i)];
    if (p.kind != selector) continue;
    std::vector<unsigned char> row(kRow, 0);
    tsl::Store32(row.data(), 0, p.qorId);
    PutText(row, 4, 32, Bounded(p.name, sizeof p.name));
    PutText(row, 36, 32, Bounded(p.domain, sizeof p.domain));
    PutText(row, 68, 64, Bounded(p.connect, sizeof p.connect));
    tsl::Store32(row.data(), 196, p.pulseInterval);
    tsl::Store32(row.data(), 200, p.timeOut);
    tsl::Store32(row.data(), 204, p.resubscribeInterval);
    tsl::Store32(row.data(), 208, p.state);
    PutText(row, 212, 32, TQOR_HBStateText(p.state));
    // An unknown start time gives 0, not the seconds since 1970.
    const int32_t since = p.state == TQOR_HB_NORMAL ? p.upSince : p.downSince;
    tsl::Store32(row.data(), 244, since != 0 ? now - since : 0);
    rows.insert(rows.end(), row.begin(), row.end());
  }
  return ResultReply(q, msg, reply, kCols, rows, kRow);
}

int TQOR_QueryAgentVersion(HTQOR q, const char* agentName, int32_t out[4]) {
  if (q == nullptr || agentName == nullptr || out == nullptr) return -2;
  for (int i = 0; i < 4; ++i) out[i] = 0;
  const long slot = FindSessionByName(q, agentName);
  TQOR_SESSION* s = slot >= 0 ? TQOR_SessionAt(q, slot) : nullptr;
  if (s == nullptr || s->queue == nullptr) return -1;
  TMSG_CMDID id{0, 0};
  const TMSG_TRIPLE from = Self(q);
  const TMSG_TRIPLE to{{static_cast<int32_t>(q->qorId), s->sessionId, 0}};
  static const char kText[] = "GETVERSIONS";
  const int sent = TQOR_SendToSession(q, s, TMSG_TYPE_COMMAND, &id, &from, 1, &to, sizeof kText, kText, 1000);
  if (sent != 0) return -1;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (TMSGQ_Read(s->queue, 2000) < 0) return -1;
    TIPC_MSG* m = TMSG_GetMessage(s->queue, TMSGQ_BY_CMDID, &id, 1, 0);
    if (m == reinterpret_cast<TIPC_MSG*>(-1)) return -1;
    if (m != nullptr) {
      TMSG* h = TMSG_GetHeader(m);
      TMSG_HEADER hd{};
      if (h != nullptr && TMSG_ReadHeader(h, &hd) == 0 && hd.type == TMSG_TYPE_VERSION && hd.dataLength >= 16 &&
          TMSG_ConvertData(h) == 0) {
        const unsigned char* d = TMSG_GetDataPtr(h);
        for (int i = 0; i < 4; ++i) out[i] = tsl::Load32(d, 4 * static_cast<size_t>(i));
      }
      TMSG_FreeMessage(m);
      return sent;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(1)) return -1;
  }
}

int TQOR_CmdGetVersions(HTQOR q, TQOR_SESSION*, const char*, TIPC_MSG* msg, TMSG** reply) {
  if (q == nullptr) return -1;
  static const std::vector<Column> kCols = {
      {"ModuleName", TSL_TYPE_STRING, 32, 16}, {"Major", TSL_TYPE_LONG, 4, 8}, {"Minor", TSL_TYPE_LONG, 4, 8},
      {"Revision", TSL_TYPE_LONG, 4, 8},       {"Build", TSL_TYPE_LONG, 4, 8},
  };
  constexpr long kRow = 48;
  auto addRow = [](std::vector<unsigned char>& rows, const std::string& name, const int32_t v[4]) {
    std::vector<unsigned char> row(kRow, 0);
    PutText(row, 0, 32, name);
    for (int i = 0; i < 4; ++i) tsl::Store32(row.data(), 32 + 4 * static_cast<size_t>(i), v[i]);
    rows.insert(rows.end(), row.begin(), row.end());
  };
  std::vector<unsigned char> rows;
  int32_t v[4] = {};
  TQOR_OwnVersion(q, v);
  addRow(rows, Bounded(q->qorName, sizeof q->qorName), v);
  for (const std::string& name : AgentNames(q)) {
    int32_t a[4] = {};
    TQOR_QueryAgentVersion(q, name.c_str(), a);
    addRow(rows, name, a);
  }
  return ResultReply(q, msg, reply, kCols, rows, kRow);
}

int TQOR_CmdGetQorVersion(HTQOR q, TQOR_SESSION*, const char*, TIPC_MSG* msg, TMSG** reply) {
  Request r;
  if (q == nullptr || reply == nullptr || !ReadRequest(msg, &r)) return -1;
  int32_t v[4] = {};
  TQOR_OwnVersion(q, v);
  std::vector<unsigned char> d(16, 0);
  for (int i = 0; i < 4; ++i) tsl::Store32(d.data(), 4 * static_cast<size_t>(i), v[i]);
  const TMSG_TRIPLE from = Self(q);
  *reply = TMSG_BuildMessage(TMSG_TYPE_VERSION361, &r.cmdId, nullptr, &from, 1, &r.sender, 16, d.data());
  return *reply != nullptr ? 0 : -1;
}
