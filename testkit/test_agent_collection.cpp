// The test agent's collection. Every collection name serves the same shape: three rows of
// NAME (STRING 16, the row id), VALUE (LONG), LOAD (DOUBLE) and STAMP (time); round k of an
// attachment gives row i the values "row<i>", 10k + i, k + i / 4 and the current time.
//
// A scripted collection serves what a script file says instead: the file named by the attach
// option SCRIPT = <path>, else <VZK_TEST_AGENT_DIR>/<collection>.script when it exists (the
// collection is the last dotted part of the attached object). Its lines:
//   # ...                          a comment (blank lines too)
//   columns NAME:STRING:16 VALUE:LONG LOAD:DOUBLE STAMP:TIME_T   the dictionary, offsets one
//                                  after the other, with the type names of the data sources:
//                                  NULL (4 bytes), SHORT and USHORT (2), LONG, ULONG, FLOAT,
//                                  TIME and TIME_T (4), DOUBLE (8), CHAR and UCHAR (1), and
//                                  STRING, STRFLOAT, VOID and BLOB (type 14) with :<size> (32
//                                  unless given). A text column's value keeps a zero byte
//                                  within its size, unless :FILL follows the size: then a
//                                  value as long as the cell fills it with no zero byte.
//                                  Numbers are decimal or hexadecimal (0xFFFF); a CHAR or
//                                  UCHAR value of one character is that character.
//   keys NAME [...]                its row-id columns, at most four (default: the first column;
//                                  "keys" alone: none)
//   pace <ms>                      time between rounds (0: as fast as the loop turns; default: the attachment's refresh, or
//                                  the session's synch)
//   round [<stamp>]                a result; its time stamp (the BEGINSYNCH time, which the
//                                  data objects take as the result's) is <n> seconds, +<n>
//                                  after the previous round's (the first: after the time the
//                                  script started), or the current time when absent
//   <value> <value> ...            a row of the round, in column order; "..." for a value with
//                                  blanks, '...' for one in which \n, \r, \t and \\ stand for a
//                                  line feed, a carriage return, a tab and a backslash, - for an
//                                  empty text
//   fail <text>                    a round answered with the status -1 <text>; the agent then
//                                  ends the attachment (as an agent that refuses it)
//   release                        after this round the agent releases the attachment (RELEASE
//                                  to the data object)
//   reply status                   answers as a collection agent answers a plain attach: a
//                                  status "OK" from the attachment's address (third word its
//                                  id), then a dictionary (300) before the first result (320)
//                                  instead of one 310; the attach option SUSPEND holds the
//                                  rounds until "resume"; resume, suspend and release sent to
//                                  the attachment are answered "OK" and a release is recorded
//                                  as a line "<object>" of <dir>/<name>.release
//   refuse <n>                     (with reply status) the first n attaches are answered with
//                                  the status -1 "Collection refused"
//   dictionary at attach           (with reply status) the dictionary (300) follows the
//                                  attach's status at once, ahead of any round
//   dialog <text>                  (with reply status) a dialog request (530, DLGDESC={text})
//                                  goes before the attach's status
// The rounds are served once, in order, whichever attachment of the collection is due: a
// collection attached again goes on with the next round. After the last round it sends no more.
// Each scripted round goes in a synch of its own (BEGINSYNCH with its stamp, the result,
// ENDSYNCH).
//
// Commands (501) it takes:
//   attach [path] synch = N sec[ every N sec; time = N uct;]   the agent attach of a session:
//                                   answered with status 0 "OK"; N is the session's synch
//   attach <object> [; option ; ...] an attachment, answered by its first result at once.
//                                   Options: REFRESH = n (seconds; absent: at the synch),
//                                   NAME + value / NAME - value (kept), RELEASEAFTER = n or
//                                   RELEASEAFTER + n (the agent releases the collection
//                                   after n results), SCRIPT = path
//   to an attachment (third word of the destination): suspend, resume, now,
//                                   set refresh N seconds, alter ; options, release
//   to the agent (third word 0):    set synch N sec|seconds, suspend, resume, now,
//                                   release (ends every attachment of that session; status 0),
//                                   sendrelease (the agent sends RELEASE to every session it
//                                   serves and ends their attachments, as an agent that lets
//                                   its users go; status 0)
// Results go out in rounds per session: BEGINSYNCH (the time), then one 310 (the first time)
// or 320 per attachment that is due, then ENDSYNCH.
//
// With VZK_TEST_AGENT_DIR set (see TestAgentCollectionSetRecords), every attach text received
// is a line of <dir>/<name>.attach, every command to an attachment a line "<object>|<text>" of
// <dir>/<name>.attachcmds, every command to the agent for a session's attachments (set synch,
// suspend, resume, now, release, sendrelease) a line of <dir>/<name>.agentcmds, and every
// scripted round served a line
// "<collection> <round number> rows|fail" of <dir>/<name>.rounds.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "testkit/agent_collection.h"
#include "tmsg/session.h"
#include "tsl/bytes.h"
#include "tsl/result.h"

