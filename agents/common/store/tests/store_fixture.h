#pragma once
// What the store tests and the programs they start share: a dictionary with a static and a
// changing block, the deterministic record number r and its check, temporary folders,
// the independent reader and child processes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "store/store_testing.h"
#include "store/tcatalog.h"
#include "store/tpartition.h"
#include "store/tstore.h"
#include "tsl/bytes.h"
#include "tsl/result.h"
#include "tsl/status.h"

extern char** environ;

namespace storetest {

namespace fs = std::filesystem;

// ---- The test layout ----
// Block 0 (static, one row of 20 bytes): SiteId LONG at 0, SiteName STRING(16) at 4.
// Block 1 (changing, rows of 24 bytes): Seq LONG at 0, Value DOUBLE at 4, Label STRING(12) at 12.
inline constexpr int32_t kStaticRowLength = 20;
inline constexpr int32_t kRowLength = 24;
inline constexpr int32_t kLabelSize = 12;
inline constexpr int32_t kBaseTime = 1000000;

struct DictFree {
  void operator()(TDICT* d) const { std::free(d); }
};
using DictPtr = std::unique_ptr<TDICT, DictFree>;
struct ResultFree {
  void operator()(TRESULT* r) const {
    if (r != nullptr) TRESULT_destroy(r);
  }
};
using ResultPtr = std::unique_ptr<TRESULT, ResultFree>;

inline DictPtr MakeDict() {
  TDICT* d = nullptr;
  TSL_CreateDict(&d, nullptr, 5, 1, 1);
  tsl::Store32(d, 12, 2);  // two data blocks
  TSL_SetDictCol(tsl::DictColumn(d, 0), TSL_TYPE_LONG, 5, 0, 4, 10, 0, 0, 0, "SiteId", nullptr, 0);
  TSL_SetDictCol(tsl::DictColumn(d, 1), TSL_TYPE_STRING, 0, 0, 16, 16, 0, 0, 4, "SiteName", nullptr, 0);
  TSL_SetDictCol(tsl::DictColumn(d, 2), TSL_TYPE_LONG, 5, 0, 4, 10, 0, 0, 0, "Seq", nullptr, 1);
  TSL_SetDictCol(tsl::DictColumn(d, 3), TSL_TYPE_DOUBLE, 10, 2, 8, 12, 0, 0, 4, "Value", nullptr, 1);
  TSL_SetDictCol(tsl::DictColumn(d, 4), TSL_TYPE_STRING, 0, 0, kLabelSize, 12, 0, 0, 12, "Label", nullptr, 1);
  return DictPtr(d);
}

// The time key, Seq and Label.
inline std::vector<TKEYFIELD> KeyFields() {
  return {{TKEYFIELD_TIME, 0, 1, 1}, {TKEYFIELD_COLUMN, 2, 1, 1}, {TKEYFIELD_COLUMN, 4, 1, 1}};
}

inline TKEYFIELDLIST KeyFieldList() {
  TKEYFIELDLIST l;
  auto f = KeyFields();
  TKEYFIELDLIST_Create(f.data(), long(f.size()), &l);
  return l;
}

inline TSTOREDEF Definition(const std::string& path, const char* interval = "1 day", int32_t retain = 3) {
  TSTOREDEF def{};
  std::snprintf(def.sourceName, sizeof def.sourceName, "QOR1.HOST1");
  std::snprintf(def.storeName, sizeof def.storeName, "DiskStats");
  std::snprintf(def.collectionName, sizeof def.collectionName, "DISKSTATS");
  def.storeType = 4;
  std::snprintf(def.path, sizeof def.path, "%s", path.c_str());
  std::snprintf(def.refreshInterval, sizeof def.refreshInterval, "60 seconds");
  std::snprintf(def.partitionInterval, sizeof def.partitionInterval, "%s", interval);
  std::snprintf(def.overdueTimeout, sizeof def.overdueTimeout, "2 minutes");
  def.partitionsToRetain = retain;
  def.enabled = 1;
  def.keepOpen = 1;
  return def;
}

// A definition with the test's key fields (they must outlive the definition's use).
inline TSTOREDEF StoreDefinition(const std::string& path, const char* interval, int32_t retain,
                                 std::vector<TKEYFIELD>* fields) {
  *fields = KeyFields();
  TSTOREDEF def = Definition(path, interval, retain);
  def.keyFields = fields->data();
  def.keyFieldCount = int32_t(fields->size());
  return def;
}

inline TSTOREREGISTRY Registry(const std::string& path) {
  TSTOREDEF def = Definition(path);
  TSTOREREGISTRY r{};
  TSTORE_MakeRegistry(&def, &r);
  return r;
}

inline int32_t RecordTime(long r) { return kBaseTime + int32_t(r / 3); }
inline int32_t RecordRows(long r) { return int32_t(r % 5); }
inline int32_t RecordSeq(long r) { return int32_t(r % 97); }
inline std::string RecordLabel(long r) { return std::string(r % 2 ? "rec" : "REC") + "-" + std::to_string(r % 50); }
inline std::string SiteName(long r) { return "Site-" + std::to_string(r / 10); }

// A data block of rows x length bytes with the id and the time words.
inline std::vector<unsigned char> Block(long id, int32_t rows, int32_t length, int32_t seconds, int32_t ms) {
  std::vector<unsigned char> b(tsl::kBlockHeaderSize + size_t(rows) * size_t(length), 0);
  tsl::SetBlockHeader(reinterpret_cast<TDATABLOCK*>(b.data()), id, rows, length, seconds, ms);
  return b;
}

inline void AddBlock(ResultPtr& r, const std::vector<unsigned char>& b) {
  TRESULT* raw = r.release();
  TRESULT_addBlock(&raw, reinterpret_cast<const TDATABLOCK*>(b.data()));
  r.reset(raw);
}

inline std::vector<unsigned char> StaticBlock(long r) {
  auto b = Block(0, 1, kStaticRowLength, int32_t(r), 0);
  tsl::Store32(b.data(), 20, int32_t(r / 10));
  std::string name = SiteName(r);
  std::memcpy(b.data() + 24, name.data(), std::min<size_t>(name.size(), 16));
  return b;
}

inline std::vector<unsigned char> ChangingBlock(long r) {
  auto b = Block(1, RecordRows(r), kRowLength, int32_t(r), int32_t(r % 1000));
  for (int32_t j = 0; j < RecordRows(r); ++j) {
    unsigned char* row = b.data() + 20 + size_t(j) * kRowLength;
    tsl::Store32(row, 0, RecordSeq(r));
    double v = double(r) * 1.5 + j;
    std::memcpy(row + 4, &v, 8);
    std::string label = RecordLabel(r);
    std::memcpy(row + 12, label.data(), std::min<size_t>(label.size(), kLabelSize));
  }
  return b;
}

// Record r: the changing block always, the static block when r is a multiple of 10 (or
// when told to carry it).
inline ResultPtr Record(long r, bool withStatic = false) {
  ResultPtr res(TRESULT_create(RecordTime(r)));
  if (withStatic || r % 10 == 0) AddBlock(res, StaticBlock(r));
  AddBlock(res, ChangingBlock(r));
  return res;
}

// The record number a stored record says it is.
inline long RecordNumber(const TRESULT* res) {
  const TDATABLOCK* b = CONST_TRESULT_getBlockById(res, 1);
  return b != nullptr ? tsl::BlockSeconds(b) : -1;
}

// "" when res is record r whole, else what differs.
inline std::string CheckRecord(const TRESULT* res, long r) {
  if (res == nullptr) return "no result";
  if (TRESULT_getTimeStamp(res) != RecordTime(r)) return "time stamp";
  if (TRESULT_getBlockCount(res) != 2) return "block count " + std::to_string(TRESULT_getBlockCount(res));
  const TDATABLOCK* s = CONST_TRESULT_getBlockById(res, 0);
  const TDATABLOCK* c = CONST_TRESULT_getBlockById(res, 1);
  if (s == nullptr || c == nullptr) return "missing block";
  auto want0 = StaticBlock(r), want1 = ChangingBlock(r);
  if (std::memcmp(reinterpret_cast<const unsigned char*>(s) + 4, want0.data() + 4, 8) != 0 ||
      std::memcmp(tsl::BlockRows(s), want0.data() + 20, want0.size() - 20) != 0)
    return "static block";
  if (TDATABLOCK_getSize(c) != want1.size() || std::memcmp(c, want1.data(), want1.size()) != 0)
    return "changing block";
  return "";
}

// The keys of record r in the key fields' order, as the key index holds them.
inline std::vector<std::string> RecordKeyHex(long r) {
  auto hex = [](const unsigned char* p, size_t n) {
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
      std::snprintf(b, sizeof b, "%02x", p[i]);
      s += b;
    }
    return s.empty() ? std::string("-") : s;
  };
  unsigned char t[4];
  int32_t time = RecordTime(r);
  std::memcpy(t, &time, 4);
  unsigned char seq[4] = {};
  int32_t sv = RecordRows(r) > 0 ? RecordSeq(r) : 0;
  std::memcpy(seq, &sv, 4);
  std::string label = RecordRows(r) > 0 ? RecordLabel(r) : "";
  return {hex(t, 4), hex(seq, 4), hex(reinterpret_cast<const unsigned char*>(label.data()), label.size())};
}

