// Data objects: definitions, opening, the commands to the agent, and closing.
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "byte_order.h"
#include "data_object_internal.h"
#include "msg_internal.h"
#include "tsl/bytes.h"
#include "tsl/parms.h"

using tdata::Loc;

namespace tdata {

// Ties a received message to an owner that frees it with TSESS_FreeMessage, so the many early
// returns after a reply need no cleanup. Pass real messages, not the -1 and -2 values
// TSESS_GetMessage can return.
Held Hold(TIPC_MSG* msg) {
  return Held(msg, [](const void* p) { TSESS_FreeMessage(static_cast<TIPC_MSG*>(const_cast<void*>(p))); });
}

// The session is tested first because a bad one must not be dereferenced for its table.
bool HasTable(HTSESS s) { return !tsess::Bad(s) && s->dataObjects.size() == TSESS_DATAOBJ_SLOTS; }

// Views the stored slot as a handle and returns a reference, so assigning to the result changes
// the table. The slot is not checked: callers need HasTable to hold and slot to lie in 0 to
// TSESS_DATAOBJ_SLOTS - 1.
HTDATA& Entry(HTSESS s, int slot) { return reinterpret_cast<HTDATA&>(s->dataObjects[static_cast<size_t>(slot)]); }

// A copy in slot order, so the table may change while a caller walks it. The handles themselves
// can still be deleted meanwhile, which is why TDATA_CloseAll takes a new list after each close.
std::vector<HTDATA> Handles(HTSESS s) {
  std::vector<HTDATA> out;
  if (!HasTable(s)) return out;
  for (int i = 0; i < TSESS_DATAOBJ_SLOTS; ++i) {
    if (Entry(s, i) != nullptr) out.push_back(Entry(s, i));
  }
  return out;
}

// The agent entry: 0 in use, 4 and 8 the address, 12 in synch, 16 synch value, 20 users,
// 24 attached, 28 the name (64 bytes).
constexpr size_t kAgentName = 28, kAgentNameWidth = 64;

// Gives a copy of the packed entry; a change to it reaches the session only through StoreAgent.
// The index is not checked.
Agent LoadAgent(HTSESS s, int i) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s->agents[static_cast<size_t>(i)].data());
  Agent a;
  a.inUse = tsl::Load32(p);
  a.address[0] = tsl::Load32(p, 4);
  a.address[1] = tsl::Load32(p, 8);
  a.inSynch = tsl::Load32(p, 12);
  a.synchValue = tsl::Load32(p, 16);
  a.users = tsl::Load32(p, 20);
  a.attached = tsl::Load32(p, 24);
  const char* n = reinterpret_cast<const char*>(p + kAgentName);
  a.name.assign(n, strnlen(n, kAgentNameWidth - 1));
  return a;
}

// Rewrites the whole entry. Clearing it first leaves no tail of a longer earlier name, and copying
// at most 63 bytes keeps the name terminated. Storing Agent{} is how the rest of the code gives an
// entry back.
void StoreAgent(HTSESS s, int i, const Agent& a) {
  unsigned char* p = reinterpret_cast<unsigned char*>(s->agents[static_cast<size_t>(i)].data());
  std::memset(p, 0, TSESS_AGENT_ENTRY);
  tsl::Store32(p, 0, a.inUse);
  tsl::Store32(p, 4, a.address[0]);
  tsl::Store32(p, 8, a.address[1]);
  tsl::Store32(p, 12, a.inSynch);
  tsl::Store32(p, 16, a.synchValue);
  tsl::Store32(p, 20, a.users);
  tsl::Store32(p, 24, a.attached);
  std::memcpy(p + kAgentName, a.name.data(), std::min(a.name.size(), kAgentNameWidth - 1));
}

// Ignores case and returns the first entry in use, even one whose attach has not been answered
// yet, or -1. Callers that need an attached agent must look at its attached word too.
int FindAgentByName(HTSESS s, const std::string& name) {
  for (int i = 0; i < static_cast<int>(s->agents.size()); ++i) {
    const Agent a = LoadAgent(s, i);
    if (a.inUse && strcasecmp(a.name.c_str(), name.c_str()) == 0) return i;
  }
  return -1;
}

// Both address words have to match; free entries are passed over, since a cleared entry would
// otherwise match the address 0, 0.
int FindAgentByAddress(HTSESS s, const int32_t address[2]) {
  for (int i = 0; i < static_cast<int>(s->agents.size()); ++i) {
    const Agent a = LoadAgent(s, i);
    if (a.inUse && a.address[0] == address[0] && a.address[1] == address[1]) return i;
  }
  return -1;
}

// Sends text with its terminator, hence size + 1. The third word of the sender is the object's
// number, or 0 for commands that concern no single object. Callers take a result of 0 or less as
// failure, and id receives what is needed to pick out the reply.
long SendCommand(HTSESS s, const std::string& text, const TMSG_TRIPLE& to, int32_t third, TMSG_CMDID* id) {
  const TMSG_TRIPLE from{{s->own.w[0], s->own.w[1], third}};
  return TSESS_SendMessage(s, TMSG_TYPE_COMMAND, id, &from, 1, &to, static_cast<long>(text.size() + 1), text.c_str(),
                           TSESS_GetTimeout(s));
}

}  // namespace tdata