namespace {

// A collection served from a script file.
struct ScriptColumn {
  std::string name;
  int32_t type = TSL_TYPE_LONG;
  int32_t size = 4;
  int32_t offset = 0;
  bool fill = false;  // a text may take the whole cell, with no zero byte
};

constexpr int32_t kTypeBlob = 14;

// The column of a "columns" word NAME:TYPE[:size[:FILL]]; false for an unknown type.
bool ParseColumn(const std::string& word, ScriptColumn* c) {
  std::vector<std::string> parts;
  for (size_t p = 0; p <= word.size();) {
    const size_t e = std::min(word.find(':', p), word.size());
    parts.push_back(word.substr(p, e - p));
    p = e + 1;
  }
  c->name = parts[0];
  const std::string type = parts.size() > 1 ? parts[1] : "LONG";
  static const struct {
    const char* name;
    int32_t type, size;
    bool text;
  } kTypes[] = {{"NULL", TSL_TYPE_NULL, 4, false},         {"SHORT", TSL_TYPE_SHORT, 2, false},
                {"USHORT", TSL_TYPE_USHORT, 2, false},     {"LONG", TSL_TYPE_LONG, 4, false},
                {"ULONG", TSL_TYPE_ULONG, 4, false},       {"FLOAT", TSL_TYPE_FLOAT, 4, false},
                {"DOUBLE", TSL_TYPE_DOUBLE, 8, false},     {"CHAR", TSL_TYPE_CHAR, 1, false},
                {"UCHAR", TSL_TYPE_UCHAR, 1, false},       {"TIME", TSL_TYPE_TIME, 4, false},
                {"TIME_T", TSL_TYPE_TIME_T, 4, false},     {"STRING", TSL_TYPE_STRING, 32, true},
                {"STRFLOAT", TSL_TYPE_STRFLOAT, 32, true}, {"VOID", TSL_TYPE_VOID, 32, true},
                {"BLOB", kTypeBlob, 32, true}};
  for (const auto& t : kTypes) {
    if (type != t.name) continue;
    c->type = t.type;
    c->size = t.size;
    if (t.text && parts.size() > 2 && !parts[2].empty()) c->size = std::max(1, std::atoi(parts[2].c_str()));
    c->fill = t.text && parts.size() > 3 && parts[3] == "FILL";
    return true;
  }
  return false;
}

bool IsText(int32_t type) {
  return type == TSL_TYPE_STRING || type == TSL_TYPE_STRFLOAT || type == TSL_TYPE_VOID || type == kTypeBlob;
}

struct ScriptRound {
  bool fail = false;
  std::string failText;
  std::string stamp;  // "", "<n>" or "+<n>"
  bool release = false;
  std::vector<std::vector<std::string>> rows;
};

struct Script {
  std::string collection;
  std::vector<ScriptColumn> columns;
  std::vector<int32_t> keys;
  bool keysGiven = false;
  int32_t rowLength = 0;
  long paceMs = -1;
  std::vector<ScriptRound> rounds;
  size_t next = 0;
  bool started = false;
  int64_t lastStamp = 0;
  bool statusReplies = false;
  bool dictionaryAtAttach = false;
  long refuse = 0;
  std::string dialog;
};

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
  std::string scriptPath;
  std::shared_ptr<Script> script;
};

