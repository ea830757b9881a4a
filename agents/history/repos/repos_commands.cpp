// The repository's commands: lists, maintenance of collections and entities, start and
// stop, resolve, query and the version.
#include <strings.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "history/tstore_iter.h"
#include "repos/trepos.h"
#include "repos_internal.h"
#include "tagent/frame.h"
#include "tagent/sender.h"
#include "tsl/clock.h"
#include "tsl/entity.h"
#include "tsl/parms.h"
#include "tsl/result.h"
#include "tsl/status.h"
#include "tsl/strings.h"
#include "tsl/times.h"

using namespace trepos;

namespace trepos {

// Returns 1 once the status is on its way and -1 when the send fails, the same convention
// TREPOS_Command passes back to its caller. The location identifies in the status which command
// was answered.
int ReplyOk(TREPOS_STATE* st, TIPC_MSG* request, long location, const TMSG_TRIPLE& from) {
  TSL_STATUS ok{};
  TSL_FillStatus(&ok, location, 0, 0, "OK");
  if (TSESS_SendStatus(st->session, request, &ok, &from) != 0) return -1;
  return 1;
}

// Answers a failed request with the statuses pushed so far, so a caller pushes its own status
// before coming here. The result is 1 because a refusal is still a handled request.
int ReplyStack(TREPOS_STATE* st, TIPC_MSG* request, const TMSG_TRIPLE& from) {
  TSESS_SendStatusStack(st->session, request, &from, 0);
  TSL_PrintStatusToLog(st->log, 7, 1);
  return 1;
}

// The reply goes to the header's sender and carries the destination's object id in its own
// address, so it appears to come from the object that was asked. Without a readable header there
// is nobody to answer, hence the early -1.
int SendVersion(TREPOS_STATE* st, TIPC_MSG* request) {
  TMSG_HEADER h{};
  TMSG_TRIPLE to{};
  if (TMSG_ReadHeader(TSESS_GetMessageHeader(request), &h) != 0) return -1;
  TMSG_GetDestination(TSESS_GetMessageHeader(request), 0, &to);
  unsigned char data[16];
  // The four words land at offsets 0, 4, 8 and 12 and so fill the 16 bytes exactly; another
  // version word would need a larger buffer.
  for (int i = 0; i < 4; ++i) tsl::Store32(data, 4 * static_cast<size_t>(i), TREPOS_VERSION_WORDS[i]);
  const TMSG_TRIPLE from = OwnAddress(st, to.w[2]);
  TMSG* reply = TMSG_BuildMessage(TMSG_TYPE_VERSION, &h.cmdId, nullptr, &from, 1, &h.sender, sizeof data, data);
  if (reply == nullptr || TSESS_SendBuiltMessage(st->session, reply, st->sendTimeoutMs) <= 0) {
    TSL_PushStatus(13020031, -1, 0, "Error sending agent version to user");
    return -1;
  }
  return 1;
}

}  // namespace trepos

