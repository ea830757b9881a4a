// A stand-in for the collection agent of a database entity type (ORACLE, SYBASE,
// MSSQLSERVER), on the agent frame, started by the server under the type's name.
//
// With VZK_STANDIN_DIR set, every command text (501) it receives is appended as a line to
// <dir>/<name>.commands, and its replies come from <dir>/<name>.scenario, read anew for
// each command: the first line "PREFIX|KIND|..." whose prefix begins the command (ignoring
// case) decides. Kinds:
//   status|RC|TEXT            a status (120)
//   array|RC|FLAG|TEXT        a status array (122) of that entry and a second one
//   list|COLS|ROWS[|IDS[|ROWLENGTH]]   a dictionary (300), then the result (320)
//   list310|COLS|ROWS[|IDS]   one result with its dictionary (310)
//   type|N                    a message of type N with four zero bytes
//   dialog|D0|D1              a dialog request (530) with those two longs
//   silent                    no answer
//   held|KIND|...             the answer of KIND, sent only once <dir>/<name>.release exists
//                             (the file is then removed)
// COLS: NAME:T:SIZE[:WIDTH[:SCALE[:OFFSET]]],... with T one of S (STRING), L (LONG),
// D (DOUBLE), U (UCHAR, values in hexadecimal), T (time); ROWS: rows split by "/", values
// by ","; IDS: the row-id column names, split by ",". ROWLENGTH overrides the row length.
//
// Without a line: create/alter/delete entity keep the entity under ENTITIES of the agent's
// database through the base library (senders need the config capability, as do install
// and uninstall objects); LIST ENTITIES lists the entities it made; ATTACH answers with a
// status 0 from the collection's address and the dictionary of the line "RESULT|list|...",
// whose rows it then sends every REFRESH seconds and on NOW; DETACH, NOW and set synch get
// status 0. Commands "TEST RELEASE ID", "TEST STATUS ID RC TEXT", "TEST TYPE N",
// "TEST COMMAND TEXT" and "TEST RESULTS" make it send a release, a status, a message of a
// type, a command or the results to every session with attachments (ID 0: from the
// agent's own address, else from that collection's).
#include <strings.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tagent/frame.h"
#include "tagent/sender.h"
#include "tmsg/session.h"
#include "tsl/bytes.h"
#include "tsl/entity.h"
#include "tsl/result.h"

