#pragma once
// What lies behind an HCFG, shared by the configuration sources.
#include <cstdint>
#include <string>
#include <vector>

#include "tsl/cfg.h"
#include "tsl/keyfile/records.h"

inline constexpr int kFieldSize = 240;  // Parent and Name fields, NUL included

struct TCFG {
  fielddesc desc[6];
  char parent[kFieldSize] = {};
  char name[kFieldSize] = {};
  int32_t type = 0;
  int32_t size = 0;
  std::vector<unsigned char> value;  // TSL_CFG_MAXVALUE bytes
  unsigned char recbuf[32768] = {};
  KFCB fcb;
  std::string path;
  bool readOnly = false;
  int lockFd = -1;     // a descriptor of the file for the writers' lock (shared opens)
  int lockDepth = 0;
};

namespace tsl::cfg {

// A byte far beyond anything the keyed file uses: writers of a shared database hold it
// across a whole find-then-change, so that two processes never add the same entry twice
// and never interleave a subtree delete with an add below it.
inline constexpr off_t kWriterLockOffset = static_cast<off_t>(1) << 60;

class WriterLock {
 public:
  explicit WriterLock(TCFG* h);
  ~WriterLock();
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;
  bool ok() const;

 private:
  TCFG* h_;
  bool held_ = false;
};

std::string Upper(std::string s);
// Upper-cased; "/" as the first token is the root; dropSlash drops one leading "/".
std::string NormParent(const char* parent, bool dropSlash);
std::string ChildPath(const std::string& parent, const std::string& name);
bool CheckLengths(const std::string& parent, const std::string& name, long location);
void BindRecord(TCFG* h);
// Reads the current record into the handle's buffers; 0 or the engine's code.
int ReadCurrent(TCFG* h);
// Positions on the entry: 0 found (its record read into the handle), 1 absent, < 0 error.
int Find(TCFG* h, const std::string& parent, const std::string& name);
int ListChildren(TCFG* h, const std::string& parent, long type, std::vector<std::string>& out);

}  // namespace tsl::cfg
