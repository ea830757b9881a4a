/*
 * Takes readings of the host's processors, memory, processes, disks and file systems. Opening a
 * context fixes the reference points: the processor times to subtract, the number of memory pages,
 * and the lists of disks and drives to visit. A snapshot then runs five readers over that context,
 * and a source that cannot be read leaves its figures unset without failing the snapshot. The
 * readers reuse buffers held in the context, so two snapshots of one context must not run at the
 * same time. Context and snapshot both belong to the caller, and each has its own release call.
 */
#include "nuv/os_probes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "tsl/status.h"
#include "vzk/os/host.h"
#include "vzk/sysinfo/cpu.h"
#include "vzk/sysinfo/disks.h"
#include "vzk/sysinfo/filesystems.h"
#include "vzk/sysinfo/memory.h"
#include "vzk/sysinfo/processes.h"
#include "vzk/sysinfo/users.h"

namespace sys = vzk::sysinfo;

struct TNUV_OSCONTEXT {
  std::string root;
  std::string computerName;  // at most 63 characters
  long pageSize = 0;
  int64_t physicalPages = 0;
  int32_t processorCount = 0;
  // Read when the context is opened and not changed afterwards, so a snapshot reports the growth
  // since the open and not since the snapshot before it.
  std::vector<sys::CpuTimes> baseline;
  std::vector<std::string> disks;
  std::vector<sys::MountEntry> fixedDrives;
  std::unique_ptr<sys::ProcessReader> processes;
  sys::UserNames users;
  // Buffers kept between snapshots.
  std::vector<sys::CpuTimes> cpuNow;
  std::vector<sys::ProcessInfo> processList;
  std::vector<sys::DiskCounters> diskCounters;
};

namespace {

constexpr double kTicksPerSecond = 10000000.0;

// Cuts the text to N - 1 characters and terminates it: "LINUX" into a field of 4 gives "LIN".
// Bytes after the terminator are left as they were.
template <size_t N>
void CopyCut(char (&out)[N], std::string_view text) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Tests before it subtracts, because the counters are unsigned: 190 after 200 would wrap to a huge
// number and gives 0 here.
double Ticks(uint64_t now, uint64_t then) { return now > then ? sys::ToTicks100ns(now - then) : 0.0; }

uint64_t UserTime(const sys::CpuTimes& t) { return t.user + t.nice; }
uint64_t SystemTime(const sys::CpuTimes& t) { return t.system + t.irq + t.softirq + t.steal; }

// Compares the processor numbers and not just the counts, because TakeProcessors pairs the two
// lists by index. Processors 0, 1, 3 differ from 0, 1, 2 although both lists have three entries.
bool SameProcessors(const std::vector<sys::CpuTimes>& a, const std::vector<sys::CpuTimes>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) { return x.number == y.number; });
}

void TakeProcessors(TNUV_OSCONTEXT& c, TNUV_OSSNAPSHOT& s) {
  s.processorCount = c.processorCount;
  // A processor that came or went since the context opened leaves nothing to compare with.
  if (sys::ReadCpuTimes(c.root, c.cpuNow) != 0 || !SameProcessors(c.cpuNow, c.baseline)) return;
  s.processors.reserve(c.cpuNow.size());
  for (size_t i = 0; i < c.cpuNow.size(); ++i) {
    const sys::CpuTimes& now = c.cpuNow[i];
    const sys::CpuTimes& then = c.baseline[i];
    // Counters the kernel lets step back (iowait) count as not grown.
    const TNUV_OSPROCNODE n{now.number, Ticks(UserTime(now), UserTime(then)), Ticks(SystemTime(now), SystemTime(then)),
                            Ticks(now.iowait, then.iowait), Ticks(now.idle, then.idle)};
    s.userTicks += n.userTicks;
    s.systemTicks += n.systemTicks;
    s.waitIOTicks += n.waitIOTicks;
    s.idleTicks += n.idleTicks;
    s.processors.push_back(n);
  }
}

void TakeMemory(TNUV_OSCONTEXT& c, TNUV_OSSNAPSHOT& s) {
  sys::MemoryInfo m;
  if (sys::ReadMemory(c.root, m) != 0) return;
  const double available = static_cast<double>(m.availableBytes);
  // TNUV_OSSnapshot must have set the capacity before this call. It was counted in whole pages at
  // the open, so the available bytes can exceed it; the usage is then 0 and not negative.
  s.memoryUsage = s.memoryCapacity > available ? s.memoryCapacity - available : 0.0;
  s.swapCapacity = static_cast<double>(m.swapTotalBytes);
  s.swapUsage = m.swapTotalBytes > m.swapFreeBytes ? static_cast<double>(m.swapTotalBytes - m.swapFreeBytes) : 0.0;
}

void TakeProcesses(TNUV_OSCONTEXT& c, TNUV_OSSNAPSHOT& s) {
  if (c.processes->Read(c.processList) != 0) return;
  // Names are looked up once per user and snapshot: accounts may change between them.
  c.users.Clear();
  std::string user;
  s.processes.resize(c.processList.size());
  for (size_t i = 0; i < c.processList.size(); ++i) {
    const sys::ProcessInfo& p = c.processList[i];
    TNUV_OSPROCESSNODE& n = s.processes[i];
    n.pid = p.pid;
    n.ppid = p.ppid;
    user.assign(c.computerName).append("\\\\").append(c.users.Name(p.uid));
    CopyCut(n.user, user);
    std::memcpy(n.command, p.command, sizeof n.command);
    n.cpuTicks = sys::ToTicks100ns(p.cpuTicks);
    // The count is unsigned, so it is capped before the cast could turn a huge value negative.
    n.workingSetPages = static_cast<int64_t>(std::min<uint64_t>(p.residentPages, INT64_MAX));
  }
  s.processCount = static_cast<int32_t>(s.processes.size());
}

