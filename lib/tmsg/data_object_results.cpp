// Data objects: the messages that arrive for them, their instances and derived objects.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "byte_order.h"
#include "data_object_internal.h"
#include "msg_internal.h"
#include "tsl/bytes.h"

using tdata::Loc;

namespace {

// Turns messages addressed to a data object into its dictionary and instances, then passes new
// results to the handles that share the object. TDATA_ProcessMessage routes a message by object
// number and attach command; TakeResult checks its blocks and builds a table of cell pointers into
// the message itself, so shared holders keep that buffer alive. A new instance is announced at
// once or kept pending until the agent's ENDSYNCH, when CompleteSynch delivers it. Derived objects
// copy no cell data: SourceNotify waits for their sources to agree, then DeriveInstance points
// into the sources' rows and borrows their messages.
uint64_t NextSerial() {
  static uint64_t serial = 0;
  return ++serial;
}

// The bytes a cell of the column takes in its row: at least the width of its type.
int64_t CellWidth(const TDICTCOL* c) {
  int64_t natural = 0;
  switch (tsl::ColType(c)) {
    case TSL_TYPE_SHORT: case TSL_TYPE_USHORT: natural = 2; break;
    case TSL_TYPE_LONG: case TSL_TYPE_ULONG: case TSL_TYPE_FLOAT: case TSL_TYPE_TIME_T: natural = 4; break;
    case TSL_TYPE_DOUBLE: natural = 8; break;
    default: natural = 0; break;
  }
  // The larger of the two counts, so a 4-byte type declared with size 2 still needs 4 bytes in its
  // row. Other types rely on the declared size alone.
  return std::max<int64_t>(tsl::ColSize(c), natural);
}

// Expects host order, so the message must be converted first. The column count is widened to 64
// bits before the multiplication, so a huge count fails the length test instead of wrapping.
bool DictFits(const unsigned char* d, int64_t length) {
  if (d == nullptr || length < TMSG_DICT_HEADER) return false;
  const int64_t cols = tsl::Load32(d);
  return cols >= 0 && TMSG_DICT_HEADER + TMSG_DICT_COLUMN * cols <= length;
}

// The header points into the buffer that was walked; a BlockRef is valid only while that buffer is
// held.
struct BlockRef {
  const unsigned char* header;
  int32_t id, rows, rowLength;
};

// The blocks of host-order result data; false when one lies outside the data.
bool WalkBlocks(const unsigned char* r, int64_t length, std::vector<BlockRef>& out) {
  if (r == nullptr || length < 8) return false;
  // The data opens with 8 bytes: the block count, then the time stamp that InstanceIdOf reads. The
  // blocks follow one after another from offset 8.
  const int64_t count = tsl::Load32(r);
  if (count < 0) return false;
  int64_t pos = 8;
  for (int64_t i = 0; i < count; ++i) {
    if (pos + TMSG_BLOCK_HEADER > length) return false;
    const int64_t rows = tsl::Load32(r, pos + 4);
    const int64_t len = tsl::Load32(r, pos + 8);
    // Both factors are non-negative 32-bit values, so the 64-bit product cannot overflow.
    // Comparing it with the bytes left after this block header keeps the next position inside the
    // data.
    if (rows < 0 || len < 0 || rows * len > length - pos - TMSG_BLOCK_HEADER) return false;
    out.push_back({r + pos, tsl::Load32(r, pos), static_cast<int32_t>(rows), static_cast<int32_t>(len)});
    pos += TMSG_BLOCK_HEADER + rows * len;
  }
  return true;
}

TMSG* HeaderOf(TIPC_MSG* msg) { return TSESS_GetMessageHeader(msg); }

// Gives 0 for an agent that is not in the session's table.
int32_t SynchIdOf(HTSESS s, const TDATA_OBJECT& o) {
  const int32_t a[2] = {o.agent.w[0], o.agent.w[1]};
  return static_cast<int32_t>(TDATA_GetAgentSynchId(s, a));
}

// The identifier of a new instance: inside its agent's BEGINSYNCH/ENDSYNCH bracket the
// round's synch value; outside one (an object with a refresh interval of its own, whose
// results come between the rounds) the result's own time stamp, so that each interval
// carries its time rather than that of the last round the agent synchronised.
int32_t InstanceIdOf(HTSESS s, const TDATA_OBJECT& o, const unsigned char* result) {
  const int32_t a[2] = {o.agent.w[0], o.agent.w[1]};
  const int i = tdata::FindAgentByAddress(s, a);
  const bool inSynch = i >= 0 && tdata::LoadAgent(s, i).inSynch != 0;
  const int32_t stamp = tsl::Load32(result, 4);
  // A zero stamp carries no time, so the agent's synch value stands in for it even outside a
  // bracket.
  return inSynch || stamp == 0 ? SynchIdOf(s, o) : stamp;
}

// The dictionary pointer leads into the held message, so both must change together. Replacing the
// hold may free the previous dictionary; a caller that may need to go back must keep its own hold
// on it first.
void SetDictionary(TDATA_OBJECT& o, tdata::Held held, const unsigned char* d, long length, const TMSG_TRIPLE& from) {
  o.dictMsg = std::move(held);
  o.dict = reinterpret_cast<const TDICT*>(d);
  o.dictLength = length;
  o.agent = from;
}

// Log mode: the newest rows of instance 0 followed by the incoming ones, at most the limit.
std::shared_ptr<std::vector<unsigned char>> MergeLogRows(const TDATA_OBJECT& o, const std::vector<BlockRef>& in,
                                                          const unsigned char* result) {
  // A null return means there is nothing to merge, either no incoming block or no earlier rows,
  // and the caller then uses the message as it came.
  if (in.empty()) return nullptr;
  const int64_t a = std::min<int64_t>(in.front().rows, o.logLimit);
  const int64_t c = o.instances.empty() ? 0 : o.instances.front().rows;
  if (c <= 0) return nullptr;
  // Incoming rows take their share of the limit first and old rows fill the rest. With a limit of
  // 100, 30 incoming and 90 old rows: a = 30, d = 100, b = 70, so old rows 20 to 89 are kept ahead
  // of the 30 new ones.
  const int64_t d = std::min<int64_t>(a + c, o.logLimit);
  const int64_t b = d - a;
  const tdata::Instance& old = o.instances.front();
  auto out = std::make_shared<std::vector<unsigned char>>(8);
  // Count and time stamp carry over unchanged, since the output gets exactly one block for each
  // incoming block.
  std::memcpy(out->data(), result, 8);
  for (const BlockRef& blk : in) {
    const int64_t ai = std::min<int64_t>(a, blk.rows);
    int64_t bi = 0;
    // Old rows can be joined only when the same block exists with the same row length; otherwise
    // the block holds just its incoming rows.
    const bool known = blk.id >= 0 && blk.id < TDATA_MAX_BLOCKS && old.blocks[static_cast<size_t>(blk.id)] != nullptr &&
                       old.blockRowLength[static_cast<size_t>(blk.id)] == blk.rowLength;
    if (known) bi = std::min<int64_t>(b, old.blockRows[static_cast<size_t>(blk.id)]);
    const size_t at = out->size();
    out->resize(at + TMSG_BLOCK_HEADER + static_cast<size_t>((ai + bi) * blk.rowLength));
    unsigned char* p = out->data() + at;
    std::memcpy(p, blk.header, TMSG_BLOCK_HEADER);
    // The copied header still has the incoming row count; the second walk in TakeResult would stop
    // at the wrong place unless it is replaced by the merged count.
    tsl::Store32(p, 4, static_cast<int32_t>(ai + bi));
    p += TMSG_BLOCK_HEADER;
    if (bi > 0) {
      const int64_t oc = old.blockRows[static_cast<size_t>(blk.id)];
      const unsigned char* rows = old.blocks[static_cast<size_t>(blk.id)] + TMSG_BLOCK_HEADER;
      // Skips the oldest oc - bi rows, so what remains is the tail of the old block.
      std::memcpy(p, rows + (oc - bi) * blk.rowLength, static_cast<size_t>(bi * blk.rowLength));
      p += bi * blk.rowLength;
    }
    std::memcpy(p, blk.header + TMSG_BLOCK_HEADER, static_cast<size_t>(ai * blk.rowLength));
  }
  return out;
}

// Decides when handles hear of the new instance 0. An object with its own refresh interval is told
// now. Otherwise it must be the first instance, from a known agent outside a synch bracket; in
// other cases the pending flag leaves it to CompleteSynch.
void Announce(HTSESS s, TDATA_OBJECT& o) {
  o.pending = true;
  bool now = o.refresh != -1;
  if (!now) {
    const int32_t a[2] = {o.agent.w[0], o.agent.w[1]};
    const int i = tdata::FindAgentByAddress(s, a);
    now = i >= 0 && tdata::LoadAgent(s, i).inSynch == 0 && o.instances.size() == 1;
  }
  if (now) tdata::NewInstance(s, o);
}

// A result (the data of a 320, or the result part of a 310) becomes instance 0.
int TakeResult(HTSESS s, TDATA_OBJECT& o, tdata::Held held, const unsigned char* result, int64_t length) {
  std::vector<BlockRef> blocks;
  if (!WalkBlocks(result, length, blocks)) {
    TSL_PushStatus(Loc(12, 40), -1, 0, "Result message for %s lies outside its data; dropped!", o.name);
    return -1;
  }
  if (o.dataMode == 1) {
    if (auto merged = MergeLogRows(o, blocks, result)) {
      // The merged buffer takes the place of the message as the thing to hold. The blocks must be
      // walked again because their headers still point into the message.
      held = merged;
      blocks.clear();
      WalkBlocks(merged->data(), static_cast<int64_t>(merged->size()), blocks);
    }
  }
  tdata::Instance inst;
  // Starting from a copy of instance 0 lets a result carry only some of the blocks: the others
  // keep their earlier data together with the messages that hold it.
  if (!o.instances.empty()) inst = o.instances.front();
  // Serials start at 1, so a view whose serial is still 0 matches no instance made here.
  inst.serial = NextSerial();
  bool any = false;
  for (const BlockRef& b : blocks) {
    if (b.id < 0 || b.id >= TDATA_MAX_BLOCKS) continue;  // no slot for it: dropped
    const auto i = static_cast<size_t>(b.id);
    inst.blocks[i] = b.header;
    inst.blockRows[i] = b.rows;
    inst.blockRowLength[i] = b.rowLength;
    inst.msgs[i] = held;
    // The last accepted block sets the row count, and BuildRowPointers refuses the result if a
    // block used by a column has fewer. If block 0 is kept with 10 rows and block 1 arrives with
    // 12, a column in block 0 fails that check.
    inst.rows = b.rows;
    any = true;
  }
  // A result without blocks means zero rows. If blocks came but none had a slot, the row count
  // copied from instance 0 stays.
  if (!any && blocks.empty()) inst.rows = 0;
  inst.id[0] = InstanceIdOf(s, o, result);
  inst.id[1] = 0;
  // The object's instances are untouched up to here, so a result that does not fit its dictionary
  // leaves the earlier ones in place.
  if (tdata::BuildRowPointers(o, inst) != 0) return -1;
  // The list is newest first, so the last entry is the oldest; dropping it before the insert keeps
  // the size within the capacity.
  if (static_cast<int32_t>(o.instances.size()) >= o.capacity) o.instances.pop_back();
  o.instances.insert(o.instances.begin(), std::move(inst));
  o.synchTime = o.instances.front().id[0];
  return 0;
}

}  // namespace