namespace {

// For "  ab " the first kept character is at 2 and the last at 3, so two characters are taken. A
// blank text must return early, because substr with npos as its start throws.
std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// The first word of text ended by one of the stops, and the rest after it.
std::string Word(const std::string& text, const char* stops, std::string* rest) {
  // Trimming first keeps a leading blank from ending the word at once. The rest still begins with
  // the stop itself: "STORE ORA1.X" gives "STORE" and " ORA1.X". A text without a stop is all word
  // and leaves an empty rest.
  const std::string t = Trim(text);
  const size_t e = t.find_first_of(stops);
  if (rest != nullptr) *rest = e == std::string::npos ? std::string() : t.substr(e);
  return t.substr(0, e);
}

// A word that is a beginning of keyword, at least minimum letters long.
bool Abbrev(const std::string& word, const char* keyword, size_t minimum) {
  // With "ENTITY" and a minimum of 3, "ent" and "ENTITY" match in either case, while "EN" is too
  // short and "ENTITYX" too long. A minimum of 0 also accepts the empty word, which List uses for
  // its default.
  return word.size() >= minimum && word.size() <= std::strlen(keyword) &&
         strncasecmp(word.c_str(), keyword, word.size()) == 0;
}

// What the command handlers need to answer a message, read once. The third word of the destination
// is the object id a command is aimed at, or 0 when the object is given by name in the text.
struct Request {
  TIPC_MSG* msg;
  TMSG_HEADER h{};
  TMSG_TRIPLE to{};
  TMSG_TRIPLE from{};  // the agent's address with the destination's object id
};

Request Read(TREPOS_STATE* st, TIPC_MSG* msg) {
  Request r{msg};
  TMSG_ReadHeader(TSESS_GetMessageHeader(msg), &r.h);
  TMSG_GetDestination(TSESS_GetMessageHeader(msg), 0, &r.to);
  // Replies built from this request go out under the object id it was sent to, so the sender sees
  // them come from the object it addressed.
  r.from = OwnAddress(st, r.to.w[2]);
  return r;
}

// ---- lists ----

struct Column {
  // Describes one column of a list. The size is the number of bytes the value takes in a row and
  // so fixes the offsets; the width only goes into the dictionary. A null label means the name
  // serves as label too.
  const char* name;
  const char* label;
  int32_t type, size, width;
};

// Builds a table as two matching buffers: a dictionary that describes the columns and a result
// that holds fixed-length rows. Both use the same offsets, so a row can be read only with the
// dictionary of the same object. Rows are addressed by index because Add may move the buffer.
class Rows {
 public:
  explicit Rows(const std::vector<Column>& cols) : cols_(cols) {
    for (const Column& c : cols) {
      // Columns follow each other without padding: sizes 4, 64 and 32 give offsets 0, 4 and 68 and
      // a length of 100. The offset must be taken before the length grows.
      offsets_.push_back(length_);
      length_ += c.size;
    }
  }
  int32_t length() const { return length_; }
  // Divides by the row length, so a table needs at least one column of non-zero size.
  size_t count() const { return data_.size() / static_cast<size_t>(length_); }
  size_t Add() {
    // New rows are zeroed. A column nobody sets therefore reads as 0 or as an empty string, and
    // Text relies on the zeros for its terminator.
    data_.resize(data_.size() + static_cast<size_t>(length_), 0);
    return count() - 1;
  }
  // Serves the LONG and the TIME_T columns alike, as both take 4 bytes.
  void Long(size_t row, size_t col, int32_t v) { tsl::Store32(data_.data(), row * length_ + offsets_[col], v); }
  void Text(size_t row, size_t col, const std::string& v) {
    // One byte is held back so that the last one keeps its zero: a 16-byte column takes at most 15
    // characters and longer values are cut. Nothing is cleared first, so a cell should be written
    // once only.
    const size_t n = std::min<size_t>(v.size(), static_cast<size_t>(cols_[col].size - 1));
    std::memcpy(data_.data() + row * length_ + offsets_[col], v.data(), n);
  }
  // second: the header's third word; formatted: LONG columns with format 5.
  std::vector<unsigned char> Dictionary(int32_t second, bool formatted) const {
    std::vector<unsigned char> d(tsl::DictSize(static_cast<long>(cols_.size())), 0);
    tsl::Store32(d.data(), 0, static_cast<int32_t>(cols_.size()));
    tsl::Store32(d.data(), 4, 1);
    tsl::Store32(d.data(), 8, second);
    tsl::Store32(d.data(), 12, 1);
    for (size_t i = 0; i < cols_.size(); ++i) {
      // The column records stand one after another behind the header, in the order the columns
      // were given to the constructor.
      unsigned char* c = d.data() + tsl::kDictHeaderSize + tsl::kDictColumnSize * i;
      const Column& col = cols_[i];
      tsl::Store32(c, 0, col.type);
      tsl::Store32(c, 4, col.type == TSL_TYPE_LONG && formatted ? 5 : 0);
      tsl::Store32(c, 12, col.size);
      tsl::Store32(c, 16, col.width);
      // The reader finds a value in the row by this offset, so it must be the one Long and Text
      // write to.
      tsl::Store32(c, 28, offsets_[i]);
      // At most one byte less than the field is copied; the zeroed buffer supplies the terminator.
      // The label below is treated the same way.
      std::memcpy(c + tsl::kColNameOffset, col.name, std::min(std::strlen(col.name), tsl::kColNameSize - 1));
      const char* label = col.label != nullptr ? col.label : col.name;
      std::memcpy(c + tsl::kColLabelOffset, label, std::min(std::strlen(label), tsl::kColLabelSize - 1));
    }
    return d;
  }
  // Lays out 8 bytes with the block count 1 and the time, then one block header with the row
  // count, the row length and the time again, then the rows themselves. A table without rows still
  // gives a well-formed block with a count of 0.
  std::vector<unsigned char> Result() const {
    const int32_t now = static_cast<int32_t>(TSL_ClockNow());
    std::vector<unsigned char> r(8 + tsl::kBlockHeaderSize + data_.size(), 0);
    tsl::Store32(r.data(), 0, 1);
    tsl::Store32(r.data(), 4, now);
    tsl::Store32(r.data(), 8, 0);
    tsl::Store32(r.data(), 12, static_cast<int32_t>(count()));
    tsl::Store32(r.data(), 16, length_);
    tsl::Store32(r.data(), 20, now);
    // An empty vector may return a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!data_.empty()) std::memcpy(r.data() + 8 + tsl::kBlockHeaderSize, data_.data(), data_.size());
    return r;
  }