struct User {
  long synch = 30;
  bool suspended = false;
  bool now = false;
  double last = 0;
};

std::vector<Attachment> g_attachments;
std::map<std::pair<int32_t, int32_t>, User> g_users;
std::map<std::string, std::shared_ptr<Script>> g_scripts;  // by file path
int32_t g_nextId = 0;
std::string g_records;  // <dir>/<name>, or empty

void Record(const char* suffix, const std::string& line) {
  if (!g_records.empty()) std::ofstream(g_records + suffix, std::ios::app) << line << "\n";
}

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::pair<int32_t, int32_t> UserKey(const TMSG_TRIPLE& t) { return {t.w[0], t.w[1]}; }

constexpr int32_t kRowLength = 32;
constexpr int32_t kRows = 3;

struct DictColumn {
  const char* name;
  int32_t type, size, width, scale, offset;
};

std::vector<unsigned char> DictionaryOf(const std::vector<DictColumn>& cols, const std::vector<int32_t>& keys) {
  std::vector<unsigned char> d(tsl::DictSize(static_cast<long>(cols.size())), 0);
  tsl::Store32(d.data(), 0, static_cast<int32_t>(cols.size()));
  tsl::Store32(d.data(), 12, 1);  // blocks
  tsl::Store32(d.data(), 16, static_cast<int32_t>(std::min<size_t>(keys.size(), 4)));  // row-id columns
  for (size_t k = 0; k < keys.size() && k < 4; ++k) tsl::Store32(d.data(), 20 + 4 * k, keys[k]);
  for (size_t c = 0; c < cols.size(); ++c) {
    const size_t at = tsl::kDictHeaderSize + tsl::kDictColumnSize * c;
    tsl::Store32(d.data(), at, cols[c].type);
    tsl::Store32(d.data(), at + 8, cols[c].scale);
    tsl::Store32(d.data(), at + 12, cols[c].size);
    tsl::Store32(d.data(), at + 16, cols[c].width);
    tsl::Store32(d.data(), at + 28, cols[c].offset);
    const size_t n = std::min(std::strlen(cols[c].name), tsl::kColNameSize - 1);
    std::memcpy(d.data() + at + tsl::kColNameOffset, cols[c].name, n);
    std::memcpy(d.data() + at + tsl::kColLabelOffset, cols[c].name, std::min(n, tsl::kColLabelSize - 1));
  }
  return d;
}

std::vector<unsigned char> Dictionary() {
  return DictionaryOf({{"NAME", TSL_TYPE_STRING, 16, 16, 0, 0},
                       {"VALUE", TSL_TYPE_LONG, 4, 8, 0, 16},
                       {"LOAD", TSL_TYPE_DOUBLE, 8, 10, 2, 20},
                       {"STAMP", TSL_TYPE_TIME_T, 4, 24, 0, 28}},
                      {0});
}

// A result of one block: its header with the time, then the rows.
std::vector<unsigned char> ResultHeader(int32_t stamp, int32_t rows, int32_t rowLength) {
  std::vector<unsigned char> r(8 + TMSG_BLOCK_HEADER + static_cast<size_t>(rows) * static_cast<size_t>(rowLength), 0);
  tsl::Store32(r.data(), 0, 1);
  tsl::Store32(r.data(), 4, stamp);
  tsl::Store32(r.data(), 8, 0);
  tsl::Store32(r.data(), 12, rows);
  tsl::Store32(r.data(), 16, rowLength);
  tsl::Store32(r.data(), 20, stamp);
  return r;
}

