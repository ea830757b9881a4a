// Join layouts and join blocks.
#include "nuv/joins.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "nuv/sortmerge.h"
#include "tsl/parms.h"
#include "tsl/result.h"
#include "tsl/status.h"

namespace {

using Bytes = std::vector<unsigned char>;

template <size_t N>
std::string Field(const char (&f)[N]) {
  return std::string(f, strnlen(f, N));
}

const TDICT* AsDict(const Bytes& b) { return b.empty() ? nullptr : reinterpret_cast<const TDICT*>(b.data()); }

struct ParmsFree {
  void operator()(TPARMLIST* p) const { TSL_ParmFree(p); }
};
using Parms = std::unique_ptr<TPARMLIST, ParmsFree>;

std::string ParmName(const TPARMLIST* p, long i) {
  char buf[64] = {};
  TSL_ParmGetParmName(p, i, buf, sizeof buf);
  return buf;
}
std::string ParmValue(const TPARMLIST* p, long i) {
  if (TSL_ParmGetValCountByIdx(p, i) <= 0) return {};
  char buf[256] = {};
  TSL_ParmGetValByIdx(p, i, 0, buf, sizeof buf);
  return buf;
}

// The parameters a list text names, the ones past the parameter table's 32 included.
long ParmCount(const std::string& text) {
  long n = 0;
  size_t pos = 0;
  for (;;) {
    const size_t end = text.find(';', pos);
    const std::string piece = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (end == std::string::npos) return n + (piece.find_first_not_of(" \t") != std::string::npos ? 1 : 0);
    ++n;
    pos = end + 1;
  }
}

std::string FirstWord(const char* text, const char* delims) {
  const std::string s = text;
  const size_t a = s.find_first_not_of(delims);
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_first_of(delims, a) - a);
}

bool IsRowNumber(const TNUV_JOINDEF& j) { return strcasecmp(FirstWord(j.joinBy, " ;").c_str(), "ROWNUMBER") == 0; }
bool IsAll(const TNUV_JOINDEF& j) { return strcasecmp(FirstWord(j.output, " ;").c_str(), "ALL") == 0; }

void SetName(unsigned char* column, const std::string& name) {
  std::memset(column + tsl::kColNameOffset, 0, tsl::kColNameSize);
  std::memcpy(column + tsl::kColNameOffset, name.data(), std::min(name.size(), tsl::kColNameSize - 1));
}

// The name, or the name with "_0", "_1" … written at min(its length, 57), whichever is not
// yet a column of dict. The suffix stays inside the 59 characters of a name.
std::string FreeName(const Bytes& dict, std::string name) {
  name = name.substr(0, tsl::kColNameSize - 1);
  if (TSL_GetDictColOffset(AsDict(dict), name.c_str()) < 0) return name;
  for (long k = 0;; ++k) {
    const std::string suffix = "_" + std::to_string(k);
    const size_t at = std::min({name.size(), size_t{57}, tsl::kColNameSize - 1 - suffix.size()});
    const std::string candidate = name.substr(0, at) + suffix;
    if (TSL_GetDictColOffset(AsDict(dict), candidate.c_str()) < 0) return candidate;
  }
}

void AppendColumn(Bytes& dict, const unsigned char* column) {
  dict.insert(dict.end(), column, column + tsl::kDictColumnSize);
  tsl::Store32(dict.data(), 0, tsl::DictColumnCount(AsDict(dict)) + 1);
}

struct Names {
  std::string join, entity, collection;
};

