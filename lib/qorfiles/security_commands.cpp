// The user, group and capability actions of the command language: each changes or reads the
// security store and writes its answer. Names are kept in lower case.
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qorfiles/command_language.h"
#include "qorfiles/copy_field.h"
#include "tsl/strings.h"

namespace {

std::string Lower(const char* s) {
  std::string out = s != nullptr ? s : "";
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The word after key in text (blanks and tabs before it skipped; ended by blank, tab or
// ";"). false when key is absent; *present tells whether it was there.
bool WordAfter(const std::string& text, const char* key, std::string* word, bool* present) {
  const size_t k = text.find(key);
  *present = k != std::string::npos;
  word->clear();
  if (!*present) return false;
  size_t i = k + std::strlen(key);
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  size_t e = i;
  while (e < text.size() && text[e] != ' ' && text[e] != '\t' && text[e] != ';') ++e;
  *word = text.substr(i, e - i);
  return !word->empty();
}

// The group name of create, delete and describe group: the first word of the text.
std::string FirstWord(const std::string& text) {
  char tok[TSEC_NAME_SIZE] = {};
  TSL_StrGetTok(text.c_str(), tok, " \"\t", sizeof tok);
  return tok;
}

bool Reserved(const std::string& lowered) {
  return lowered == "admin" || lowered == "config" || lowered == "user";
}

std::string Hex(uint32_t mask) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%lx", static_cast<unsigned long>(mask));
  return b;
}

void Fill(char* field, const std::string& text) { TQOR_CopyField(field, TSEC_NAME_SIZE, text.c_str()); }

// No store, or a store failure without a text of its own: an empty, failed answer.
int Quiet(TQOR_ANSWER* a) {
  if (a != nullptr) a->Set("", true);
  return -1;
}

int Listing(TSEC_CONTEXT* sec, long index, const char* type, const char* none, const char* error, TQOR_ANSWER* a) {
  if (sec == nullptr) return Quiet(a);
  long count = 0;
  char* text = nullptr;
  const int r = TSEC_List(sec, index, &count, &text);
  std::string body = text != nullptr ? text : "";
  std::free(text);
  if (r == 0) {
    const std::string tail = std::string("TYPE=") + type;
    // A listing longer than the answer keeps whole lines and its type word.
    if (body.size() + tail.size() > TQOR_ANSWER_MAX) {
      size_t cut = body.rfind('\n', TQOR_ANSWER_MAX - tail.size() - 1);
      body = cut == std::string::npos ? std::string() : body.substr(0, cut + 1);
    }
    a->Set(body + tail, false);
    return 0;
  }
  if (r == 1) {
    a->Set(none, false);
    return 0;
  }
  a->Set(error, true);
  return -1;
}

}  // namespace

int TSEC_CapMask(TSEC_CONTEXT* sec, const char* list, uint32_t* mask, std::string* badWord) {
  if (mask != nullptr) *mask = 0;
  if (sec == nullptr) return -1;
  const std::string l = Lower(list);
  uint32_t m = 0;
  size_t i = 0;
  const char* seps = "\", \t";
  while (i < l.size()) {
    while (i < l.size() && std::strchr(seps, l[i]) != nullptr) ++i;
    if (i >= l.size()) break;
    size_t e = i;
    while (e < l.size() && std::strchr(seps, l[e]) == nullptr) ++e;
    const std::string w = l.substr(i, e - i);
    i = e;
    TSEC_CAP cap{};
    Fill(cap.name, w);
    const int r = TSEC_Get(sec, TSEC_KIND_CAP, &cap);
    if (r != 0) {
      if (badWord != nullptr) *badWord = w;
      return r;
    }
    m |= 1u << (static_cast<uint32_t>(cap.bit) % 32u);
  }
  if (mask != nullptr) *mask = m;
  return 0;
}

int TQOR_CreateUser(TSEC_CONTEXT* sec, const char* name, const char* password, const char* options, TQOR_ANSWER* a) {
  if (name == nullptr || *name == '\0' || sec == nullptr) return Quiet(a);
  const std::string user = Lower(name);
  TSEC_USER u{};
  Fill(u.name, user);
  if (!TSEC_HashPassword(password != nullptr ? password : "", u.password)) return Quiet(a);
  const std::string opts = Lower(options);
  std::string group = "user";
  std::string caps = "user";
  bool present = false;
  std::string w;
  if (!WordAfter(opts, "-group", &w, &present) && present) return Quiet(a);
  if (present) group = w;
  if (!WordAfter(opts, "-cap", &w, &present) && present) return Quiet(a);
  if (present) caps = w;
  std::string bad;
  if (TSEC_CapMask(sec, caps.c_str(), &u.mask, &bad) != 0) {
    a->Set("Unrecognized capability in: " + caps + "\n", true);
    return -1;
  }
  Fill(u.group, group);
  if (TSEC_Add(sec, TSEC_KIND_USER, &u) == 0) {
    a->Set("User " + user + " created\n", false);
    return 0;
  }
  a->Set("User " + user + " already created\n", true);
  return -1;
}

int TQOR_AlterUser(TSEC_CONTEXT* sec, const char* name, const char* options, TQOR_ANSWER* a) {
  if (sec == nullptr || name == nullptr) return Quiet(a);
  const std::string user = Lower(name);
  TSEC_USER u{};
  Fill(u.name, user);
  const int g = TSEC_Get(sec, TSEC_KIND_USER, &u);
  if (g == 1) {
    a->Set("User " + user + " not found\n", true);
    return -1;
  }
  if (g != 0) return Quiet(a);
  const std::string given = options != nullptr ? options : "";
  if (given.empty()) return Quiet(a);
  bool any = false;
  bool present = false;
  std::string w;
  // The password keeps its case: it is taken before the options are lowered.
  if (!WordAfter(given, "-password", &w, &present) && present) return Quiet(a);
  if (present) {
    if (!TSEC_HashPassword(w.c_str(), u.password)) return Quiet(a);
    any = true;
  }
  const std::string opts = Lower(options);
  if (!WordAfter(opts, "-group", &w, &present) && present) return Quiet(a);
  if (present) {
    Fill(u.group, w);
    any = true;
  }
  const size_t c = opts.find("-cap");
  if (c != std::string::npos) {
    const size_t q1 = opts.find('"', c);
    const size_t q2 = q1 == std::string::npos ? std::string::npos : opts.find('"', q1 + 1);
    if (q2 == std::string::npos) return Quiet(a);
    const std::string list = opts.substr(q1 + 1, q2 - q1 - 1);
    if (TSEC_CapMask(sec, list.c_str(), &u.mask) != 0) {
      a->Set("Unrecognized capability in: " + list + "\n", true);
      return -1;
    }
    any = true;
  }
  if (!any) return Quiet(a);
  if (TSEC_Update(sec, TSEC_KIND_USER, &u) == 0) {
    a->Set("User " + user + " updated\n", false);
    return 0;
  }
  a->Set("Error in updating user " + user + "\n", true);
  return -1;
}

int TQOR_DeleteUser(TSEC_CONTEXT* sec, const char* name, TQOR_ANSWER* a) {
  if (sec == nullptr) return Quiet(a);
  const std::string user = Lower(name);
  char key[TSEC_NAME_SIZE] = {};
  Fill(key, user);
  const int r = TSEC_Delete(sec, TSEC_KIND_USER, key);
  if (r == 0) a->Set("User " + user + " deleted\n", false);
  else if (r == 1) a->Set("User " + user + " not found\n", true);
  else a->Set("Error in deleting " + user + "\n", true);
  return r == 0 ? 0 : -1;
}

int TQOR_DescribeUser(TSEC_CONTEXT* sec, const char* name, TQOR_ANSWER* a) {
  if (sec == nullptr) return Quiet(a);
  const std::string user = Lower(name);
  TSEC_USER u{};
  Fill(u.name, user);
  const int r = TSEC_Get(sec, TSEC_KIND_USER, &u);
  if (r == 0) {
    a->Set("<" + user + ">    <" + std::string(u.group, strnlen(u.group, sizeof u.group)) + ">    <" + Hex(u.mask) +
               ">\nTYPE=USER",
           false);
    return 0;
  }
  a->Set(r == 1 ? "User " + user + " not found\n" : "Error in getting " + user + "\n", true);
  return -1;
}

int TQOR_ListUsers(TSEC_CONTEXT* sec, TQOR_ANSWER* a) {
  return Listing(sec, 1, "USER", "No users found\n", "Error in getting all users\n", a);
}

int TQOR_CreateGroup(TSEC_CONTEXT* sec, const char* name, const char* caps, TQOR_ANSWER* a) {
  if (sec == nullptr) return Quiet(a);
  const std::string group = FirstWord(Lower(name));
  if (group.empty()) return Quiet(a);
  TSEC_GROUP g{};
  Fill(g.name, group);
  if (TSEC_CapMask(sec, caps, &g.mask) != 0) {
    a->Set("Unrecognized capability in: " + std::string(caps != nullptr ? caps : "") + "\n", true);
    return -1;
  }
  if (TSEC_Add(sec, TSEC_KIND_GROUP, &g) == 0) {
    a->Set("Group " + group + " created\n", false);
    return 0;
  }
  a->Set("Group " + group + " already exists\n", true);
  return -1;
}

int TQOR_AlterGroup(TSEC_CONTEXT* sec, const char* name, const char* caps, TQOR_ANSWER* a) {
  if (sec == nullptr) return Quiet(a);
  const std::string group = Lower(name);
  TSEC_GROUP g{};
  Fill(g.name, group);
  if (TSEC_CapMask(sec, caps, &g.mask) != 0) {
    a->Set("Unrecognized capability in: " + std::string(caps != nullptr ? caps : "") + "\n", true);
    return -1;
  }
  const int r = TSEC_Update(sec, TSEC_KIND_GROUP, &g);
  if (r == 0) a->Set("Group " + group + " altered\n", false);
  else if (r == 1) a->Set("Group " + group + " not found\n", true);
  else a->Set("Error in altering group " + group + "\n", true);
  return r == 0 ? 0 : -1;
}

int TQOR_DeleteGroup(TSEC_CONTEXT* sec, const char* name, TQOR_ANSWER* a) {
  if (sec == nullptr) return Quiet(a);
  const std::string group = FirstWord(Lower(name));
  char key[TSEC_NAME_SIZE] = {};
  Fill(key, group);
  const int r = TSEC_Delete(sec, TSEC_KIND_GROUP, key);
  if (r == 0) a->Set("Group " + group + " deleted\n", false);
  else if (r == 1) a->Set("Group " + group + " not found\n", true);
  else a->Set("Error in deleting group " + group + "\n", true);
  return r == 0 ? 0 : -1;
}

int TQOR_DescribeGroup(TSEC_CONTEXT* sec, const char* name, TQOR_ANSWER* a) {
  if (sec == nullptr) return Quiet(a);
  const std::string group = FirstWord(Lower(name));
  TSEC_GROUP g{};
  Fill(g.name, group);
  const int r = TSEC_Get(sec, TSEC_KIND_GROUP, &g);
  if (r == 0) {
    a->Set("<" + group + ">    <" + Hex(g.mask) + ">\nTYPE=GROUP", false);
    return 0;
  }
  a->Set(r == 1 ? "Group " + group + " not found\n" : "Error in describing group " + group + "\n", true);
  return -1;
}

int TQOR_ListGroups(TSEC_CONTEXT* sec, TQOR_ANSWER* a) {
  return Listing(sec, 2, "GROUP", "No groups found\n", "Error in getting all groups\n", a);
}

namespace {

// The checks that create and alter capability share; true when the capability may be set.
bool CapChecks(const std::string& cap, long bit, const char* verb, TQOR_ANSWER* a) {
  const std::string b = std::to_string(bit);
  if (bit < 0 || bit > 31) {
    a->Set("Bit " + b + " is not within limits\n", true);
    return false;
  }
  if (bit <= 2) {
    a->Set("Bit " + b + " reserved -- NOT " + verb + "\n", true);
    return false;
  }
  if (Reserved(cap)) {
    a->Set("Capability " + cap + " reserved -- NOT " + verb + "\n", true);
    return false;
  }
  return true;
}

}  // namespace

int TQOR_CreateCap(TSEC_CONTEXT* sec, const char* name, long bit, TQOR_ANSWER* a) {
  if (sec == nullptr) return Quiet(a);
  const std::string cap = Lower(name);
  if (!CapChecks(cap, bit, "created", a)) return -1;
  TSEC_CAP c{};
  Fill(c.name, cap);
  c.bit = static_cast<int32_t>(bit);
  if (TSEC_Add(sec, TSEC_KIND_CAP, &c) == 0) {
    a->Set("Capability " + cap + " created (bit " + std::to_string(bit) + ")\n", false);
    return 0;
  }
  a->Set("Capability " + cap + " already exists\n", true);
  return -1;
}

int TQOR_AlterCap(TSEC_CONTEXT* sec, const char* name, long bit, TQOR_ANSWER* a) {
  if (sec == nullptr) return Quiet(a);
  const std::string cap = Lower(name);
  if (!CapChecks(cap, bit, "altered", a)) return -1;
  TSEC_CAP c{};
  Fill(c.name, cap);
  c.bit = static_cast<int32_t>(bit);
  const int r = TSEC_Update(sec, TSEC_KIND_CAP, &c);
  if (r == 0) a->Set("Capability " + cap + " altered (bit " + std::to_string(bit) + ")\n", false);
  else if (r == 1) a->Set("Capability " + cap + " NOT found\n", true);
  else a->Set("Error in altering capability " + cap + "\n", true);
  return r == 0 ? 0 : -1;
}

int TQOR_DeleteCap(TSEC_CONTEXT* sec, const char* name, TQOR_ANSWER* a) {
  if (sec == nullptr) return Quiet(a);
  const std::string cap = Lower(name);
  if (Reserved(cap)) {
    a->Set("Capability " + cap + " reserved -- NOT deleted\n", true);
    return -1;
  }
  char key[TSEC_NAME_SIZE] = {};
  Fill(key, cap);
  const int r = TSEC_Delete(sec, TSEC_KIND_CAP, key);
  if (r == 0) a->Set("Capability " + cap + " deleted\n", false);
  else if (r == 1) a->Set("Capability " + cap + " not found\n", true);
  else a->Set("Error in deleting capability " + cap + "\n", true);
  return r == 0 ? 0 : -1;
}

int TQOR_DescribeCap(TSEC_CONTEXT* sec, const char* name, TQOR_ANSWER* a) {
  if (sec == nullptr) return Quiet(a);
  const std::string cap = Lower(name);
  TSEC_CAP c{};
  Fill(c.name, cap);
  const int r = TSEC_Get(sec, TSEC_KIND_CAP, &c);
  if (r == 0) {
    a->Set("<" + cap + ">    <" + std::to_string(c.bit) + ">\nTYPE=CAP", false);
    return 0;
  }
  if (r == 1) {
    a->Set("Capability " + cap + " not found\n", true);
    return -1;
  }
  return Quiet(a);
}

int TQOR_DescribeCapBit(TSEC_CONTEXT* sec, long bit, TQOR_ANSWER* a) {
  if (sec == nullptr) return Quiet(a);
  TSEC_CAP c{};
  c.bit = static_cast<int32_t>(bit < INT32_MIN || bit > INT32_MAX ? -1 : bit);
  const int r = TSEC_Get(sec, TSEC_KIND_CAPBIT, &c);
  if (r == 0) {
    a->Set("<" + std::string(c.name, strnlen(c.name, sizeof c.name)) + ">    <" + std::to_string(bit) +
               ">\nTYPE=CAP",
           false);
    return 0;
  }
  if (r == 1) {
    a->Set("Capability for bit " + std::to_string(bit) + " not found\n", true);
    return -1;
  }
  return Quiet(a);
}

int TQOR_ListCaps(TSEC_CONTEXT* sec, TQOR_ANSWER* a) {
  if (a != nullptr) a->Set("", false);
  return Listing(sec, 3, "CAP", "No caps found\n", "Error in getting all caps\n", a);
}