std::vector<unsigned char> ResultData(long round) {
  const auto now = static_cast<int32_t>(std::time(nullptr));
  std::vector<unsigned char> r = ResultHeader(now, kRows, kRowLength);
  for (int32_t i = 0; i < kRows; ++i) {
    const size_t at = 8 + TMSG_BLOCK_HEADER + static_cast<size_t>(i * kRowLength);
    const std::string name = "row" + std::to_string(i);
    std::memcpy(r.data() + at, name.data(), name.size());
    tsl::Store32(r.data(), at + 16, static_cast<int32_t>(round * 10 + i));
    const double load = static_cast<double>(round) + i / 4.0;
    std::memcpy(r.data() + at + 20, &load, 8);
    tsl::Store32(r.data(), at + 28, now);
  }
  return r;
}

// Script files.

std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    std::string t;
    if (line[i] == '"') {
      const size_t e = line.find('"', i + 1);
      t = line.substr(i + 1, (e == std::string::npos ? line.size() : e) - i - 1);
      i = e == std::string::npos ? line.size() : e + 1;
    } else if (line[i] == '\'') {
      // Escapes stand for the characters a line cannot hold.
      for (++i; i < line.size() && line[i] != '\''; ++i) {
        if (line[i] != '\\' || i + 1 >= line.size()) {
          t += line[i];
          continue;
        }
        const char e = line[++i];
        t += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
      }
      if (i < line.size()) ++i;
    } else {
      const size_t e = line.find_first_of(" \t\r", i);
      t = line.substr(i, (e == std::string::npos ? line.size() : e) - i);
      if (t == "-") t.clear();
      i = e == std::string::npos ? line.size() : e;
    }
    out.push_back(t);
  }
  return out;
}

std::shared_ptr<Script> LoadScript(const std::string& path, const std::string& collection) {
  std::ifstream in(path);
  if (!in) return nullptr;
  auto sc = std::make_shared<Script>();
  sc->collection = collection;
  for (std::string line; std::getline(in, line);) {
    const size_t b = line.find_first_not_of(" \t\r");
    if (b == std::string::npos || line[b] == '#') continue;
    const std::vector<std::string> t = Tokens(line);
    const std::string word = t.empty() ? "" : t[0];
    if (word == "columns") {
      for (size_t i = 1; i < t.size(); ++i) {
        ScriptColumn c;
        if (!ParseColumn(t[i], &c)) {
          std::fprintf(stderr, "test agent: %s: unknown column type in %s\n", path.c_str(), t[i].c_str());
          return nullptr;
        }
        c.offset = sc->rowLength;
        sc->rowLength += c.size;
        sc->columns.push_back(c);
      }
    } else if (word == "keys") {
      sc->keysGiven = true;
      for (size_t i = 1; i < t.size() && sc->keys.size() < 4; ++i) {
        for (size_t c = 0; c < sc->columns.size(); ++c)
          if (strcasecmp(sc->columns[c].name.c_str(), t[i].c_str()) == 0) sc->keys.push_back(static_cast<int32_t>(c));
      }
    } else if (word == "pace" && t.size() > 1) {
      sc->paceMs = std::atol(t[1].c_str());
    } else if (word == "round") {
      ScriptRound r;
      if (t.size() > 1) r.stamp = t[1];
      sc->rounds.push_back(r);
    } else if (word == "fail") {
      ScriptRound r;
      r.fail = true;
      r.failText = b + 5 <= line.size() ? line.substr(std::min(line.size(), b + 5)) : "";
      sc->rounds.push_back(r);
    } else if (word == "release") {
      if (!sc->rounds.empty()) sc->rounds.back().release = true;
    } else if (word == "reply" && t.size() > 1 && t[1] == "status") {
      sc->statusReplies = true;
    } else if (word == "dictionary" && t.size() > 2 && t[1] == "at" && t[2] == "attach") {
      sc->dictionaryAtAttach = true;
    } else if (word == "refuse" && t.size() > 1) {
      sc->refuse = std::atol(t[1].c_str());
    } else if (word == "dialog") {
      sc->dialog = b + 7 <= line.size() ? line.substr(b + 7) : "";
    } else if (!sc->rounds.empty()) {
      sc->rounds.back().rows.push_back(t);
    }
  }
  if (!sc->keysGiven && !sc->columns.empty()) sc->keys.push_back(0);
  return sc;
}