// The layout of join j, on copies: the object's send dictionary and its layout change only
// when it is complete.
int BuildLayout(TNUV_OBJECT& o, size_t j, const TDICT* runDict, const TNUV_OBJECT& jo, const Names& n) {
  const TNUV_JOINDEF& def = o.joins[j];
  const TDICT* jd = AsDict(jo.sendDictionary);
  if (jd == nullptr) {
    TSL_PushStatus(10035115, -1, 0, "Join collection %s has no result yet for collection %s.%s", n.join, n.entity,
                   n.collection);
    return -1;
  }
  TNUV_JOINLAYOUT L;
  Bytes send;
  try {
    send = o.sendDictionary;
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(10035140, -1, 0, "Error resizing dictionary for collection %s.%s", n.entity, n.collection);
    return -1;
  }
  L.kind = IsRowNumber(def) ? TNUV_JOIN_BYROWNUMBER : TNUV_JOIN_BYKEYS;
  if (L.kind == TNUV_JOIN_BYKEYS) {
    if (ParmCount(def.joinBy) > TNUV_JOIN_MAXKEYS) {
      TSL_PushStatus(10035125, -1, 0, "Join collection %s for collection %s.%s has more than %ld keys", n.join,
                     n.entity, n.collection, static_cast<long>(TNUV_JOIN_MAXKEYS));
      return -1;
    }
    Parms keys(TSL_ParmAlloc(def.joinBy));
    if (keys == nullptr) return -1;
    L.keyCount = static_cast<int32_t>(TSL_ParmGetParmCount(keys.get()));
    for (int32_t k = 0; k < L.keyCount; ++k) {
      const std::string joinCol = ParmName(keys.get(), k), masterCol = ParmValue(keys.get(), k);
      const long ji = TSL_GetDictColOffset(jd, joinCol.c_str());
      if (ji < 0) {
        TSL_PushStatus(10035120, -1, 0, "Invalid join key %s in join collection %s for collection %s.%s", joinCol,
                       n.join, n.entity, n.collection);
        return -1;
      }
      const long mi = TSL_GetDictColOffset(runDict, masterCol.c_str());
      if (mi < 0) {
        TSL_PushStatus(10035130, -1, 0, "Invalid join key %s in master collection for collection %s.%s", masterCol,
                       n.entity, n.collection);
        return -1;
      }
      const long jt = tsl::ColType(tsl::DictColumn(jd, ji)), mt = tsl::ColType(tsl::DictColumn(runDict, mi));
      if (jt != mt && mt != TSL_TYPE_STRING && mt != TSL_TYPE_LONG && mt != TSL_TYPE_DOUBLE) {
        TSL_PushStatus(10035131, -1, 0, "Type mismatch in join definition %s=%s for collection %s.%s ", joinCol,
                       masterCol, n.entity, n.collection);
        return -1;
      }
      L.joinKeys[k] = static_cast<int32_t>(ji);
      L.masterKeys[k] = static_cast<int32_t>(mi);
    }
  }
  const int32_t masterBlocks = tsl::DictBlockCount(AsDict(send));
  unsigned char column[tsl::kDictColumnSize];
  const auto place = [&](long joinColumn, const std::string& name) {
    std::memcpy(column, tsl::DictColumn(jd, joinColumn), sizeof column);
    SetName(column, FreeName(send, name));
    if (L.kind == TNUV_JOIN_BYROWNUMBER && L.all != 0) {
      tsl::Store32(column, 32, tsl::ColBlock(tsl::DictColumn(jd, joinColumn)) + masterBlocks);
    } else {
      tsl::Store32(column, 32, masterBlocks);
      tsl::Store32(column, 28, L.outputRowLength);
      L.outputRowLength += std::max<int32_t>(0, tsl::ColSize(tsl::DictColumn(jd, joinColumn)));
    }
    AppendColumn(send, column);
    L.outputs[L.outputCount++] = static_cast<int32_t>(joinColumn);
  };
  try {
    if (IsAll(def)) {
      L.all = 1;
      const int32_t count = tsl::DictColumnCount(jd);
      if (count > TNUV_JOIN_MAXOUTPUTS) {
        TSL_PushStatus(10035145, -1, 0, "Join collection %s for collection %s.%s has more than %ld output columns",
                       n.join, n.entity, n.collection, static_cast<long>(TNUV_JOIN_MAXOUTPUTS));
        return -1;
      }
      for (int32_t c = 0; c < count; ++c) place(c, tsl::ColName(tsl::DictColumn(jd, c)));
    } else {
      if (ParmCount(def.output) > TNUV_JOIN_MAXOUTPUTS) {
        TSL_PushStatus(10035145, -1, 0, "Join collection %s for collection %s.%s has more than %ld output columns",
                       n.join, n.entity, n.collection, static_cast<long>(TNUV_JOIN_MAXOUTPUTS));
        return -1;
      }
      Parms outputs(TSL_ParmAlloc(def.output));
      if (outputs == nullptr) return -1;
      const long count = TSL_ParmGetParmCount(outputs.get());
      for (long k = 0; k < count; ++k) {
        const std::string name = ParmName(outputs.get(), k);
        std::string joinCol = ParmValue(outputs.get(), k);
        if (joinCol.empty()) joinCol = name;
        const long ji = TSL_GetDictColOffset(jd, joinCol.c_str());
        if (ji < 0) {
          TSL_PushStatus(10035150, -1, 0, "Invalid output column %s in join collection %s for collection %s.%s",
                         joinCol, n.join, n.entity, n.collection);
          return -1;
        }
        place(ji, name);
      }
    }
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(10035160, -1, 0, "Error resizing dictionary for collection %s.%s", n.entity, n.collection);
    return -1;
  }
  L.blockCount = L.kind == TNUV_JOIN_BYROWNUMBER && L.all != 0 ? std::max(1, tsl::DictBlockCount(jd)) : 1;
  if (masterBlocks + L.blockCount > TNUV_MAXRESULTBLOCKS) {
    TSL_PushStatus(10035146, -1, 0, "Join collection %s for collection %s.%s would make more than %ld blocks", n.join,
                   n.entity, n.collection, static_cast<long>(TNUV_MAXRESULTBLOCKS));
    return -1;
  }
  for (int32_t b = 0; b < L.blockCount; ++b) L.blockNumbers[b] = masterBlocks + b;
  tsl::Store32(send.data(), 12, masterBlocks + L.blockCount);
  o.sendDictionary = std::move(send);
  o.joinLayouts[j] = L;
  return 0;
}