namespace {

using tdata::Agent;
using tdata::Entry;

// A failed open returns this value and not null, so a null test alone misses the failure; the code
// here tests with tdata::BadHandle.
HTDATA BadHandleValue() { return reinterpret_cast<HTDATA>(static_cast<intptr_t>(-1)); }

struct ParmsFree {
  void operator()(TPARMLIST* p) const { TSL_ParmFree(p); }
};
using Parms = std::unique_ptr<TPARMLIST, ParmsFree>;

// A parameter's first value, or nothing when it is absent.
std::optional<std::string> Parm(const TPARMLIST* list, const char* name) {
  if (list == nullptr || TSL_ParmFindParmIdx(list, name) < 0) return std::nullopt;
  char buf[1024] = {};
  // A parameter that is present but cannot be read counts as given and empty. In OpenBody it
  // therefore still overrides the value from the definition.
  if (TSL_ParmGetVal(list, name, 0, buf, sizeof buf) < 0) return std::string();
  return std::string(buf, strnlen(buf, sizeof buf - 1));
}

// Fills the placeholders of text from the open parameters.
std::string Fill(const TPARMLIST* list, const std::string& text) {
  if (list == nullptr || text.find('@') == std::string::npos) return text;
  // Replacement happens in place and may lengthen the text, so the buffer gets room to grow: 100
  // bytes of text get 4096, 2000 bytes get 8001.
  std::vector<char> buf(std::max<size_t>(4096, text.size() * 4 + 1));
  std::memcpy(buf.data(), text.data(), text.size());
  TSL_ParmReplaceParms(list, buf.data(), static_cast<long>(buf.size()));
  return std::string(buf.data(), strnlen(buf.data(), buf.size() - 1));
}

bool GoodCfg(HCFG h) { return !TSL_CfgBadHandle(h); }

// Reads at most width bytes. A failed read gives def, or an empty string when def is null; a key
// that is there but empty stays empty and does not fall back to def.
std::string ReadString(HCFG h, const std::string& parent, const char* name, size_t width, const char* def) {
  std::vector<char> buf(width + 1, '\0');
  long type = 0;
  const long r = TSL_CfgRead(h, parent.c_str(), name, T_STRING, static_cast<long>(buf.size()), nullptr, buf.data(), &type);
  if (r < 0) return def != nullptr ? def : "";
  return std::string(buf.data(), strnlen(buf.data(), width));
}

long ReadLong(HCFG h, const std::string& parent, const char* name, long def) {
  int32_t v = 0;
  long type = 0;
  const long r = TSL_CfgRead(h, parent.c_str(), name, T_LONG, 4, nullptr, &v, &type);
  // Only a full 4-byte value counts; a missing key or a result of another size gives def.
  return r == 4 ? v : def;
}

// A text of any length read in full (the key is read once to learn its length).
std::optional<std::string> ReadLongText(HCFG h, const std::string& parent, const char* name) {
  std::vector<char> buf(TSL_CFG_MAXVALUE + 1, '\0');
  long type = 0;
  const long r = TSL_CfgRead(h, parent.c_str(), name, T_STRING, static_cast<long>(buf.size()), nullptr, buf.data(), &type);
  // Nothing, as opposed to an empty text, tells the caller that the key could not be read, so
  // ReadViewDefinition can leave a filter as it was.
  if (r < 0) return std::nullopt;
  return std::string(buf.data(), strnlen(buf.data(), buf.size() - 1));
}

// Uses the name up to its first point, so a name tag does not change which definition applies:
// "CPU.T1" and "CPU" both lead to "DATAOBJECTS/CPU".
std::string DefinitionPath(const TDATA_OBJECT& o) {
  const std::string base = o.name.substr(0, o.name.find('.'));
  return "DATAOBJECTS/" + base;
}

// The words of a list separated by blanks, commas or tabs.
std::vector<std::string> Words(const std::string& text, size_t width) {
  std::vector<std::string> out;
  size_t p = 0;
  while (p < text.size()) {
    while (p < text.size() && std::strchr(" ,\t", text[p]) != nullptr) ++p;
    const size_t start = p;
    while (p < text.size() && std::strchr(" ,\t", text[p]) == nullptr) ++p;
    // Words longer than width are cut, not refused, and runs of separators give no empty words:
    // "CPU, DISK" yields "CPU" and "DISK".
    if (p > start) out.push_back(text.substr(start, std::min(p - start, width)));
  }
  return out;
}

// Fills the parts of an object that all its handles share. It runs only for a newly created object
// and before the open parameters are applied, so that those can override it.
int ReadDefinition(TDATA_OBJECT& o, HCFG h, const TPARMLIST* list) {
  const std::string def = DefinitionPath(o);
  ReadString(h, def, "DATAMODE", 128, "std");
  ReadLong(h, def, "MAXLOGROWS", 100);
  o.derived = strcasecmp(ReadString(h, def, "TYPE", 128, "primary").c_str(), "derived") == 0;
  // Without a SOURCES key the object is its own source, under its full name with any tag.
  o.sourcesText = ReadString(h, def, "SOURCES", 256, o.name.c_str());
  // At least one instance is kept, even when the definition says 0 or less.
  o.capacity = static_cast<int32_t>(std::max(1L, ReadLong(h, def, "NUMINSTANCES", 2)));
  if (o.derived) {
    o.columnsText = Fill(list, ReadLongText(h, def, "COLUMNS").value_or(""));
    o.byRow = strcasecmp(ReadString(h, def, "METHOD", 128, "").c_str(), "BYROW") == 0;
  }
  return 0;
}

// Reads what belongs to one handle and not to the shared object: its collection parameters and its
// two filters. It therefore runs for each open, also one that joins an existing object.
int ReadViewDefinition(TDATA_HANDLE& hd, HCFG h, const TPARMLIST* list) {
  const std::string def = DefinitionPath(*hd.object);
  const std::string coll = def + "/COLLPARMS";
  char names[1025] = {};
  const long n = TSL_CfgBldNameList(h, coll.c_str(), T_ANY, 1024, names);
  // The names lie one after another, each ended by a zero. For "A", "BC" the position goes 0, 2, 5
  // and stops at the empty name there, or earlier at the end of the count. The buffer is one byte
  // longer than the limit and zeroed, so a name always ends.
  for (long p = 0; n > 0 && p < std::min(n, 1024L) && names[p] != '\0';) {
    const std::string child(names + p, strnlen(names + p, static_cast<size_t>(1024 - p)));
    p += static_cast<long>(child.size()) + 1;
    const std::string at = coll + "/" + child;
    tdata::CollParm e;
    // Kind 5 marks an in-list, also when TYPE is missing. Only that kind is put into attach and
    // alter commands by InListText.
    e.kind = strcasecmp(ReadString(h, at, "TYPE", 1024, "INLIST").c_str(), "INLIST") == 0 ? 5 : 0;
    e.mode = strcasecmp(ReadString(h, at, "MODE", 1024, "SHARED").c_str(), "SHARED") == 0 ? 3 : 4;
    const std::string parm = ReadString(h, at, "PARM", 1024, "");
    // Splits "NAME = value" by hand. In "CPU = 'A'" the name ends at position 3 and the value
    // starts at 6, after blanks and equal signs are skipped. A text with no blank or equal sign
    // after the name gives an empty value.
    size_t q = parm.find_first_not_of(' ');
    if (q == std::string::npos) q = parm.size();
    const size_t end = parm.find_first_of(" =", q);
    e.name = parm.substr(q, std::min<size_t>((end == std::string::npos ? parm.size() : end) - q, 31));
    size_t v = end == std::string::npos ? parm.size() : end;
    while (v < parm.size() && (parm[v] == ' ' || parm[v] == '=')) ++v;
    e.value = Fill(list, parm.substr(v)).substr(0, 1023);
    hd.parms.push_back(std::move(e));
  }
  for (auto [key, slot] : {std::pair{"REQDPOSTFILTER", &hd.required}, std::pair{"OPTPOSTFILTER", &hd.optional}}) {
    if (auto t = ReadLongText(h, def, key); t.has_value()) {
      const std::string filled = Fill(list, *t);
      // The test looks at the filled text, since placeholders can change what is left of a filter.
      // A text that does not count leaves the handle's filter untouched.
      if (tdata::CountsAsFilter(filled.c_str())) *slot = filled;
    }
  }
  return 0;
}

// Builds the in-list part of a command: op " + " adds the handle's lists and " - " takes them
// away. Two parameters give "CPU + A ; DISK + B". An empty result means there is nothing to send,
// and callers test for that.
std::string InListText(const TDATA_HANDLE& h, const char* op) {
  std::string text;
  for (const auto& p : h.parms) {
    if (p.kind != 5) continue;
    if (!text.empty()) text += " ; ";
    text += p.name + op + p.value;
  }
  return text;
}

// The number of points in text.
long Points(const std::string& text) { return static_cast<long>(std::count(text.begin(), text.end(), '.')); }

// Keeps the first two parts of the prefix, so "Q.A.X.Y" and "Q.A" both give "Q.A" and their
// objects share one agent entry. A prefix without a point gives an empty name, which the attach
// refuses.
std::string AgentName(const TDATA_OBJECT& o) {
  const size_t p1 = o.prefix.find('.');
  if (p1 == std::string::npos) return {};
  const size_t p2 = o.prefix.find('.', p1 + 1);
  return o.prefix.substr(0, p2);
}

// Takes the lowest free slot, or returns -1 when the table is full. HasTable must hold, as Entry
// does not check.
int FreeSlot(HTSESS s) {
  for (int i = 0; i < TSESS_DATAOBJ_SLOTS; ++i) {
    if (Entry(s, i) == nullptr) return i;
  }
  return -1;
}

// Takes the handle out of the table and deletes it, without telling any agent. Deleting it also
// drops its reference to the object, so a caller that needs the object afterwards must hold its
// own.
void DropHandle(HTDATA h) {
  HTSESS s = h->object->session;
  // The slot is cleared only while it still holds this handle, so an entry that now belongs to
  // another one survives.
  if (h->slot >= 0 && tdata::HasTable(s) && Entry(s, h->slot) == h) {
    Entry(s, h->slot) = nullptr;
    // The session notes when the last entry of its table has gone.
    if (tdata::Handles(s).empty()) s->allClosed = 1;
  }
  delete h;
}

// Compares whole keys without regard to case and returns any one handle; the caller wants only its
// object. Keys ending in ".s" are the ones looked for, so an object with an interval of its own is
// not joined.
HTDATA FindShared(HTSESS s, const std::string& key) {
  for (HTDATA h : tdata::Handles(s)) {
    if (strcasecmp(h->object->key.c_str(), key.c_str()) == 0) return h;
  }
  return nullptr;
}

// Opens the sources of a derived object as handles of their own.
int OpenSources(HTSESS s, TDATA_OBJECT& o, const std::string& parms) {
  TDATA_TARGET t;
  // This callback also marks the handle as a source; TDATA_CloseAll relies on it to close the
  // derived object first.
  t.callback = tdata::SourceNotify;
  const std::vector<std::string> names = Words(o.sourcesText, 127);
  // The count is checked before anything is opened, so this failure leaves nothing to close.
  if (names.empty() || static_cast<long>(names.size()) > TDATA_MAX_SOURCES) {
    TSL_PushStatus(Loc(10, 60), -1, 0, "Derived DataObject %s needs 1 to 8 sources!", o.name);
    return -1;
  }
  for (const auto& n : names) {
    // Each source is opened under the prefix of the derived object and takes a slot of the same
    // table. This comes back into OpenBody, so a source may itself be derived.
    HTDATA src = TDATA_Open(s, (o.prefix + "." + n).c_str(), o.kind, parms.empty() ? nullptr : parms.c_str(), t,
                            TDATA_NOTIFY_CALLBACK);
    if (tdata::BadHandle(src)) {
      // All sources or none: those already open are closed and the list emptied, so the caller's
      // own cleanup does not meet them again.
      for (HTDATA done : o.sources) TDATA_Close(done);
      o.sources.clear();
      return -1;
    }
    o.sources.push_back(src);
  }
  return 0;
}

// Goes down through derived sources to the plain ones, which are ready once they have a
// dictionary. One that lacks it makes the whole tree not ready.
bool SourcesReady(const TDATA_OBJECT& o) {
  for (HTDATA src : o.sources) {
    const TDATA_OBJECT& so = *src->object;
    if (so.derived ? !SourcesReady(so) : so.dict == nullptr) return false;
  }
  return true;
}

long SessionCall(HTSESS s, HTDATA h, const char* text, const char* name, long base);

}  // namespace

