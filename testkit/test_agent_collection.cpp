// The test agent's collection. Every collection name serves the same shape: three rows of
// NAME (STRING 16, the row id), VALUE (LONG), LOAD (DOUBLE) and STAMP (time); round k of an
// attachment gives row i the values "row<i>", 10k + i, k + i / 4 and the current time.
//
// Commands (501) it takes:
//   attach [path] synch = N sec[ every N sec; time = N uct;]   the agent attach of a session:
//                                   answered with status 0 "OK"; N is the session's synch
//   attach <object> [; option ; ...] an attachment, answered by its first result at once.
//                                   Options: REFRESH = n (seconds; absent: at the synch),
//                                   NAME + value / NAME - value (kept), RELEASEAFTER = n or
//                                   RELEASEAFTER + n (the agent releases the collection
//                                   after n results)
//   to an attachment (third word of the destination): suspend, resume, now,
//                                   set refresh N seconds, alter ; options, release
//   to the agent (third word 0):    set synch N sec|seconds, suspend, resume, now,
//                                   release (ends every attachment of that session; status 0)
// Results go out in rounds per session: BEGINSYNCH (the time), then one 310 (the first time)
// or 320 per attachment that is due, then ENDSYNCH.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "testkit/agent_collection.h"
#include "tmsg/session.h"
#include "tsl/result.h"