// A column's place in a result: the block with its id, its offset and length there.
struct Cell {
  const Bytes* block = nullptr;
  int32_t type = 0, offset = 0, size = 0;

  // Row i's bytes, or null when the block lacks the row or the row the column.
  const unsigned char* At(long i) const {
    if (block == nullptr) return nullptr;
    const auto* b = reinterpret_cast<const TDATABLOCK*>(block->data());
    const int32_t len = tsl::BlockRowLength(b);
    if (i < 0 || i >= tsl::BlockRowCount(b) || offset < 0 || size <= 0 || offset + size > len) return nullptr;
    return tsl::BlockRows(b) + static_cast<size_t>(i) * static_cast<size_t>(len) + static_cast<size_t>(offset);
  }
};

Cell CellOf(const TDICT* dict, long column, const std::vector<Bytes>& blocks) {
  Cell c;
  const TDICTCOL* col = tsl::DictColumn(dict, column);
  c.type = tsl::ColType(col);
  c.offset = tsl::ColOffset(col);
  c.size = tsl::ColSize(col);
  for (const Bytes& b : blocks)
    if (b.size() >= tsl::kBlockHeaderSize && tsl::Load32(b.data(), 0) == tsl::ColBlock(col)) c.block = &b;
  return c;
}

std::string Text(const unsigned char* p, int32_t size) {
  return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), static_cast<size_t>(size)));
}
double AsDouble(const unsigned char* p, const Cell& c) {
  if (c.type == TSL_TYPE_LONG && c.size >= 4) return tsl::Load32(p, 0);
  if (c.type == TSL_TYPE_DOUBLE && c.size >= 8) {
    double d;
    std::memcpy(&d, p, 8);
    return d;
  }
  if (c.type == TSL_TYPE_STRING) return std::strtod(Text(p, c.size).c_str(), nullptr);
  return 0;
}
long AsLong(const unsigned char* p, const Cell& c) {
  if (c.type == TSL_TYPE_LONG && c.size >= 4) return tsl::Load32(p, 0);
  if (c.type == TSL_TYPE_STRING) return std::strtol(Text(p, c.size).c_str(), nullptr, 10);
  return 0;
}

// 1 when the values match, 0 when not, -1 when their types cannot be compared.
int KeyMatch(const unsigned char* m, const Cell& mc, const unsigned char* j, const Cell& jc) {
  const size_t len = static_cast<size_t>(std::min(mc.size, jc.size));
  if (mc.type == jc.type) {
    if (mc.type == TSL_TYPE_STRING)
      return std::strncmp(reinterpret_cast<const char*>(m), reinterpret_cast<const char*>(j), len) == 0;
    return std::memcmp(m, j, len) == 0;
  }
  if (mc.type == TSL_TYPE_DOUBLE || jc.type == TSL_TYPE_DOUBLE) return AsDouble(m, mc) == AsDouble(j, jc);
  if (mc.type == TSL_TYPE_LONG || jc.type == TSL_TYPE_LONG) return AsLong(m, mc) == AsLong(j, jc);
  return -1;
}

