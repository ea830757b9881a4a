// The store API: create, open, write, close, destroy, name, type and test stores by path,
// and the partition close time of an interval text.
#include "store/tstore.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "old_store.h"
#include "partition_internal.h"
#include "store/tcatalog.h"
#include "tsl/clock.h"
#include "tsl/paths.h"
#include "tsl/result.h"
#include "tsl/strings.h"

using namespace tstore;

namespace {

// Carries out store calls, by path or by handle, on a catalog, its partitions and one append
// cursor. Create and open build a handle that owns the catalog, the cursor and a byte copy of the
// column dictionary; writes go through the cursor, and close gives everything up in the
// destructor. Paths are converted to the system's slashes before use. Opening depends on the
// format check of the catalog file, since an old store is converted before its catalog is opened.
// Failures are reported with module, function and site numbers and come back as null, -1 or a
// neutral value.
constexpr long M = kStoreModule;
// Function numbers for the failure reports. Site numbers such as 100 recur in many functions, so a
// report is told apart by the two together.
enum Fn : long {
  kCreate = 10, kDestroy = 15, kOpen = 20, kWriteResult = 21, kClose = 45, kStdCreate = 56, kStdOpen = 57,
  kStdClose = 82, kStdDestroy = 87, kStdWrite = 103, kGetStoreName = 150, kGetType = 166, kExists = 167,
  kCheckVersion = 168, kNextPartitionTime = 169
};
// Lengths of 128 and more are refused, so the longest path has 127 characters, or 128 bytes with
// its NUL.
constexpr size_t kPathLimit = 128;
const char* const kUnknownName = "<unknown TSTORE name>";

}  // namespace

// The open store behind the public handle. It owns the catalog and cursor, and the name, path and
// dictionary pointers handed out point into it, so they end with the handle.
struct TSTORE {
  TCATALOG* catalog = nullptr;
  TAPPENDCURSOR* cursor = nullptr;
  // Raw dictionary bytes, cast to TDICT where needed. Filled once while the handle is made and not
  // resized later, so pointers into it stay valid until close.
  std::vector<unsigned char> dict;
  long type = TSTORE_TYPE_STANDARD;
  long accessMode = 0;
  std::string path;
  TSTORE_DELAYCALLBACK progress{};
  // Result buffer of TSTORE_GetStoreName: up to 31 characters and a NUL, rewritten by the next
  // successful call.
  char name[32] = {};
  // State of the reading side, with its type erased. The shared pointer remembers the right
  // deleter, so this code can release it without knowing the type.
  std::shared_ptr<void> readerState;

  ~TSTORE() {
    // The order matters: reader state may hold partitions of the catalog, and the cursor came from
    // the catalog, so both go first. Left to the members' own destruction, the reader state would
    // be released after the catalog is closed. The dictionary bytes outlive this body.
    readerState.reset();
    if (cursor != nullptr) TAPPENDCURSOR_Destroy(cursor);
    if (catalog != nullptr) TCATALOG_Close(catalog);
  }
};