namespace {

struct Attachment {
  int32_t id = 0;
  TMSG_TRIPLE user{};
  TMSG_CMDID cmdId{};
  long refresh = 0;
  std::chrono::steady_clock::time_point next;
};

std::vector<Attachment> g_attachments;
std::set<std::string> g_entities;
int32_t g_nextId = 0;

std::string Dir() {
  const char* d = std::getenv("VZK_STANDIN_DIR");
  return d == nullptr ? "" : d;
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

std::vector<std::string> ScenarioLine(const std::string& command) {
  if (Dir().empty()) return {};
  std::ifstream in(Dir() + "/" + TAGENT_GetName() + ".scenario");
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> f = Split(line, '|');
    if (f.size() >= 2 && !f[0].empty() && StartsWith(command, f[0])) return f;
  }
  return {};
}

TMSG_TRIPLE Own(int32_t third) {
  TMSG_TRIPLE t{};
  TSESS_CopyOwnAddress(TAGENT_GetSession(), &t);
  t.w[2] = third;
  return t;
}

void Send(long type, TMSG_CMDID id, const TMSG_TRIPLE& from, const TMSG_TRIPLE& to, const std::string& data) {
  TSESS_SendMessage(TAGENT_GetSession(), type, &id, &from, 1, &to, static_cast<long>(data.size()),
                    data.empty() ? nullptr : data.data(), 5000);
}

// Grows the data to hold the word.
void Put32(std::string& d, size_t at, int32_t v) {
  if (d.size() < at + 4) d.resize(at + 4, '\0');
  tsl::Store32(d.data(), at, v);
}

std::string StatusData(long rc, const std::string& text) {
  std::string d(TMSG_STATUS_BYTES, '\0');
  Put32(d, 4, static_cast<int32_t>(rc));
  std::memcpy(d.data() + 12, text.data(), std::min<size_t>(text.size(), 127));
  return d;
}

// A dictionary and a result from a scenario's columns and rows.
struct Table {
  std::string dict;
  std::string result;
};

Table MakeTable(const std::vector<std::string>& f, size_t at) {
  const std::vector<std::string> cols = Split(f.size() > at ? f[at] : "", ',');
  const std::string rowsText = f.size() > at + 1 ? f[at + 1] : "";
  const std::vector<std::string> ids = f.size() > at + 2 && !f[at + 2].empty() ? Split(f[at + 2], ',') : std::vector<std::string>{};
  struct Col {
    std::string name;
    char type;
    int32_t size, width, scale, offset;
  };
  std::vector<Col> c;
  int32_t offset = 0;
  for (const std::string& spec : cols) {
    const std::vector<std::string> p = Split(spec, ':');
    Col col{p[0], p.size() > 1 ? p[1][0] : 'S', p.size() > 2 ? std::atoi(p[2].c_str()) : 16,
            p.size() > 3 ? std::atoi(p[3].c_str()) : 10, p.size() > 4 ? std::atoi(p[4].c_str()) : 2, offset};
    if (p.size() > 5) col.offset = std::atoi(p[5].c_str());
    offset += col.size;
    c.push_back(col);
  }
  const int32_t rowLength = f.size() > at + 3 && !f[at + 3].empty() ? std::atoi(f[at + 3].c_str()) : offset;
  Table t;
  t.dict.assign(tsl::DictSize(static_cast<long>(c.size())), '\0');
  Put32(t.dict, 0, static_cast<int32_t>(c.size()));
  Put32(t.dict, 12, 1);
  Put32(t.dict, 16, static_cast<int32_t>(ids.size()));
  for (size_t i = 0; i < ids.size(); ++i) {
    for (size_t k = 0; k < c.size(); ++k) {
      if (c[k].name == ids[i]) Put32(t.dict, 20 + 4 * i, static_cast<int32_t>(k));
    }
  }
  for (size_t k = 0; k < c.size(); ++k) {
    const size_t a = tsl::kDictHeaderSize + tsl::kDictColumnSize * k;
    const int32_t type = c[k].type == 'L'   ? TSL_TYPE_LONG
                         : c[k].type == 'D' ? TSL_TYPE_DOUBLE
                         : c[k].type == 'U' ? TSL_TYPE_UCHAR
                         : c[k].type == 'T' ? TSL_TYPE_TIME_T
                                            : TSL_TYPE_STRING;
    Put32(t.dict, a, type);
    Put32(t.dict, a + 8, c[k].scale);
    Put32(t.dict, a + 12, c[k].size);
    Put32(t.dict, a + 16, c[k].width);
    Put32(t.dict, a + 28, c[k].offset);
    std::memcpy(t.dict.data() + a + tsl::kColNameOffset, c[k].name.data(), std::min<size_t>(c[k].name.size(), 59));
  }
  const std::vector<std::string> rows = rowsText.empty() ? std::vector<std::string>{} : Split(rowsText, '/');
  std::string block(20 + rows.size() * static_cast<size_t>(std::max(rowLength, offset)), '\0');
  Put32(block, 4, static_cast<int32_t>(rows.size()));
  Put32(block, 8, rowLength);
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::vector<std::string> v = Split(rows[r], ',');
    for (size_t k = 0; k < c.size() && k < v.size(); ++k) {
      const size_t a = 20 + r * static_cast<size_t>(rowLength) + static_cast<size_t>(c[k].offset);
      if (a + static_cast<size_t>(c[k].size) > block.size()) continue;
      switch (c[k].type) {
        case 'L':
        case 'T': {
          const int32_t x = static_cast<int32_t>(std::atol(v[k].c_str()));
          std::memcpy(block.data() + a, &x, std::min<size_t>(4, static_cast<size_t>(c[k].size)));
          break;
        }
        case 'D': {
          const double x = std::atof(v[k].c_str());
          std::memcpy(block.data() + a, &x, std::min<size_t>(8, static_cast<size_t>(c[k].size)));
          break;
        }
        case 'U':
          for (size_t i = 0; i + 1 < v[k].size() + 1 && i / 2 < static_cast<size_t>(c[k].size); i += 2) {
            block[a + i / 2] = static_cast<char>(std::strtol(v[k].substr(i, 2).c_str(), nullptr, 16));
          }
          break;
        default:
          std::memcpy(block.data() + a, v[k].data(), std::min(v[k].size(), static_cast<size_t>(c[k].size)));
      }
    }
  }
  t.result.assign(8, '\0');
  Put32(t.result, 0, 1);
  t.result += block;
  return t;
}

