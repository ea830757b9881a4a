// List results over the children of a configuration key.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tsl/cfg.h"
#include "tsl/result.h"
#include "tsl/status.h"
#include "tsl/strings.h"
#include "tsl/times.h"

namespace {

// Names of a NUL-separated list closed by an empty name.
std::vector<std::string> SplitList(const char* list, size_t max) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (list && pos < max && list[pos] != 0) {
    size_t n = strnlen(list + pos, max - pos);
    out.emplace_back(list + pos, n);
    pos += n + 1;
  }
  return out;
}

}  // namespace

int TSL_CreateDictResult(TCFG* cfg, TRESULT** result, unsigned* size, long rows, long rowLength,
                         const char* names, const char* parentPath, const char* exclude, const TDICT*,
                         char** namesOut) {
  if (TSL_CfgBadHandle(cfg) || result == nullptr || rows < 0 || rowLength < 0) {
    TSL_PushStatus(1210010, -1, 0, "Cannot allocate memory for inclusion parm list in dictionary.");
    return -1;
  }
  *result = nullptr;
  if (namesOut) *namesOut = nullptr;
  std::vector<std::string> kept;
  if (names && *names) {
    // Each blank-separated name stays when an entry of that name exists under the parent.
    std::string text = names;
    size_t pos = 0;
    while ((pos = text.find_first_not_of(" \t", pos)) != std::string::npos) {
      size_t end = text.find_first_of(" \t", pos);
      std::string n = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      pos = end == std::string::npos ? text.size() : end;
      if (TSL_CfgRead(cfg, parentPath, n.c_str(), T_ANY, 0, nullptr, nullptr, nullptr) >= 0) kept.push_back(n);
    }
  } else {
    long need = TSL_CfgBldNameList(cfg, parentPath, T_ANY, 0, nullptr);
    if (need < 0) {
      TSL_PushStatus(1210020, -1, 0, "Cannot allocate memory for inclusion list in dictionary.");
      return -1;
    }
    if (need > 0) {
      std::vector<char> buf(static_cast<size_t>(need) + 1, 0);
      long got = TSL_CfgBldNameList(cfg, parentPath, T_ANY, need + 1, buf.data());
      if (got < 0) {
        TSL_PushStatus(1210020, -1, 0, "Cannot allocate memory for inclusion list in dictionary.");
        return -1;
      }
      kept = SplitList(buf.data(), buf.size());
    }
  }
  if (exclude) {
    // The exclusion list has no length of its own; it ends at its empty name.
    size_t len = 0;
    while (exclude[len] != 0) len += std::strlen(exclude + len) + 1;
    auto ex = SplitList(exclude, len + 1);
    std::vector<std::string> left;
    for (auto& n : kept) {
      bool drop = false;
      for (auto& e : ex) drop = drop || TSL_strcmpi(n.c_str(), e.c_str()) == 0;
      if (!drop) left.push_back(n);
    }
    kept.swap(left);
  }
  int64_t rowCount = static_cast<int64_t>(rows) + static_cast<int64_t>(kept.size());
  int64_t bytes = 32 + rowCount * static_cast<int64_t>(rowLength);
  if (rowCount > INT32_MAX || bytes > static_cast<int64_t>(UINT32_MAX)) {
    TSL_PushStatus(1210030, -1, 0, "Cannot allocate memory for list result set.");
    return -1;
  }
  if (namesOut) {
    size_t total = 1;
    for (auto& n : kept) total += n.size() + 1;
    auto* list = static_cast<char*>(std::calloc(1, total));
    if (!list) {
      TSL_PushStatus(1210025, -1, 0, "Cannot allocate memory for return copy of key names.");
      return -1;
    }
    size_t at = 0;
    for (auto& n : kept) {
      std::memcpy(list + at, n.c_str(), n.size() + 1);
      at += n.size() + 1;
    }
    *namesOut = list;
  }
  auto* r = static_cast<TRESULT*>(std::calloc(1, static_cast<size_t>(bytes)));
  if (!r) {
    if (namesOut) {
      std::free(*namesOut);
      *namesOut = nullptr;
    }
    TSL_PushStatus(1210030, -1, 0, "Cannot allocate memory for list result set.");
    return -1;
  }
  tsl::Store32(r, 0, 1);
  tsl::Store32(r, 4, 0);
  TSL_TIME now{};
  TSL_Time(&now);
  auto* block = reinterpret_cast<TDATABLOCK*>(reinterpret_cast<unsigned char*>(r) + tsl::kResultHeaderSize);
  tsl::SetBlockHeader(block, 0, static_cast<long>(rowCount), rowLength, now.seconds, now.milliseconds);
  *result = r;
  if (size) *size = static_cast<unsigned>(bytes);
  return 0;
}

void TSL_CleanupDictResult(void* p) { std::free(p); }
