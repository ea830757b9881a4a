#pragma once
// The processes of /proc/<pid>: stat, statm and cmdline, the effective user from the owner
// of the process's folder (in a captured tree of files: of its stat file, or its status
// where that is root). On the kernel's proc the files stay open between reads.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vzk::sysinfo {

inline constexpr size_t kCommandMax = 63;

struct ProcessInfo {
  int32_t pid = 0;
  int32_t ppid = 0;
  uid_t uid = 0;               // the effective user
  uint64_t cpuTicks = 0;       // user + system time, USER_HZ
  uint64_t residentPages = 0;  // second field of statm
  char command[kCommandMax + 1] = {};  // cmdline, NULs as blanks; empty for kernel threads
};

// Reads the processes below one root, keeping the folder open between reads.
class ProcessReader {
 public:
  explicit ProcessReader(std::string_view root);
  ~ProcessReader();
  ProcessReader(const ProcessReader&) = delete;
  ProcessReader& operator=(const ProcessReader&) = delete;

  // 0 when the proc folder could be opened, else its errno.
  int error() const { return error_; }

  // Every process that could be read whole, in the order of the folder; a process that
  // ends while it is read is left out. 0, or the errno of the folder.
  int Read(std::vector<ProcessInfo>& out);

 private:
  static constexpr long kProcSuperMagic = 0x9fa0;
  static constexpr size_t kKeptMax = 4096, kKeptFiles = 4;
  // The open files of a process, read again from the start each round (opening them is
  // most of the cost of a read), and its folder, whose owner is the effective user.
  struct Kept {
    int folder = -1, stat = -1, statm = -1, cmdline = -1;
    uint64_t round = 0;
  };
  static void CloseKept(Kept& k);
  size_t KeptLimit() const;
  // One process of a round: its name in the folder, its kept files (or none), what was read.
  struct Task {
    char name[24] = {};
    Kept* kept = nullptr;
    bool ok = false;
    ProcessInfo info;
  };
  static constexpr size_t kPerWorker = 128, kMaxWorkers = 4, kPerTake = 8;
  bool ReadOne(const char* name, Kept* k, ProcessInfo& p) const;

  int procFd_ = -1;
  int error_ = 0;
  bool procfs_ = false;  // the kernel's own, not a captured tree of files
  uint64_t round_ = 0;
  std::unordered_map<int32_t, Kept> kept_;
  std::vector<Task> tasks_;
};

// Parses a stat line into pid, ppid and cpuTicks: the command name between the first "("
// and the last ")" may hold blanks and parentheses. false for a malformed line.
bool ParseProcessStat(std::string_view text, ProcessInfo& out);

// The effective user id of a status text (the second number of its "Uid:" line).
bool EffectiveUid(std::string_view status, uid_t& uid);

// The cmdline bytes as a command text: NULs as blanks, a closing NUL dropped, cut to 63.
void CommandFromCmdline(std::string_view bytes, char (&out)[kCommandMax + 1]);

}  // namespace vzk::sysinfo