namespace {

struct Attachment {
  int32_t id = 0;  // third word of the agent's address for it
  TMSG_TRIPLE user{};
  TMSG_CMDID cmdId{};
  std::string name;
  long refresh = -1;
  bool suspended = false;
  bool now = true;
  bool sentDict = false;
  long releaseAfter = 0;
  long rounds = 0;
  double last = 0;
};

struct User {
  long synch = 30;
  bool suspended = false;
  bool now = false;
  double last = 0;
};

std::vector<Attachment> g_attachments;
std::map<std::pair<int32_t, int32_t>, User> g_users;
int32_t g_nextId = 0;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::pair<int32_t, int32_t> UserKey(const TMSG_TRIPLE& t) { return {t.w[0], t.w[1]}; }

void Put32(std::vector<unsigned char>& v, size_t at, int32_t x) { std::memcpy(v.data() + at, &x, 4); }

constexpr int32_t kRowLength = 32;
constexpr int32_t kRows = 3;

std::vector<unsigned char> Dictionary() {
  const struct {
    const char* name;
    int32_t type, size, width, scale, offset;
  } cols[] = {{"NAME", TSL_TYPE_STRING, 16, 16, 0, 0},
              {"VALUE", TSL_TYPE_LONG, 4, 8, 0, 16},
              {"LOAD", TSL_TYPE_DOUBLE, 8, 10, 2, 20},
              {"STAMP", TSL_TYPE_TIME_T, 4, 24, 0, 28}};
  std::vector<unsigned char> d(tsl::DictSize(4), 0);
  Put32(d, 0, 4);
  Put32(d, 12, 1);  // blocks
  Put32(d, 16, 1);  // row-id columns: NAME
  Put32(d, 20, 0);
  for (size_t c = 0; c < 4; ++c) {
    const size_t at = tsl::kDictHeaderSize + tsl::kDictColumnSize * c;
    Put32(d, at, cols[c].type);
    Put32(d, at + 8, cols[c].scale);
    Put32(d, at + 12, cols[c].size);
    Put32(d, at + 16, cols[c].width);
    Put32(d, at + 28, cols[c].offset);
    std::memcpy(d.data() + at + tsl::kColNameOffset, cols[c].name, std::strlen(cols[c].name));
    std::memcpy(d.data() + at + tsl::kColLabelOffset, cols[c].name, std::strlen(cols[c].name));
  }
  return d;
}

std::vector<unsigned char> ResultData(long round) {
  std::vector<unsigned char> r(8 + TMSG_BLOCK_HEADER + kRows * kRowLength, 0);
  const auto now = static_cast<int32_t>(std::time(nullptr));
  Put32(r, 0, 1);
  Put32(r, 4, now);
  Put32(r, 8, 0);
  Put32(r, 12, kRows);
  Put32(r, 16, kRowLength);
  Put32(r, 20, now);
  for (int32_t i = 0; i < kRows; ++i) {
    const size_t at = 8 + TMSG_BLOCK_HEADER + static_cast<size_t>(i * kRowLength);
    const std::string name = "row" + std::to_string(i);
    std::memcpy(r.data() + at, name.data(), name.size());
    Put32(r, at + 16, static_cast<int32_t>(round * 10 + i));
    const double load = static_cast<double>(round) + i / 4.0;
    std::memcpy(r.data() + at + 20, &load, 8);
    Put32(r, at + 28, now);
  }
  return r;
}

TMSG_TRIPLE Own(HTSESS s, int32_t third) {
  TMSG_TRIPLE t{};
  TSESS_CopyOwnAddress(s, &t);
  t.w[2] = third;
  return t;
}

void Send(HTSESS s, long type, const TMSG_CMDID& id, int32_t third, const TMSG_TRIPLE& to, const std::vector<unsigned char>& d) {
  TMSG_CMDID cmd = id;
  const TMSG_TRIPLE from = Own(s, third);
  TSESS_SendMessage(s, type, &cmd, &from, 1, &to, static_cast<long>(d.size()), d.empty() ? nullptr : d.data(), 2000);
}

void Answer(HTSESS s, TIPC_MSG* request, long rc, const char* text) {
  TSL_STATUS e{};
  e.rc = static_cast<int32_t>(rc);
  std::snprintf(e.text, sizeof e.text, "%s", text);
  TSESS_SendStatus(s, request, &e, nullptr);
}

std::string Trim(std::string t) {
  const size_t b = t.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const size_t e = t.find_last_not_of(" \t");
  return t.substr(b, e - b + 1);
}

std::string Lower(std::string t) {
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

// "REFRESH = 10" and the like: the value after the name and its "=", or "" when absent.
bool Option(const std::string& item, const char* name, long* value) {
  const std::string l = Lower(Trim(item));
  const std::string n = Lower(name);
  if (l.rfind(n, 0) != 0) return false;
  size_t p = n.size();
  // "NAME = 2" from an attach text, "NAME + 2" from a data object's in-list parameter.
  while (p < l.size() && (l[p] == ' ' || l[p] == '=' || l[p] == '+')) ++p;
  *value = std::strtol(l.c_str() + p, nullptr, 10);
  return true;
}

void ApplyOptions(Attachment& a, const std::string& text) {
  size_t p = 0;
  while (p <= text.size()) {
    const size_t e = std::min(text.find(';', p), text.size());
    const std::string item = text.substr(p, e - p);
    long v = 0;
    if (Option(item, "REFRESH", &v)) a.refresh = v;
    else if (Option(item, "RELEASEAFTER", &v)) a.releaseAfter = v;
    p = e + 1;
  }
}

Attachment* Find(int32_t id) {
  for (auto& a : g_attachments) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

// A number after a word in text ("synch = 30 sec" gives 30 for "synch").
bool NumberAfter(const std::string& text, const char* word, long* out) {
  const std::string l = Lower(text);
  const size_t at = l.find(word);
  if (at == std::string::npos) return false;
  size_t p = at + std::strlen(word);
  while (p < l.size() && (l[p] == ' ' || l[p] == '=')) ++p;
  if (p >= l.size() || !std::isdigit(static_cast<unsigned char>(l[p]))) return false;
  *out = std::strtol(l.c_str() + p, nullptr, 10);
  return true;
}

bool Collection(HTSESS s, TIPC_MSG* msg, const TMSG_HEADER& h, const TMSG_TRIPLE& to, const std::string& text) {
  const std::string l = Lower(Trim(text));
  if (l.rfind("attach", 0) == 0 && to.w[2] == 0) {
    const std::string rest = Trim(text.substr(6));
    const size_t semi = rest.find(';');
    const std::string head = rest.substr(0, semi);
    long synch = 0;
    if (NumberAfter(head, "synch", &synch)) {
      User& u = g_users[UserKey(h.sender)];
      u.synch = synch > 0 ? synch : 30;
      Answer(s, msg, 0, "OK");
      return true;
    }
    Attachment a;
    a.id = ++g_nextId;
    a.user = h.sender;
    a.cmdId = h.cmdId;
    a.name = Trim(head);
    if (semi != std::string::npos) ApplyOptions(a, rest.substr(semi + 1));
    g_users[UserKey(h.sender)];
    g_attachments.push_back(a);
    return true;
  }
  if (to.w[2] != 0) {
    Attachment* a = Find(to.w[2]);
    if (a == nullptr) {
      Answer(s, msg, -1, "Object ID not found");
      return true;
    }
    long v = 0;
    if (l == "suspend") a->suspended = true;
    else if (l == "resume") a->suspended = false;
    else if (l == "now") a->now = true;
    else if (l.rfind("set refresh", 0) == 0 && NumberAfter(l, "refresh", &v)) a->refresh = v;
    else if (l.rfind("alter", 0) == 0) ApplyOptions(*a, text.substr(text.find_first_of(";") == std::string::npos ? text.size() : text.find(';') + 1));
    else if (l == "release" || l.rfind("detach", 0) == 0) {
      for (auto it = g_attachments.begin(); it != g_attachments.end(); ++it) {
        if (it->id == to.w[2]) {
          g_attachments.erase(it);
          break;
        }
      }
    } else {
      Answer(s, msg, -1, "Unknown collection command");
    }
    return true;
  }
  // Commands to the agent for one session's attachments.
  const auto key = UserKey(h.sender);
  long v = 0;
  if (l.rfind("set synch", 0) == 0 && NumberAfter(l, "synch", &v)) {
    g_users[key].synch = v > 0 ? v : 30;
  } else if (l == "suspend" || l == "resume" || l == "now") {
    User& u = g_users[key];
    if (l == "suspend") u.suspended = true;
    if (l == "resume") u.suspended = false;
    if (l == "now") u.now = true;
    for (auto& a : g_attachments) {
      if (UserKey(a.user) != key) continue;
      if (l == "suspend") a.suspended = true;
      if (l == "resume") a.suspended = false;
      if (l == "now") a.now = true;
    }
  } else if (l == "release") {
    std::erase_if(g_attachments, [&](const Attachment& a) { return UserKey(a.user) == key; });
    g_users.erase(key);
  } else {
    return false;
  }
  Answer(s, msg, 0, "OK");
  return true;
}

}  // namespace

bool TestAgentCollectionHandle(TSESS_HANDLE* s, TIPC_MSG* msg) {
  if (TSESS_GetMessageType(msg) != TMSG_TYPE_COMMAND) return false;
  TMSG_HEADER h{};
  if (TMSG_ReadHeader(TSESS_GetMessageHeader(msg), &h) != 0) return false;
  TMSG_TRIPLE to{};
  TMSG_GetDestination(TSESS_GetMessageHeader(msg), 0, &to);
  const unsigned char* d = TSESS_GetMessageData(msg);
  const std::string text = d != nullptr && h.dataLength > 0
                               ? std::string(reinterpret_cast<const char*>(d),
                                             strnlen(reinterpret_cast<const char*>(d), static_cast<size_t>(h.dataLength)))
                               : std::string();
  return Collection(s, msg, h, to, text);
}

void TestAgentCollectionTick(TSESS_HANDLE* s) {
  const double now = Now();
  for (auto& [key, u] : g_users) {
    const bool synchDue = u.now || (!u.suspended && now >= u.last + static_cast<double>(u.synch));
    std::vector<Attachment*> due;
    for (auto& a : g_attachments) {
      if (UserKey(a.user) != key) continue;
      bool go = a.now;
      if (!go && !a.suspended) {
        go = a.refresh < 0 ? synchDue : a.refresh > 0 && now >= a.last + static_cast<double>(a.refresh);
      }
      if (go) due.push_back(&a);
    }
    if (synchDue) {
      u.last = now;
      u.now = false;
    }
    if (due.empty()) continue;
    const TMSG_TRIPLE user{{key.first, key.second, 0}};
    Send(s, TMSG_TYPE_BEGINSYNCH, TMSG_CMDID{0, 0}, 0, user, [] {
      std::vector<unsigned char> v(4);
      Put32(v, 0, static_cast<int32_t>(std::time(nullptr)));
      return v;
    }());
    std::vector<int32_t> released;
    for (Attachment* a : due) {
      ++a->rounds;
      a->now = false;
      a->last = now;
      std::vector<unsigned char> result = ResultData(a->rounds);
      if (!a->sentDict) {
        const std::vector<unsigned char> dict = Dictionary();
        std::vector<unsigned char> d(4, 0);
        Put32(d, 0, static_cast<int32_t>(4 + dict.size()));
        d.insert(d.end(), dict.begin(), dict.end());
        d.insert(d.end(), result.begin(), result.end());
        Send(s, TMSG_TYPE_RESULTDICT, a->cmdId, a->id, a->user, d);
        a->sentDict = true;
      } else {
        Send(s, TMSG_TYPE_RESULT, a->cmdId, a->id, a->user, result);
      }
      if (a->releaseAfter > 0 && a->rounds >= a->releaseAfter) {
        const std::string text = "RELEASE";
        Send(s, TMSG_TYPE_COMMAND, a->cmdId, a->id, a->user, std::vector<unsigned char>(text.c_str(), text.c_str() + text.size() + 1));
        released.push_back(a->id);
      }
    }
    Send(s, TMSG_TYPE_ENDSYNCH, TMSG_CMDID{0, 0}, 0, user, std::vector<unsigned char>(4, 0));
    std::erase_if(g_attachments, [&](const Attachment& a) {
      return std::find(released.begin(), released.end(), a.id) != released.end();
    });
  }
}