namespace tdata {

const TDICTCOL* Column(const TDATA_OBJECT& o, long index) {
  if (o.dict == nullptr || index < 0 || index >= o.Columns()) return nullptr;
  return tsl::DictColumn(o.dict, index);
}

// Fills the instance's cell table, row by row, with pointers into its blocks. The table is
// replaced only after the last column has passed its checks.
int BuildRowPointers(TDATA_OBJECT& o, Instance& inst) {
  const int64_t cols = o.Columns();
  const int64_t rows = inst.rows;
  // At most 2^26 cells, that is 8388608 rows for 8 columns. Dividing the limit instead of
  // multiplying the counts avoids any overflow.
  if (rows < 0 || (cols > 0 && rows > (int64_t{1} << 26) / cols)) {
    TSL_PushStatus(Loc(12, 50), -1, 0, "Result for %s has too many cells (%ld rows); dropped!", o.name,
                   static_cast<long>(rows));
    return -1;
  }
  std::vector<const unsigned char*> cells(static_cast<size_t>(rows * cols));
  // With zero rows no column is checked, so an empty result is accepted even when its blocks are
  // absent.
  for (int64_t c = 0; c < cols && rows > 0; ++c) {
    const TDICTCOL* col = tsl::DictColumn(o.dict, static_cast<long>(c));
    const int64_t b = tsl::ColBlock(col);
    const int64_t off = tsl::ColOffset(col);
    const bool inBlock = b >= 0 && b < TDATA_MAX_BLOCKS && inst.blocks[static_cast<size_t>(b)] != nullptr;
    // The whole cell must lie within a row and the block must have enough rows, or the pointers
    // below would leave the block.
    if (!inBlock || off < 0 || tsl::ColSize(col) < 0 ||
        off + CellWidth(col) > inst.blockRowLength[static_cast<size_t>(b)] ||
        rows > inst.blockRows[static_cast<size_t>(b)]) {
      TSL_PushStatus(Loc(12, 60), -1, 0, "Result for %s does not fit column %ld of its dictionary; dropped!", o.name,
                     static_cast<long>(c));
      return -1;
    }
    const unsigned char* base = inst.blocks[static_cast<size_t>(b)] + TMSG_BLOCK_HEADER + off;
    const int64_t step = inst.blockRowLength[static_cast<size_t>(b)];
    // With 3 columns, row 2 of column 1 goes to entry 2 * 3 + 1 = 7, while its address advances by
    // one row length for each row.
    for (int64_t r = 0; r < rows; ++r) cells[static_cast<size_t>(r * cols + c)] = base + r * step;
  }
  inst.cells = std::move(cells);
  return 0;
}

void NotifyAll(TDATA_OBJECT& o, long event) {
  for (HTDATA h : Handles(o.session)) {
    if (h->object.get() == &o) TDATA_NotifyUser(h, event);
  }
}

// Puts an empty view in front, dropping the oldest at capacity, before filtering and sorting: both
// calls name view 0 and so work on the new one.
void NewView(HTDATA h, const int32_t id[2]) {
  if (static_cast<int32_t>(h->views.size()) >= h->viewCapacity) h->views.pop_back();
  View v;
  v.id[0] = id[0];
  v.id[1] = id[1];
  h->views.insert(h->views.begin(), std::move(v));
  TDATA_ApplyFilters(h, 0);
  TDATA_SortInstance(h, 0);
}

// Gives each handle on the object its own view of instance 0, then its data event, so the view is
// ready when the user is told. Without a dictionary or an instance it returns early and leaves the
// pending flag as it was.
void NewInstance(HTSESS s, TDATA_OBJECT& o) {
  if (o.dict == nullptr || o.instances.empty()) return;
  o.pending = false;
  for (HTDATA h : Handles(s)) {
    if (h->object.get() != &o) continue;
    NewView(h, o.instances.front().id);
    TDATA_NotifyUser(h, TDATA_EVENT_DATA);
  }
}

void ReleaseInstances(TDATA_OBJECT& o) { o.instances.clear(); }

// Derived objects.

int BuildDerivedDictionary(TDATA_OBJECT& o) {
  // Built once and then kept. On failure the object's dictionary stays null, so a later call tries
  // again.
  if (o.dict != nullptr) return 0;
  std::string columns = o.columnsText;
  // With no column list given, all columns of all sources are named in source order, as in
  // "1.CPU,1.MEM,2.CPU". This needs the dictionary of each source.
  if (columns.empty()) {
    for (size_t k = 0; k < o.sources.size(); ++k) {
      const TDATA_OBJECT& so = *o.sources[k]->object;
      if (so.dict == nullptr) return -1;
      for (long c = 0; c < so.Columns(); ++c) {
        if (!columns.empty()) columns += ",";
        columns += std::to_string(k + 1) + "." + tsl::ColName(tsl::DictColumn(so.dict, c));
      }
    }
    // Cuts at the last comma within the limit, so that no half name remains at the end.
    if (columns.size() > 4096) columns.resize(columns.rfind(',', 4096));
  }
  if (columns.empty()) return -1;
  std::vector<std::string> items;
  // For "1.CPU,2.MEM" the items start at 0 and 6, and p = 12 ends the loop past the size of 11. A
  // trailing comma yields one empty item, which fails below for want of a dot.
  for (size_t p = 0; p <= columns.size();) {
    const size_t e = std::min(columns.find(',', p), columns.size());
    items.push_back(columns.substr(p, std::min<size_t>(e - p, 63)));
    p = e + 1;
  }
  std::vector<unsigned char> d(tsl::DictSize(static_cast<long>(items.size())), 0);
  std::vector<DerivedColumn> map;
  for (size_t i = 0; i < items.size(); ++i) {
    const size_t dot = items[i].find('.');
    const long k = std::strtol(items[i].c_str(), nullptr, 10);
    if (dot == std::string::npos || k < 1 || k > static_cast<long>(o.sources.size())) return -1;
    const TDATA_OBJECT& so = *o.sources[static_cast<size_t>(k - 1)]->object;
    const long c = FindColumn(so, items[i].substr(dot + 1).c_str());
    if (c < 0) return -1;
    unsigned char* rec = d.data() + TMSG_DICT_HEADER + TMSG_DICT_COLUMN * i;
    std::memcpy(rec, tsl::DictColumn(so.dict, c), TMSG_DICT_COLUMN);
    // The copied column record gets two words of its own: the column's index in its source and the
    // source's index from zero. The item "2.MEM" therefore stores 1 at offset 32.
    tsl::Store32(rec, 28, static_cast<int32_t>(c));
    tsl::Store32(rec, 32, static_cast<int32_t>(k - 1));
    map.push_back({static_cast<int>(k - 1), c});
  }
  tsl::Store32(d.data(), 0, static_cast<int32_t>(items.size()));
  const TDATA_OBJECT& first = *o.sources.front()->object;
  if (first.dict != nullptr && tsl::DictRowIdCount(first.dict) != 0) {
    std::memcpy(d.data() + 16, reinterpret_cast<const unsigned char*>(first.dict) + 16, 20);
  }
  o.builtDict = std::move(d);
  o.derivedColumns = std::move(map);
  // The dictionary points into the object's own vector, which must not be resized while this
  // pointer is in use.
  o.dict = reinterpret_cast<const TDICT*>(o.builtDict.data());
  o.dictLength = static_cast<long>(o.builtDict.size());
  return 0;
}

namespace {

// Builds a derived instance over instance `index` of each source; false when there is none.
bool DeriveFrom(TDATA_OBJECT& o, size_t index, Instance& inst) {
  const size_t used = o.byRow ? o.sources.size() : 1;
  int64_t rows = -1;
  for (size_t k = 0; k < used; ++k) {
    const TDATA_OBJECT& so = *o.sources[k]->object;
    if (index >= so.instances.size()) return false;
    // A source with fewer rows than the first would be read past its end: use the fewest.
    rows = rows < 0 ? so.instances[index].rows : std::min<int64_t>(rows, so.instances[index].rows);
  }
  const int64_t cols = o.Columns();
  inst = Instance{};
  inst.serial = NextSerial();
  inst.rows = static_cast<int32_t>(std::max<int64_t>(rows, 0));
  const Instance& lead = o.sources.front()->object->instances[index];
  inst.id[0] = lead.id[0];
  inst.id[1] = lead.id[1];
  inst.cells.resize(static_cast<size_t>(inst.rows * cols));
  for (int64_t c = 0; c < cols; ++c) {
    const DerivedColumn& dc = o.derivedColumns[static_cast<size_t>(c)];
    // Unless the sources are joined by row, only the first one was checked and will be borrowed
    // from, so a column of another source cannot be served.
    if (!o.byRow && dc.source != 0) return false;
    const TDATA_OBJECT& so = *o.sources[static_cast<size_t>(dc.source)]->object;
    const Instance& si = so.instances[index];
    const int64_t scols = so.Columns();
    for (int64_t r = 0; r < inst.rows; ++r) {
      inst.cells[static_cast<size_t>(r * cols + c)] = si.cells[static_cast<size_t>(r * scols + dc.column)];
    }
  }
  for (size_t k = 0; k < used; ++k) {
    const Instance& si = o.sources[k]->object->instances[index];
    // The cells point into the sources' messages, so each one is held here as well and outlives
    // its source instance. A source that is itself derived has its messages in its borrowed list,
    // which is therefore copied too.
    for (const Held& m : si.msgs) {
      if (m) inst.borrowed.push_back(m);
    }
    inst.borrowed.insert(inst.borrowed.end(), si.borrowed.begin(), si.borrowed.end());
  }
  return true;
}

}  // namespace

// Derives from the newest instance of the sources and announces the result. Several sources are
// accepted only when joined by row.
int DeriveInstance(TDATA_OBJECT& o) {
  if (BuildDerivedDictionary(o) != 0) return -1;
  if (o.sources.size() > 1 && !o.byRow) return -1;
  Instance inst;
  if (!DeriveFrom(o, 0, inst)) return -1;
  inst.id[0] = 0;  // the derived object's own agent address stays null
  inst.id[1] = 0;
  if (static_cast<int32_t>(o.instances.size()) >= o.capacity) o.instances.pop_back();
  o.instances.insert(o.instances.begin(), std::move(inst));
  o.synchTime = o.sourceSynch[0];
  for (HTDATA h : Handles(o.session)) {
    if (h->object.get() != &o) continue;
    NewView(h, o.instances.front().id);
    TDATA_NotifyUser(h, TDATA_EVENT_DATA);
  }
  return 0;
}

// Rebuilds the instances from those a single source already has, newest first and up to the
// capacity. Several sources joined by row succeed without an instance here; theirs comes from
// SourceNotify once the synch times agree.
int DeriveFirstInstances(HTDATA h, TDATA_OBJECT& o) {
  if (BuildDerivedDictionary(o) != 0) return -1;
  if (o.sources.size() > 1) return o.byRow ? 0 : -1;
  const TDATA_OBJECT& so = *o.sources.front()->object;
  o.instances.clear();
  for (size_t i = 0; i < so.instances.size() && static_cast<int32_t>(i) < o.capacity; ++i) {
    Instance inst;
    if (!DeriveFrom(o, i, inst)) return -1;
    o.instances.push_back(std::move(inst));
  }
  // The old views were made over the instances just replaced.
  h->views.clear();
  TDATA_SyncViewInstances(h);
  return 0;
}

void SourceNotify(HTDATA source, long event) {
  if (BadHandle(source)) return;
  HTSESS s = source->object->session;
  for (HTDATA h : Handles(s)) {
    TDATA_OBJECT& o = *h->object;
    const auto it = std::find(o.sources.begin(), o.sources.end(), source);
    if (it == o.sources.end()) continue;
    const size_t k = static_cast<size_t>(it - o.sources.begin());
    if (event == TDATA_EVENT_DICTIONARY) {
      o.sourceReady[k] = true;
      bool all = true;
      for (size_t i = 0; i < o.sources.size(); ++i) all = all && o.sourceReady[i];
      // The event goes out only when every source has reported its dictionary and the derived one
      // could be built from them.
      if (all && BuildDerivedDictionary(o) == 0) NotifyAll(o, TDATA_EVENT_DICTIONARY);
    } else if (event == TDATA_EVENT_DATA) {
      o.sourceSynch[k] = source->object->synchTime;
      bool same = true;
      // If source 0 reports 500 while source 1 is still at 440, nothing is derived; the instance
      // is made when source 1 also reaches 500, so one row never mixes two rounds.
      for (size_t i = 0; i < o.sources.size(); ++i) same = same && o.sourceSynch[i] == o.sourceSynch[k];
      if (same) DeriveInstance(o);
    }
    return;  // one derived object owns each source handle
  }
}

}  // namespace tdata