void ReplyList(TIPC_MSG* msg, const TMSG_HEADER& h, const std::vector<std::string>& f, bool as310, int32_t third) {
  const Table t = MakeTable(f, 2);
  if (as310) {
    std::string d;
    Put32(d, 0, static_cast<int32_t>(4 + t.dict.size()));
    d += t.dict;
    d += t.result;
    Send(TMSG_TYPE_RESULTDICT, h.cmdId, Own(third), h.sender, d);
  } else {
    Send(TMSG_TYPE_DICT, h.cmdId, Own(third), h.sender, t.dict);
    Send(TMSG_TYPE_RESULT, h.cmdId, Own(third), h.sender, t.result);
  }
  (void)msg;
}

// Answers held back until the test releases them.
struct Held {
  TMSG_HEADER h{};
  std::vector<std::string> f;
  int32_t third = 0;
};
std::vector<Held> g_held;

// Answers by the scenario line's fields.
void Answer(TIPC_MSG* msg, const TMSG_HEADER& h, const std::vector<std::string>& f, int32_t third) {
  const std::string& kind = f[1];
  if (kind == "status") {
    Send(TMSG_TYPE_STATUS, h.cmdId, Own(third), h.sender, StatusData(std::atol(f[2].c_str()), f.size() > 3 ? f[3] : ""));
  } else if (kind == "array") {
    std::string d;
    Put32(d, 0, 2);
    Put32(d, 4, static_cast<int32_t>(std::atol(f[3].c_str())));
    d += StatusData(std::atol(f[2].c_str()), f.size() > 4 ? f[4] : "");
    d += StatusData(-7, "second entry");
    Send(TMSG_TYPE_STATUSARRAY, h.cmdId, Own(third), h.sender, d);
  } else if (kind == "list" || kind == "list310") {
    ReplyList(msg, h, f, kind == "list310", third);
  } else if (kind == "type") {
    Send(std::atol(f[2].c_str()), h.cmdId, Own(third), h.sender, std::string(4, '\0'));
  } else if (kind == "dialog") {
    std::string d(16, '\0');
    Put32(d, 0, static_cast<int32_t>(std::atol(f[2].c_str())));
    Put32(d, 4, static_cast<int32_t>(std::atol(f[3].c_str())));
    Send(TMSG_TYPE_DIALOG, h.cmdId, Own(third), h.sender, d);
  } else if (kind == "held" && f.size() > 2) {
    std::vector<std::string> rest = f;
    rest.erase(rest.begin() + 1);
    g_held.push_back({h, rest, third});
  }
  // "silent" and unknown kinds: no answer
}

// Answers by the scenario line; false when there is none.
bool Scripted(TIPC_MSG* msg, const TMSG_HEADER& h, const std::string& text, int32_t third) {
  const std::vector<std::string> f = ScenarioLine(text);
  if (f.empty()) return false;
  Answer(msg, h, f, third);
  return true;
}