void TakeDisks(TNUV_OSCONTEXT& c, TNUV_OSSNAPSHOT& s) {
  // The counters are passed on as read, with no baseline taken off, unlike the processor ticks.
  if (c.disks.empty() || sys::ReadDiskCounters(c.root, c.disks, c.diskCounters) != 0) return;
  s.disks.reserve(c.diskCounters.size());
  for (const sys::DiskCounters& d : c.diskCounters) {
    TNUV_OSDISKNODE n{};
    CopyCut(n.name, d.name);
    n.reads = static_cast<double>(d.reads);
    n.writes = static_cast<double>(d.writes);
    s.diskReads += n.reads;
    s.diskWrites += n.writes;
    s.disks.push_back(n);
  }
  s.diskCount = static_cast<int32_t>(s.disks.size());
}

void TakeFileSystems(TNUV_OSCONTEXT& c, TNUV_OSSNAPSHOT& s) {
  s.fileSystems.reserve(c.fixedDrives.size());
  for (const sys::MountEntry& m : c.fixedDrives) {
    TNUV_OSFSNODE n{};
    CopyCut(n.fileSystem, m.fsType);
    CopyCut(n.mountPoint, m.mountPoint);
    sys::FsUsage u;
    // A drive whose usage cannot be read keeps its row, with sizes of 0. Sizes are whole
    // kilobytes, rounded down: 10,000 bytes with 4,096 free give a capacity of 9 and a usage of 5.
    if (sys::ReadFsUsage(c.root, m.mountPoint, u) == 0) {
      n.capacityK = static_cast<double>(u.totalBytes / 1024);
      n.usageK = static_cast<double>((u.totalBytes - std::min(u.freeBytes, u.totalBytes)) / 1024);
    }
    s.fileSystems.push_back(n);
  }
  s.fileSystemCount = static_cast<int32_t>(s.fileSystems.size());
}

// Hands the context over only in the last step, so an early return frees what was gathered and
// leaves *out alone. The processor times and the memory size are required; the lists of disks and
// drives may stay empty.
int OpenContext(const std::string& root, TNUV_OSCONTEXT** out) {
  auto c = std::make_unique<TNUV_OSCONTEXT>();
  c->root = root;
  std::string host;
  vzk::os::HostName(host);
  c->computerName = host.substr(0, 63);
  c->pageSize = sys::PageSize();

  if (const int err = sys::ReadCpuTimes(root, c->baseline); err != 0) {
    TSL_PushStatus(35630010, -1, 0, "Could not read the processor times of this host (%s)", std::string(strerror(err)));
    return -1;
  }
  c->processorCount = static_cast<int32_t>(c->baseline.size());
  sys::MemoryInfo m;
  if (const int err = sys::ReadMemory(root, m); err != 0) {
    TSL_PushStatus(35630020, -1, 0, "Could not read the memory size of this host (%s)", std::string(strerror(err)));
    return -1;
  }
  // Whole pages only: 10,000 bytes in pages of 4,096 count as 2, which TNUV_OSSnapshot turns back
  // into a capacity of 8,192 bytes.
  c->physicalPages = static_cast<int64_t>(m.totalBytes / static_cast<uint64_t>(c->pageSize));
  // Disks and drives are those present now; ones attached later are not seen.
  sys::ListPhysicalDisks(root, c->disks);
  sys::ListFixedFileSystems(root, c->fixedDrives);
  c->processes = std::make_unique<sys::ProcessReader>(root);
  *out = c.release();
  return 0;
}

}  // namespace

int TNUV_OSOpenAt(const char* root, TNUV_OSCONTEXT** context) {
  if (context == nullptr) return -1;
  *context = nullptr;
  try {
    return OpenContext(root != nullptr ? root : "", context);
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(35630030, -1, 0, "Could not allocate memory for the host probes");
    return -1;
  }
}

int TNUV_OSOpen(TNUV_OSCONTEXT** context) { return TNUV_OSOpenAt("", context); }

// *snapshot is cleared first and set last, so the caller gets a finished object or null.
int TNUV_OSSnapshot(TNUV_OSCONTEXT* context, TNUV_OSSNAPSHOT** snapshot) {
  if (context == nullptr || snapshot == nullptr) return -1;
  *snapshot = nullptr;
  try {
    auto s = std::make_unique<TNUV_OSSNAPSHOT>();
    s->ticksPerSecond = kTicksPerSecond;
    s->pageSize = static_cast<double>(context->pageSize);
    s->memoryCapacity = static_cast<double>(context->physicalPages) * static_cast<double>(context->pageSize);
    TakeProcessors(*context, *s);
    TakeMemory(*context, *s);
    TakeProcesses(*context, *s);
    TakeDisks(*context, *s);
    TakeFileSystems(*context, *s);
    *snapshot = s.release();
    return 0;
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(35630040, -1, 0, "Could not allocate memory for a snapshot of this host");
    return -1;
  }
}

int TNUV_OSFreeSnapshot(TNUV_OSSNAPSHOT* snapshot) {
  delete snapshot;
  return 0;
}

int TNUV_OSClose(TNUV_OSCONTEXT* context) {
  delete context;
  return 0;
}

// Returns 1 when the text was written and 0 when it was not, unlike the functions above, where 0
// is success. The 6 bytes include the terminator.
int TNUV_OSVersionText(char* buffer, long length) {
  if (buffer == nullptr || length < 32) return 0;
  std::memcpy(buffer, "LINUX", 6);
  return 1;
}