 private:
  std::vector<Column> cols_;
  std::vector<int32_t> offsets_;
  int32_t length_ = 0;
  std::vector<unsigned char> data_;
};

// Answers with two messages under the same command id: first the dictionary, then the rows it
// describes. The result is not sent when the dictionary could not be, and either failure pushes a
// status and returns -1.
int SendList(TREPOS_STATE* st, const Request& rq, const std::vector<unsigned char>& dict,
             const std::vector<unsigned char>& result) {
  TMSG_CMDID id = rq.h.cmdId;
  if (TSESS_SendMessage(st->session, TMSG_TYPE_DICT, &id, &rq.from, 1, &rq.h.sender, static_cast<long>(dict.size()),
                        dict.empty() ? nullptr : dict.data(), st->sendTimeoutMs) <= 0) {
    TSL_PushStatus(13020030, -1, 0, "Error sending return message to user");
    return -1;
  }
  // Taken afresh from the request, since the first send was given a pointer to id and the second
  // must go out under the same command id.
  id = rq.h.cmdId;
  if (TSESS_SendMessage(st->session, TMSG_TYPE_RESULT, &id, &rq.from, 1, &rq.h.sender,
                        static_cast<long>(result.size()), result.empty() ? nullptr : result.data(),
                        st->sendTimeoutMs) <= 0) {
    TSL_PushStatus(13020031, -1, 0, "Error sending return message to user");
    return -1;
  }
  return 1;
}

constexpr int32_t L = TSL_TYPE_LONG, S = TSL_TYPE_STRING, T = TSL_TYPE_TIME_T;

// Joins the names of the numeric columns with commas. Columns of other types are passed over, and
// a null dictionary gives an empty list.
std::string FieldsOf(const TDICT* d) {
  std::string out;
  if (d == nullptr) return out;
  for (int32_t i = 0; i < tsl::DictColumnCount(d); ++i) {
    const TDICTCOL* c = tsl::DictColumn(d, i);
    if (tsl::ColType(c) != TSL_TYPE_LONG && tsl::ColType(c) != TSL_TYPE_DOUBLE) continue;
    const std::string name = tsl::ColName(c);
    // Counts the comma as well and stops before a name that does not fit, so the list never ends
    // in half a name. With 250 characters present a 5-letter name would make 256 and is left out.
    // The 255 matches the 256-byte Fields column less its terminator.
    if (out.size() + (out.empty() ? 0 : 1) + name.size() > 255) break;
    out += (out.empty() ? "" : ",") + name;
  }
  return out;
}

// First and last time stamps and the count of a store.
void CatalogRow(TSTORE* store, Rows& rows, size_t row) {
  TSTORE_ITERATOR* begin = TSTORE_getBeginIterator(store, 0);
  TSTORE_ITERATOR* end = TSTORE_getEndIterator(store, 0);
  // Equal iterators mean an empty store; both time stamps then stay 0. The column numbers 3 to 6
  // used here belong to the CATALOG table in List and must change together with it.
  if (begin != nullptr && end != nullptr && !begin->equals(begin, end)) {
    if (TRESULT* r = begin->current(begin)) rows.Long(row, 3, static_cast<int32_t>(TRESULT_getTimeStamp(r)));
    // The end iterator stands behind the last record, so it has to step back before it can give
    // one.
    end->previous(end);
    if (TRESULT* r = end->current(end)) rows.Long(row, 4, static_cast<int32_t>(TRESULT_getTimeStamp(r)));
  }
  if (begin != nullptr) begin->free(begin);
  if (end != nullptr) end->free(end);
  const long n = TSTORE_getCollectionCount(store);
  // A count that could not be had comes back negative and is shown as 0.
  rows.Long(row, 5, static_cast<int32_t>(n < 0 ? 0 : n));
  rows.Text(row, 6, FieldsOf(TSTORE_GetStoreDictionary(store)));
  // Statuses left by reading the store must not travel with a later reply, because a store that
  // reads poorly does not make the list fail.
  TSL_ResetStatus(0);
}

// Picks the table by the first word, fills it and sends it. Each failure has pushed a status and
// returns -1, which TREPOS_Command turns into a reply with the status stack.
int List(TREPOS_STATE* st, const Request& rq, const std::string& args) {
  std::string rest;
  const std::string word = Word(args, " \t;", &rest);
  int kind = 0;
  // The minimum of 0 makes STORES the default for a LIST without an object. The three words start
  // with different letters, so one letter is enough to tell them apart.
  if (Abbrev(word, "STORES", 0)) kind = 1;
  else if (Abbrev(word, "CATALOG", 1)) kind = 2;
  else if (Abbrev(word, "ENTITIES", 1)) kind = 3;
  if (kind == 0) {
    TSL_PushStatus(13090099, -1, 0, "Invalid list object");
    return -1;
  }
  // The rest still starts with the character that ended the word. The smart pointer frees the list
  // on every way out of the function.
  std::unique_ptr<TPARMLIST, int (*)(TPARMLIST*)> parms(TSL_ParmAlloc(rest.c_str()), TSL_ParmFree);
  if (!parms) {
    TSL_PushStatus(13090010, -1, 0, "Cannot allocate parms");
    return -1;
  }
  char entity[257] = {};
  // ENTITY is optional, so it is read only when it has a value; a negative result then is a real
  // error and not just a missing parameter.
  if (TSL_ParmGetValCount(parms.get(), "ENTITY") > 0 && TSL_ParmGetVal(parms.get(), "ENTITY", 0, entity, 257) < 0) {
    TSL_PushStatus(13090010, -1, 0, "Error parsing entity parm");
    return -1;
  }
  const std::string only = Field(entity, sizeof entity);
  // An id of 0 marks a table slot that holds no collection. Without an ENTITY parameter all the
  // others pass; with one, the name must match in full, upper and lower case being equal.
  const auto wanted = [&](const TREPOS_COLLECTION& c) {
    return c.id != 0 && (only.empty() || TSL_strcmpi(Entity(c).c_str(), only.c_str()) == 0);
  };
  if (kind == 1) {
    // The numbers used in the loop below are positions in this table. Inserting a column here
    // shifts all calls behind it.
    Rows rows({{"Obj", nullptr, L, 4, 3},          {"Entity", nullptr, S, 64, 20},    {"Name", nullptr, S, 32, 20},
               {"Collection", nullptr, S, 128, 32}, {"StoreType", "SType", L, 4, 5}, {"Path", nullptr, S, 128, 32},
               {"Refresh", nullptr, S, 16, 10},    {"Partition", nullptr, S, 16, 10}, {"Retain", nullptr, L, 4, 6},
               {"Enabled", nullptr, L, 4, 7},      {"KeepOpen", nullptr, L, 4, 8},   {"LastCollect", nullptr, T, 4, 24},
               {"OverDueTimeout", nullptr, S, 16, 16}, {"Status", nullptr, L, 4, 6}});
    for (const auto& c : st->table) {
      if (!wanted(c)) continue;
      const size_t r = rows.Add();
      rows.Long(r, 0, c.id);
      rows.Text(r, 1, Entity(c));
      rows.Text(r, 2, Name(c));
      rows.Text(r, 3, Field(c.def.collectionName, 32));
      rows.Long(r, 4, c.def.storeType);
      rows.Text(r, 5, Path(c));
      rows.Text(r, 6, Field(c.def.refreshInterval, 16));
      rows.Text(r, 7, Field(c.def.partitionInterval, 16));
      rows.Long(r, 8, c.def.partitionsToRetain);
      rows.Long(r, 9, c.def.enabled);
      rows.Long(r, 10, c.def.keepOpen);
      rows.Long(r, 11, c.lastCollect);
      rows.Text(r, 12, Field(c.def.overdueTimeout, 16));
      rows.Long(r, 13, c.status);
    }
    return SendList(st, rq, rows.Dictionary(1, true), rows.Result());
  }
  if (kind == 2) {
    Rows rows({{"Entity", nullptr, S, 64, 20},       {"Name", nullptr, S, 32, 20},
               {"Collection", nullptr, S, 128, 32},  {"FirstCollect", nullptr, T, 4, 24},
               {"LastCollect", nullptr, T, 4, 24},   {"NumCollects", nullptr, L, 4, 24},
               {"Fields", nullptr, S, 256, 30},      {"RowIDs", nullptr, S, 1024, 30}});
    std::vector<const TREPOS_COLLECTION*> failed;
    for (const auto& c : st->table) {
      if (!wanted(c)) continue;
      TSTORE* store = c.store;
      // A store that is already open is used as it is. Otherwise it is opened just for this row,
      // and only after a check that it exists.
      if (store == nullptr) store = TSTORE_Exists(Path(c).c_str()) ? TSTORE_Open(Path(c).c_str(), 0, nullptr) : nullptr;
      if (store == nullptr) {
        // One store that cannot be opened must not fail the whole catalog, so its statuses are
        // dropped and the list goes on.
        TSL_ResetStatus(0);
        failed.push_back(&c);
        continue;
      }
      const size_t r = rows.Add();
      rows.Text(r, 0, Entity(c));
      rows.Text(r, 1, Name(c));
      rows.Text(r, 2, Field(c.def.collectionName, 32));
      CatalogRow(store, rows, r);
      // Closes only what was opened for this row. The collection's own store is still in use by it
      // and has to stay open.
      if (store != c.store) TSTORE_Close(store);
    }
    // Rows of stores that cannot be read stay zero and come last.
    for (size_t i = 0; i < failed.size(); ++i) rows.Add();
    return SendList(st, rq, rows.Dictionary(1, false), rows.Result());
  }
  Rows rows({{"Type", nullptr, L, 4, 4},          {"QOR", nullptr, S, 32, 24},         {"EntityID", "Entity ID", S, 64, 24},
             {"Remote", nullptr, L, 4, 6},        {"Version", nullptr, S, 32, 16},     {"ConnectString", "Connect String", S, 32, 24},
             {"PublicUser", "Pub User", S, 32, 16}, {"Attributes", nullptr, S, 32, 16}, {"StdRule", nullptr, L, 4, 7},
             {"StdStore", nullptr, L, 4, 8}});
  // This list comes from the configuration and not from the collection table, so entities without
  // a single store are shown too.
  for (const std::string& name : NameList(st->cfg, "Entities")) {
    const std::string key = "ENTITIES/" + name;
    const size_t r = rows.Add();
    rows.Long(r, 0, ReadLong(st->cfg, key, "TYPE", 0));
    // Splits at the first dot: "QOR1.LINUX.H1" gives QOR1 and LINUX.H1. A name without a dot
    // belongs to this repository's own QOR. MaintainObject splits at the last dot instead, because
    // there a store name follows the entity.
    const size_t dot = name.find('.');
    rows.Text(r, 1, dot == std::string::npos ? st->qorName : name.substr(0, dot));
    rows.Text(r, 2, dot == std::string::npos ? name : name.substr(dot + 1));
    rows.Long(r, 3, ReadLong(st->cfg, key, "REMOTE", 0));
    const char* texts[4] = {"VERSION", "CONNECTSTRING", "PUBLICUSERID", "ATTRIBUTES"};
    for (int i = 0; i < 4; ++i) {
      char v[33] = {};
      TSL_CfgRead(st->cfg, key.c_str(), texts[i], T_STRING, 32, "None Specified", v, nullptr);
      // The four texts fill columns 4 to 7, so their order in the array must follow the table
      // above.
      rows.Text(r, 4 + static_cast<size_t>(i), Field(v, 32));
    }
    rows.Long(r, 8, ReadLong(st->cfg, key, "STDRULE", 0));
    rows.Long(r, 9, ReadLong(st->cfg, key, "STDSTORE", 0));
  }
  return SendList(st, rq, rows.Dictionary(2, true), rows.Result());
}

// ---- maintenance ----

int Interval(const std::string& value, long location, const char* what, char* text, size_t size, int32_t* seconds,
             bool setSeconds) {
  std::string rest;
  const std::string number = Word(value, " \t", &rest);
  const long s = TSL_ConvertTimeToSeconds(number.c_str(), Trim(rest).c_str());
  if (s < 0 || value.size() >= size) {
    TSL_PushStatus(location, -1, 0, what, value);
    return -1;
  }
  Fill(text, size, value);
  // The seconds are updated only for a collection that is already loaded; for a new one just the
  // text is kept.
  if (setSeconds) *seconds = static_cast<int32_t>(s);
  return 0;
}

}  // namespace