// The one block of a key join (or a row-number join with an output list): per master row
// the output columns of the first matching join row.
int BuildOneBlock(const TNUV_JOINLAYOUT& L, const TDICT* runDict, const std::vector<Bytes>& master,
                  const TNUV_ATTACHMENT& ja, const TDICT* jd, const Names& n, Bytes& out) {
  const auto* m0 = reinterpret_cast<const TDATABLOCK*>(master.at(0).data());
  // As many rows as the master's result as delivered (kept deleted rows included), so that
  // row i of every block is the same master row.
  const long rows = std::max(0, tsl::BlockRowCount(m0));
  try {
    out.assign(tsl::kBlockHeaderSize + static_cast<size_t>(rows) * static_cast<size_t>(L.outputRowLength), 0);
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(10035180, -1, 0,
                   "Error allocating datablock for join collection %s, datablock %ld for master collection %s.%s",
                   n.join, static_cast<long>(L.blockNumbers[0]), n.entity, n.collection);
    return -1;
  }
  auto* block = reinterpret_cast<TDATABLOCK*>(out.data());
  tsl::SetBlockHeader(block, L.blockNumbers[0], rows, L.outputRowLength, tsl::BlockSeconds(m0),
                      tsl::BlockMilliseconds(m0));
  if (ja.resultBlocks.empty()) return 0;
  const long joinRows = std::max(0, tsl::BlockRowCount(reinterpret_cast<const TDATABLOCK*>(ja.resultBlocks[0].data())));
  if (joinRows == 0) return 0;
  std::vector<Cell> mk, jk, outs;
  for (int32_t k = 0; k < L.keyCount; ++k) {
    mk.push_back(CellOf(runDict, L.masterKeys[k], master));
    jk.push_back(CellOf(jd, L.joinKeys[k], ja.resultBlocks));
  }
  for (int32_t k = 0; k < L.outputCount; ++k) outs.push_back(CellOf(jd, L.outputs[k], ja.resultBlocks));
  unsigned char* rowsOut = tsl::BlockRows(block);
  for (long i = 0; i < rows; ++i) {
    long match = -1;
    for (long r = 0; r < joinRows && match < 0; ++r) {
      bool all = true;
      for (size_t k = 0; k < mk.size() && all; ++k) {
        const unsigned char* mv = mk[k].At(i);
        const unsigned char* jv = jk[k].At(r);
        if (mv == nullptr || jv == nullptr) {
          all = false;
          break;
        }
        const int m = KeyMatch(mv, mk[k], jv, jk[k]);
        if (m < 0) {
          TSL_PushStatus(10035190, -1, 0, "Type mismatch in join definition %s=%s for collection %s.%s ",
                         tsl::ColName(tsl::DictColumn(jd, L.joinKeys[k])),
                         tsl::ColName(tsl::DictColumn(runDict, L.masterKeys[k])), n.entity, n.collection);
          return -1;
        }
        all = m == 1;
      }
      if (all) match = r;
    }
    if (match < 0) continue;
    unsigned char* dest = rowsOut + static_cast<size_t>(i) * static_cast<size_t>(L.outputRowLength);
    for (const Cell& c : outs) {
      if (const unsigned char* v = c.At(match)) std::memcpy(dest, v, static_cast<size_t>(c.size));
      dest += std::max<int32_t>(0, c.size);
    }
  }
  return 0;
}

int BuildJoin(COLLDATA* data, long attachment, size_t j, const TDICT* runDict) {
  TNUV_ATTACHMENT& at = data->attachments[static_cast<size_t>(attachment)];
  TNUV_OBJECT& o = data->objects[static_cast<size_t>(at.objectIndex)];
  const TNUV_ATTACHMENT& ja = data->attachments[static_cast<size_t>(at.joinAttachments[j])];
  const TNUV_OBJECT& jo = data->objects[static_cast<size_t>(ja.objectIndex)];
  const Names n{Field(o.joins[j].collection), Field(o.entityName), Field(o.collectionName)};
  try {
    if (o.joinLayouts.size() < o.joins.size()) o.joinLayouts.resize(o.joins.size());
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(10035140, -1, 0, "Error resizing dictionary for collection %s.%s", n.entity, n.collection);
    return -1;
  }
  if (o.joinLayouts[j].kind == TNUV_JOIN_NOTBUILT && BuildLayout(o, j, runDict, jo, n) != 0) return -1;
  const TNUV_JOINLAYOUT& L = o.joinLayouts[j];
  if (at.resultBlocks.size() + static_cast<size_t>(L.blockCount) > static_cast<size_t>(TNUV_MAXRESULTBLOCKS)) {
    TSL_PushStatus(10035146, -1, 0, "Join collection %s for collection %s.%s would make more than %ld blocks", n.join,
                   n.entity, n.collection, static_cast<long>(TNUV_MAXRESULTBLOCKS));
    return -1;
  }
  try {
    if (L.kind == TNUV_JOIN_BYROWNUMBER && L.all != 0) {
      // The join's blocks whole, numbered after the master's.
      std::vector<Bytes> copies;
      for (const Bytes& b : ja.resultBlocks) {
        const int32_t id = b.size() >= tsl::kBlockHeaderSize ? tsl::Load32(b.data(), 0) : -1;
        if (id < 0 || id >= L.blockCount) continue;
        copies.push_back(b);
        tsl::Store32(copies.back().data(), 0, L.blockNumbers[id]);
      }
      for (Bytes& c : copies) at.resultBlocks.push_back(std::move(c));
      return 0;
    }
    Bytes block;
    if (BuildOneBlock(L, runDict, at.resultBlocks, ja, AsDict(jo.sendDictionary), n, block) != 0) return -1;
    at.resultBlocks.push_back(std::move(block));
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(10035170, -1, 0,
                   "Error allocating datablock for join collection %s, datablock %ld for master collection %s.%s",
                   n.join, static_cast<long>(L.blockNumbers[0]), n.entity, n.collection);
    return -1;
  }
  return 0;
}

