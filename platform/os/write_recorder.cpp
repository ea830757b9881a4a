#include "vzk/os/write_recorder.h"

#include "file_events.h"

#ifdef VZK_WRITE_RECORDER
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <map>
#include <mutex>
#include <new>
#endif

namespace vzk::os {

#ifdef VZK_WRITE_RECORDER
namespace {

struct Recording {
  std::mutex mu;
  std::map<int, std::string> paths;  // every descriptor the layer opened, recording or not
  bool on = false;
  std::string folder;
  std::vector<RecordedOp> ops;
  size_t writes = 0, killAt = 0;  // writes to the folder so far; the one to die in (0 none)
  bool firstPage = false;         // the write that kills gets as far as its first page's end
};

// Never destroyed: exit handlers that run after the static objects are gone still close
// files through the layer.
Recording& R() {
  alignas(Recording) static unsigned char storage[sizeof(Recording)];
  static Recording* r = ::new (storage) Recording();
  return *r;
}

void Add(std::unique_lock<std::mutex>&, Recording& r, RecordedOp op) {
  if (r.on && op.path.compare(0, r.folder.size(), r.folder) == 0) r.ops.push_back(std::move(op));
}

}  // namespace

namespace events {

void Opened(int fd, const char* path, bool created) {
  Recording& r = R();
  std::unique_lock lock(r.mu);
  r.paths[fd] = path;
  if (created) Add(lock, r, RecordedOp{RecordedOp::Kind::Create, path, 0, {}});
}

void Closed(int fd) {
  Recording& r = R();
  std::unique_lock lock(r.mu);
  r.paths.erase(fd);
}

void Op(int fd, int kind, off_t off, const void* data, size_t len) {
  Recording& r = R();
  std::unique_lock lock(r.mu);
  if (!r.on) return;
  auto it = r.paths.find(fd);
  if (it == r.paths.end()) return;
  RecordedOp op{static_cast<RecordedOp::Kind>(kind), it->second, off, {}};
  if (data != nullptr) op.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + len);
  Add(lock, r, std::move(op));
}

void BeforeWrite(int fd, const void* buf, size_t n, off_t off) {
  Recording& r = R();
  std::unique_lock lock(r.mu);
  if (!r.on || r.killAt == 0) return;
  auto it = r.paths.find(fd);
  if (it == r.paths.end() || it->second.compare(0, r.folder.size(), r.folder) != 0) return;
  if (++r.writes != r.killAt) return;
  // The system checks for a kill between the pages it copies: a write of several pages
  // can end after any of them.
  constexpr off_t kPage = 4096;
  const size_t head = size_t((off / kPage + 1) * kPage - off);
  if (r.firstPage && head < n) {
    const auto* p = static_cast<const char*>(buf);
    for (size_t done = 0; done < head;) {
      const ssize_t w = ::pwrite(fd, p + done, head - done, off + off_t(done));
      if (w <= 0 && errno != EINTR) break;
      if (w > 0) done += size_t(w);
    }
  }
  raise(SIGKILL);
}

void PathOp(const char* path, int kind) {
  Recording& r = R();
  std::unique_lock lock(r.mu);
  Add(lock, r, RecordedOp{static_cast<RecordedOp::Kind>(kind), path, 0, {}});
}

}  // namespace events

bool WriteRecorderBuilt() { return true; }

WriteRecorder::WriteRecorder(std::string folder) {
  Recording& r = R();
  std::unique_lock lock(r.mu);
  r.on = true;
  r.folder = std::move(folder);
  r.ops.clear();
}

WriteRecorder::~WriteRecorder() {
  Recording& r = R();
  std::unique_lock lock(r.mu);
  r.on = false;
  r.ops.clear();
  r.killAt = 0;
}

size_t WriteRecorder::Count() const {
  Recording& r = R();
  std::unique_lock lock(r.mu);
  return r.ops.size();
}

std::vector<RecordedOp> WriteRecorder::Ops() const {
  Recording& r = R();
  std::unique_lock lock(r.mu);
  return r.ops;
}

void WriteRecorder::KillAtWrite(size_t n, bool firstPage) {
  Recording& r = R();
  std::unique_lock lock(r.mu);
  r.killAt = n;
  r.firstPage = firstPage;
  r.writes = 0;
}

#else

bool WriteRecorderBuilt() { return false; }
WriteRecorder::WriteRecorder(std::string) {}
WriteRecorder::~WriteRecorder() = default;
size_t WriteRecorder::Count() const { return 0; }
std::vector<RecordedOp> WriteRecorder::Ops() const { return {}; }
void WriteRecorder::KillAtWrite(size_t, bool) {}

#endif

}  // namespace vzk::os
