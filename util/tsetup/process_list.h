#pragma once
// The running processes of this host from /proc, by the name of their program.
#include <sys/types.h>

#include <string>
#include <vector>

namespace tsetup {

struct ProcessEntry {
  pid_t pid = 0;
  uid_t uid = 0;     // the process's effective user (the owner of its /proc folder)
  std::string name;  // its program's file name; empty when it is longer than 63 bytes
};

// The live processes (zombies left out) in the order of their process ids; false when
// /proc cannot be read.
bool ListProcesses(std::vector<ProcessEntry>* out);

// The program name of one process, as ListProcesses gives it; false when the process has
// ended or is a zombie.
bool ReadProcess(pid_t pid, ProcessEntry* out);

// Lower-cased ASCII letters (other bytes as they are).
std::string Lower(std::string text);

}  // namespace tsetup
