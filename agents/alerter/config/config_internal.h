#pragma once
// What the configuration store's functions share: key names, name checks, reads with
// defaults and writes that are put back when one of them fails.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "alerter/config_store.h"
#include "alerter_internal.h"

namespace talerter {

inline constexpr const char* kActionsKey = "ALERTER/ACTIONS";
inline constexpr const char* kEventActionsKey = "ALERTER/EVENTACTIONS";
inline constexpr const char* kActionTypesKey = "ALERTER/ACTIONTYPES";
inline constexpr const char* kUserParmsKey = "USERPARMS";

// Copies text into a field of width bytes, cut to width - 1 characters, NUL-padded.
void CopyField(char* field, size_t width, const char* text);
template <size_t N>
void CopyField(char (&field)[N], const char* text) {
  CopyField(field, N, text);
}

// A usable ALERTSTRUCT with a database; else a status entry at location.
bool CheckAlert(const ALERTSTRUCT* alert, long location);
// A name that may become a part of a key path: not empty, shorter than width, without "/",
// "\" or control characters. Else "Invalid <what> name ..." at location.
bool CheckName(const char* name, size_t width, const char* what, long location);

// Reads with the default for a missing entry (or one of another type).
int32_t ReadLong(HCFG cfg, const std::string& parent, const char* name, int32_t def);
void ReadString(HCFG cfg, const std::string& parent, const char* name, char* out, size_t width, const char* def);
template <size_t N>
void ReadString(HCFG cfg, const std::string& parent, const char* name, char (&out)[N], const char* def) {
  ReadString(cfg, parent, name, out, N, def);
}
// A required entry: 0, -3 when it is missing or of another type, -1 on another failure.
int ReadRequiredLong(HCFG cfg, const std::string& parent, const char* name, int32_t* out);
int ReadRequiredString(HCFG cfg, const std::string& parent, const char* name, char* out, size_t width);
// Whether name under parent is a key: 1, 0, or -1 on a failure.
int KeyExists(HCFG cfg, const std::string& parent, const std::string& name);
// Deletes name under parent with its subtree: 0, -3 when there is none, -1.
long DeleteKey(HCFG cfg, const std::string& parent, const std::string& name);

// The writes of one call of a Put function below one key. Every entry's old value is noted
// before it is written; Undo puts them back in reverse order (removing entries that were
// not there) and removes the key itself when the change made it.
class CfgChange {
 public:
  CfgChange(HCFG cfg, std::string key);
  // false when the write failed (the status stack holds why).
  bool Long(const char* name, int32_t value);
  // A text field of width bytes: written whole (NUL-padded), or with the length of its
  // text alone when textLength.
  bool Text(const char* name, const char* text, size_t width, bool textLength = false);
  // Removes one entry (noted first, so that Undo puts it back); true when there was none.
  bool Remove(const char* name);
  // Deletes the key's entries (they are noted first and put back by Undo). false on failure.
  bool Clear();
  void Undo();

 private:
  struct Old {
    std::string name;
    bool existed = false;
    bool written = false;
    long type = 0;
    std::vector<unsigned char> value;
  };
  struct Saved {
    std::string parent;
    std::string name;
    long type = 0;
    std::vector<unsigned char> value;
  };
  bool Note(const char* name);
  bool Write(const char* name, long type, long size, const void* value);
  bool Snapshot(const std::string& key, std::vector<Saved>* out) const;

  HCFG cfg_;
  std::string key_;
  std::string createdFrom_;  // the outermost key that the change made, "" when none
  std::vector<Old> old_;
  bool keyCleared_ = false;
  std::vector<Saved> cleared_;  // what Clear took away, keys before their children
};

// The action definition entries below parent, with their defaults.
void ReadActionEntries(HCFG cfg, const std::string& parent, TALERTER_ACTIONDEF* def);
// Writes every entry of def except its name; false at the first failure.
bool WriteActionEntries(CfgChange& change, const TALERTER_ACTIONDEF* def);

// "<mask>.<event id>" and the key of a handler below kEventActionsKey.
std::string HandlerName(const char* mask, const char* eventId);
// Splits text at its last "." into the part before (*head) and after (*tail).
void SplitLast(const std::string& text, std::string* head, std::string* tail);

}  // namespace talerter