// Returns -1 for a bad argument or an unknown agent, otherwise the flag kept from its last
// BEGINSYNCH or ENDSYNCH.
int TDATA_IsAgentInSynch(HTSESS s, const int32_t address[2]) {
  if (tsess::Bad(s) || address == nullptr) return -1;
  const int i = tdata::FindAgentByAddress(s, address);
  return i < 0 ? -1 : tdata::LoadAgent(s, i).inSynch;
}

long TDATA_GetAgentSynchId(HTSESS s, const int32_t address[2]) {
  if (tsess::Bad(s) || address == nullptr) return 0;
  const int i = tdata::FindAgentByAddress(s, address);
  return i < 0 ? 0 : tdata::LoadAgent(s, i).synchValue;
}

// -1 marks a bad handle, 0 an object that has no instance yet.
long TDATA_GetSynchTime(HTDATA h) {
  if (tdata::BadHandle(h)) return -1;
  const TDATA_OBJECT& o = *h->object;
  return o.instances.empty() ? 0 : o.instances.front().id[0];
}

namespace {

bool SessionHasDataObjects(HTSESS s) {
  if (!tdata::Handles(s).empty()) return true;
  for (int i = 0; i < static_cast<int>(s->agents.size()); ++i) {
    if (tdata::LoadAgent(s, i).inUse) return true;
  }
  return false;
}

void CompleteSynch(HTSESS s, const int32_t address[2]) {
  // Each object once, though several handles may share it.
  std::vector<TDATA_OBJECT*> done;
  for (HTDATA h : tdata::Handles(s)) {
    TDATA_OBJECT& o = *h->object;
    // Derived objects are served through their sources, and those with their own refresh interval
    // were announced on arrival.
    if (o.derived || o.refresh != -1 || o.dict == nullptr || !o.pending) continue;
    if (o.agent.w[0] != address[0] || o.agent.w[1] != address[1]) continue;
    if (std::find(done.begin(), done.end(), &o) != done.end()) continue;
    done.push_back(&o);
  }
  // The objects are gathered first because NewInstance clears the pending flag tested above and
  // notifies users on the way.
  for (TDATA_OBJECT* o : done) tdata::NewInstance(s, *o);
}

int HandleObjectMessage(HTSESS s, TIPC_MSG* msg, TDATA_OBJECT& o) {
  // Taking hold at once means every return below lets go of the message, except where a dictionary
  // or an instance has kept a hold of its own.
  tdata::Held held = tdata::Hold(msg);
  TMSG_HEADER hd{};
  TMSG_ReadHeader(HeaderOf(msg), &hd);
  unsigned char* data = TSESS_GetMessageData(msg);
  const int64_t len = hd.dataLength;
  switch (hd.type) {
    case TMSG_TYPE_STATUS: {
      if (TSESS_ConvertMessage(msg, nullptr, 0) != 0 || len < TMSG_STATUS_BYTES) return -1;
      const TSL_STATUS e = tsess::DecodeStatus(data);
      tsl::PushStatusEntry(e);
      // The status is already decoded, so the message can go before users are notified; the data
      // pointer must not be used after this.
      held.reset();
      tdata::NotifyAll(o, TDATA_EVENT_STATUS);
      return 0;
    }
    case TMSG_TYPE_STATUSARRAY: {
      if (TSESS_ConvertMessage(msg, nullptr, 0) != 0 || len < 8) return -1;
      const int64_t count = tsl::Load32(data);
      if (count < 0 || 8 + TMSG_STATUS_BYTES * count > len) return -1;
      // Goes backwards, so that entry 0 is pushed last.
      for (int64_t i = count - 1; i >= 0; --i) {
        const TSL_STATUS e = tsess::DecodeStatus(data + 8 + TMSG_STATUS_BYTES * i);
        tsl::PushStatusEntry(e);
      }
      held.reset();
      tdata::NotifyAll(o, TDATA_EVENT_STATUS);
      return 0;
    }
    case TMSG_TYPE_COMMAND: {
      std::string text;
      // The text need not end in a null byte, so the length bounds the search for one.
      if (data != nullptr && len > 0) text.assign(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), static_cast<size_t>(len)));
      const size_t b = text.find_first_not_of(" .\t\n");
      const std::string word = b == std::string::npos ? "" : text.substr(b, std::min<size_t>(text.find_first_of(" .\t\n", b) - b, 31));
      if (strcasecmp(word.c_str(), "RELEASE") == 0) o.released = true;
      held.reset();
      tdata::NotifyAll(o, TDATA_EVENT_RELEASED);
      return 0;
    }
    case TMSG_TYPE_DICT: {
      if (TSESS_ConvertMessage(msg, nullptr, 0) != 0 || !DictFits(data, len)) {
        TSL_PushStatus(Loc(12, 10), -1, 0, "Dictionary for %s does not fit its message; dropped!", o.name);
        return -1;
      }
      SetDictionary(o, held, data, static_cast<long>(len), hd.sender);
      tdata::NotifyAll(o, TDATA_EVENT_DICTIONARY);
      return 0;
    }
    case TMSG_TYPE_RESULTDICT: {
      if (TSESS_ConvertMessage(msg, nullptr, 0) != 0 || len < 4 + TMSG_DICT_HEADER) {
        TSL_PushStatus(Loc(12, 20), -1, 0, "Result dictionary for %s does not fit its message; dropped!", o.name);
        return -1;
      }
      // The first word is the offset of the result part from the start of the data. The dictionary
      // fills the bytes between, so its length is r - 4.
      const int64_t r = tsl::Load32(data);
      if (r < 4 + TMSG_DICT_HEADER || r > len || !DictFits(data + 4, r - 4)) {
        TSL_PushStatus(Loc(12, 20), -1, 0, "Result dictionary for %s does not fit its message; dropped!", o.name);
        return -1;
      }
      // Keep the old dictionary until the new result is known to fit the new one.
      const TDICT* oldDict = o.dict;
      const long oldLength = o.dictLength;
      tdata::Held oldMsg = o.dictMsg;
      const TMSG_TRIPLE oldAgent = o.agent;
      // The new dictionary and agent must be in place before TakeResult, which checks the cells
      // against the one and takes the instance identifier from the other.
      SetDictionary(o, held, data + 4, static_cast<long>(r - 4), hd.sender);
      if (TakeResult(s, o, held, data + r, len - r) != 0) {
        o.dict = oldDict;
        o.dictLength = oldLength;
        o.dictMsg = oldMsg;
        o.agent = oldAgent;
        return -1;
      }
      // Users learn of the new dictionary before the data event that Announce may raise.
      tdata::NotifyAll(o, TDATA_EVENT_DICTIONARY);
      Announce(s, o);
      return 0;
    }
    case TMSG_TYPE_RESULT: {
      if (o.dict == nullptr) {
        TSL_PushStatus(Loc(12, 30), -1, 0, "Result message received with no valid dictionary!");
        return -1;
      }
      // Conversion of result data is given the dictionary, so a result cannot be taken before one
      // has arrived.
      if (TSESS_ConvertMessage(msg, o.dict, o.dictLength) != 0) {
        TSL_PushStatus(Loc(12, 35), -1, 0, "Result for %s could not be converted; dropped!", o.name);
        return -1;
      }
      if (TakeResult(s, o, held, data, len) != 0) return -1;
      Announce(s, o);
      return 0;
    }
    default:
      return 0;  // taken and ignored
  }
}

}  // namespace