// Sends the held answers once the test has released them.
int ReleaseHeld() {
  if (g_held.empty() || Dir().empty()) return 0;
  const std::string release = Dir() + "/" + TAGENT_GetName() + ".release";
  if (std::remove(release.c_str()) != 0) return 0;
  std::vector<Held> held;
  held.swap(g_held);
  for (const Held& x : held) Answer(nullptr, x.h, x.f, x.third);
  return 1;
}

void Status(const TMSG_HEADER& h, long rc, const std::string& text, int32_t third = 0) {
  Send(TMSG_TYPE_STATUS, h.cmdId, Own(third), h.sender, StatusData(rc, text));
}

void SendResults(Attachment& a) {
  const std::vector<std::string> f = ScenarioLine("RESULT");
  if (f.size() < 3) return;
  Send(TMSG_TYPE_RESULT, a.cmdId, Own(a.id), a.user, MakeTable(f, 2).result);
}

std::vector<TMSG_TRIPLE> Users() {
  std::vector<TMSG_TRIPLE> out;
  for (const Attachment& a : g_attachments) {
    bool seen = false;
    for (const TMSG_TRIPLE& u : out) seen = seen || (u.w[0] == a.user.w[0] && u.w[1] == a.user.w[1]);
    if (!seen) out.push_back(a.user);
  }
  return out;
}

void TestCommand(const TMSG_HEADER& h, const std::string& text) {
  std::istringstream in(text.substr(5));
  std::string what;
  in >> what;
  int32_t id = 0;
  if (what == "RELEASE" || what == "STATUS") in >> id;
  std::string rest;
  std::getline(in, rest);
  if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  for (Attachment& a : g_attachments) {
    if (what == "RESULTS") SendResults(a);
  }
  for (const TMSG_TRIPLE& u : Users()) {
    const TMSG_CMDID none{0, 0};
    if (what == "RELEASE" || what == "COMMAND") {
      const std::string t = what == "RELEASE" ? "RELEASE" : rest;
      for (const Attachment& a : g_attachments) {
        if (id != 0 && a.id == id && a.user.w[1] == u.w[1]) {
          Send(TMSG_TYPE_COMMAND, a.cmdId, Own(a.id), u, std::string(t.c_str(), t.size() + 1));
        }
      }
      if (id == 0) Send(TMSG_TYPE_COMMAND, none, Own(0), u, std::string(t.c_str(), t.size() + 1));
    } else if (what == "STATUS") {
      std::istringstream r(rest);
      long rc = 0;
      r >> rc;
      std::string st;
      std::getline(r, st);
      if (!st.empty() && st[0] == ' ') st.erase(0, 1);
      Send(TMSG_TYPE_STATUS, none, Own(id), u, StatusData(rc, st));
    } else if (what == "TYPE") {
      Send(std::atol(rest.c_str()), none, Own(0), u, std::string(4, '\0'));
    }
  }
  Status(h, 0, "OK");
}

bool NeedsConfig(const std::string& l) {
  return StartsWith(l, "create entity") || StartsWith(l, "alter entity") || StartsWith(l, "delete entity") ||
         StartsWith(l, "install objects") || StartsWith(l, "uninstall objects");
}