struct StoreCloser {
  void operator()(TSTORE* s) const {
    if (s != nullptr) TSTORE_Close(s);
  }
};
using StorePtr = std::unique_ptr<TSTORE, StoreCloser>;
struct PartitionCloser {
  void operator()(TPARTITION* p) const {
    if (p != nullptr) TPARTITION_Close(p);
  }
};
using PartitionPtr = std::unique_ptr<TPARTITION, PartitionCloser>;
struct ContextFree {
  void operator()(TPARTCONTEXT* c) const {
    if (c != nullptr) TPARTITION_DestroyContext(c);
  }
};
using ContextPtr = std::unique_ptr<TPARTCONTEXT, ContextFree>;

// ---- Folders and files ----

// One 32-bit little-endian word of a file, written or read in place.
inline void Poke(const std::string& file, long pos, int32_t value) {
  std::FILE* f = std::fopen(file.c_str(), "r+b");
  if (f == nullptr) return;
  unsigned char b[4];
  tsl::StoreLE32(b, 0, value);
  std::fseek(f, pos, SEEK_SET);
  std::fwrite(b, 1, 4, f);
  std::fclose(f);
}

inline int32_t Peek(const std::string& file, long pos) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  unsigned char b[4] = {};
  if (f != nullptr) {
    std::fseek(f, pos, SEEK_SET);
    if (std::fread(b, 1, 4, f) != 4) std::memset(b, 0, 4);
    std::fclose(f);
  }
  return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