// Returns 1 when the message was consumed, even if its content was then dropped, 0 when it was not
// taken and stays with the caller, and -1 for a bad session or message.
int TDATA_ProcessMessage(HTSESS s, TIPC_MSG* msg) {
  TMSG* m = TIPC_IsBadPointer(msg) ? nullptr : HeaderOf(msg);
  if (tsess::Bad(s) || m == nullptr) {
    TSL_PushStatus(Loc(25, 10), -1, 0, "Invalid Message Handle passed!");
    return -1;
  }
  if (!tdata::HasTable(s) || !SessionHasDataObjects(s)) return 0;
  TMSG_HEADER hd{};
  if (TMSG_ReadHeader(m, &hd) != 0) {
    TSL_PushStatus(Loc(25, 10), -1, 0, "Invalid Message Handle passed!");
    return -1;
  }
  const int32_t from[2] = {hd.sender.w[0], hd.sender.w[1]};
  if (hd.type == TMSG_TYPE_BEGINSYNCH || hd.type == TMSG_TYPE_ENDSYNCH) {
    const int i = tdata::FindAgentByAddress(s, from);
    if (i >= 0) {
      tdata::Agent a = tdata::LoadAgent(s, i);
      if (hd.type == TMSG_TYPE_BEGINSYNCH) {
        a.inSynch = 1;
        // If the value cannot be read, the agent still enters the bracket but keeps its previous
        // synch value.
        if (TSESS_ConvertMessage(msg, nullptr, 0) == 0 && hd.dataLength >= 4) {
          a.synchValue = tsl::Load32(TSESS_GetMessageData(msg));
        }
      } else {
        a.inSynch = 0;
      }
      // LoadAgent returns a copy, so changes must be stored back. This comes before CompleteSynch,
      // so that users notified there find the bracket closed.
      tdata::StoreAgent(s, i, a);
    }
    TSESS_FreeMessage(msg);
    if (hd.type == TMSG_TYPE_ENDSYNCH) CompleteSynch(s, from);
    return 1;
  }
  TMSG_TRIPLE to{};
  // The third word of the destination is the object number; 0 names no object.
  if (TMSG_GetDestination(m, 0, &to) != 0 || to.w[2] == 0) return 0;
  for (HTDATA h : tdata::Handles(s)) {
    TDATA_OBJECT& o = *h->object;
    // The number alone is not enough: the command must also be the one that attached the object,
    // so a message belonging to another command is not taken. The first matching handle suffices,
    // as NotifyAll reaches the others that share the object.
    if (o.number == to.w[2] && o.attachId.session == hd.cmdId.session && o.attachId.sequence == hd.cmdId.sequence) {
      HandleObjectMessage(s, msg, o);
      return 1;
    }
  }
  return 0;
}
