#pragma once
// The host probes: one context opened for the agent's life, and snapshots of the host's
// processors, memory, swap, processes, physical disks and fixed file systems taken from it.
//
// Tick figures are in ticks of 100 ns (10,000,000 a second). The processor ticks count from
// the moment the context was opened; the disk operation counts and the CPU ticks of a
// process are the system's running totals. A figure that cannot be read is 0 or empty; only
// bad arguments (or memory running out) make a snapshot fail.
#include <cstdint>
#include <vector>

struct TNUV_OSCONTEXT;

struct TNUV_OSPROCNODE {
  int32_t number;  // the kernel's processor number, from 0
  double userTicks;
  double systemTicks;
  double waitIOTicks;
  double idleTicks;
};

struct TNUV_OSDISKNODE {
  char name[32];  // as the kernel names the device
  double reads;   // operations completed
  double writes;
};

struct TNUV_OSPROCESSNODE {
  int32_t pid;
  int32_t ppid;
  char user[64];     // host name, two backslash characters, user name (or the user id)
  char command[64];  // the command line, NULs as blanks; empty for kernel threads
  double cpuTicks;   // user + system time
  int64_t workingSetPages;
};

struct TNUV_OSFSNODE {
  char fileSystem[128];  // the file-system type ("ext4")
  char mountPoint[128];
  double usageK;     // (total − free) ÷ 1024
  double capacityK;  // total ÷ 1024
};

struct TNUV_OSSNAPSHOT {
  double userTicks = 0, systemTicks = 0, waitIOTicks = 0, idleTicks = 0;  // sums over the processors
  double ticksPerSecond = 0;
  double diskReads = 0, diskWrites = 0;  // sums over the disks
  double pageSize = 0;
  double memoryUsage = 0, memoryCapacity = 0;  // bytes
  double swapUsage = 0, swapCapacity = 0;      // bytes, over all swap areas
  int32_t processorCount = 0;  // the context's count, also when there are no nodes
  std::vector<TNUV_OSPROCNODE> processors;
  int32_t diskCount = 0;
  std::vector<TNUV_OSDISKNODE> disks;
  int32_t processCount = 0;
  std::vector<TNUV_OSPROCESSNODE> processes;
  int32_t fileSystemCount = 0;
  std::vector<TNUV_OSFSNODE> fileSystems;
};

// Opens the context on the live host: 0, or -1 with a status entry when the processor
// times or the memory size cannot be read.
int TNUV_OSOpen(TNUV_OSCONTEXT** context);
// The same below another root folder (a captured tree of proc/ and sys/ files).
int TNUV_OSOpenAt(const char* root, TNUV_OSCONTEXT** context);
// A new snapshot in *snapshot (free it with TNUV_OSFreeSnapshot): 0, or -1.
int TNUV_OSSnapshot(TNUV_OSCONTEXT* context, TNUV_OSSNAPSHOT** snapshot);
int TNUV_OSFreeSnapshot(TNUV_OSSNAPSHOT* snapshot);
int TNUV_OSClose(TNUV_OSCONTEXT* context);

// The host family word for the agent's host entity: "LINUX" here, returning 1; 0 (and
// nothing written) for a buffer shorter than 32 bytes.
int TNUV_OSVersionText(char* buffer, long length);