struct TempDir {
  fs::path path;
  explicit TempDir(const char* tag = "store") {
    std::string t = "/tmp/vzk_" + std::string(tag) + "_XXXXXX";
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) != nullptr) path = buf.data();
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

inline std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string LastStatusText() {
  TSL_STATUS s{};
  TSL_GetLastStatus(&s);
  return s.text;
}

// Every status text on the stack, newest first.
inline std::vector<std::string> StatusTexts() {
  std::vector<std::string> out;
  for (const TSL_STATUS& s : tsl::StatusEntries()) out.push_back(s.text);
  return out;
}

inline bool HasStatus(const std::string& text) {
  for (const std::string& s : StatusTexts())
    if (s == text) return true;
  return false;
}

// ---- Child processes ----

inline std::string HelperPath(const std::string& name) {
#ifdef VZK_TEST_BIN_DIR
  return std::string(VZK_TEST_BIN_DIR) + "/" + name;
#else
  return name;
#endif
}

// A process started from an argument vector with its output on a pipe.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    int out[2], in[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    std::vector<std::string> a = args;
    std::vector<char*> argv;
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<std::string> e;
    for (char** p = environ; *p != nullptr; ++p) e.emplace_back(*p);
    for (const auto& s : env) e.push_back(s);
    std::vector<char*> envp;
    for (auto& s : e) envp.push_back(s.data());
    envp.push_back(nullptr);
    if (posix_spawnp(&pid_, a[0].c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    close(in[0]);
    from_ = out[0];
    to_ = in[1];
  }
  ~Child() {
    Kill();
    CloseInput();
    if (from_ >= 0) close(from_);
  }
  bool Started() const { return pid_ > 0; }

  // The next line, or "" at the end of output or at the deadline.
  std::string Line(int timeoutMs = 60000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      auto nl = buf_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || from_ < 0) return "";
      struct pollfd p {from_, POLLIN, 0};
      if (poll(&p, 1, int(left.count())) <= 0) continue;
      char c[4096];
      ssize_t n = read(from_, c, sizeof c);
      if (n <= 0) {
        close(from_);
        from_ = -1;
        std::string rest = std::move(buf_);
        buf_.clear();
        return rest;
      }
      buf_.append(c, size_t(n));
    }
  }
  // Everything the child writes until it closes its output.
  std::vector<std::string> Lines(int timeoutMs = 60000) {
    std::vector<std::string> all;
    for (;;) {
      std::string l = Line(timeoutMs);
      if (l.empty() && from_ < 0) break;
      if (l.empty() && buf_.empty() && from_ >= 0) {
        // a real empty line, or the deadline: look once more without waiting
        struct pollfd p {from_, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) break;
      }
      if (!l.empty()) all.push_back(l);
    }
    return all;
  }
  bool Send(const std::string& line) {
    const std::string l = line + "\n";
    return to_ >= 0 && write(to_, l.data(), l.size()) == ssize_t(l.size());
  }
  void CloseInput() {
    if (to_ >= 0) close(to_);
    to_ = -1;
  }
  void Kill(int sig = SIGKILL) {
    if (pid_ > 0) {
      ::kill(pid_, sig);
      Wait();
    }
  }
  // The exit status (-signal for a killed child).
  int Wait() {
    if (pid_ <= 0) return status_;
    int st = 0;
    waitpid(pid_, &st, 0);
    pid_ = -1;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int from_ = -1, to_ = -1;
  int status_ = -1;
  std::string buf_;
};