std::vector<unsigned char> ScriptDictionary(const Script& sc) {
  std::vector<DictColumn> cols;
  for (const ScriptColumn& c : sc.columns)
    cols.push_back({c.name.c_str(), c.type, c.size, IsText(c.type) ? c.size : 10, c.type == TSL_TYPE_DOUBLE ? 2 : 0, c.offset});
  return DictionaryOf(cols, sc.keys);
}

int32_t RoundStamp(Script& sc, const ScriptRound& r) {
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  if (!sc.started) {
    sc.started = true;
    sc.lastStamp = now;
  }
  int64_t stamp = now;
  if (!r.stamp.empty() && r.stamp[0] == '+') stamp = sc.lastStamp + std::atoll(r.stamp.c_str() + 1);
  else if (!r.stamp.empty()) stamp = std::atoll(r.stamp.c_str());
  sc.lastStamp = stamp;
  return static_cast<int32_t>(stamp);
}

std::vector<unsigned char> ScriptResult(const Script& sc, const ScriptRound& r, int32_t stamp) {
  std::vector<unsigned char> out = ResultHeader(stamp, static_cast<int32_t>(r.rows.size()), sc.rowLength);
  for (size_t i = 0; i < r.rows.size(); ++i) {
    unsigned char* row = out.data() + 8 + TMSG_BLOCK_HEADER + i * static_cast<size_t>(sc.rowLength);
    for (size_t c = 0; c < sc.columns.size() && c < r.rows[i].size(); ++c) {
      const ScriptColumn& col = sc.columns[c];
      const std::string& v = r.rows[i][c];
      unsigned char* at = row + col.offset;
      const bool hex = v.rfind("0x", 0) == 0 || v.rfind("0X", 0) == 0;
      const long long n = std::strtoll(v.c_str(), nullptr, hex ? 16 : 10);
      if (IsText(col.type)) {
        std::memcpy(at, v.data(), std::min(v.size(), static_cast<size_t>(col.fill ? col.size : col.size - 1)));
      } else if (col.type == TSL_TYPE_DOUBLE) {
        const double d = std::strtod(v.c_str(), nullptr);
        std::memcpy(at, &d, 8);
      } else if (col.type == TSL_TYPE_FLOAT) {
        const float f = std::strtof(v.c_str(), nullptr);
        std::memcpy(at, &f, 4);
      } else if (col.type == TSL_TYPE_CHAR || col.type == TSL_TYPE_UCHAR) {
        *at = v.size() == 1 ? static_cast<unsigned char>(v[0]) : static_cast<unsigned char>(n);
      } else if (col.size == 2) {
        const auto x = static_cast<uint16_t>(n);
        std::memcpy(at, &x, 2);
      } else {
        const auto x = static_cast<uint32_t>(n);
        std::memcpy(at, &x, 4);
      }
    }
  }
  return out;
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

void SendText(HTSESS s, long type, const TMSG_CMDID& id, int32_t third, const TMSG_TRIPLE& to, const std::string& text) {
  Send(s, type, id, third, to, std::vector<unsigned char>(text.c_str(), text.c_str() + text.size() + 1));
}

void Answer(HTSESS s, TIPC_MSG* request, long rc, const char* text) {
  TSL_STATUS e{};
  e.rc = static_cast<int32_t>(rc);
  std::snprintf(e.text, sizeof e.text, "%s", text);
  TSESS_SendStatus(s, request, &e, nullptr);
}

// A status from the agent's address with an attachment's id as third word.
void AnswerFrom(HTSESS s, TIPC_MSG* request, int32_t third, long rc, const char* text) {
  TSL_STATUS e{};
  e.rc = static_cast<int32_t>(rc);
  std::snprintf(e.text, sizeof e.text, "%s", text);
  const TMSG_TRIPLE from = Own(s, third);
  TSESS_SendStatus(s, request, &e, &from);
}

std::vector<std::string> Items(const std::string& text) {
  std::vector<std::string> out;
  for (size_t p = 0; p <= text.size();) {
    const size_t e = std::min(text.find(';', p), text.size());
    out.push_back(text.substr(p, e - p));
    p = e + 1;
  }
  return out;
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

// The text after an option's name and its "=" (or "+"), when item is that option.
bool OptionText(const std::string& item, const char* name, std::string* value) {
  const std::string trimmed = Trim(item);
  const std::string l = Lower(trimmed);
  const std::string n = Lower(name);
  if (l.rfind(n, 0) != 0) return false;
  size_t p = n.size();
  // "NAME = 2" from an attach text, "NAME + 2" from a data object's in-list parameter.
  while (p < l.size() && (l[p] == ' ' || l[p] == '=' || l[p] == '+')) ++p;
  *value = trimmed.substr(p);
  return true;
}

bool Option(const std::string& item, const char* name, long* value) {
  std::string text;
  if (!OptionText(item, name, &text)) return false;
  *value = std::strtol(text.c_str(), nullptr, 10);
  return true;
}

void ApplyOptions(Attachment& a, const std::string& text) {
  size_t p = 0;
  while (p <= text.size()) {
    const size_t e = std::min(text.find(';', p), text.size());
    const std::string item = text.substr(p, e - p);
    long v = 0;
    std::string t;
    if (Option(item, "REFRESH", &v)) a.refresh = v;
    else if (Option(item, "RELEASEAFTER", &v)) a.releaseAfter = v;
    else if (OptionText(item, "SCRIPT", &t)) a.scriptPath = t;
    p = e + 1;
  }
}

// The script of a new attachment: its option's, else the collection's file in the agent's
// folder; loaded once per file, so that every attachment of it goes on where the last left.
void FindScript(Attachment& a) {
  const size_t dot = a.name.rfind('.');
  const std::string collection = dot == std::string::npos ? a.name : a.name.substr(dot + 1);
  std::string path = a.scriptPath;
  if (path.empty()) {
    const char* dir = std::getenv("VZK_TEST_AGENT_DIR");
    struct stat st {};
    if (dir == nullptr) return;
    path = std::string(dir) + "/" + collection + ".script";
    if (::stat(path.c_str(), &st) != 0) return;
  }
  auto it = g_scripts.find(path);
  if (it == g_scripts.end()) it = g_scripts.emplace(path, LoadScript(path, collection)).first;
  a.script = it->second;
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
    Record(".attach", text);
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
    FindScript(a);
    g_users[UserKey(h.sender)];
    if (a.script != nullptr && a.script->statusReplies) {
      Script& sc = *a.script;
      if (sc.refuse > 0) {
        --sc.refuse;
        AnswerFrom(s, msg, a.id, -1, "Collection refused");
        return true;
      }
      if (!sc.dialog.empty()) SendText(s, TMSG_TYPE_DIALOG, h.cmdId, a.id, h.sender, "DLGDESC={" + sc.dialog + "};");
      if (semi != std::string::npos) {
        for (const std::string& item : Items(rest.substr(semi + 1)))
          if (Lower(Trim(item)) == "suspend") a.suspended = true, a.now = false;
      }
      g_attachments.push_back(a);
      AnswerFrom(s, msg, a.id, 0, "OK");
      if (sc.dictionaryAtAttach) {
        Send(s, TMSG_TYPE_DICT, a.cmdId, a.id, a.user, ScriptDictionary(sc));
        g_attachments.back().sentDict = true;
      }
      return true;
    }
    g_attachments.push_back(a);
    return true;
  }
  if (to.w[2] != 0) {
    Attachment* a = Find(to.w[2]);
    if (a == nullptr) {
      Answer(s, msg, -1, "Object ID not found");
      return true;
    }
    Record(".attachcmds", a->name + "|" + text);
    long v = 0;
    const bool replies = a->script != nullptr && a->script->statusReplies;
    if (replies && (l == "release" || l == "resume" || l == "suspend")) {
      if (l == "release") Record(".release", a->name);
      AnswerFrom(s, msg, a->id, 0, "OK");
    }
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
  } else if (l == "sendrelease") {
    std::vector<std::pair<int32_t, int32_t>> served;
    for (const auto& a : g_attachments)
      if (std::find(served.begin(), served.end(), UserKey(a.user)) == served.end()) served.push_back(UserKey(a.user));
    for (const auto& u : served) {
      const TMSG_TRIPLE user{{u.first, u.second, 0}};
      SendText(s, TMSG_TYPE_COMMAND, TMSG_CMDID{0, 0}, 0, user, "RELEASE");
      std::erase_if(g_attachments, [&](const Attachment& a) { return UserKey(a.user) == u; });
      g_users.erase(u);
    }
  } else {
    return false;
  }
  Record(".agentcmds", text);
  Answer(s, msg, 0, "OK");
  return true;
}

// One round of a scripted attachment in a synch of its own; false when the attachment ended.
bool ServeScript(HTSESS s, Attachment& a) {
  Script& sc = *a.script;
  if (sc.next >= sc.rounds.size()) return true;
  const ScriptRound& r = sc.rounds[sc.next++];
  const std::string number = std::to_string(sc.next);
  if (r.fail) {
    std::vector<unsigned char> st(TMSG_STATUS_BYTES, 0);
    tsl::Store32(st.data(), 4, -1);
    std::memcpy(st.data() + 12, r.failText.data(), std::min<size_t>(r.failText.size(), 127));
    Send(s, TMSG_TYPE_STATUS, a.cmdId, a.id, a.user, st);
    Record(".rounds", sc.collection + " " + number + " fail");
    return false;
  }
  const int32_t stamp = RoundStamp(sc, r);
  const TMSG_TRIPLE user{{a.user.w[0], a.user.w[1], 0}};
  std::vector<unsigned char> begin(4);
  tsl::Store32(begin.data(), 0, stamp);
  Send(s, TMSG_TYPE_BEGINSYNCH, TMSG_CMDID{0, 0}, 0, user, begin);
  const std::vector<unsigned char> result = ScriptResult(sc, r, stamp);
  if (!a.sentDict && sc.statusReplies) {
    Send(s, TMSG_TYPE_DICT, a.cmdId, a.id, a.user, ScriptDictionary(sc));
    Send(s, TMSG_TYPE_RESULT, a.cmdId, a.id, a.user, result);
    a.sentDict = true;
  } else if (!a.sentDict) {
    const std::vector<unsigned char> dict = ScriptDictionary(sc);
    std::vector<unsigned char> d(4, 0);
    tsl::Store32(d.data(), 0, static_cast<int32_t>(4 + dict.size()));
    d.insert(d.end(), dict.begin(), dict.end());
    d.insert(d.end(), result.begin(), result.end());
    Send(s, TMSG_TYPE_RESULTDICT, a.cmdId, a.id, a.user, d);
    a.sentDict = true;
  } else {
    Send(s, TMSG_TYPE_RESULT, a.cmdId, a.id, a.user, result);
  }
  Send(s, TMSG_TYPE_ENDSYNCH, TMSG_CMDID{0, 0}, 0, user, std::vector<unsigned char>(4, 0));
  Record(".rounds", sc.collection + " " + number + " rows");
  if (r.release) {
    SendText(s, TMSG_TYPE_COMMAND, a.cmdId, a.id, a.user, "RELEASE");
    return false;
  }
  return true;
}

}  // namespace

