// Name checks, reads with defaults and writes that can be put back, for the configuration
// store's functions.
#include <strings.h>

#include <cstring>

#include "config_internal.h"
#include "tsl/status.h"

namespace talerter {
namespace {

// A name as it can be shown in a status text (of at most 127 characters).
std::string Printable(const char* name) {
  // A name of over 32 characters is cut there and gets "...", 35 in all, while one of exactly 32
  // is shown whole. The cast to unsigned char keeps bytes from 0x80 up, negative in a signed char,
  // from turning into '?'.
  std::string out;
  for (const char* c = name; *c != '\0'; ++c) {
    if (out.size() == 32) return out + "...";
    out += static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f ? '?' : *c;
  }
  return out;
}

// Cuts at the last slash: "A/B/C" gives "A/B" and "C". A path without a slash becomes the name and
// leaves the parent empty.
void SplitPath(const std::string& path, std::string* parent, std::string* name) {
  const size_t slash = path.rfind('/');
  *parent = slash == std::string::npos ? std::string() : path.substr(0, slash);
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Looks at no more than width - 1 bytes of text and zeroes the rest of the field, so the result is
// terminated: with width 4, "abcdef" becomes "abc" and a zero. Null text empties the field.
void CopyField(char* field, size_t width, const char* text) {
  if (field == nullptr || width == 0) return;
  const size_t n = text != nullptr ? strnlen(text, width - 1) : 0;
  std::memset(field, 0, width);
  if (n > 0) std::memcpy(field, text, n);
}

bool CheckAlert(const ALERTSTRUCT* alert, long location) {
  if (alert == nullptr) {
    TSL_PushStatus(location, -1, 0, "Null ALERTSTRUCT passed");
    return false;
  }
  if (TSL_CfgBadHandle(alert->cfg)) {
    TSL_PushStatus(location, -1, 0, "The alerter has no configuration database");
    return false;
  }
  return true;
}

// The width counts the terminator: with width 8, 7 characters pass and 8 do not. A slash is
// refused because names are joined into key paths, where it would start another level. Dots pass,
// so code that joins names with dots has to split them again by position.
bool CheckName(const char* name, size_t width, const char* what, long location) {
  if (name == nullptr || *name == '\0') {
    TSL_PushStatus(location, -1, 0, "Invalid %s name: the name is empty", what);
    return false;
  }
  const size_t n = std::strlen(name);
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) {
      TSL_PushStatus(location, -1, 0, "Invalid %s name %s: names may not hold \"/\", \"\\\" or control characters",
                     what, Printable(name));
      return false;
    }
  }
  if (n >= width) {
    TSL_PushStatus(location, -1, 0, "Invalid %s name %s: longer than %ld characters", what, Printable(name),
                   static_cast<long>(width - 1));
    return false;
  }
  return true;
}

// A missing entry and a failed read both give the default. Use ReadRequiredLong where the
// difference matters.
int32_t ReadLong(HCFG cfg, const std::string& parent, const char* name, int32_t def) {
  int32_t v = def;
  if (TSL_CfgRead(cfg, parent.c_str(), name, T_LONG, 4, nullptr, &v, nullptr) < 0) v = def;
  return v;
}

// The extra zero byte ends a value that fills all width bytes, and CopyField then keeps the first
// width - 1. An entry stored empty gives an empty field, not the default.
void ReadString(HCFG cfg, const std::string& parent, const char* name, char* out, size_t width, const char* def) {
  std::vector<char> buf(width + 1, '\0');
  if (TSL_CfgRead(cfg, parent.c_str(), name, T_STRING, static_cast<long>(width), nullptr, buf.data(), nullptr) < 0)
    CopyField(out, width, def);
  else
    CopyField(out, width, buf.data());
}

// Writes *out on success only. Both -3 and -8 come back as -3, every other failure as -1.
int ReadRequiredLong(HCFG cfg, const std::string& parent, const char* name, int32_t* out) {
  int32_t v = 0;
  const long rc = TSL_CfgRead(cfg, parent.c_str(), name, T_LONG, 4, nullptr, &v, nullptr);
  if (rc == -3 || rc == -8) return -3;
  if (rc < 0) return -1;
  *out = v;
  return 0;
}

// An empty stored text is a success here, so a caller that needs some text must test for it, as
// TALERTER_GetEventAction does.
int ReadRequiredString(HCFG cfg, const std::string& parent, const char* name, char* out, size_t width) {
  std::vector<char> buf(width + 1, '\0');
  const long rc = TSL_CfgRead(cfg, parent.c_str(), name, T_STRING, static_cast<long>(width), nullptr, buf.data(), nullptr);
  if (rc == -3 || rc == -8) return -3;
  if (rc < 0) return -1;
  CopyField(out, width, buf.data());
  return 0;
}

// Gives 1 for present, 0 for absent and -1 when the check failed. Compare the result with a
// number, since -1 taken as a truth value would pass for present.
int KeyExists(HCFG cfg, const std::string& parent, const std::string& name) {
  const long rc = TSL_CfgRead(cfg, parent.c_str(), name.c_str(), T_KEY, 0, nullptr, nullptr, nullptr);
  if (rc >= 0) return 1;
  return rc == -3 || rc == -8 ? 0 : -1;
}

// Passes -3 on so that callers can report "not found" apart from other failures.
long DeleteKey(HCFG cfg, const std::string& parent, const std::string& name) {
  const long rc = TSL_CfgDelete(cfg, parent.c_str(), name.c_str(), 1);
  if (rc > 0) return 0;
  return rc == -3 ? -3 : -1;
}

// Construct this before the first write, because the walk below has to see the path as it was.
CfgChange::CfgChange(HCFG cfg, std::string key) : cfg_(cfg), key_(std::move(key)) {
  // The outermost key of the path that is not there yet: the change makes it.
  size_t at = 0;
  // Tries each prefix from the top: for "A/B/C" these are "A", "A/B" and "A/B/C". If "A" is there
  // and "A/B" is not, createdFrom_ becomes "A/B", and Undo deletes from there down. It stays empty
  // when the whole path exists.
  while (at <= key_.size()) {
    const size_t slash = key_.find('/', at);
    const std::string path = key_.substr(0, slash);
    std::string parent, name;
    SplitPath(path, &parent, &name);
    if (KeyExists(cfg_, parent, name) != 1) {
      createdFrom_ = path;
      break;
    }
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
}

// Keeps the value an entry had before its first change. A later call for the same name, in
// whatever case, returns early, as reading again would take a value already written for the old
// one. Except for -3, which means there was no entry, a failed read stops the change before
// anything is lost.
bool CfgChange::Note(const char* name) {
  for (const Old& o : old_)
    if (strcasecmp(o.name.c_str(), name) == 0) return true;
  Old o;
  o.name = name;
  std::vector<unsigned char> value(TSL_CFG_MAXVALUE + 1);
  const long got = TSL_CfgRead(cfg_, key_.c_str(), name, T_ANY, static_cast<long>(value.size()), nullptr, value.data(),
                               &o.type);
  if (got >= 0) {
    o.existed = true;
    o.value.assign(value.begin(), value.begin() + got);
  } else if (got != -3) {
    return false;
  }
  old_.push_back(std::move(o));
  return true;
}

// Notes the old value before overwriting it, and sets written only after the write succeeded,
// since Undo passes over entries without that mark.
bool CfgChange::Write(const char* name, long type, long size, const void* value) {
  if (!Note(name)) return false;
  if (TSL_CfgWrite(cfg_, key_.c_str(), name, type, size, value) < 0) return false;
  for (Old& o : old_)
    if (strcasecmp(o.name.c_str(), name) == 0) o.written = true;
  return true;
}

bool CfgChange::Long(const char* name, int32_t value) { return Write(name, T_LONG, 4, &value); }

// An entry that was absent when noted needs no deletion and counts as success. For a deleted one,
// written makes Undo store the old value again.
bool CfgChange::Remove(const char* name) {
  if (!Note(name)) return false;
  for (Old& o : old_) {
    if (strcasecmp(o.name.c_str(), name) != 0) continue;
    if (!o.existed) return true;
    if (TSL_CfgDeleteEntry(cfg_, key_.c_str(), name) < 0) return false;
    o.written = true;
  }
  return true;
}

// With textLength only the characters are stored, otherwise the whole zero-padded width: "abc" in
// a field of 8 takes 3 bytes or 8. CopyField has ended the text, so strlen stays inside the field.
bool CfgChange::Text(const char* name, const char* text, size_t width, bool textLength) {
  std::vector<char> field(width, '\0');
  CopyField(field.data(), width, text);
  return Write(name, T_STRING, textLength ? static_cast<long>(std::strlen(field.data())) : static_cast<long>(width),
               field.data());
}

// Saves everything below the key, depth first, with each key ahead of its own contents. Undo
// writes the list in this order, so a key is back before its entries. The first call asks only for
// the size of the name list, and 0 means the key is empty.
bool CfgChange::Snapshot(const std::string& key, std::vector<Saved>* out) const {
  const long need = TSL_CfgBldNameList(cfg_, key.c_str(), T_ANY, 0, nullptr);
  if (need < 0) return false;
  if (need == 0) return true;
  std::vector<char> names(static_cast<size_t>(need) + 1, '\0');
  if (TSL_CfgBldNameList(cfg_, key.c_str(), T_ANY, need + 1, names.data()) < 0) return false;
  std::vector<unsigned char> value(TSL_CFG_MAXVALUE + 1);
  for (const char* n = names.data(); *n != '\0'; n += std::strlen(n) + 1) {
    Saved s;
    s.parent = key;
    s.name = n;
    const long got = TSL_CfgRead(cfg_, key.c_str(), n, T_ANY, static_cast<long>(value.size()), nullptr, value.data(),
                                 &s.type);
    if (got < 0) return false;
    s.value.assign(value.begin(), value.begin() + got);
    // Taken before the move, which empties s.
    const bool isKey = s.type == T_KEY;
    out->push_back(std::move(s));
    if (isKey && !Snapshot(key + "/" + n, out)) return false;
  }
  return true;
}

// The copy is complete before the delete, so a failed Snapshot leaves the key untouched. Call this
// ahead of any write, or the copy would hold new values. An absent key is a success with nothing
// to restore.
bool CfgChange::Clear() {
  std::vector<Saved> saved;
  std::string parent, name;
  SplitPath(key_, &parent, &name);
  const int exists = KeyExists(cfg_, parent, name);
  if (exists < 0 || (exists == 1 && !Snapshot(key_, &saved))) return false;
  if (exists == 0) return true;
  if (TSL_CfgDelete(cfg_, parent.c_str(), name.c_str(), 1) < 0) return false;
  cleared_ = std::move(saved);
  keyCleared_ = true;
  return true;
}

// Puts entries back newest first, and a failure is reported without stopping the rest.
void CfgChange::Undo() {
  for (auto it = old_.rbegin(); it != old_.rend(); ++it) {
    if (!it->written) continue;
    long rc = 0;
    if (!it->existed)
      rc = TSL_CfgDeleteEntry(cfg_, key_.c_str(), it->name.c_str()) < 0 ? -1 : 0;
    else if (it->type != T_KEY)
      rc = TSL_CfgWrite(cfg_, key_.c_str(), it->name.c_str(), it->type, static_cast<long>(it->value.size()),
                        it->value.data());
    if (rc < 0) TSL_PushStatus(Loc(90, 900), -1, 0, "Could not put back %s/%s", key_, it->name);
  }
  // Has to follow the loop above. An entry written after Clear was noted as absent, so the loop
  // deletes it; done the other way round, that would delete the value restored here.
  if (keyCleared_) {
    std::string parent, name;
    SplitPath(key_, &parent, &name);
    if (TSL_CfgWrite(cfg_, parent.c_str(), name.c_str(), T_KEY, 0, nullptr) < 0)
      TSL_PushStatus(Loc(90, 900), -1, 0, "Could not put back %s", key_);
    for (const Saved& s : cleared_) {
      if (TSL_CfgWrite(cfg_, s.parent.c_str(), s.name.c_str(), s.type, static_cast<long>(s.value.size()),
                       s.value.data()) < 0)
        TSL_PushStatus(Loc(90, 900), -1, 0, "Could not put back %s/%s", s.parent, s.name);
    }
  }
  // Keys the change made go as one subtree. The check comes first because a failed first write may
  // have made none.
  if (!createdFrom_.empty()) {
    std::string parent, name;
    SplitPath(createdFrom_, &parent, &name);
    if (KeyExists(cfg_, parent, name) == 1 && TSL_CfgDelete(cfg_, parent.c_str(), name.c_str(), 1) < 0)
      TSL_PushStatus(Loc(90, 900), -1, 0, "Could not remove %s again", createdFrom_);
  }
  old_.clear();
}

std::string HandlerName(const char* mask, const char* eventId) {
  return std::string(mask != nullptr ? mask : "") + "." + (eventId != nullptr ? eventId : "");
}

// Cuts at the last dot: "a.b.7" gives "a.b" and "7", and "a" gives "a" and an empty tail. The head
// must not be the same string as text, because it is assigned before the tail is taken.
void SplitLast(const std::string& text, std::string* head, std::string* tail) {
  const size_t dot = text.rfind('.');
  *head = dot == std::string::npos ? text : text.substr(0, dot);
  *tail = dot == std::string::npos ? std::string() : text.substr(dot + 1);
}

// Leaves name and type to the caller. Missing entries get defaults, among them 9 retries "1
// minute" apart, and no failure is reported.
void ReadActionEntries(HCFG cfg, const std::string& parent, TALERTER_ACTIONDEF* def) {
  ReadString(cfg, parent, "DATA", def->data, "");
  ReadString(cfg, parent, "FORMAT", def->format, "");
  ReadString(cfg, parent, "TIMEDELAY", def->timeDelay, "");
  ReadString(cfg, parent, "REPEATINTERVAL", def->repeatInterval, "");
  def->repeatCount = ReadLong(cfg, parent, "REPEATCOUNT", 0);
  ReadString(cfg, parent, "RETRYINTERVAL", def->retryInterval, "1 minute");
  def->retryCount = ReadLong(cfg, parent, "RETRYCOUNT", 9);
  def->repeatOnDups = ReadLong(cfg, parent, "REPEATONDUPS", 0);
  def->runWhen = ReadLong(cfg, parent, "RUNWHEN", 0);
  ReadString(cfg, parent, "INCLUDE", def->include, "");
  ReadString(cfg, parent, "EXCLUDE", def->exclude, "");
  ReadString(cfg, parent, "SETBYADMIN", def->setByAdmin, "");
}

// Stops at the first failure with earlier entries already written, so the caller must then call
// Undo. An empty setByAdmin removes its entry, which keeps an older value from living on.
bool WriteActionEntries(CfgChange& change, const TALERTER_ACTIONDEF* def) {
  return change.Text("TYPE", def->type, sizeof def->type) && change.Text("DATA", def->data, sizeof def->data, true) &&
         change.Text("FORMAT", def->format, sizeof def->format, true) && change.Text("TIMEDELAY", def->timeDelay, sizeof def->timeDelay) &&
         change.Text("REPEATINTERVAL", def->repeatInterval, sizeof def->repeatInterval) &&
         change.Long("REPEATCOUNT", def->repeatCount) &&
         change.Text("RETRYINTERVAL", def->retryInterval, sizeof def->retryInterval) &&
         change.Long("RETRYCOUNT", def->retryCount) && change.Long("REPEATONDUPS", def->repeatOnDups) &&
         change.Long("RUNWHEN", def->runWhen) && change.Text("INCLUDE", def->include, sizeof def->include) &&
         change.Text("EXCLUDE", def->exclude, sizeof def->exclude) &&
         (def->setByAdmin[0] != '\0' ? change.Text("SETBYADMIN", def->setByAdmin, sizeof def->setByAdmin, true)
                                     : change.Remove("SETBYADMIN"));
}

}  // namespace talerter
