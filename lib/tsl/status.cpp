#include "tsl/status.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unistd.h>

#include "tsl/locks.h"
#include "tsl/strings.h"

namespace {

using Stack = std::array<TSL_STATUS, TSL_STATUS_MAX>;

std::unique_ptr<Stack> g_stack;
// Changed under the status lock; read without it by the count query, which the service
// loop asks around every message.
std::atomic<int> g_count{0};

std::mutex g_pathMutex;
std::string g_errorsPath;  // empty: beside the running program

constexpr size_t kChunk = 4096;

struct LockGuard {
  explicit LockGuard(int i) : index(i) { TSL_Lock(index); }
  ~LockGuard() { TSL_Unlock(index); }
  int index;
};

std::string ProgramDir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string p(buf, static_cast<size_t>(n));
  auto slash = p.rfind('/');
  return slash == std::string::npos ? "." : p.substr(0, slash == 0 ? 1 : slash);
}

// The number at the start of a line, as a decimal conversion reads it.
bool LineNumber(const char* line, long* value) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(line, &end, 10);
  if (end == line) return false;
  *value = v;
  return true;
}

}  // namespace

void TSL_SetErrorsFile(const char* path) {
  std::lock_guard<std::mutex> g(g_pathMutex);
  g_errorsPath = path != nullptr ? path : "";
}

std::string TSL_GetErrorsFile() {
  std::lock_guard<std::mutex> g(g_pathMutex);
  if (!g_errorsPath.empty()) return g_errorsPath;
  return ProgramDir() + "/errors.txt";
}

namespace tsl {

bool LookupErrorMessage(long errorNo, std::string& message) {
  message.clear();
  std::string path = TSL_GetErrorsFile();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::unique_ptr<FILE, int (*)(FILE*)> closer(f, &std::fclose);

  // Read in chunks; a line cut at the end of a chunk is read again from its start, so a
  // line that straddles the boundary is still found whole.
  std::string chunk(kChunk, '\0');
  long chunkStart = 0;
  bool skipping = false;  // inside a line longer than a chunk: no message line is that long
  for (;;) {
    if (std::fseek(f, chunkStart, SEEK_SET) != 0) return false;
    size_t got = std::fread(chunk.data(), 1, kChunk - 1, f);
    if (got == 0) return false;
    bool full = got == kChunk - 1;
    size_t pos = 0;
    if (skipping) {
      size_t nl = chunk.find('\n');
      if (nl == std::string::npos || nl >= got) {
        if (!full) return false;
        chunkStart += static_cast<long>(got);
        continue;
      }
      pos = nl + 1;
      skipping = false;
    }
    size_t resume = got;  // where the next chunk starts, relative to this one
    while (pos < got) {
      size_t nl = chunk.find('\n', pos);
      bool complete = nl != std::string::npos && nl < got;
      if (!complete && full) {
        if (pos == 0) skipping = true;
        resume = pos == 0 ? got : pos;
        break;
      }
      size_t end = complete ? nl : got;
      std::string line(chunk.data() + pos, end - pos);
      long number = 0;
      if (LineNumber(line.c_str(), &number) && number == errorNo) {
        // Skip blanks and sign, the digits, then blanks, tabs and newlines.
        size_t k = 0;
        while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
        if (k < line.size() && (line[k] == '+' || line[k] == '-')) ++k;
        while (k < line.size() && line[k] >= '0' && line[k] <= '9') ++k;
        while (k < line.size() && (line[k] == ' ' || line[k] == '\t' || line[k] == '\n' || line[k] == '\r')) ++k;
        message = line.substr(k);
        while (!message.empty() && message.back() == '\r') message.pop_back();
        return true;
      }
      pos = end + 1;
    }
    if (!full) return false;
    chunkStart += static_cast<long>(resume);
  }
}

bool ErrorMessageText(long errorNo, std::span<const FmtArg> args, std::string& out) {
  std::string message;
  if (!LookupErrorMessage(errorNo, message)) {
    out.clear();
    return false;
  }
  std::vector<char> buf(message.begin(), message.end());
  buf.push_back('\0');
  TSL_StrFormatChars(buf.data());
  // A message whose conversions do not fit what the caller passed is shown as it stands.
  out = FormatOrLiteral(std::string_view(buf.data()), args);
  return true;
}

std::string StatusText(long errorNo, std::span<const FmtArg> args) {
  if (errorNo == 0) {
    if (args.empty()) return {};
    const FmtArg& f = args[0];
    if (f.kind != FmtArg::Kind::Str || f.s == nullptr) return {};  // -1: no text
    return FormatOrLiteral(f.s, args.subspan(1));
  }
  std::string text;
  if (!ErrorMessageText(errorNo, args, text)) return "Unknown Error Code";
  return text;
}

void SetStatusText(TSL_STATUS& entry, std::string_view text) {
  size_t n = std::min<size_t>(text.size(), TSL_STATUS_TEXT_MAX);
  std::memcpy(entry.text, text.data(), n);
  std::memset(entry.text + n, 0, sizeof entry.text - n);
  // A NUL inside the text (from a "\0" escape) ends it for every reader.
  entry.text[strnlen(entry.text, TSL_STATUS_TEXT_MAX)] = '\0';
}

int FillStatusArgs(TSL_STATUS* entry, long location, long rc, long errorNo,
                   std::span<const FmtArg> args) {
  if (entry == nullptr) return -1;
  entry->location = static_cast<int32_t>(location);
  entry->rc = static_cast<int32_t>(rc);
  entry->errorNo = static_cast<int32_t>(errorNo);
  SetStatusText(*entry, StatusText(errorNo, args));
  return 0;
}

int PushStatusArgs(long location, long rc, long errorNo, std::span<const FmtArg> args) {
  // The text is made outside the lock: it may read errors.txt.
  TSL_STATUS e{};
  e.location = static_cast<int32_t>(location);
  e.rc = static_cast<int32_t>(rc);
  e.errorNo = static_cast<int32_t>(errorNo);
  SetStatusText(e, StatusText(errorNo, args));
  return PushStatusEntry(e);
}

int PushStatusEntry(const TSL_STATUS& entry) {
  TSL_STATUS e = entry;
  SetStatusText(e, std::string_view(entry.text, strnlen(entry.text, sizeof entry.text)));
  LockGuard guard(TSL_LOCK_STATUS);
  if (!g_stack) {
    g_stack.reset(new (std::nothrow) Stack{});
    if (!g_stack) return -1;
  }
  Stack& s = *g_stack;
  const int count = g_count.load();
  int n = std::min(count, TSL_STATUS_MAX - 1);
  for (int k = n - 1; k >= 0; --k) s[static_cast<size_t>(k) + 1] = s[static_cast<size_t>(k)];
  g_count = std::min(count + 1, TSL_STATUS_MAX);
  s[0] = e;
  return 0;
}

std::vector<TSL_STATUS> StatusEntries() {
  LockGuard guard(TSL_LOCK_STATUS);
  if (!g_stack) return {};
  return std::vector<TSL_STATUS>(g_stack->begin(), g_stack->begin() + g_count);
}

}  // namespace tsl

