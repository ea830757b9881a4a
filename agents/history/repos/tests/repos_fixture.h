#pragma once
// The repository agent under the real server, with the test agent as the collecting agent
// NUV (its "reply status" scripts answer as a collection agent answers a plain attach).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "history/tstore_iter.h"
#include "store/tstore.h"
#include "testkit/analyzer_tree.h"
#include "testkit/data_words.h"
#include "tsl/cfg.h"
#include "tsl/result.h"

namespace repostest {

using testkit::AnalyzerTree;

using testkit::Word;
inline std::string Text(const std::string& d, size_t at, size_t size) {
  if (at >= d.size()) return {};
  return std::string(d.data() + at, strnlen(d.data() + at, std::min(size, d.size() - at)));
}

// The texts of a reply: a status's, or every one of a status stack's.
inline std::vector<std::string> Texts(const testkit::Reply& r) {
  if (r.type == TMSG_TYPE_STATUS) return {r.text};
  std::vector<std::string> out;
  if (r.type != TMSG_TYPE_STATUSARRAY || r.data.size() < 8) return out;
  const int32_t count = Word(r.data, 0);
  for (int32_t i = 0; i < count && 8 + TMSG_STATUS_BYTES * (i + 1) <= static_cast<long>(r.data.size()); ++i)
    out.push_back(Text(r.data, 8 + TMSG_STATUS_BYTES * i + 12, 128));
  return out;
}

// A key as the agent left it in its database ("" when absent).
inline std::string CfgKey(const testkit::InstallTree& tree, const std::string& parent, const std::string& name) {
  HCFG h = TSL_CfgOpen(tree.cfgPath().c_str(), 0);
  if (TSL_CfgBadHandle(h)) return "?";
  char buf[256] = {};
  long type = 0;
  std::string out;
  if (TSL_CfgRead(h, parent.c_str(), name.c_str(), T_ANY, sizeof buf - 1, nullptr, buf, &type) >= 0) {
    if (type == T_LONG) out = std::to_string(Word(std::string(buf, 4), 0));
    else if (type == T_STRING) out = buf;
  }
  TSL_CfgClose(h);
  return out;
}
// A collection's key.
inline std::string Key(const testkit::InstallTree& tree, const std::string& collection, const std::string& name) {
  return CfgKey(tree, "HISTORY/COLLECTIONS/" + collection, name);
}

// A row written out by hand: words and zero-padded texts at their offsets.
struct Row {
  std::string b;
  explicit Row(size_t n) : b(n, '\0') {}
  Row& L(size_t at, int32_t v) {
    std::memcpy(b.data() + at, &v, 4);
    return *this;
  }
  Row& S(size_t at, const std::string& v) {
    std::memcpy(b.data() + at, v.data(), v.size());
    return *this;
  }
};

struct Repos {
  AnalyzerTree t;
  TMSG_TRIPLE agent{};
  Repos() {
    t.tree.DefineAgent("REPOS", testkit::RootProgram("vzkrepos"), 0, "REPOSITORY");
    t.tree.Long("Agents/REPOS", "SleepIntervalMS", 50);
    t.tree.Long("Agents/REPOS", "ReplyTimeoutMS", 5000);
    t.tree.Long("ENTITIES/QORT.E1", "TYPE", 6);
    t.tree.String("ENTITIES/QORT.E1", "ConnectString", "local");
  }
  void Collection(const std::string& name, const std::string& collection, int32_t enabled,
                  const std::string& refresh = "60 seconds", const std::string& overdue = "60 seconds") {
    const std::string key = "HISTORY/COLLECTIONS/E1/" + name;
    t.tree.String(key, "COLLECTION", collection);
    t.tree.Long(key, "STORETYPE", 4);
    t.tree.String(key, "REFRESHINT", refresh);
    t.tree.String(key, "OVERDUETIMEOUT", overdue);
    t.tree.Long(key, "ENABLED", enabled);
  }
  bool Start() {
    if (!t.Start(false)) return false;
    if (t.admin.Command("start agent REPOS").rc != 0) return false;
    if (!testkit::Eventually([&] { return t.Resolved("QORT.REPOS"); }, 60000)) return false;
    agent = t.admin.Resolve("QORT.REPOS");
    return true;
  }
  // What reached the agent before has been taken.
  bool Settle() {
    for (int i = 0; i < 2; ++i)
      if (t.admin.Wait(t.admin.Send(TMSG_TYPE_PING, agent)).type != TMSG_TYPE_PING_RTN) return false;
    return true;
  }
  std::string StorePath(const std::string& name) const { return t.tree.root() + "/data/E1/" + name; }
  // The time stamps of the first and the last stored record.
  std::pair<int32_t, int32_t> Times(const std::string& name) const {
    std::vector<int32_t> t;
    TSTORE* s = TSTORE_Open(StorePath(name).c_str(), 0, nullptr);
    if (s == nullptr) return {-1, -1};
    TSTORE_ITERATOR* it = TSTORE_getBeginIterator(s, 0);
    TSTORE_ITERATOR* end = TSTORE_getEndIterator(s, 0);
    for (; !it->equals(it, end); it->next(it)) t.push_back(static_cast<int32_t>(TRESULT_getTimeStamp(it->current(it))));
    it->free(it);
    end->free(end);
    TSTORE_Close(s);
    if (t.empty()) return {0, 0};
    return {t.front(), t.back()};
  }
  // The dictionary and the rows of a LIST.
  std::pair<testkit::Reply, testkit::Reply> List(const std::string& command) {
    const TMSG_CMDID id = t.admin.SendCommand(command, &agent);
    testkit::Reply d = t.admin.Wait(id);
    return {d, t.admin.Wait(id)};
  }
  // The values of column VALUE (at offset 16) of every stored record, in time order.
  std::vector<int32_t> Stored(const std::string& name) const {
    std::vector<int32_t> out;
    TSTORE* s = TSTORE_Open(StorePath(name).c_str(), 0, nullptr);
    if (s == nullptr) return out;
    TSTORE_ITERATOR* it = TSTORE_getBeginIterator(s, 0);
    TSTORE_ITERATOR* end = TSTORE_getEndIterator(s, 0);
    for (; !it->equals(it, end); it->next(it)) {
      TRESULT* r = it->current(it);
      const TDATABLOCK* b = CONST_TRESULT_getBlockBySlot(r, 0);
      for (int32_t i = 0; b != nullptr && i < tsl::BlockRowCount(b); ++i)
        out.push_back(tsl::Load32(tsl::BlockRows(b), static_cast<size_t>(i * tsl::BlockRowLength(b)) + 16));
    }
    it->free(it);
    end->free(end);
    TSTORE_Close(s);
    return out;
  }
};

inline std::string Rounds(int n, int paceMs, bool suspendable = true) {
  std::string s = "reply status\ncolumns NAME:STRING:16 VALUE:LONG\npace " + std::to_string(paceMs) + "\n";
  (void)suspendable;
  for (int i = 1; i <= n; ++i) s += "round\nA " + std::to_string(i) + "\n";
  return s;
}

}  // namespace repostest