// ---- Programs the tests kill ----

// With STORE_KILL_AT=POINT:N in the environment, the process ends with SIGKILL the Nth time
// the store passes POINT.
inline void InstallKillHook() {
  static std::string point;
  static long hits = 0;
  const char* kill = std::getenv("STORE_KILL_AT");
  if (kill == nullptr) return;
  const std::string k = kill;
  const auto colon = k.rfind(':');
  point = k.substr(0, colon);
  hits = std::strtol(k.c_str() + colon + 1, nullptr, 10);
  TSTORE_SetFaultHook([](const char* at) {
    if (point == at && --hits == 0) raise(SIGKILL);
  });
}

// ---- The independent reader ----

struct ReaderRun {
  int status = -1;
  std::vector<std::string> lines;
  std::string Error() const {
    for (const auto& l : lines)
      if (l.rfind("error:", 0) == 0) return l;
    return status == 0 ? "" : "status " + std::to_string(status);
  }
};

inline ReaderRun RunReader(const std::vector<std::string>& args) {
  std::vector<std::string> a = {"python3", std::string(VZK_STORE_TEST_DIR) + "/store_reader.py"};
  a.insert(a.end(), args.begin(), args.end());
  Child c(a);
  ReaderRun run;
  run.lines = c.Lines(120000);
  run.status = c.Wait();
  return run;
}

// The reader's key lines of an index: key hex -> snapshot offsets in chain order, in trunk order.
struct IndexDump {
  std::vector<std::pair<std::string, std::vector<long>>> keys;
  std::string error;
};

// The key lines of a reader's output, from position `from` up to the next "file" line.
inline IndexDump ParseIndexLines(const std::vector<std::string>& lines, size_t from = 0) {
  IndexDump d;
  for (size_t i = from; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.rfind("file ", 0) == 0 && i != from) break;
    if (l.rfind("key ", 0) != 0) continue;
    std::istringstream in(l);
    std::string word, hex;
    long node, keypos, pod;
    in >> word >> node >> keypos >> pod >> hex;
    std::vector<long> snaps;
    long s;
    while (in >> s) snaps.push_back(s);
    d.keys.emplace_back(hex, snaps);
  }
  return d;
}

inline IndexDump DumpIndex(const std::string& file) {
  ReaderRun run = RunReader({"keyindex", file});
  IndexDump d = ParseIndexLines(run.lines);
  d.error = run.Error();
  return d;
}