namespace trepos {

// Applies the options straight to c, in the order given. When one is refused, those before it have
// already been applied. The write flag changes only if TEMPORARY or PERMANENT appears, so the
// caller sets the default, and the last of the two wins.
int ApplyStoreOptions(TREPOS_COLLECTION& c, const std::string& text, bool loaded, bool* write) {
  std::unique_ptr<TPARMLIST, int (*)(TPARMLIST*)> parms(TSL_ParmAlloc(text.c_str()), TSL_ParmFree);
  if (!parms) {
    TSL_PushStatus(13080100, -1, 0, "Cannot allocate parms");
    return -1;
  }
  for (long i = 0; i < TSL_ParmGetParmCount(parms.get()); ++i) {
    char nameBuf[64] = {};
    TSL_ParmGetParmName(parms.get(), i, nameBuf, sizeof nameBuf);
    const std::string name = Field(nameBuf, sizeof nameBuf);
    std::vector<char> buf(1024, 0);
    std::string value;
    // An option without a value, such as ENABLE, leaves the value empty and is not an error here;
    // the branches that need one check it themselves.
    if (TSL_ParmGetValCountByIdx(parms.get(), i) > 0 && TSL_ParmGetValByIdx(parms.get(), i, 0, buf.data(), 1024) >= 0)
      value = Trim(std::string(buf.data(), strnlen(buf.data(), buf.size())));
    // Option names must be written in full, in either case; the abbreviations allowed for object
    // types do not apply.
    const auto is = [&](const char* k) { return strcasecmp(name.c_str(), k) == 0; };
    if (is("PATH")) {
      // The path must pass TREPOS_PathInsideData and leave room for the terminator before it
      // replaces the old one.
      if (!TREPOS_PathInsideData(value) || value.size() >= sizeof c.def.path) {
        TSL_PushStatus(13080065, -1, 0, "Invalid path %s specified", value);
        return -1;
      }
      Fill(c.def.path, sizeof c.def.path, value);
    } else if (is("COLLECTION")) {
      if (value.empty() || value.size() >= sizeof c.def.collectionName) {
        TSL_PushStatus(13080066, -1, 0, "Invalid collection %s specified", value);
        return -1;
      }
      Fill(c.def.collectionName, sizeof c.def.collectionName, value);
    } else if (is("TYPE")) {
      if (strcasecmp(value.c_str(), "STD") != 0) {
        TSL_PushStatus(13080060, -1, 0, "Invalid type %s specified", value);
        return -1;
      }
      c.def.storeType = TSTORE_TYPE_STANDARD;
    } else if (is("REFRESH")) {
      if (Interval(value, 13080070, "Invalid refresh interval %s specified", c.def.refreshInterval, 16,
                   &c.refreshSeconds, loaded) != 0)
        return -1;
    } else if (is("PARTITION")) {
      if (Interval(value, 13080080, "Invalid partition interval %s specified", c.def.partitionInterval, 16,
                   &c.partitionSeconds, loaded) != 0)
        return -1;
    } else if (is("OVERDUETIMEOUT")) {
      if (Interval(value, 13080085, "Invalid overdue timeout %s specified", c.def.overdueTimeout, 16,
                   &c.overdueSeconds, loaded) != 0)
        return -1;
    } else if (is("RETAIN")) {
      c.def.partitionsToRetain = static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10));
    } else if (is("ENABLE")) {
      // Changes only the flag in the definition. Running collections are started and stopped by
      // StartStop.
      c.def.enabled = 1;
    } else if (is("DISABLE")) {
      c.def.enabled = 0;
    } else if (is("TEMPORARY")) {
      *write = false;
    } else if (is("PERMANENT")) {
      *write = true;
    } else {
      // An unknown name refuses the command, so a misspelt option is reported instead of passed
      // over.
      TSL_PushStatus(13080090, -1, 0, "Invalid parameter specified %s", name);
      return -1;
    }
  }
  return 0;
}

