#pragma once
// A captured host tree for the host probes: proc/ and sys/ files written by a test into a
// private folder that the probes then read in place of "/".
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testkit/host_tools.h"

namespace testkit {

class ProcTree {
 public:
  ProcTree() : dir_("vzk_proctree") {}
  const std::string& root() const { return dir_.path(); }

  // Writes a file below the root (folders made as needed); binary-safe.
  void Write(const std::string& rel, const std::string& content) {
    const std::filesystem::path p = std::filesystem::path(root()) / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
  }
  void Remove(const std::string& rel) {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(root()) / rel, ec);
  }
  void MakeDir(const std::string& rel) { std::filesystem::create_directories(std::filesystem::path(root()) / rel); }
  void Symlink(const std::string& target, const std::string& rel) {
    const std::filesystem::path p = std::filesystem::path(root()) / rel;
    std::filesystem::create_directories(p.parent_path());
    std::filesystem::create_symlink(target, p);
  }

  // A process folder: a stat line of the kernel's form for pid, its command name, parent
  // and CPU ticks; statm with the resident pages; cmdline as given (NULs included).
  void AddProcess(int pid, const std::string& comm, int ppid, unsigned long utime, unsigned long stime,
                  unsigned long residentPages, const std::string& cmdline) {
    const std::string d = "proc/" + std::to_string(pid) + "/";
    Write(d + "stat", std::to_string(pid) + " (" + comm + ") S " + std::to_string(ppid) + " " + std::to_string(pid) +
                          " " + std::to_string(pid) + " 0 -1 4194560 120 0 0 0 " + std::to_string(utime) + " " +
                          std::to_string(stime) + " 0 0 20 0 1 0 1000 10000000 " + std::to_string(residentPages) +
                          " 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 0 0 0 0 0 0\n");
    Write(d + "statm", "2441 " + std::to_string(residentPages) + " 100 10 0 200 0\n");
    Write(d + "cmdline", cmdline);
  }

  // /proc/stat with one line per processor: user nice system idle iowait irq softirq steal.
  struct Cpu {
    int number;
    unsigned long user, nice, system, idle, iowait, irq, softirq, steal;
  };
  void WriteCpuStat(std::initializer_list<Cpu> cpus) {
    std::string text = "cpu  0 0 0 0 0 0 0 0 0 0\n";
    for (const Cpu& c : cpus) {
      text += "cpu" + std::to_string(c.number) + " " + std::to_string(c.user) + " " + std::to_string(c.nice) + " " +
              std::to_string(c.system) + " " + std::to_string(c.idle) + " " + std::to_string(c.iowait) + " " +
              std::to_string(c.irq) + " " + std::to_string(c.softirq) + " " + std::to_string(c.steal) + " 0 0\n";
    }
    text += "intr 0\nctxt 0\nbtime 1700000000\nprocesses 10\n";
    Write("proc/stat", text);
  }

 private:
  TempDir dir_;
};

}  // namespace testkit