int CheckJoins(COLLDATA* data, long object, const std::vector<int32_t>& joinAttachments, bool merged) {
  const TNUV_OBJECT& o = data->objects[static_cast<size_t>(object)];
  const std::string entity = Field(o.entityName), collection = Field(o.collectionName);
  // The send dictionary counts the blocks once it exists; before, the merge tells.
  int32_t blocks = !o.sendDictionary.empty() ? tsl::DictBlockCount(AsDict(o.sendDictionary)) : (merged ? 2 : 1);
  for (size_t j = 0; j < o.joins.size() && j < joinAttachments.size(); ++j) {
    const TNUV_JOINDEF& def = o.joins[j];
    const std::string join = Field(def.collection);
    if (j < o.joinLayouts.size() && o.joinLayouts[j].kind != TNUV_JOIN_NOTBUILT) continue;  // counted above
    if (!IsRowNumber(def) && ParmCount(def.joinBy) > TNUV_JOIN_MAXKEYS) {
      TSL_PushStatus(10036010, -1, 0, "Join collection %s for collection %s.%s has more than %ld keys", join, entity,
                     collection, static_cast<long>(TNUV_JOIN_MAXKEYS));
      return -1;
    }
    const TNUV_ATTACHMENT& ja = data->attachments[static_cast<size_t>(joinAttachments[j])];
    const TNUV_OBJECT& jo = data->objects[static_cast<size_t>(ja.objectIndex)];
    // The join's columns and blocks as far as they are known before it runs.
    long columns = 0;
    int32_t joinBlocks = 1;
    if (!jo.sendDictionary.empty()) {
      columns = tsl::DictColumnCount(AsDict(jo.sendDictionary));
      joinBlocks = tsl::DictBlockCount(AsDict(jo.sendDictionary));
    } else if (ja.sortMerge != nullptr) {
      TDICT* d = nullptr;
      TSORTMERGE_GetDict(ja.sortMerge.get(), &d);
      columns = d != nullptr ? tsl::DictColumnCount(d) : 0;
      joinBlocks = 2;
    } else {
      const Bytes& d = jo.inverted != 0 ? jo.invertedDictionary : jo.dictionary;
      columns = d.empty() ? 0 : tsl::DictColumnCount(AsDict(d));
    }
    const long outputs = IsAll(def) ? columns : ParmCount(def.output);
    if (outputs > TNUV_JOIN_MAXOUTPUTS) {
      TSL_PushStatus(10036020, -1, 0, "Join collection %s for collection %s.%s has more than %ld output columns",
                     join, entity, collection, static_cast<long>(TNUV_JOIN_MAXOUTPUTS));
      return -1;
    }
    blocks += IsRowNumber(def) && IsAll(def) ? joinBlocks : 1;
    if (blocks > TNUV_MAXRESULTBLOCKS) {
      TSL_PushStatus(10036030, -1, 0, "Join collection %s for collection %s.%s would make more than %ld blocks", join,
                     entity, collection, static_cast<long>(TNUV_MAXRESULTBLOCKS));
      return -1;
    }
  }
  return 0;
}

}  // namespace

int TNUV_BuildJoin(COLLDATA* data, long attachment, size_t j, const TDICT* runDict) {
  return tsl::NoThrow<int>(10035210, "TNUV_BuildJoin", -1, [&] { return BuildJoin(data, attachment, j, runDict); });
}

int TNUV_CheckJoins(COLLDATA* data, long object, const std::vector<int32_t>& joinAttachments, bool merged) {
  return tsl::NoThrow<int>(10036040, "TNUV_CheckJoins", -1,
                           [&] { return CheckJoins(data, object, joinAttachments, merged); });
}