// what: the changed object for the audit line ("store QOR1.LINUX.H1", "entity E5").
int MaintainObject(TREPOS_STATE* st, int32_t objectId, long command, const std::string& args, std::string* what) {
  std::string unused;
  if (what == nullptr) what = &unused;
  std::string rest;
  const std::string type = Word(args, "=;+- \t", &rest);
  if (Abbrev(type, "ENTITY", 3)) {
    std::string options;
    const std::string name = Word(rest, "=; \t", &options);
    if (TSL_MaintainEntity(st->cfg, name.c_str(), command, Trim(options).c_str()) != 0) {
      TSL_PushStatus(13080010, -1, 0, "Error in entity maintenance function");
      return -1;
    }
    *what = "entity " + name;
    return 0;
  }
  if (!Abbrev(type, "STORE", 3)) {
    TSL_PushStatus(13080120, -1, 0, "Invalid object type %s", type);
    return -1;
  }
  std::string options = Trim(rest);
  TREPOS_COLLECTION* c = nullptr;
  std::string entity, name;
  if (objectId == 0) {
    // The name ends at ";" or a blank ("ALTER STORE ORA1.SESSIONS REFRESH=5 minutes"), as
    // START, STOP and RESOLVE take it.
    const size_t end = options.find_first_of("; \t");
    const std::string full = options.substr(0, end);
    options = end == std::string::npos ? std::string() : Trim(options.substr(end));
    if (!options.empty() && options[0] == ';') options = options.substr(1);
    // The last dot separates entity and store, since an entity may contain dots itself:
    // "QOR1.LINUX.H1.CPU" is store CPU of entity QOR1.LINUX.H1.
    const size_t dot = full.rfind('.');
    if (dot == std::string::npos) {
      TSL_PushStatus(13040005, -1, 0, "Invalid object id %s", full);
      return -1;
    }
    entity = full.substr(0, dot);
    name = full.substr(dot + 1);
    if (command == 70) {
      // A name is taken if the collection is in memory or can still be loaded by its full name, so
      // both are tried.
      if (TREPOS_FindByName(st, entity, name) != nullptr || TREPOS_LoadCollection(st, full.c_str()) != nullptr) {
        TSL_PushStatus(13080040, -1, 0, "Duplicate object name %s.%s", entity, name);
        return -1;
      }
      // Not finding the object is the wanted outcome of a create, so statuses from the failed
      // lookup are cleared before they can reach a reply.
      TSL_ResetStatus(0);
    } else {
      c = TREPOS_LoadCollection(st, full.c_str());
      if (c == nullptr) {
        TSL_PushStatus(13080020, -1, 0, "Object %s.%s not found", entity, name);
        return -1;
      }
      c->def.enabled = 0;
    }
  } else {
    c = TREPOS_FindCollection(st, objectId);
    // A create is refused when addressed to an id, because an id stands for an object that already
    // exists.
    if (c == nullptr || command == 70) {
      TSL_PushStatus(13080050, -1, 0, "Object ID not found %ld", static_cast<long>(objectId));
      return -1;
    }
  }
  bool write = true;
  if (command == 70) {
    // A scratch collection that only carries the definition until it is written; the one used
    // afterwards comes from TREPOS_LoadCollection.
    TREPOS_COLLECTION image;
    std::vector<char> e(entity.begin(), entity.end()), n(name.begin(), name.end());
    // TSL_StrUp works in place on a terminated string, so the copies get a zero at the end.
    e.push_back(0);
    n.push_back(0);
    TSL_StrUp(e.data());
    TSL_StrUp(n.data());
    // The entity by its full name, as LIST ENTITIES shows it (QOR and entity): the store's
    // folder then reads as <QOR>.<entity>, whose parts the query agent gives as Server and
    // Entity. "LINUX.H1" and "QOR1.LINUX.H1" make the same store.
    std::string full = FullEntity(st, std::string(e.data()));
    // Upper case once more, for whatever FullEntity has put in front of the entity.
    TSL_StrUp(full.data());
    const std::string E(full), N(n.data());
    // Measured after the name was completed, so an added QOR counts towards the 63 characters. The
    // store name has to fit two fields, as it is also the default collection name.
    if (E.size() >= sizeof image.def.sourceName || N.size() >= sizeof image.def.storeName ||
        N.size() >= sizeof image.def.collectionName) {
      TSL_PushStatus(13080041, -1, 0, "Object name %s.%s is too long (entity 63, name 31 characters)", entity, name);
      return -1;
    }
    // Both names become part of the default path built below, so they are tested before it is
    // made.
    if (!TREPOS_PlainName(E) || !TREPOS_PlainName(N)) {
      TSL_PushStatus(13080065, -1, 0, "Invalid path %s specified", E + "." + N);
      return -1;
    }
    Fill(image.def.sourceName, sizeof image.def.sourceName, E);
    Fill(image.def.storeName, sizeof image.def.storeName, N);
    Fill(image.def.collectionName, sizeof image.def.collectionName, N);
    image.def.storeType = TSTORE_TYPE_STANDARD;
    Fill(image.def.path, sizeof image.def.path, DefaultPath(E, N));
    // The defaults go in before the options are applied, so that any option in the command
    // replaces its default. Without ENABLE the new store stays disabled.
    Fill(image.def.refreshInterval, 16, "60 seconds");
    Fill(image.def.partitionInterval, 16, "1 Day");
    Fill(image.def.overdueTimeout, 16, "60 seconds");
    image.def.partitionsToRetain = 1;
    image.def.enabled = 0;
    image.def.keepOpen = 1;
    if (ApplyStoreOptions(image, options, false, &write) != 0) return -1;
    if (write && TREPOS_WriteCollectionConfig(st, &image) != 0) return -1;
    // Loading the store by its name shows that it can be found again; only then does the create
    // count as done.
    if (TREPOS_LoadCollection(st, (E + "." + N).c_str()) == nullptr) {
      TSL_PushStatus(13080090, -1, 0, "Unable to resolve object %s.%s after its creation", E, N);
      return -1;
    }
    *what = "store " + E + "." + N;
    return 0;
  }
  *what = "store " + Entity(*c) + "." + Name(*c);
  // The audit text has been taken from c by now, so nothing has to be read from it after a delete.
  if (ApplyStoreOptions(*c, options, true, &write) != 0) return -1;
  if (!write) *what += "|TEMPORARY";
  // The delete waits until the options are applied because TEMPORARY and PERMANENT decide the
  // write flag it is given.
  if (command == 90) return TREPOS_DeleteCollection(st, c, write);
  if (write && TREPOS_WriteCollectionConfig(st, c) != 0) return -1;
  return 0;
}

}  // namespace trepos