// A key's hex with a to z taken as capitals (text keys compare so).
inline std::string UpperHex(const std::string& hex) {
  if (hex == "-") return hex;
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    int c = std::stoi(hex.substr(i, 2), nullptr, 16);
    if (c >= 'a' && c <= 'z') c -= 32;
    char b[3];
    std::snprintf(b, sizeof b, "%02x", c);
    out += b;
  }
  return out;
}

// "" when every acknowledged record (r -> snapshot offset) of partition number of path
// reads back whole, when the partition says its indexes are complete, when each of its
// three key indexes holds exactly its records, every acknowledged one under its own key,
// and when the independent reader finds the partition and its indexes sound.
// The key of record r for one of the test's key fields.
inline std::string RecordKeyHexFor(long r, const TKEYFIELD& f) {
  auto all = RecordKeyHex(r);
  if (f.kind == TKEYFIELD_TIME) return all[0];
  return f.column == 2 ? all[1] : all[2];
}
inline bool IsLabel(const TKEYFIELD& f) { return f.kind == TKEYFIELD_COLUMN && f.column == 4; }

inline std::string VerifyPartition(const std::string& path, long number, const std::map<long, long>& acks,
                                   const std::vector<TKEYFIELD>& fields = KeyFields()) {
  const std::string dat = TSTORE_MakePartitionName(path.c_str(), number);
  std::vector<std::string> files = {dat};
  for (const auto& f : fields) files.push_back(TSTORE_MakeKeyIndexName(path.c_str(), number, &f));
  std::vector<std::string> args = {"check"};
  args.insert(args.end(), files.begin(), files.end());
  ReaderRun sound = RunReader(args);
  if (!sound.Error().empty()) return "independent reader: " + sound.Error();
  std::vector<IndexDump> dumps;
  for (size_t i = 0; i < sound.lines.size(); ++i) {
    const std::string& l = sound.lines[i];
    if (l.rfind("file ", 0) == 0 && l.size() > 4 && l.substr(l.size() - 4) == ".ndx")
      dumps.push_back(ParseIndexLines(sound.lines, i));
  }
  if (dumps.size() != fields.size()) return "independent reader: " + std::to_string(dumps.size()) + " indexes";

  TPARTITION* p = TPARTITION_Open(path.c_str(), number);
  if (p == nullptr) return "open: " + LastStatusText();
  std::string why;
  std::vector<int32_t> all;
  if (TPARTITION_KeyIndexesComplete(p) != 1) why = "indexes not complete";
  if (why.empty() && TPARTITION_Lock(p, 0) != 0) why = "lock: " + LastStatusText();
  if (why.empty()) {
    if (TPARTITION_ListSnapshots(p, &all) != 0) why = "chain: " + LastStatusText();
    for (const auto& [r, off] : acks) {
      if (!why.empty()) break;
      ResultPtr rec(TPARTITION_GetSnapshotAt(p, off));
      std::string bad = CheckRecord(rec.get(), r);
      if (!bad.empty()) why = "record " + std::to_string(r) + " at " + std::to_string(off) + ": " + bad;
    }
    TPARTITION_Unlock(p, 0);
  }
  TPARTITION_Close(p);
  if (!why.empty()) return why;
  for (size_t i = 0; i < fields.size(); ++i) {
    const IndexDump& d = dumps[i];
    std::map<std::string, std::vector<long>> byKey;
    size_t pods = 0;
    for (auto& [hex, snaps] : d.keys) {
      auto& v = byKey[IsLabel(fields[i]) ? UpperHex(hex) : hex];
      v.insert(v.end(), snaps.begin(), snaps.end());
      pods += snaps.size();
    }
    if (pods != all.size())
      return "index " + std::to_string(i) + " holds " + std::to_string(pods) + " of " + std::to_string(all.size());
    for (const auto& [r, off] : acks) {
      std::string key = RecordKeyHexFor(r, fields[i]);
      const auto& v = byKey[IsLabel(fields[i]) ? UpperHex(key) : key];
      if (std::find(v.begin(), v.end(), off) == v.end())
        return "record " + std::to_string(r) + " missing from index " + std::to_string(i);
    }
  }
  return "";
}

}  // namespace storetest
