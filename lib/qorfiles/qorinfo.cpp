#include "qorfiles/qorinfo.h"

#include <new>
#include <string>

#include "tsl/result.h"
#include "tsl/status.h"
#include "tsl/strings.h"

struct TQORINFO {
  long id = 0;
  std::string name;
  std::string domain;
  std::string connectString;
};

namespace {

constexpr long Loc(long fn, long site) { return 33000000L + fn * 1000L + site; }
enum Fn : long {
  kCreate = 201, kDestroy = 202, kDup = 203, kIsEqual = 204, kGetId = 205, kGetName = 206,
  kGetText = 207,
};

bool Valid(const TQORINFO* info, long fn) {
  if (tsl::BadHandle(info)) {
    TSL_PushStatus(Loc(fn, 50), -1, 0, "Invalid method arguments. %p",
                   static_cast<const void*>(info));
    return false;
  }
  return true;
}

bool Upper(std::string& out, const char* text) {
  try {
    out = text;
  } catch (const std::bad_alloc&) {
    return false;
  }
  TSL_StrUp(out.data());
  return true;
}

}  // namespace

TQORINFO* TQORINFO_create(long id, const char* name, const char* domain, const char* connectString) {
  if (id < 0 || name == nullptr || domain == nullptr || connectString == nullptr) {
    TSL_PushStatus(Loc(kCreate, 50), -1, 0, "Invalid method arguments. %d %p %p %p", id,
                   static_cast<const void*>(name), static_cast<const void*>(domain),
                   static_cast<const void*>(connectString));
    return nullptr;
  }
  auto* info = new (std::nothrow) TQORINFO;
  if (!info) {
    TSL_PushStatus(Loc(kCreate, 100), -1, 0, "Could not allocate %u bytes for QOR Info object.",
                   static_cast<unsigned>(sizeof(TQORINFO)));
    return nullptr;
  }
  info->id = id;
  struct Field {
    std::string& out;
    const char* text;
    const char* failed;
    long site;
  };
  const Field fields[] = {
      {info->name, name, "Could not duplicate QOR name of length %u.", 200},
      {info->domain, domain, "Could not duplicate QOR domain of length %u.", 300},
      {info->connectString, connectString, "Could not duplicate QOR connect string of length %u.", 400},
  };
  for (const Field& f : fields) {
    if (!Upper(f.out, f.text)) {
      TSL_PushStatus(Loc(kCreate, f.site), -1, 0, f.failed,
                     static_cast<unsigned>(std::char_traits<char>::length(f.text)));
      delete info;
      return nullptr;
    }
  }
  return info;
}

void TQORINFO_destroy(TQORINFO* info) {
  if (!Valid(info, kDestroy)) return;
  delete info;
}

TQORINFO* TQORINFO_dup(const TQORINFO* info) {
  if (!Valid(info, kDup)) return nullptr;
  try {
    return new TQORINFO(*info);
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(Loc(kDup, 100), -1, 0, "Could not allocate %u bytes for QOR Info object.",
                   static_cast<unsigned>(sizeof(TQORINFO)));
    return nullptr;
  }
}

int TQORINFO_isEqual(const TQORINFO* a, const TQORINFO* b) {
  if (!Valid(a, kIsEqual) || !Valid(b, kIsEqual)) return 0;
  return a->id == b->id && TSL_strcmpi(a->name.c_str(), b->name.c_str()) == 0 &&
                 TSL_strcmpi(a->domain.c_str(), b->domain.c_str()) == 0 &&
                 TSL_strcmpi(a->connectString.c_str(), b->connectString.c_str()) == 0
             ? 1
             : 0;
}

long TQORINFO_getID(const TQORINFO* info) { return Valid(info, kGetId) ? info->id : 0; }

const char* TQORINFO_getName(const TQORINFO* info) {
  return Valid(info, kGetName) ? info->name.c_str() : nullptr;
}

const char* TQORINFO_getDomain(const TQORINFO* info) {
  return Valid(info, kGetText) ? info->domain.c_str() : nullptr;
}

const char* TQORINFO_getConnectString(const TQORINFO* info) {
  return Valid(info, kGetText) ? info->connectString.c_str() : nullptr;
}