int Handle(void*, TIPC_MSG* msg) {
  if (TSESS_GetMessageType(msg) != TMSG_TYPE_COMMAND) return 0;
  TMSG_HEADER h{};
  TMSG_ReadHeader(TSESS_GetMessageHeader(msg), &h);
  TMSG_TRIPLE to{};
  TMSG_GetDestination(TSESS_GetMessageHeader(msg), 0, &to);
  const unsigned char* d = TSESS_GetMessageData(msg);
  const std::string text = d != nullptr && h.dataLength > 0
                               ? std::string(reinterpret_cast<const char*>(d),
                                             strnlen(reinterpret_cast<const char*>(d), static_cast<size_t>(h.dataLength)))
                               : std::string();
  if (!Dir().empty()) {
    std::ofstream(Dir() + "/" + TAGENT_GetName() + ".commands", std::ios::app) << text << "\n";
  }
  if (StartsWith(text, "TEST ")) {
    TestCommand(h, text);
    TSESS_FreeMessage(msg);
    return 1;
  }
  if (NeedsConfig(text)) {
    TAGENT_USER user;
    if (TAGENT_CheckSender(TAGENT_GetSession(), msg, TAGENT_CAP_CONFIG, 5000, 5000, &user) != 1) {
      TAGENT_RefuseRequest(TAGENT_GetSession(), msg);
      TSESS_FreeMessage(msg);
      return 1;
    }
  }
  if (Scripted(msg, h, text, to.w[2])) {
    if (StartsWith(text, "DETACH")) std::erase_if(g_attachments, [&](const Attachment& a) { return a.id == to.w[2]; });
    TSESS_FreeMessage(msg);
    return 1;
  }
  const bool create = StartsWith(text, "create entity"), alter = StartsWith(text, "alter entity"),
             del = StartsWith(text, "delete entity");
  if (create || alter || del) {
    const size_t start = text.find(' ', text.find(' ') + 1) + 1;
    const std::string name = text.substr(start, text.find(';', start) - start);
    std::string options;
    const size_t type = text.find(";type=");
    if (type != std::string::npos) options = "TYPE " + text.substr(type + 6, text.find(';', type + 1) - type - 6);
    if (TSL_MaintainEntity(TAGENT_GetConfig(), name.c_str(), create ? 70 : alter ? 80 : 90, options.c_str()) == 0) {
      if (del) g_entities.erase(name);
      else g_entities.insert(name);
      Status(h, 0, "OK");
    } else {
      TSL_STATUS e{};
      TSL_GetLastStatus(&e);
      Status(h, -1, e.text);
    }
  } else if (StartsWith(text, "LIST ENTITIES")) {
    std::string rows;
    for (const std::string& e : g_entities) {
      TSL_ENTITY info{};
      if (TSL_GetEntityInfo(TAGENT_GetConfig(), e.c_str(), &info) == 0) rows += (rows.empty() ? "" : "/") + e;
    }
    ReplyList(msg, h, {"", "list", "EntityID:S:64", rows}, false, 0);
  } else if (StartsWith(text, "ATTACH")) {
    Attachment a;
    a.id = ++g_nextId;
    a.user = h.sender;
    a.cmdId = h.cmdId;
    const size_t r = text.find(";REFRESH=");
    a.refresh = r == std::string::npos ? 0 : std::atol(text.c_str() + r + 9);
    a.next = std::chrono::steady_clock::now() + std::chrono::seconds(a.refresh);
    Status(h, 0, "OK", a.id);
    const std::vector<std::string> f = ScenarioLine("RESULT");
    Send(TMSG_TYPE_DICT, h.cmdId, Own(a.id), h.sender, MakeTable(f, 2).dict);
    g_attachments.push_back(a);
  } else if (StartsWith(text, "DETACH")) {
    std::erase_if(g_attachments, [&](const Attachment& a) { return a.id == to.w[2]; });
    Status(h, 0, "OK", to.w[2]);
  } else if (StartsWith(text, "NOW")) {
    Status(h, 0, "OK", to.w[2]);
    for (Attachment& a : g_attachments) {
      if (a.id == to.w[2] || (to.w[2] == 0 && a.user.w[1] == h.sender.w[1])) SendResults(a);
    }
  } else {
    Status(h, 0, "OK", to.w[2]);
  }
  TSESS_FreeMessage(msg);
  return 1;
}

int Idle(void*) {
  const auto now = std::chrono::steady_clock::now();
  int did = ReleaseHeld();
  for (Attachment& a : g_attachments) {
    if (a.refresh <= 0 || now < a.next) continue;
    a.next = now + std::chrono::seconds(a.refresh);
    SendResults(a);
    did = 1;
  }
  return did;
}

const TAGENT_PROGRAM kProgram{"DBStandIn", "Database agent stand-in %s%s", "01.00.00", "", 88,
                              nullptr, Handle, Idle, "Error sending results", nullptr};

}  // namespace

int main(int argc, char** argv) { return TAGENT_Main(&kProgram, argc, argv); }