int TSL_ResetStatus(int freeStorage) {
  LockGuard guard(TSL_LOCK_STATUS);
  if (freeStorage != 0) {
    g_stack.reset();
    g_count = 0;
    return 0;
  }
  if (!g_stack) return -1;
  g_stack->fill(TSL_STATUS{});
  g_count = 0;
  return 0;
}

long TSL_GetStatusCount() { return g_count.load(std::memory_order_acquire); }

int TSL_PrintStatus(FILE* out) {
  if (out == nullptr) out = stdout;
  std::vector<TSL_STATUS> entries;
  {
    LockGuard guard(TSL_LOCK_STATUS);
    if (!g_stack) {
      std::fprintf(out, "StatusCnt = %ld; Memory not Allocated!\n", static_cast<long>(g_count));
      return -1;
    }
    entries.assign(g_stack->begin(), g_stack->begin() + g_count);
  }
  std::fprintf(out, "StatusCnt = %ld\n", static_cast<long>(entries.size()));
  for (const TSL_STATUS& e : entries) {
    std::fprintf(out, "Loc=%ld,Rc=%ld,No=%ld,%.*s\n", static_cast<long>(e.location),
                 static_cast<long>(e.rc), static_cast<long>(e.errorNo),
                 static_cast<int>(strnlen(e.text, TSL_STATUS_TEXT_MAX)), e.text);
  }
  return 0;
}

int TSL_GetLastStatus(TSL_STATUS* out) {
  if (out == nullptr) return -1;
  LockGuard guard(TSL_LOCK_STATUS);
  if (!g_stack || g_count == 0) {
    *out = TSL_STATUS{};
    return 0;
  }
  *out = (*g_stack)[0];
  return 0;
}