namespace {

// ---- start and stop ----

TREPOS_COLLECTION* Target(TREPOS_STATE* st, const Request& rq, const std::string& args, const char* what,
                          std::string* rest) {
  // With an id in the address the whole text is left as rest; otherwise its first word is the name
  // and only what follows is rest. A null result always comes with a status pushed here.
  if (rq.to.w[2] != 0) {
    *rest = args;
    TREPOS_COLLECTION* c = TREPOS_FindCollection(st, rq.to.w[2]);
    if (c == nullptr)
      TSL_PushStatus(13020050, -1, 0, "Invalid object id %ld specified in %s command", static_cast<long>(rq.to.w[2]), what);
    return c;
  }
  const std::string name = Word(args, " \t;", rest);
  TREPOS_COLLECTION* c = TREPOS_LoadCollection(st, name.c_str());
  if (c == nullptr) TSL_PushStatus(13020051, -1, 0, "Error resolving object %s", name);
  return c;
}

// Asking for the state a collection is already in succeeds and does nothing, except that PERMANENT
// still changes the automatic startup.
int StartStop(TREPOS_STATE* st, const Request& rq, bool start, const std::string& args, std::string* what) {
  std::string rest;
  TREPOS_COLLECTION* c = Target(st, rq, args, start ? "start" : "stop", &rest);
  if (c == nullptr) return -1;
  // From three letters on the word may be shortened: "PER" counts, "PE" does not. It must be all
  // that is left of the text.
  const bool permanent = Abbrev(Trim(rest), "PERMANENT", 3);
  const std::string full = Entity(*c) + "." + Name(*c);
  *what = "store " + full + (permanent ? "|PERMANENT" : "");
  if (start) {
    if (c->status == TREPOS_STORING) {
      if (permanent && TREPOS_SetCollectionEnabled(st, c, 1) != 0) {
        TSL_PushStatus(13020500, -1, 0, "Could not enable automatic startup of repository %s.%s.", Entity(*c), Name(*c));
        return -1;
      }
      return 0;
    }
    if (TREPOS_StartCollection(st, c, false, permanent) != 0) {
      TSL_PushStatus(13020052, -1, 0, "Error starting object %s.  Agent will continue trying to start it.", full);
      return -1;
    }
    return 0;
  }
  // A collection that is still starting is not stopped yet, so it also takes this way, which ends
  // the attempts to start it.
  if (c->status != TREPOS_STOPPED) {
    if (c->status == TREPOS_STARTING)
      TSL_LogWrite(st->log, 2, "Agent instructed to no longer try starting collection %s.%s", Entity(*c), Name(*c));
    if (TREPOS_StopCollection(st, c, permanent, true) != 0) {
      TSL_PushStatus(13020052, -1, 0, "Error stopping object %s", full);
      return -1;
    }
    return 0;
  }
  // Nothing runs here, so only the flag for automatic startup is left to clear, and only if
  // PERMANENT was given.
  if (permanent && TREPOS_SetCollectionEnabled(st, c, 0) != 0) {
    TSL_PushStatus(13020600, -1, 0, "Could not disable automatic startup of repository %s.%s.", Entity(*c), Name(*c));
    return -1;
  }
  return 0;
}

// The trail of changes: who created, altered, deleted, started or stopped what. what is the
// object ("store QOR1.LINUX.H1"), then "|" and how (PERMANENT, TEMPORARY) when given.
void Audit(TREPOS_STATE* st, long command, const std::string& what, const TAGENT_USER& user) {
  const char* verb = command == 70   ? "created"
                     : command == 80 ? "altered"
                     : command == 90 ? "deleted"
                     : command == 100 ? "started"
                                      : "stopped";
  // "store QOR1.LINUX.H1|PERMANENT" with command 100 and user OPS is logged as "store
  // QOR1.LINUX.H1 started PERMANENT by OPS". Without a bar the object is the whole text and the
  // how part is empty.
  const size_t bar = what.find('|');
  const std::string how = bar == std::string::npos ? std::string() : " " + what.substr(bar + 1);
  // The length is bounded by the array, so a name that fills it without a terminator is not read
  // past its end.
  const std::string who(user.name, strnlen(user.name, sizeof user.name));
  TSL_LogWrite(st->log, 2, "%s %s%s by %s", what.substr(0, bar), std::string(verb), how,
               who.empty() ? std::string("an unnamed sender") : who);
}

int Query(TREPOS_STATE* st, const Request& rq, const std::string& args) {
  std::unique_ptr<TPARMLIST, int (*)(TPARMLIST*)> parms(TSL_ParmAlloc(args.c_str()), TSL_ParmFree);
  char entity[128] = {}, store[128] = {};
  if (parms) {
    TSL_ParmGetVal(parms.get(), "ENTITY", 0, entity, sizeof entity);
    TSL_ParmGetVal(parms.get(), "STORE", 0, store, sizeof store);
  }
  // Looks only among the collections in memory; unlike Target it does not load one by name.
  const TREPOS_COLLECTION* c = TREPOS_FindByName(st, Field(entity, sizeof entity), Field(store, sizeof store));
  // The server drops a session that sends a dictionary shorter than its header or a result
  // without its block count and time: "no data" goes out as the smallest well-formed ones.
  const std::vector<unsigned char> dict(tsl::kDictHeaderSize, 0);
  std::vector<unsigned char> result(c != nullptr && c->store != nullptr ? 32 : 8, 0);
  // In the short form the block count stays 0 and the second word takes the time, the same two
  // places Rows fills at the start of its result.
  if (result.size() == 8) tsl::Store32(result.data(), 4, static_cast<int32_t>(TSL_ClockNow()));
  return SendList(st, rq, dict, result);
}

}  // namespace