namespace {

// Opens in stages: parameters and configuration, then the path and the key, then joining or
// creating the object, then the handle with its slot, and last the agent commands or the sources.
// Returns before the handle exists need no undoing, because the object is held by shared_ptr and
// its users are not counted yet; later ones go through fail.
HTDATA OpenBody(HTSESS s, const char* path, long kind, const char* parms, TDATA_TARGET target, long mode) {
  if (tsess::Bad(s)) {
    TSL_PushStatus(Loc(10, 5), -1, 0, "Invalid Session Handle passed to TDATA_Open!");
    return BadHandleValue();
  }
  if (!tdata::HasTable(s)) {
    TSL_PushStatus(Loc(10, 10), -1, 0, "Error allocating Data Object Table!");
    return BadHandleValue();
  }
  const std::string p = path != nullptr ? path : "";
  Parms list(TSL_ParmAlloc(parms));
  // Parameters that were given but could not be taken would open another object than asked.
  if (parms != nullptr && list.get() == nullptr) {
    TSL_PushStatus(Loc(10, 15), -1, 0, "Error allocating the open parameters!");
    return BadHandleValue();
  }
  // The session's open database, else the one whose path the session names (the console
  // keeps its path there), opened for this open only. A file that is not there holds no
  // definitions and is not made.
  struct OwnCfg {
    // Closes the configuration on every way out, but only one opened here; the session's own is
    // never put into h.
    HCFG h = nullptr;
    ~OwnCfg() {
      if (h != nullptr) TSL_CfgClose(h);
    }
  } own;
  HCFG cfg = s->cfg;
  if (!GoodCfg(cfg) && !s->freeText.empty()) {
    struct stat st {};
    if (::stat(s->freeText.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      own.h = TSL_CfgOpen(s->freeText.c_str(), 0);
      if (GoodCfg(own.h)) cfg = own.h;
      else own.h = nullptr;
    }
  }
  const bool haveCfg = GoodCfg(cfg);

  // The object name starts after the second point (kind 2) or the fourth (kinds 0, 1).
  const long need = kind == 2 ? 2 : 4;
  // Finds the last point before the name. For kind 2, "Q.A.CPU" gives prefix "Q.A" and name "CPU";
  // for the other kinds "Q.A.M.S.CPU" gives prefix "Q.A.M.S".
  size_t at = std::string::npos;
  for (long i = 0, from = 0; i < need; ++i) {
    at = p.find('.', static_cast<size_t>(from));
    if (at == std::string::npos) break;
    from = static_cast<long>(at) + 1;
  }
  // Too few points, or a path that ends at the point, leaves no object name.
  if (at == std::string::npos || at + 1 >= p.size()) {
    TSL_PushStatus(Loc(10, 20), -1, 0, "Invalid Object Path: %s!", p);
    return BadHandleValue();
  }
  const std::string prefix = p.substr(0, at);
  std::string name = p.substr(at + 1);

  // Stands in for the object only to get its definition path, since whether a new object is needed
  // depends on values read from there.
  auto probe = std::make_shared<TDATA_OBJECT>();
  probe->name = name;
  const std::string def = DefinitionPath(*probe);
  std::string refreshText = haveCfg ? ReadString(cfg, def, "REFRESH", 128, "-1") : "-1";
  // The open parameter goes before the definition, and -1 applies when neither names an interval.
  // The number is taken with strtol, so a text without digits becomes 0, which is not the same as
  // -1.
  if (auto r = Parm(list.get(), "REFRESH")) refreshText = *r;
  const long refresh = std::strtol(refreshText.c_str(), nullptr, 10);
  std::string tag = haveCfg ? ReadString(cfg, def, "NAMETAG", 64, "") : "";
  if (auto t = Parm(list.get(), "NAMETAG")) tag = *t;
  tag = Fill(list.get(), tag).substr(0, 63);
  std::string tagged = p;
  // The tag becomes part of both path and name, so opens of one path with different tags get
  // different objects.
  if (!tag.empty()) {
    tagged += "." + tag;
    name += "." + tag;
  }
  std::string key;
  // Without an interval the key is the same for each open of the path, such as "Q.A.CPU.s", and
  // that is what makes sharing work. With one, the counter makes it unique: counter 7 and 30
  // seconds give "Q.A.CPU.7.30". The counter moves once more for the object's number, which would
  // then be 8.
  if (refresh == -1) {
    key = tagged + ".s";
  } else {
    ++s->dataObjectCount;
    key = tagged + "." + std::to_string(s->dataObjectCount) + "." + std::to_string(refresh);
  }

  std::shared_ptr<TDATA_OBJECT> obj;
  bool created = false;
  long views = 2;
  const std::optional<std::string> instancesParm = Parm(list.get(), "INSTANCES");
  if (refresh == -1) {
    if (HTDATA other = FindShared(s, key)) {
      obj = other->object;
      views = instancesParm ? (instancesParm->empty() ? 2 : std::strtol(instancesParm->c_str(), nullptr, 10)) : 2;
      // A joining handle can see more instances than the object's capacity but not fewer: with
      // capacity 5, INSTANCES 3 gives 5 and INSTANCES 8 gives 8.
      views = std::max({views, 2L, static_cast<long>(obj->capacity)});
    }
  }
  if (obj == nullptr) {
    created = true;
    obj = std::make_shared<TDATA_OBJECT>();
    obj->number = ++s->dataObjectCount;
    obj->path = p;
    obj->taggedPath = tagged;
    obj->parms = parms != nullptr ? parms : "";
    obj->key = key;
    obj->prefix = prefix;
    obj->name = name;
    obj->session = s;
    obj->refresh = static_cast<int32_t>(refresh);
    obj->kind = static_cast<int32_t>(kind);
    obj->sourcesText = name;
    if (haveCfg) ReadDefinition(*obj, cfg, list.get());
    obj->sourcesText = Fill(list.get(), obj->sourcesText).substr(0, 255);
    // Comes after ReadDefinition so that the parameter wins over NUMINSTANCES.
    if (instancesParm && !instancesParm->empty()) {
      obj->capacity = static_cast<int32_t>(std::max(1L, std::strtol(instancesParm->c_str(), nullptr, 10)));
    }
    if (auto dm = Parm(list.get(), "DATAMODE"); dm && strcasecmp(dm->c_str(), "log") == 0) {
      obj->dataMode = 1;
      long limit = 100;
      if (auto ml = Parm(list.get(), "MAXLOGROWS")) limit = std::strtol(ml->c_str(), nullptr, 10);
      obj->logLimit = static_cast<int32_t>(limit < 1 ? 100 : limit);
      // A log needs an interval, so one without gets 1 second. The key was built earlier and still
      // ends in ".s", so later opens of the path without an interval join the log.
      if (obj->refresh == -1) obj->refresh = 1;
    }
    views = obj->capacity;
  }

  const int slot = FreeSlot(s);
  if (slot < 0) {
    TSL_PushStatus(Loc(10, 30), -1, 0, "Couldn't find an open slot in the Data Object Table!");
    return BadHandleValue();
  }
  // Nothrow, so running out of memory here gives a status and the bad handle value like the other
  // failures.
  auto* h = new (std::nothrow) TDATA_HANDLE;
  if (h == nullptr) {
    TSL_PushStatus(Loc(10, 30), -1, 0, "Error allocating the Data Object handle!");
    return BadHandleValue();
  }
  h->object = obj;
  h->target = target;
  h->mode = mode;
  h->viewCapacity = static_cast<int32_t>(std::max(1L, views));
  h->slot = slot;
  if (haveCfg) ReadViewDefinition(*h, cfg, list.get());
  // The slot must be taken before any source is opened: the nested opens look for free slots in
  // the same table and would otherwise get this one.
  Entry(s, slot) = h;
  s->allClosed = 0;
  // Counts handles, apart from the shared_ptr count. TDATA_Close uses it to decide when the agent
  // has to be told.
  ++obj->users;
  h->entryCmdId = obj->attachId;

  // Takes back the user count and the slot. The local obj keeps the object alive until OpenBody
  // returns, even when h was its only handle.
  auto fail = [&]() {
    --obj->users;
    DropHandle(h);
    return BadHandleValue();
  };

  if (obj->derived) {
    // Only the open that creates the object opens its sources; a handle that joins uses those
    // already there.
    if (created && OpenSources(s, *obj, obj->parms) != 0) return fail();
    for (HTDATA src : obj->sources) {
      // A source has to hold at least as many instances as the derived view made from it.
      if (src->viewCapacity < h->viewCapacity) TDATA_ReserveInstances(src, h->viewCapacity, 1);
    }
    // When a source has no dictionary yet, the open still succeeds, with nothing derived at this
    // point.
    if (SourcesReady(*obj)) {
      if (tdata::BuildDerivedDictionary(*obj) != 0 || tdata::DeriveFirstInstances(h, *obj) != 0) {
        // Sources belong to the object, so a handle that merely joined must leave them open for
        // the other users.
        if (created) {
          for (HTDATA src : obj->sources) TDATA_Close(src);
          obj->sources.clear();
        }
        return fail();
      }
    }
  } else {
    std::string options = InListText(*h, " + ");
    if (!obj->attached) {
      // An interval of -1 is not sent. With an in-list and 30 seconds the options read "CPU + A ;
      // REFRESH = 30".
      if (obj->refresh >= 0) {
        if (!options.empty()) options += " ; ";
        options += "REFRESH = " + std::to_string(obj->refresh);
      }
      if (TDATA_SendAttach(obj.get(), options.c_str()) != 0) {
        TSL_PushStatus(Loc(10, 30), -1, 0, "Error on TDATA_SendAttach!");
        return fail();
      }
      obj->attached = true;
      // The id copied earlier was from before the attach was sent, so it is taken again.
      h->entryCmdId = obj->attachId;
    } else if (!options.empty()) {
      // The collection is already running for other handles, so this one's in-lists are added to
      // it, and the "now" that follows asks for data that takes them into account. A handle
      // without in-lists sends nothing.
      if (TDATA_SendAlter(obj.get(), options.c_str()) != 0) {
        TSL_PushStatus(Loc(10, 40), -1, 0, "Error on TDATA_SendAlter!");
        return fail();
      }
      TDATA_Now(s, h);
    }
  }
  if (!created) TDATA_SyncViewInstances(h);
  return h;
}

}  // namespace

// Runs OpenBody under tsl::NoThrow with the bad handle value as fallback, so a caller has one
// failure value to test.
HTDATA TDATA_Open(HTSESS s, const char* path, long kind, const char* parms, TDATA_TARGET target, long mode) {
  return tsl::NoThrow(Loc(10, 40), "TDATA_Open", BadHandleValue(),
                      [&] { return OpenBody(s, path, kind, parms, target, mode); });
}

// Makes sure the agent is attached, then starts the object's collection, giving a text like
// "attach Q.A.X.Y.CPU ; REFRESH = 30". It returns once the command is sent and does not wait for
// the answer, whose id stays in attachId.
int TDATA_SendAttach(TDATA_OBJECT* o, const char* options) {
  if (tdata::BadObject(o)) {
    TSL_PushStatus(Loc(15, 10), -1, 0, "Invalid Data Object passed to TDATA_SendAttach!");
    return -1;
  }
  HTSESS s = o->session;
  if (tsess::Bad(s)) {
    TSL_PushStatus(Loc(15, 20), -1, 0, "Invalid Session Handle in Data Object passed to TDATA_SendAttach!");
    return -1;
  }
  // Must come first, as the collection is run by that agent. Unlike the command below, this step
  // can wait for a reply up to the session's timeout.
  if (TDATA_AttachToAgent(s, o) != 0) {
    TSL_PushStatus(Loc(15, 50), -1, 0, "Error on AttachToAgent!");
    return -1;
  }
  // Only the first source is named in the command, cut to 31 bytes.
  const std::vector<std::string> names = Words(o->sourcesText, 31);
  std::string text = "attach " + o->prefix + "." + (names.empty() ? std::string() : names.front());
  if (options != nullptr && *options != '\0') text += std::string(" ; ") + options;
  o->attachId = {0, 0};
  // Addressed to 0, 0, 0 because the object has no agent address of its own to send to yet.
  const TMSG_TRIPLE qor{{0, 0, 0}};
  if (tdata::SendCommand(s, text, qor, o->number, &o->attachId) <= 0) {
    TSL_PushStatus(Loc(15, 60), -1, 0, "Error on SendMessage in TDATA_SendAttach!");
    return -1;
  }
  return 0;
}

// Changes a running collection, for example with "alter ; CPU - A". It goes to the address kept in
// the object, and the new command id replaces the one from the attach.
int TDATA_SendAlter(TDATA_OBJECT* o, const char* options) {
  if (tdata::BadObject(o)) {
    TSL_PushStatus(Loc(80, 10), -1, 0, "Invalid Data Object passed to TDATA_SendAlter!");
    return -1;
  }
  if (tsess::Bad(o->session)) {
    TSL_PushStatus(Loc(80, 20), -1, 0, "Invalid Session Handle in Data Object passed to TDATA_SendAlter!");
    return -1;
  }
  if (Points(o->prefix) < 2) {
    TSL_PushStatus(Loc(60, 10), -1, 0, "Invalid QOR.AGENT %s in the DataObject %s!", o->prefix, o->name);
    return -1;
  }
  const std::string text = std::string("alter ; ") + (options != nullptr ? options : "");
  if (tdata::SendCommand(o->session, text, o->agent, o->number, &o->attachId) <= 0) {
    TSL_PushStatus(Loc(80, 30), -1, 0, "Error on SendMessage in TDATA_SendAlter!");
    return -1;
  }
  return 0;
}

// Each agent is attached once per session and its users are counted. A further object on it only
// raises the count; the first one reserves an entry, sends the command and waits for the agent's
// status. Returns 0, -1 for an error or -2 when the wait times out.
int TDATA_AttachToAgent(HTSESS s, TDATA_OBJECT* o) {
  if (tsess::Bad(s) || tdata::BadObject(o)) {
    TSL_PushStatus(Loc(60, 5), -1, 0, "Invalid pointer passed to TDATA_AttachToAgent!");
    return -1;
  }
  const std::string agent = AgentName(*o);
  if (agent.empty()) {
    TSL_PushStatus(Loc(60, 20), -1, 0, "Invalid QOR.AGENT %s in the DataObject %s!", o->prefix, o->name);
    return -1;
  }
  for (int i = 0; i < static_cast<int>(s->agents.size()); ++i) {
    Agent a = tdata::LoadAgent(s, i);
    // An entry still waiting for its answer is not joined, because it has no address yet and may
    // be given back.
    if (a.inUse && a.attached && strcasecmp(a.name.c_str(), agent.c_str()) == 0) {
      ++a.users;
      tdata::StoreAgent(s, i, a);
      return 0;
    }
  }
  int slot = -1;
  for (int i = 0; i < static_cast<int>(s->agents.size()) && slot < 0; ++i) {
    if (!tdata::LoadAgent(s, i).inUse) slot = i;
  }
  if (slot < 0) {
    TSL_PushStatus(Loc(60, 25), -1, 0, "No free entry in the agent table for %s!", agent);
    return -1;
  }
  Agent a;
  a.inUse = 1;
  a.users = 1;
  a.name = agent;
  // Reserved before the command goes out, so the place is held during the wait. The attached word
  // is still 0, so TDATA_IsAgentAttached says no until the agent has accepted.
  tdata::StoreAgent(s, slot, a);
  // An attach that fails gives its place back, so that tries that keep failing (an agent
  // that is down, retried for hours) do not fill the table.
  struct GiveBack {
    HTSESS s;
    int slot;
    bool keep = false;
    ~GiveBack() {
      if (!keep) tdata::StoreAgent(s, slot, Agent{});
    }
  } giveBack{s, slot};
  char text[256];
  // Kind 1 also passes the refresh interval and a time; for the others the text is like "attach
  // Q.A synch = 60 sec;".
  if (o->kind == 1) {
    std::snprintf(text, sizeof text, "attach %s synch = %ld sec every %ld sec; time = %ld uct;", agent.c_str(),
                  static_cast<long>(s->synchInterval), static_cast<long>(s->refreshInterval),
                  static_cast<long>(s->sessionNumber));
  } else {
    std::snprintf(text, sizeof text, "attach %s synch = %ld sec;", agent.c_str(), static_cast<long>(s->synchInterval));
  }
  TMSG_CMDID id{};
  const TMSG_TRIPLE qor{{0, 0, 0}};
  if (tdata::SendCommand(s, text, qor, o->number, &id) <= 0) {
    TSL_PushStatus(Loc(60, 30), -1, 0, "Error on SendMessage in TDATA_AttachToAgent!");
    return -1;
  }
  // The reply is taken by its command id; whatever else arrives stays queued for its owner.
  TIPC_MSG* r = TSESS_GetMessage(s, TMSGQ_BY_CMDID, &id, 1, 1, TSESS_GetTimeout(s));
  // Timeout and error come back as the pointer values -2 and -1, so they are sorted out before the
  // result is used as a message.
  const auto rv = reinterpret_cast<intptr_t>(r);
  if (r == nullptr || rv == -2) {
    TSL_PushStatus(Loc(60, 20), -2, 0, "TDATA_GetMessage timed out attaching to agent!");
    return -2;
  }
  if (rv == -1) {
    TSL_PushStatus(Loc(60, 10), -1, 0, "Error on GetMessage for TDATA_AttachToAgent!");
    return -1;
  }
  // Placed after those tests, since only a real message may be freed. From here each return
  // releases it.
  tdata::Held held = tdata::Hold(r);
  TMSG_HEADER hd{};
  if (TMSG_ReadHeader(TSESS_GetMessageHeader(r), &hd) != 0) {
    TSL_PushStatus(Loc(60, 40), -1, 0, "Invalid pointer from message!");
    return -1;
  }
  if (hd.cmdId.session != id.session || hd.cmdId.sequence != id.sequence) {
    TSL_PushStatus(Loc(60, 50), -1, 0, "Invalid cmdID!(%d,%d)(%d,%d)", hd.cmdId.session, hd.cmdId.sequence, id.session,
                   id.sequence);
    return -1;
  }
  // The order counts: the type is checked first, then the data is brought into host order, and the
  // length must cover a whole status before DecodeStatus reads it.
  if (hd.type != TMSG_TYPE_STATUS || TSESS_ConvertMessage(r, nullptr, 0) != 0 || hd.dataLength < TMSG_STATUS_BYTES) {
    TSL_PushStatus(Loc(60, 60), -1, 0, "Received invalid Message type!(%d)", hd.type);
    return -1;
  }
  const TSL_STATUS e = tsess::DecodeStatus(TSESS_GetMessageData(r));
  if (e.rc != 0) {
    // The agent's own code and text are pushed first, then the general message, so the reason for
    // the refusal is kept along with it.
    TSL_PushStatus(Loc(60, 80), e.rc, 0, "%s", e.text);
    TSL_PushStatus(Loc(60, 70), -1, 0, "Agent attach was rejected!");
    return -1;
  }
  a.attached = 1;
  // The reply's sender is the agent, so its address is learned here. Session-wide commands and the
  // later release go to it.
  a.address[0] = hd.sender.w[0];
  a.address[1] = hd.sender.w[1];
  tdata::StoreAgent(s, slot, a);
  // Set only after the finished entry is stored; on any earlier return the destructor clears the
  // place.
  giveBack.keep = true;
  return 0;
}

// Ends the object's collection and then gives up its use of the agent. A release that cannot be
// sent is reported but does not stop the second step, and the result is still 0.
int TDATA_SendDetach(TDATA_OBJECT* o) {
  if (tdata::BadObject(o)) {
    TSL_PushStatus(Loc(20, 10), -1, 0, "Invalid Data Object passed to TDATA_SendDetach!");
    return -1;
  }
  if (tsess::Bad(o->session)) {
    TSL_PushStatus(Loc(20, 20), -1, 0, "Invalid Session Handle in Data Object passed to TDATA_SendDetach!");
    return -1;
  }
  o->attachId = {0, 0};
  if (tdata::SendCommand(o->session, "release", o->agent, o->number, &o->attachId) <= 0) {
    TSL_PushStatus(Loc(20, 30), -1, 0, "Error on SendMessage in TDATA_SendDetach!");
  }
  TDATA_DetachFromAgent(o->session, o);
  return 0;
}

// Counterpart of TDATA_AttachToAgent: the last user to leave releases the agent and waits for its
// status. With two objects on one agent, the first close stores a count of 1 and the second sends
// the release.
int TDATA_DetachFromAgent(HTSESS s, TDATA_OBJECT* o) {
  if (tsess::Bad(s) || tdata::BadObject(o)) return -1;
  if (Points(o->prefix) < 2) {
    TSL_PushStatus(Loc(65, 10), -1, 0, "Invalid QOR.AGENT %s in the DataObject %s!", o->prefix, o->name);
    return -1;
  }
  const int i = tdata::FindAgentByName(s, AgentName(*o));
  // The entry may already be gone, for example after TDATA_RemoveAgent, and then there is nothing
  // to release.
  if (i < 0) return 0;
  Agent a = tdata::LoadAgent(s, i);
  if (--a.users > 0) {
    tdata::StoreAgent(s, i, a);
    return 0;
  }
  // Cleared before the release is sent, so an agent that does not answer cannot hold its place.
  // The address needed below is still in the local copy.
  tdata::StoreAgent(s, i, Agent{});
  if (!a.attached) return 0;
  TMSG_CMDID id{};
  const TMSG_TRIPLE to{{a.address[0], a.address[1], 0}};
  if (tdata::SendCommand(s, "release ", to, o->number, &id) <= 0) {
    TSL_PushStatus(Loc(65, 50), -1, 0, "Error on SendMessage in TDATA_SendDetach!");
    return -1;
  }
  TIPC_MSG* r = TSESS_GetMessage(s, TMSGQ_BY_CMDID, &id, 1, 1, TSESS_GetTimeout(s));
  const auto rv = reinterpret_cast<intptr_t>(r);
  if (r == nullptr || rv == -2) {
    TSL_PushStatus(Loc(65, 40), -2, 0, "TDATA_SendDetach timed out!");
    return -2;
  }
  if (rv == -1) {
    TSL_PushStatus(Loc(65, 30), -1, 0, "Error on GetMessage for TDATA_SendDetach!");
    return -1;
  }
  tdata::Held held = tdata::Hold(r);
  const long type = TSESS_GetMessageType(r);
  // The same order as in the attach: type, conversion, then a length that covers a status.
  if (type != TMSG_TYPE_STATUS || TSESS_ConvertMessage(r, nullptr, 0) != 0 ||
      tsess::DataLength(TSESS_GetMessageHeader(r)) < TMSG_STATUS_BYTES) {
    TSL_PushStatus(Loc(65, 80), -1, 0, "Received invalid Message type!(%d)", static_cast<int>(type));
    return -1;
  }
  const TSL_STATUS e = tsess::DecodeStatus(TSESS_GetMessageData(r));
  if (e.rc != 0) {
    TSL_PushStatus(Loc(65, 90), e.rc, 0, "%s", e.text);
    TSL_PushStatus(Loc(65, 100), -1, 0, "Agent detach was rejected!");
    return -1;
  }
  return 0;
}

// Closes one handle and returns how many users the object still has, 0 for the last, or -1 for a
// bad handle. Only the last close ends the collection or closes the sources.
long TDATA_Close(HTDATA h) {
  if (tdata::BadHandle(h)) {
    TSL_PushStatus(Loc(5, 10), -1, 0, "Invalid Data Object handle passed to TDATA_Close!");
    return -1;
  }
  // Holds the object through the rest of the close, since DropHandle deletes the handle and with
  // it possibly the last other reference.
  std::shared_ptr<TDATA_OBJECT> o = h->object;
  --o->users;
  // Built now because the parameters it reads are deleted with the handle.
  const std::string text = InListText(*h, " - ");
  DropHandle(h);
  if (o->users > 0) {
    // The others keep the collection, so only this handle's in-lists are taken out of it. A
    // failure is reported, but the handle is closed all the same.
    if (!text.empty() && TDATA_SendAlter(o.get(), text.c_str()) != 0) {
      TSL_PushStatus(Loc(5, 40), -1, 0, "Error on TDATA_SendAlter!");
    }
    return o->users;
  }
  if (o->derived) {
    std::vector<HTDATA> sources;
    // The list is emptied before the first source closes, so the object does not point to deleted
    // handles in the meantime.
    sources.swap(o->sources);
    for (HTDATA src : sources) TDATA_Close(src);
  } else if (o->attached && !o->released) {
    TDATA_SendDetach(o.get());
    // Records that the collection has ended; code that meets the object later sees that no second
    // release is due.
    o->released = true;
  } else if (o->attached) {
    // Released by the agent: no "release" for the collection, but the agent loses a user.
    TDATA_DetachFromAgent(o->session, o.get());
  }
  return 0;
}

int TDATA_CloseAll(HTSESS s) {
  if (tsess::Bad(s)) return -1;
  // Derived objects close their sources themselves, so take the table afresh each time.
  for (;;) {
    std::vector<HTDATA> open = tdata::Handles(s);
    if (open.empty()) break;
    // Prefers a handle that is not a source. Closing a source first would leave its derived object
    // with a pointer to a deleted handle; the first entry is taken only when nothing but sources
    // is left.
    HTDATA top = open.front();
    for (HTDATA h : open) {
      if (h->target.callback != tdata::SourceNotify) {
        top = h;
        break;
      }
    }
    TDATA_Close(top);
  }
  // Entries that the closes left behind are cleared without a command to their agents.
  for (int i = 0; i < static_cast<int>(s->agents.size()); ++i) tdata::StoreAgent(s, i, Agent{});
  return 0;
}

// The pointer is borrowed: it lasts only while some handle still holds the object, so do not keep
// it past a close.
TDATA_OBJECT* TDATA_GetObject(HTDATA h) { return tdata::BadHandle(h) ? nullptr : h->object.get(); }

namespace {

// Gives the handle an object of its own with the new interval.
int SplitObject(HTDATA h, long seconds) {
  std::shared_ptr<TDATA_OBJECT> old = h->object;
  HTSESS s = old->session;
  // Copies everything, then resets what is tied to the old collection. A field added to
  // TDATA_OBJECT is copied as well, so check here whether it must be reset.
  auto n = std::make_shared<TDATA_OBJECT>(*old);
  n->number = ++s->dataObjectCount;
  // Number 9 and 60 seconds give "Q.A.CPU.9.60". It cannot end in ".s", so later opens without an
  // interval do not join this object.
  n->key = n->taggedPath + "." + std::to_string(n->number) + "." + std::to_string(seconds);
  n->users = 1;
  n->refresh = static_cast<int32_t>(seconds);
  n->attached = false;
  n->released = false;
  n->attachId = {0, 0};
  n->pending = false;
  // The copied handles belong to the old object, which still uses them and will close them itself.
  n->sources.clear();
  // The copied pointer leads into the old object's dictionary buffer and would dangle once that
  // object goes, so it is set to the copy's own buffer.
  if (n->derived) n->dict = n->builtDict.empty() ? nullptr : reinterpret_cast<const TDICT*>(n->builtDict.data());
  const TMSG_CMDID oldId = h->entryCmdId;
  h->object = n;
  --old->users;
  // A split that fails leaves the handle on the object it had, which keeps delivering.
  auto undo = [&] {
    h->object = old;
    ++old->users;
    h->entryCmdId = oldId;
    return -1;
  };
  if (n->derived) {
    // The interval is passed as an open parameter, so the sources are opened as new objects at
    // that rate and do not join the ones the old object uses.
    const std::string parms = "REFRESH = " + std::to_string(seconds) + ";" + n->parms;
    if (OpenSources(s, *n, parms) != 0) return undo();
    for (HTDATA src : n->sources) TDATA_ReserveInstances(src, n->capacity, 1);
    return 0;
  }
  std::string options = InListText(*h, " + ");
  if (!options.empty()) options += " ; ";
  options += "REFRESH = " + std::to_string(seconds);
  if (TDATA_SendAttach(n.get(), options.c_str()) != 0) {
    TSL_PushStatus(Loc(90, 10), -1, 0, "Error on TDATA_SendAttach!");
    return undo();
  }
  // Set only after the attach was sent. Until then the undo path can drop the new object with no
  // collection to end.
  n->attached = true;
  h->entryCmdId = n->attachId;
  return 0;
}

}  // namespace

namespace {

int SetIntervalBody(HTDATA h, long seconds) {
  if (tdata::BadHandle(h)) return -1;
  if (seconds < 0) {
    TSL_PushStatus(Loc(85, 10), -1, 0, "Can't yet handle a negative interval!");
    return -1;
  }
  TDATA_OBJECT& o = *h->object;
  if (!tdata::HasTable(o.session)) {
    TSL_PushStatus(Loc(85, 20), -1, 0, "Error getting DataObject table from hSess!");
    return -1;
  }
  // Other handles share the object and must keep their rate, so this handle gets an object of its
  // own. With a single user the object is changed in place.
  if (o.users > 1) return SplitObject(h, seconds);
  if (o.derived) {
    for (size_t i = 0; i < o.sources.size(); ++i) {
      // A source that is shared with others is split in its turn, so their rate stays as it is
      // too.
      if (TDATA_SetInterval(o.sources[i], seconds) != 0) {
        for (size_t j = 0; j < i; ++j) TDATA_SetInterval(o.sources[j], o.refresh);
        TSL_PushStatus(Loc(85, 30), -1, 0, "Error changing interval for derived dataobject!");
        return -1;
      }
    }
  } else {
    TMSG_CMDID id{};
    // The text is like "set refresh 30 seconds". The agent's answer is not awaited; the new
    // interval is recorded as soon as the command is sent.
    if (tdata::SendCommand(o.session, "set refresh " + std::to_string(seconds) + " seconds", o.agent, o.number, &id) <= 0) {
      TSL_PushStatus(Loc(85, 50), -1, 0, "Error on SendMessage in TDATA_SetInterval!");
      return -1;
    }
  }
  const size_t dot = o.key.rfind('.');
  if (dot == std::string::npos) {
    TSL_PushStatus(Loc(85, 50), -1, 0, "Error changing dataobject ID!");
    return -1;
  }
  // Replaces the last part of the key: with 30 seconds "Q.A.CPU.s" becomes "Q.A.CPU.30" and
  // "Q.A.CPU.7.60" becomes "Q.A.CPU.7.30". An object that was open to sharing is thus no longer
  // found by FindShared.
  o.key = o.key.substr(0, dot + 1) + std::to_string(seconds);
  o.refresh = static_cast<int32_t>(seconds);
  return 0;
}

}  // namespace

int TDATA_SetInterval(HTDATA h, long seconds) {
  return tsl::NoThrow(Loc(85, 60), "TDATA_SetInterval", -1, [&] { return SetIntervalBody(h, seconds); });
}

int TDATA_SetSynchInterval(HTSESS s, const char* agentName, long seconds) {
  if (tsess::Bad(s)) return -1;
  // Kept even when a command below fails; later agent attaches put this value in their text.
  s->synchInterval = static_cast<int32_t>(seconds);
  // With a name, one command carrying that name goes to the session's own first address word.
  // Without one, each attached agent gets the command directly.
  if (agentName != nullptr) {
    TMSG_CMDID id{};
    const TMSG_TRIPLE qor{{s->own.w[0], 0, 0}};
    if (tdata::SendCommand(s, "set " + std::string(agentName) + " synch " + std::to_string(seconds) + " seconds", qor, 0,
                           &id) <= 0) {
      TSL_PushStatus(Loc(45, 10), -1, 0, "Error on SendMessage in TDATA_SetSynchInterval!");
      return -1;
    }
    return 0;
  }
  for (int i = 0; i < static_cast<int>(s->agents.size()); ++i) {
    const Agent a = tdata::LoadAgent(s, i);
    if (!a.inUse || !a.attached) continue;
    TMSG_CMDID id{};
    const TMSG_TRIPLE to{{a.address[0], a.address[1], 0}};
    if (tdata::SendCommand(s, "set synch " + std::to_string(seconds) + " sec", to, 0, &id) <= 0) {
      TSL_PushStatus(Loc(45, 10), -1, 0, "Error on SendMessage in TDATA_SetSynchInterval!");
      // Stops at the first agent that cannot be reached, while those before it already have the
      // new value.
      return -1;
    }
  }
  return 0;
}

long TDATA_GetSynchInterval(HTSESS s) { return tsess::Bad(s) ? -1 : s->synchInterval; }

namespace {

// suspend, resume and now: to one object's agent, or to every attached agent.
long SessionCall(HTSESS s, HTDATA h, const char* text, const char* name, long base) {
  const char* lower = text;  // the command word as sent
  // With a handle, the session is taken from its object and s is not looked at; a null handle
  // means the whole session.
  if (h != nullptr) {
    if (tdata::BadHandle(h)) {
      TSL_PushStatus(base + 10, -1, 0, "Invalid Data Object passed to TDATA_%s!", name);
      return -1;
    }
    TDATA_OBJECT& o = *h->object;
    if (tsess::Bad(o.session)) {
      TSL_PushStatus(base + 20, -1, 0, "Invalid Session Handle in Data Object passed to TDATA_%s!", name);
      return -1;
    }
    if (o.derived) {
      // A derived object has no collection of its own, so the command goes to its sources, at any
      // depth. It stops at the first failure, and sources before that have already received it.
      for (HTDATA src : o.sources) {
        if (SessionCall(o.session, src, text, name, base) != 0) {
          TSL_PushStatus(base + 30, -1, 0, "Error on Recursive call to TDATA_%s!", name);
          return -1;
        }
      }
      return 0;
    }
    // The id of this command replaces the one kept from the attach or the last alter.
    if (tdata::SendCommand(o.session, lower, o.agent, o.number, &o.attachId) <= 0) {
      TSL_PushStatus(base + 40, -1, 0, "Error on SendMessage in TDATA_%s!", name);
      return -1;
    }
    return 0;
  }
  if (tsess::Bad(s)) {
    TSL_PushStatus(base + 20, -1, 0, "Invalid Session Handle in Data Object passed to TDATA_%s!", name);
    return -1;
  }
  bool any = false;
  for (int i = 0; i < static_cast<int>(s->agents.size()); ++i) {
    const Agent a = tdata::LoadAgent(s, i);
    if (!a.inUse) continue;
    // Counts an entry in use even when it is not attached yet; it gets no command, but it keeps
    // the notice below from being pushed.
    any = true;
    if (!a.attached) continue;
    TMSG_CMDID id{};
    const TMSG_TRIPLE to{{a.address[0], a.address[1], 0}};
    if (tdata::SendCommand(s, lower, to, 0, &id) <= 0) {
      TSL_PushStatus(base + 50, -1, 0, "Error on SendMessage in TDATA_%s!",
                     std::strcmp(name, "Now") == 0 ? "now" : name);
      return -1;
    }
  }
  // Having no agents is not a failure: the notice carries code 0 and the call returns 0.
  if (!any) TSL_PushStatus(base + 60, 0, 0, "No agent table found for %s!", lower);
  return 0;
}

}  // namespace

// These three differ only in the command word, the name used in messages and the base location to
// which SessionCall adds its step.
int TDATA_Suspend(HTSESS s, HTDATA h) { return static_cast<int>(SessionCall(s, h, "suspend", "Suspend", Loc(35, 0))); }
int TDATA_Resume(HTSESS s, HTDATA h) { return static_cast<int>(SessionCall(s, h, "resume", "Resume", Loc(40, 0))); }
int TDATA_Now(HTSESS s, HTDATA h) { return static_cast<int>(SessionCall(s, h, "now", "Now", Loc(30, 0))); }

// Forgets the agent without sending it a release, whatever its user count. Objects that still use
// it find no entry when they close and skip the agent release. An unknown name is not an error.
int TDATA_RemoveAgent(HTSESS s, const char* agentName) {
  if (tsess::Bad(s)) return -1;
  const int i = tdata::FindAgentByName(s, agentName != nullptr ? agentName : "");
  if (i >= 0) tdata::StoreAgent(s, i, Agent{});
  return 0;
}

// Gives 0 for a bad session, for an unknown agent and for one whose attach is still waiting for
// its answer.
int TDATA_IsAgentAttached(HTSESS s, const char* agentName) {
  if (tsess::Bad(s)) return 0;
  const int i = tdata::FindAgentByName(s, agentName != nullptr ? agentName : "");
  return i < 0 ? 0 : tdata::LoadAgent(s, i).attached;
}

// Stored for the session, so it applies to all its handles that are notified through a window.
int TDATA_SetNotifyMessage(HTSESS s, long message) {
  if (tsess::Bad(s)) return -1;
  s->windowMessage = static_cast<int32_t>(message);
  return 0;
}

// Passes an event on in the way chosen at open. The mode decides which member of target is called,
// so the two must have been set to match; a null target drops the event and still returns 0. The
// handle is not used again after the call; keep it so, as a callback may close it.
int TDATA_NotifyUser(HTDATA h, long event) {
  if (tdata::BadHandle(h)) return -1;
  switch (h->mode) {
    case TDATA_NOTIFY_CALLBACK:
      if (h->target.callback != nullptr) h->target.callback(h, event);
      break;
    case TDATA_NOTIFY_WINDOW:
      if (h->target.window != nullptr)
        h->target.window(h->target.context, h->object->session->windowMessage, h, event);
      break;
    default:
      // Any other mode value belongs to the caller and is handed back with the event.
      if (h->target.callbackMode != nullptr) h->target.callbackMode(h, event, h->mode);
      break;
  }
  return 0;
}

// Copies the address kept in the object, which may differ from the entry in the session's agent
// table. out needs room for three words.
int TDATA_GetAgentAddress(HTDATA h, int32_t out[3]) {
  if (tdata::BadHandle(h) || out == nullptr) return -1;
  for (int i = 0; i < 3; ++i) out[i] = h->object->agent.w[i];
  return 0;
}

// Notes that the agent has ended the collection itself. The last TDATA_Close then sends no
// "release" for the object and only gives up its use of the agent.
int TDATA_SetReleased(HTDATA h) {
  if (tdata::BadHandle(h)) return -1;
  h->object->released = true;
  return 0;
}