namespace {

// The path as this system names files, or false after the report of the function.
bool ConvertPath(const char* path, size_t length, long fn, const char* tooLong, std::string* out) {
  if (length >= kPathLimit) {
    Fail(M, fn, 60, tooLong, static_cast<unsigned>(length), std::string(path, length));
    return false;
  }
  // The conversion works in place, so it gets a writable copy; the size passed with it includes
  // the NUL. The caller's string is set only on success.
  std::vector<char> buf(path, path + length);
  buf.push_back('\0');
  if (TSL_ConvertPathSlashes(buf.data(), long(buf.size())) != 0) {
    Fail(M, fn, 70, "Could not convert path slashes in path %s.", std::string(path, length));
    return false;
  }
  *out = buf.data();
  return true;
}

// ConvertPath passes an unsigned count and then the path, so both wordings must keep these two
// placeholders in this order.
constexpr const char* kTooLong = "Path is %u characters, which overflows function buffer; path=%s";
constexpr const char* kTooLongLong = "Path is %u characters long, which overflows function buffer; path=%s";

// A fixed-width field filled to its last byte has no NUL; strnlen stops at the width instead of
// reading on.
std::string Bounded(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

// Checks the definition before it makes the directory and the catalog. An early return destroys
// the half-made handle, whose destructor closes what was opened so far.
TSTORE* StdCreate(const TSTOREDEF* def, const TDICT* dict, const std::string& path) {
  if (path.size() >= kPathLimit) {
    Fail(M, kStdCreate, 60, kTooLong, static_cast<unsigned>(path.size()), path);
    return nullptr;
  }
  // The column count must not be negative because the size of the dictionary copy below is worked
  // out from it.
  if (tsl::DictBlockCount(dict) <= 0 || tsl::DictColumnCount(dict) < 0) {
    Fail(M, kStdCreate, 100, "Dictionary given has no data blocks.");
    return nullptr;
  }
  if (def->keyFields == nullptr || def->keyFieldCount < 1) {
    Fail(M, kStdCreate, 110, "No key fields are defined for TSTORE %s.", path);
    return nullptr;
  }
  const std::string interval = Bounded(def->partitionInterval, sizeof def->partitionInterval);
  // Refuses an interval whose first close would not fit a signed 32-bit time. "4000 weeks" is
  // 2,419,200,000 seconds, above 2,147,483,647 even from time 0. A text without a blank gives 0
  // and passes.
  if (TSTORE_GetNextPartitionTime(interval.c_str(), TSL_ClockNow()) > INT32_MAX) {
    Fail(M, kStdCreate, 120,
         "Partition interval %s closes beyond the 32-bit times of store %s.", interval, path);
    return nullptr;
  }
  TKEYFIELDLIST fields;
  if (TKEYFIELDLIST_Create(def->keyFields, def->keyFieldCount, &fields) != 0) {
    Fail(M, kStdCreate, 200, "Could not convert %ld key fields to key fields list in store create.",
         long(def->keyFieldCount));
    return nullptr;
  }
  auto s = std::make_unique<TSTORE>();
  const auto* d = reinterpret_cast<const unsigned char*>(dict);
  s->dict.assign(d, d + tsl::DictSize(tsl::DictColumnCount(dict)));
  TSTOREREGISTRY registry{};
  if (TSTORE_MakeRegistry(def, &registry) != 0) {
    Fail(M, kStdCreate, 210, "Could not create internal TSTORE pRegistry structure.");
    return nullptr;
  }
  char dir[TSL_MAX_DIR] = {};
  // A path without a directory part leaves dir empty, and then there is nothing to make.
  if (TSL_GetDirectoryFromPath(path.c_str(), dir, sizeof dir) != 0 ||
      (dir[0] != '\0' && TSL_MakeDirectory(dir) != 0)) {
    Fail(M, kStdCreate, 300, "Unable to create TSTORE directory for file %s", path);
    return nullptr;
  }
  s->path = path;
  // The catalog is given the handle's copy of the dictionary, not the caller's, so the pointer
  // stays good for as long as the catalog is open.
  s->catalog = TCATALOG_Create(path.c_str(), &registry, reinterpret_cast<const TDICT*>(s->dict.data()), &fields);
  if (s->catalog == nullptr) {
    Fail(M, kStdCreate, 400, "Could not create catalog for path %s.", path);
    return nullptr;
  }
  s->cursor = TCATALOG_GetAppendCursor(s->catalog);
  if (s->cursor == nullptr) {
    Fail(M, kStdCreate, 410, "Could not get append cursor to store with path %s", path);
    // The destructor closes the catalog on return; with this mark set, that close also removes the
    // store just created.
    TCATALOG_SetDestroyOnClose(s->catalog, 1);
    return nullptr;
  }
  // Create takes no mode argument, so TSTORE_GetAccessMode reports this fixed value for a new
  // store.
  s->accessMode = 3;
  return s.release();
}

// Opens a store whose path is already converted. As in StdCreate, an early return lets the
// destructor close whatever was opened.
TSTORE* StdOpen(const std::string& path, long mode, const TSTORE_DELAYCALLBACK* progress) {
  auto s = std::make_unique<TSTORE>();
  s->path = path;
  s->accessMode = mode;
  if (progress != nullptr) s->progress = *progress;
  // Version 1 is the old format, converted here because the catalog is opened as the new format
  // next. The callback passed on is the handle's copy, or null when the caller gave none.
  if (TSTORE_CheckVersion(path.c_str()) == 1 &&
      TSTORE_Convert(path.c_str(), progress != nullptr ? &s->progress : nullptr) != 0) {
    Fail(M, kStdOpen, 100, "Could not convert old TSTORE %s to new format.  Please backup those files and delete them.",
         path);
    return nullptr;
  }
  s->catalog = TCATALOG_Open(path.c_str());
  if (s->catalog == nullptr) {
    Fail(M, kStdOpen, 200, "Could not open catalog for path %s.", path);
    return nullptr;
  }
  // -1 asks for the current partition, which is where the dictionary is read from.
  TPARTITION* p = TCATALOG_CheckOut(s->catalog, -1, TCATALOG_MODE_READ);
  if (p == nullptr) {
    Fail(M, kStdOpen, 300, "Could not check out current partition with store path %s.", path);
    return nullptr;
  }
  const auto* d = reinterpret_cast<const unsigned char*>(TPARTITION_GetDictionary(p));
  // The dictionary belongs to the partition, so its bytes are copied before the check-in; p is not
  // used afterwards.
  s->dict.assign(d, d + tsl::DictSize(tsl::DictColumnCount(TPARTITION_GetDictionary(p))));
  TCATALOG_CheckIn(s->catalog, p);
  s->cursor = TCATALOG_GetAppendCursor(s->catalog);
  if (s->cursor == nullptr) {
    Fail(M, kStdOpen, 400, "Could not get an append cursor to store with path %s", path);
    return nullptr;
  }
  return s.release();
}

}  // namespace

TSTORE* TSTORE_Create(const TSTOREDEF* definition, const TDICT* dict) {
  if (definition == nullptr || dict == nullptr) {
    Fail(M, kCreate, 50, "Invalid function arguments. %p, %p", static_cast<const void*>(definition),
         static_cast<const void*>(dict));
    return nullptr;
  }
  return Guard(M, kCreate, static_cast<TSTORE*>(nullptr), [&]() -> TSTORE* {
    std::string path;
    // The path field may be full and lack a NUL, so its length is measured within the field.
    if (!ConvertPath(definition->path, strnlen(definition->path, sizeof definition->path), kCreate, kTooLong, &path))
      return nullptr;
    if (definition->storeType != TSTORE_TYPE_STANDARD) {
      Fail(M, kCreate, 100, "Cannot create TSTORE type %ld.", long(definition->storeType));
      return nullptr;
    }
    return StdCreate(definition, dict, path);
  });
}

TSTORE* TSTORE_Open(const char* path, long accessMode, const TSTORE_DELAYCALLBACK* progress) {
  if (path == nullptr) {
    Fail(M, kOpen, 50, "Null path used to open store.");
    return nullptr;
  }
  return Guard(M, kOpen, static_cast<TSTORE*>(nullptr), [&]() -> TSTORE* {
    std::string p;
    if (!ConvertPath(path, strlen(path), kOpen, kTooLong, &p)) return nullptr;
    // A missing or unreadable catalog file still counts as the standard type, because the version
    // check answers 0 for it. TCATALOG_Open in StdOpen is then the call that fails. A catalog of
    // unknown format stops here.
    const long type = TSTORE_GetType(p.c_str());
    if (type != TSTORE_TYPE_OLD && type != TSTORE_TYPE_STANDARD) {
      Fail(M, kOpen, 100, "Cannot open TSTORE type %ld.", type);
      return nullptr;
    }
    return StdOpen(p, accessMode, progress);
  });
}

// The parameter's own address serves as an array of one. A null result is caught by the element
// check in TSTORE_WriteResults.
int TSTORE_WriteResult(TSTORE* store, const TRESULT* result) { return TSTORE_WriteResults(store, &result, 1); }

int TSTORE_WriteResults(TSTORE* store, const TRESULT* const* results, long count) {
  if (store == nullptr) {
    Fail(M, kWriteResult, 50, "Store handle is null.");
    return -1;
  }
  if (results == nullptr || count < 1) {
    Fail(M, kWriteResult, 60, "Result object to write to TSTORE is null.");
    return -1;
  }
  // The whole batch is checked before the append, so a null in the middle means that none of the
  // batch is written.
  for (long i = 0; i < count; ++i) {
    if (results[i] == nullptr) {
      Fail(M, kWriteResult, 60, "Result object to write to TSTORE is null.");
      return -1;
    }
  }
  if (store->type != TSTORE_TYPE_STANDARD) return 0;
  return Guard(M, kStdWrite, -1, [&] {
    if (TAPPENDCURSOR_AppendMany(store->cursor, results, count) != 0) {
      Fail(M, kStdWrite, 100, "Could not add result to end of store %s.", std::string(TSTORE_GetStoreName(store)));
      return -1;
    }
    return 0;
  });
}

int TSTORE_Close(TSTORE* store) {
  if (store == nullptr) {
    Fail(M, kClose, 50, "Attempted to close a null TSTORE handle.");
    return -1;
  }
  if (store->type != TSTORE_TYPE_STANDARD) {
    Fail(M, kClose, 100, "Cannot close TSTORE type %ld.", store->type);
    return -1;
  }
  // Taking ownership runs the destructor on return. The handle and the pointers got from it are
  // invalid from then on.
  std::unique_ptr<TSTORE> s(store);
  return 0;
}

// Works from the path, without a handle: it opens the catalog, marks it to be destroyed on close,
// and closes it.
int TSTORE_Destroy(long storeType, const char* path) {
  if (path == nullptr) {
    Fail(M, kStdDestroy, 50, "Null path on standard store destroy.");
    return -1;
  }
  return Guard(M, kDestroy, -1, [&] {
    std::string p;
    if (!ConvertPath(path, strlen(path), kDestroy, kTooLong, &p)) return -1;
    if (storeType != TSTORE_TYPE_STANDARD) {
      Fail(M, kDestroy, 100, "Unknown store type %ld on store destruction.", storeType);
      return -1;
    }
    TCATALOG* c = TCATALOG_Open(p.c_str());
    if (c == nullptr) {
      Fail(M, kStdDestroy, 100, "Could not open catalog for store path %s.", p);
      return -1;
    }
    if (TCATALOG_SetDestroyOnClose(c, 1) != 0) {
      Fail(M, kStdDestroy, 200, "Could not set destroy-on-close on catalog for store path %s.", p);
      // Without the mark this is a plain close, so the store stays on disk.
      TCATALOG_Close(c);
      return -1;
    }
    // The deletion happens inside this close, so its result decides whether the destroy succeeded.
    if (TCATALOG_Close(c) != 0) {
      Fail(M, kStdDestroy, 300, "Could not close (with delete) catalog for store path %s.", p);
      return -1;
    }
    return 0;
  });
}

// Reads the name from the registry of the current partition. Failure gives a fixed placeholder,
// not null, so the result can go straight into a message.
const char* TSTORE_GetStoreName(TSTORE* store) {
  if (store == nullptr) {
    Fail(M, kGetStoreName, 50, "Tried to get store name on null store.");
    return kUnknownName;
  }
  return Guard(M, kGetStoreName, kUnknownName, [&]() -> const char* {
    TPARTITION* p = TCATALOG_CheckOut(store->catalog, -1, TCATALOG_MODE_READ);
    if (p == nullptr) return kUnknownName;
    std::memset(store->name, 0, sizeof store->name);
    // Copies at most 31 bytes into the buffer of 32 zeroed just before, so a NUL always follows
    // the name. The copy is needed because the registry belongs to the partition checked in next.
    std::memcpy(store->name, TPARTITION_GetRegistry(p)->storeName, strnlen(TPARTITION_GetRegistry(p)->storeName, 31));
    TCATALOG_CheckIn(store->catalog, p);
    return store->name;
  });
}

long TSTORE_GetType(const char* path) {
  if (path == nullptr) {
    Fail(M, kGetType, 50, "Null path on store type get.");
    return TSTORE_TYPE_NONE;
  }
  std::string p;
  if (!Guard(M, kGetType, false, [&] { return ConvertPath(path, strlen(path), kGetType, kTooLongLong, &p); }))
    return TSTORE_TYPE_NONE;
  // Version 1 is old, 0 standard, and anything else (-1) no known type.
  const int version = TSTORE_CheckVersion(p.c_str());
  return version == 1 ? TSTORE_TYPE_OLD : version == 0 ? TSTORE_TYPE_STANDARD : TSTORE_TYPE_NONE;
}

// Looks for the catalog file alone. It answers 0 for a null path or an absent file, but 1 when the
// path cannot be converted or no catalog name can be made, so 1 also covers "could not tell".
int TSTORE_Exists(const char* path) {
  if (path == nullptr) {
    Fail(M, kExists, 50, "Null path on store existence test.");
    return 0;
  }
  return Guard(M, kExists, 1, [&] {
    std::string p;
    if (!ConvertPath(path, strlen(path), kExists, kTooLongLong, &p)) return 1;
    const std::string cat = TSTORE_MakeCatalogName(p.c_str());
    if (cat.empty()) {
      Fail(M, kExists, 100, "Could not make catalog filename for path %s.", p);
      return 1;
    }
    return TFILE_exists(cat.c_str()) ? 1 : 0;
  });
}

// Returns 0 for the current format, 1 for the old one and -1 for neither. 0 is also the answer
// when the catalog cannot be opened or locked, so it does not prove that a store is there.
int TSTORE_CheckVersion(const char* path) {
  if (path == nullptr) {
    Fail(M, kCheckVersion, 50, "Null path on store version check.");
    return 0;
  }
  return Guard(M, kCheckVersion, 0, [&] {
    std::string p;
    if (!ConvertPath(path, strlen(path), kCheckVersion, kTooLongLong, &p)) return 0;
    const std::string cat = TSTORE_MakeCatalogName(p.c_str());
    std::unique_ptr<TFILE, FileCloser> f(TFILE_open_for_locking(cat.c_str(), 0, LockTimeout()));
    if (!f) {
      Fail(M, kCheckVersion, 100, "Could not open catalog file %s.", cat);
      return 0;
    }
    if (!LockFile(f.get(), false, cat)) {
      Fail(M, kCheckVersion, 110, "Could not read-lock catalog file %s.", cat);
      return 0;
    }
    char id[8] = {};
    const long got = TFILE_read_at(f.get(), 0, id, sizeof id);
    // The lock is dropped before the bytes are judged, so each of the returns below leaves the
    // file unlocked.
    UnlockFile(f.get(), false, cat);
    // The mark is seven characters and the NUL, eight bytes in all. A shorter file fails on the
    // count and goes on to the old-store test.
    if (got == 8 && std::memcmp(id, "TSTORE2", 8) == 0) return 0;
    f.reset();
    if (LooksLikeOldStore(p)) return 1;
    Fail(M, kCheckVersion, 200, "Catalog file %s is of no known store format.", cat);
    return -1;
  });
}

// Adds the interval to base. "2 days" from base 1000 gives 1000 + 2 * 86400 = 173800. 0 means no
// time: a null interval, one without a blank, or an unknown unit; the one without a blank is not
// reported.
int64_t TSTORE_GetNextPartitionTime(const char* interval, int64_t base) {
  if (interval == nullptr) {
    Fail(M, kNextPartitionTime, 50, "Null interval on getting time of next partition close.");
    return 0;
  }
  int64_t number = 0;
  const char* p = interval;
  // The cap of 2^40 is applied at each digit, so a long row of digits cannot overflow. Even 2^40
  // weeks, about 6.6e17 seconds, fits 64 bits.
  for (; *p >= '0' && *p <= '9'; ++p) number = std::min<int64_t>(number * 10 + (*p - '0'), int64_t(1) << 40);
  const char* blank = std::strchr(interval, ' ');
  if (blank == nullptr) return 0;
  std::string unit(blank + 1);
  auto notBlank = [](unsigned char c) { return c != ' ' && c != '\t'; };
  // Trims spaces and tabs at both ends, so "1  day " leaves "day". A unit of blanks alone becomes
  // empty here, which the second erase takes without harm.
  unit.erase(unit.begin(), std::find_if(unit.begin(), unit.end(), notBlank));
  unit.erase(std::find_if(unit.rbegin(), unit.rend(), notBlank).base(), unit.end());
  static const struct {
    const char* one;
    const char* many;
    int64_t seconds;
  } units[] = {{"week", "weeks", 604800}, {"day", "days", 86400}, {"hour", "hours", 3600}, {"minute", "minutes", 60}};
  for (const auto& u : units) {
    if (TSL_strcmpi(unit.c_str(), u.one) == 0 || TSL_strcmpi(unit.c_str(), u.many) == 0)
      return base + number * u.seconds;
  }
  Fail(M, kNextPartitionTime, 100, "Unknown units %s.", unit);
  return 0;
}

// The accessors below accept a null handle and answer null, the none type or -1. The pointers they
// return are borrowed from the handle.
TCATALOG* TSTORE_GetCatalog(TSTORE* store) { return store != nullptr ? store->catalog : nullptr; }
const TDICT* TSTORE_GetStoreDictionary(const TSTORE* store) {
  return store != nullptr ? reinterpret_cast<const TDICT*>(store->dict.data()) : nullptr;
}
long TSTORE_GetStoreType(const TSTORE* store) { return store != nullptr ? store->type : TSTORE_TYPE_NONE; }
long TSTORE_GetAccessMode(const TSTORE* store) { return store != nullptr ? store->accessMode : -1; }
const char* TSTORE_GetPath(const TSTORE* store) { return store != nullptr ? store->path.c_str() : nullptr; }
// Gives the address of the slot, not its content, so the reading side can put its state there.
// Whatever it holds is released first at close.
std::shared_ptr<void>* TSTORE_ReaderState(TSTORE* store) { return store != nullptr ? &store->readerState : nullptr; }