// Turns a name into an object id. The answer has no body: the id travels as the third word of the
// sender address, and later commands sent to that address reach the object without naming it.
int TREPOS_Resolve(TREPOS_STATE* st, TIPC_MSG* msg, const std::string& text) {
  const Request rq = Read(st, msg);
  const std::string name = Word(text, " \t;=", nullptr);
  TREPOS_COLLECTION* c = TREPOS_LoadCollection(st, name.c_str());
  if (c == nullptr) {
    const size_t dot = name.rfind('.');
    // The message has a place for entity and store, so the name is split at its last dot; without
    // one the whole name stands first and the second part is empty.
    TSL_PushStatus(13020040, -1, 0, "Error resolving object %s.%s", dot == std::string::npos ? name : name.substr(0, dot),
                   dot == std::string::npos ? std::string() : name.substr(dot + 1));
    return ReplyStack(st, msg, rq.from);
  }
  const TMSG_TRIPLE from = OwnAddress(st, c->id);
  TMSG_CMDID id = rq.h.cmdId;
  if (TSESS_SendMessage(st->session, TMSG_TYPE_RESOLVERTN, &id, &from, 1, &rq.h.sender, 0, nullptr,
                        st->sendTimeoutMs) <= 0) {
    TSL_PushStatus(13020041, -1, 0, "Error sending return message to user");
    return -1;
  }
  return 1;
}