void TestAgentCollectionSetRecords(const std::string& prefix) { g_records = prefix; }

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

long TestAgentCollectionWaitMs(long idleMs) {
  for (const Attachment& a : g_attachments)
    if (a.script != nullptr && a.script->paceMs == 0 && !a.suspended && a.script->next < a.script->rounds.size())
      return 0;
  return idleMs;
}

void TestAgentCollectionTick(TSESS_HANDLE* s) {
  const double now = Now();
  for (auto& [key, u] : g_users) {
    const bool synchDue = u.now || (!u.suspended && now >= u.last + static_cast<double>(u.synch));
    std::vector<Attachment*> due;
    std::vector<int32_t> ended;
    for (auto& a : g_attachments) {
      if (UserKey(a.user) != key) continue;
      bool go = a.now;
      if (!go && !a.suspended) {
        if (a.script != nullptr && a.script->paceMs >= 0) go = now >= a.last + static_cast<double>(a.script->paceMs) / 1000;
        else go = a.refresh < 0 ? synchDue : a.refresh > 0 && now >= a.last + static_cast<double>(a.refresh);
      }
      if (!go) continue;
      if (a.script == nullptr) {
        due.push_back(&a);
        continue;
      }
      a.now = false;
      a.last = now;
      if (!ServeScript(s, a)) ended.push_back(a.id);
    }
    if (synchDue) {
      u.last = now;
      u.now = false;
    }
    if (due.empty()) {
      std::erase_if(g_attachments, [&](const Attachment& a) {
        return std::find(ended.begin(), ended.end(), a.id) != ended.end();
      });
      continue;
    }
    const TMSG_TRIPLE user{{key.first, key.second, 0}};
    Send(s, TMSG_TYPE_BEGINSYNCH, TMSG_CMDID{0, 0}, 0, user, [] {
      std::vector<unsigned char> v(4);
      tsl::Store32(v.data(), 0, static_cast<int32_t>(std::time(nullptr)));
      return v;
    }());
    std::vector<int32_t> released = ended;
    for (Attachment* a : due) {
      ++a->rounds;
      a->now = false;
      a->last = now;
      std::vector<unsigned char> result = ResultData(a->rounds);
      if (!a->sentDict) {
        const std::vector<unsigned char> dict = Dictionary();
        std::vector<unsigned char> d(4, 0);
        tsl::Store32(d.data(), 0, static_cast<int32_t>(4 + dict.size()));
        d.insert(d.end(), dict.begin(), dict.end());
        d.insert(d.end(), result.begin(), result.end());
        Send(s, TMSG_TYPE_RESULTDICT, a->cmdId, a->id, a->user, d);
        a->sentDict = true;
      } else {
        Send(s, TMSG_TYPE_RESULT, a->cmdId, a->id, a->user, result);
      }
      if (a->releaseAfter > 0 && a->rounds >= a->releaseAfter) {
        SendText(s, TMSG_TYPE_COMMAND, a->cmdId, a->id, a->user, "RELEASE");
        released.push_back(a->id);
      }
    }
    Send(s, TMSG_TYPE_ENDSYNCH, TMSG_CMDID{0, 0}, 0, user, std::vector<unsigned char>(4, 0));
    std::erase_if(g_attachments, [&](const Attachment& a) {
      return std::find(released.begin(), released.end(), a.id) != released.end();
    });
  }
}