// Parses the command, hands the remaining text to its handler and returns 1 when the request is
// dealt with, including when it was answered with an error. A result of -1 means that a reply
// could not be sent.
int TREPOS_Command(TREPOS_STATE* st, TIPC_MSG* msg, const std::string& text) {
  const Request rq = Read(st, msg);
  const char* restp = nullptr;
  const long command = TSL_ParseCommandID(text.c_str(), &restp);
  const std::string args = restp != nullptr ? std::string(restp) : std::string();
  switch (command) {
    case 10:  // RELEASE
      return 1;
    case 220:
      return SendVersion(st, msg);
    case 20:
      if (List(st, rq, args) < 0) return ReplyStack(st, msg, rq.from);
      return 1;
    case 130:
      return Query(st, rq, args);
    case 200:
      return TREPOS_Resolve(st, msg, args);
    case 70:
    case 80:
    case 90:
    case 100:
    case 110: {
      TAGENT_USER user{};
      // The five commands that change something need a sender with TAGENT_CAP_CONFIG, and any
      // result but 1 refuses the request before its arguments are looked at. The user filled in
      // here is the one the audit line names.
      if (TAGENT_CheckSender(st->session, msg, TAGENT_CAP_CONFIG, st->sendTimeoutMs, st->replyTimeoutMs, &user) != 1) {
        TAGENT_RefuseRequest(st->session, msg);
        return 1;
      }
      std::string what;
      // 70, 80 and 90 maintain objects, while 100 and 110 start and stop them. The order of the
      // numbers matters for this test.
      if (command <= 90) {
        if (trepos::MaintainObject(st, rq.to.w[2], command, args, &what) != 0) {
          // Pushed on top of the more exact status from MaintainObject; the reply carries the
          // whole stack.
          TSL_PushStatus(13020030, -1, 0, "Error maintaining object properties");
          return ReplyStack(st, msg, rq.from);
        }
        // Logged only after the change has succeeded, and before the reply, so the trail has it
        // even when the reply cannot be sent.
        Audit(st, command, what, user);
        return ReplyOk(st, msg, 13020031, rq.from);
      }
      if (StartStop(st, rq, command == 100, args, &what) != 0) return ReplyStack(st, msg, rq.from);
      Audit(st, command, what, user);
      return ReplyOk(st, msg, 13020053, rq.from);
    }
    default:
      TSL_PushStatus(13020998, -1, 0, "  Invalid Command: %s", text);
      return ReplyStack(st, msg, rq.from);
  }
}
