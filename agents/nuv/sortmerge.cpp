/*
 * Keeps the latest rows of a collection with a history for each row, so that deltas, rates and
 * totals can be computed from one collection to the next. Creation adds a status column and the
 * derived columns to the dictionary and turns each derivation into entries that run on a small
 * stack. A merge pairs new rows with old ones by key or position, carries their history over and
 * evaluates the derivations. Three parallel blocks hold the data, the status with the derived
 * values, and the functions' state; row i of one belongs to row i of the others.
 */
#include "nuv/sortmerge.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <string>
#include <vector>

#include "tsl/status.h"
#include "tsl/strings.h"
#include "tsl/times.h"

using tsl::Load32;
using tsl::Store32;

namespace {

// Operand kinds of an evaluation entry (the block field), beside blocks 0 and 1.
constexpr long kTerminator = -1, kConstant = -2, kNoOperand = -3, kStateSlot = 2;
constexpr int kStackMax = 19;

// One step of a derivation: an operand to push, given by block, offset and type or as a constant,
// and then a function to apply. code / 100 is the number of state slots the function needs. That
// many slot entries follow it directly, so a walk through the list has to step over them.
struct Entry {
  long block = kNoOperand;
  long offset = 0;
  long type = 0;
  long code = 0;
  double constant = 0;
};

struct Derived {
  long offset = 0;  // in block 1
  size_t first = 0;  // first evaluation entry
  // A column of one operand and one function of at most one state slot (most of them) is
  // computed by a loop of its own rather than through the entry list; simpleSlot is -1 for
  // a function without a slot.
  bool simple = false;
  long simpleSlot = -1;
};

// A key column as the merge compares it: whole 32-bit integers inline, the rest through
// TSL_Compare.
struct KeyColumn {
  size_t offset = 0;
  long type = 0;
  long size = 0;
  bool whole32 = false;
};

// A data block as bytes: the 20-byte header, then the rows.
using Block = std::vector<unsigned char>;

// The rows start zeroed, so a status of 0 means a history not yet begun and the state slots start
// at 0. A caller that passes 0 rows appends them itself and stores the count in the header later.
Block MakeBlock(long id, long rows, long rowLength, long seconds, long ms) {
  Block b(tsl::kBlockHeaderSize + static_cast<size_t>(rows) * static_cast<size_t>(rowLength), 0);
  tsl::SetBlockHeader(reinterpret_cast<TDATABLOCK*>(b.data()), id, rows, rowLength, seconds, ms);
  return b;
}

// The row count lies at byte 4 of the header; a block not yet made counts as having no rows.
long Rows(const Block& b) { return b.empty() ? 0 : Load32(b.data(), 4); }
unsigned char* Row(Block& b, long rowLength, long i) {
  return b.data() + tsl::kBlockHeaderSize + static_cast<size_t>(i) * static_cast<size_t>(rowLength);
}
const unsigned char* Row(const Block& b, long rowLength, long i) {
  return b.data() + tsl::kBlockHeaderSize + static_cast<size_t>(i) * static_cast<size_t>(rowLength);
}

double LoadDouble(const unsigned char* p) {
  double v;
  std::memcpy(&v, p, 8);
  return v;
}
void StoreDouble(unsigned char* p, double v) { std::memcpy(p, &v, 8); }

bool Numeric(long type) { return type == TSL_TYPE_LONG || type == TSL_TYPE_TIME_T || type == TSL_TYPE_DOUBLE; }

// Anything but a double is read as a 32-bit integer, which suits the two other types that Numeric
// accepts.
double ReadValue(const unsigned char* row, long offset, long type) {
  if (type == TSL_TYPE_DOUBLE) return LoadDouble(row + offset);
  return static_cast<double>(Load32(row, static_cast<size_t>(offset)));
}

std::string Trim(const std::string& s) {
  const char* ws = " \t\r\n";
  size_t a = s.find_first_not_of(ws);
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(ws) - a + 1);
}

// Empty parts are kept, because ParseDerive goes by position: "A,,B,+" has to give A, an empty
// word, B and +.
std::vector<std::string> Split(const std::string& s, const char* delims) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (true) {
    size_t end = s.find_first_of(delims, pos);
    out.push_back(s.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return out;
}

struct FunctionWord {
  const char* word;
  long code;
};
// The empty word only pushes its operand. Where two words share a code, CheckColumn reports the
// later one, so a failing "+" appears as ADD in its message.
constexpr FunctionWord kFunctions[] = {
    {"", TSORTMERGE_FN_NONE},
    {"SUMCOLUMN", TSORTMERGE_FN_SUMCOLUMN},
    {"DELTA", TSORTMERGE_FN_DELTA},
    {"DELTASTART", TSORTMERGE_FN_DELTASTART},
    {"AVERAGEOBSERVED", TSORTMERGE_FN_AVERAGEOBSERVED},
    {"AVERAGERATEOBSERVED", TSORTMERGE_FN_AVERAGERATEOBSERVED},
    {"MAX", TSORTMERGE_FN_MAX},
    {"TOTAL", TSORTMERGE_FN_TOTAL},
    {"RATE", TSORTMERGE_FN_RATE},
    {"+", TSORTMERGE_FN_ADD},
    {"ADD", TSORTMERGE_FN_ADD},
    {"-", TSORTMERGE_FN_SUBTRACT},
    {"SUBTRACT", TSORTMERGE_FN_SUBTRACT},
    {"*", TSORTMERGE_FN_MULTIPLY},
    {"MULTIPLY", TSORTMERGE_FN_MULTIPLY},
    {"/", TSORTMERGE_FN_DIVIDE},
    {"DIVIDE", TSORTMERGE_FN_DIVIDE},
    {"INTERVALVALUE", TSORTMERGE_FN_INTERVALVALUE},
    {"INTERVALVALUETOTAL", TSORTMERGE_FN_INTERVALVALUETOTAL},
    {"PERFINTERVALVALUE", TSORTMERGE_FN_PERFINTERVALVALUE},
};

// How many values a function takes from the stack and how many it leaves in their place.
void StackUse(long code, int& takes, int& leaves) {
  switch (code) {
    case TSORTMERGE_FN_NONE: takes = 0; leaves = 0; return;
    case TSORTMERGE_FN_SUMCOLUMN: takes = 0; leaves = 0; return;
    case TSORTMERGE_FN_ADD:
    case TSORTMERGE_FN_SUBTRACT:
    case TSORTMERGE_FN_MULTIPLY:
    case TSORTMERGE_FN_DIVIDE:
    case TSORTMERGE_FN_INTERVALVALUE: takes = 2; leaves = 1; return;
    case TSORTMERGE_FN_INTERVALVALUETOTAL: takes = 2; leaves = 2; return;
    case TSORTMERGE_FN_PERFINTERVALVALUE: takes = 7; leaves = 1; return;
    default: takes = 1; leaves = 1; return;
  }
}

// Windows performance-counter types read by PERFINTERVALVALUE.
constexpr uint32_t kPerfRawCount = 0x00010000, kPerfLargeRawCount = 0x00010100, kPerfRawBase = 0x40030403,
                   kPerfRawFraction = 0x20020400, kPerfCounterCounter = 0x10410400,
                   kPerfBulkCount = 0x10410500, kPerf100nsecTimer = 0x20510500,
                   kPerf100nsecTimerInv = 0x21510500, kPerfElapsedTime = 0x30240500;

// The source of the numbers that tell histories apart. It is atomic so that merges of different
// states on different threads cannot draw the same number. The first one drawn is 1; a state that
// has never merged has 0.
std::atomic<uint64_t> g_lineages{0};

// Constants are compared by their bytes, so even a constant that is not a number equals its own
// copy.
bool SameEntry(const Entry& a, const Entry& b) {
  return a.block == b.block && a.offset == b.offset && a.type == b.type && a.code == b.code &&
         std::memcmp(&a.constant, &b.constant, sizeof a.constant) == 0;
}

void PushNoMemory(long location) { TSL_PushStatus(location, -1, 0, "Error allocating memory for new sort/merge data"); }

}  // namespace

struct TSORTMERGE {
  long presorted = 1;
  long keepDeleted = 0;
  TDICT* dict = nullptr;  // malloc'd, grown with TSL_AppendDictColumn
  std::vector<long> keys;
  std::vector<KeyColumn> keyColumns;  // of keys, read from the dictionary once
  long msColumn = 0;
  std::vector<Derived> derived;
  std::vector<Entry> entries;
  // Starts with the 4 bytes of the merge status. Each derived column adds 8, so the first one lies
  // at offset 4 and the second at 12.
  long b1RowLength = 4;
  long stRowLength = 0;
  long dataNeeds = 0;  // the row length the data columns need
  bool started = false;
  Block data, b1, st;
  double elapsed = 0;
  long changed = 0;
  // Two states with the same number other than 0 hold the same history: TSORTMERGE_CopyHistory
  // passes the number on, and a merge draws a new one.
  uint64_t lineage = 0;

  ~TSORTMERGE() { std::free(dict); }

  int ParseDerive(const std::string& text);
  int CheckColumn(const std::string& name, size_t first);
  // Compares column by column and stops at the first difference. Without keys any two rows are
  // equal, so the walk in TSORTMERGE_Merge pairs them by position: 3 old and 5 new rows give 3
  // matches and 2 new rows.
  int KeyCompare(const unsigned char* a, const unsigned char* b) const {
    for (const KeyColumn& k : keyColumns) {
      int r;
      if (k.whole32) {
        const int32_t x = Load32(a, k.offset), y = Load32(b, k.offset);
        r = x < y ? -1 : (y < x ? 1 : 0);
      } else {
        r = TSL_Compare(a + k.offset, b + k.offset, k.type, k.size);
      }
      if (r != 0) return r;
    }
    return 0;
  }
  void FindSimpleColumns();
  void DeriveSimple(const Derived& col, const Block& d, long dRowLength, Block& blk1, Block& state) const;
  // Sums holds a place for each entry (SUMCOLUMN), made before the merge changes anything
  // so that the derivations cannot fail halfway.
  using Sums = std::vector<std::pair<bool, double>>;
  void Derive(const Block& d, long dRowLength, Block& blk1, Block& state, Sums& sums);
};

// A null word counts as the empty one and gives TSORTMERGE_FN_NONE.
long TSORTMERGE_FunctionCode(const char* word) {
  for (const auto& f : kFunctions) {
    if (TSL_strcmpi(word != nullptr ? word : "", f.word) == 0) return f.code;
  }
  TSL_PushStatus(6080010, 0, 0, "Invalid column derivation function %s", word != nullptr ? word : "");
  return -1;
}

// A derivation that would read values it never pushed, or leave none, has no result: it is
// refused here rather than computed from whatever lies on the stack.
int TSORTMERGE::CheckColumn(const std::string& name, size_t first) {
  // Follows the entries with a depth in place of values. "A,,B,+" goes to 1, then 2, and back to
  // 1, and passes; "A,+" reaches ADD with 1 where 2 are needed, and fails. Derive relies on this
  // result for every index into its stack, so a change to what it pushes has to be made here too.
  int depth = 0;
  for (size_t j = first; entries[j].block != kTerminator; j += 1 + static_cast<size_t>(entries[j].code / 100)) {
    const Entry& e = entries[j];
    // SUMCOLUMN pushes its sum whatever the operand is. A text column or an empty operand pushes
    // nothing.
    bool pushes = e.code == TSORTMERGE_FN_SUMCOLUMN ||
                  e.block == kConstant || ((e.block == 0 || e.block == 1) && Numeric(e.type));
    if (pushes && ++depth > kStackMax) {
      TSL_PushStatus(6070070, -1, 0, "Derived column %s needs more than %ld values", name, long{kStackMax});
      return -1;
    }
    int takes = 0, leaves = 0;
    StackUse(e.code, takes, leaves);
    if (depth < takes) {
      const char* word = "";
      for (const auto& f : kFunctions) {
        if (f.code == e.code) word = f.word;
      }
      TSL_PushStatus(6070080, -1, 0, "Derived column %s: %s needs %ld values and has %ld", name, word, long{takes},
                     long{depth});
      return -1;
    }
    depth += leaves - takes;
  }
  if (depth < 1) {
    TSL_PushStatus(6070090, -1, 0, "Derived column %s leaves no value", name);
    return -1;
  }
  return 0;
}

// Reads parts of the form NAME=operand,function,operand,function, separated by semicolons.
// Functions follow their operands: RATIO=A,DELTA,B,DELTA,,/ pushes two deltas and then divides the
// first by the second. A failure leaves the state partly extended, and TSORTMERGE_Create then
// discards it.
int TSORTMERGE::ParseDerive(const std::string& text) {
  for (const std::string& part : Split(text, ";")) {
    if (Trim(part).empty()) continue;
    size_t eq = part.find('=');
    if (eq == std::string::npos) {
      TSL_PushStatus(6070010, -1, 0, "Invalid derived column %s", Trim(part));
      return -1;
    }
    std::string name = Trim(part.substr(0, eq)).substr(0, 255);
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    unsigned char raw[tsl::kDictColumnSize] = {};
    auto* column = reinterpret_cast<TDICTCOL*>(raw);
    TSL_SetDictCol(column, TSL_TYPE_DOUBLE, 10, 2, 8, 12, 0, 0, b1RowLength, name.c_str(), name.c_str(), 1);
    // The column joins the dictionary before its operands are looked up, so an operand can name a
    // column derived earlier, or the column itself, which then gives its value from the last
    // result (0 for a new row). The call may move the dictionary, so no pointer into it may be
    // held across it.
    if (TSL_AppendDictColumn(&dict, column) < 0) {
      TSL_PushStatus(6070040, -1, 0, "Error resizing dictionary");
      return -1;
    }
    Derived d;
    d.offset = b1RowLength;
    d.first = entries.size();
    b1RowLength += 8;

    std::vector<std::string> items = Split(part.substr(eq + 1), ",");
    // Items are taken in pairs of operand and function. A last operand without a function is
    // simply pushed.
    for (size_t i = 0; i < items.size(); i += 2) {
      Entry e;
      const std::string& operand = items[i];
      std::string trimmed = Trim(operand);
      // atof gives 0 both for a written zero and for a name such as MEMSIZEK, so zeros are
      // recognized by their spelling: "0.00" matches the start of this text and becomes a
      // constant, while MEMSIZEK is looked up as a column.
      static const char kZeros[] = "0.000000000000000000000000";
      if (trimmed.empty()) {
        e.block = kNoOperand;
      } else if (std::atof(operand.c_str()) != 0 || operand == "0" ||
                 std::strncmp(kZeros, operand.c_str(), operand.size()) == 0) {
        e.block = kConstant;
        e.constant = std::atof(operand.c_str());
      } else {
        long index = TSL_GetDictColOffset(dict, trimmed.c_str());
        if (index < 0) {
          TSL_PushStatus(6070050, -1, 0, "Invalid column name specified %s", trimmed);
          return -1;
        }
        const TDICTCOL* c = tsl::DictColumn(dict, index);
        e.block = tsl::ColBlock(c);
        e.offset = tsl::ColOffset(c);
        e.type = tsl::ColType(c);
      }
      std::string word = i + 1 < items.size() ? items[i + 1] : std::string();
      e.code = TSORTMERGE_FunctionCode(word.c_str());
      if (e.code < 0) {
        TSL_PushStatus(6070060, -1, 0, "Invalid derived column function %s", word);
        return -1;
      }
      entries.push_back(e);
      // Every use of a function gets its own 8 bytes in the state row, so two DELTA steps in one
      // column do not overwrite each other's last value.
      for (long s = 0; s < e.code / 100; ++s) {
        Entry slot;
        slot.block = kStateSlot;
        slot.offset = stRowLength;
        slot.type = TSL_TYPE_DOUBLE;
        entries.push_back(slot);
        stRowLength += 8;
      }
    }
    Entry end;
    end.block = kTerminator;
    end.code = -1;
    entries.push_back(end);
    if (CheckColumn(name, d.first) != 0) return -1;
    derived.push_back(d);
  }
  return 0;
}

// Works on its own copy of the dictionary and leaves the caller's unchanged. An early return
// destroys the half-built state, whose destructor frees the copy. The result is null on failure
// and otherwise belongs to the caller until TSORTMERGE_Destroy.
TSORTMERGE* TSORTMERGE_Create(const TDICT* dict, const TNUV_MERGEDEF* def) {
  if (tsl::BadHandle(dict) || def == nullptr) {
    TSL_PushStatus(6010020, 0, 0, "Error allocating memory for sort/merge input dictionary");
    return nullptr;
  }
  try {
    auto state = std::make_unique<TSORTMERGE>();
    state->presorted = def->presorted;
    state->keepDeleted = def->keepDeleted;
    long columns = tsl::DictColumnCount(dict);
    state->dict = static_cast<TDICT*>(std::calloc(1, tsl::DictSize(columns + 1)));
    if (state->dict == nullptr) {
      TSL_PushStatus(6010020, 0, 0, "Error allocating memory for sort/merge input dictionary");
      return nullptr;
    }
    std::memcpy(state->dict, dict, tsl::DictSize(columns));
    for (long i = 0; i < columns; ++i) {
      const TDICTCOL* c = tsl::DictColumn(dict, i);
      // Finds the furthest end of the data columns: one at offset 84 with 64 bytes needs rows of
      // at least 148. TSORTMERGE_Merge refuses shorter rows, because keys and operands are read at
      // these offsets.
      if (tsl::ColBlock(c) == 0) {
        state->dataNeeds = std::max<long>(state->dataNeeds, tsl::ColOffset(c) + tsl::ColSize(c));
      }
    }
    Store32(state->dict, 0, static_cast<int32_t>(columns + 1));
    Store32(state->dict, 12, 2);
    // The first column of block 1, at offset 0. It holds 1 for a new row, one more each time the
    // row is found again, and TSORTMERGE_DELETED for a row kept after it went away.
    TSL_SetDictCol(tsl::DictColumn(state->dict, columns), TSL_TYPE_LONG, 1, 0, 4, 11, 0, 0, 0, "MERGESTATUS",
                   "Merge Status", 1);
    state->msColumn = columns;
    if (!def->derive.empty() && state->ParseDerive(def->derive) != 0) return nullptr;
    // Without any state slot the rows still get 4 bytes, so the state block has one row per data
    // row like the others.
    if (state->stRowLength == 0) state->stRowLength = 4;
    state->FindSimpleColumns();

    int32_t rowIds = tsl::DictRowIdCount(state->dict);
    for (const std::string& raw : Split(def->keys, ",;")) {
      std::string name = Trim(raw).substr(0, 63);
      if (name.empty()) continue;
      // The first four keys count; names after them are ignored and not checked.
      if (state->keys.size() == 4) break;
      long index = TSL_GetDictColOffset(state->dict, name.c_str());
      if (index < 0) {
        TSL_PushStatus(6010030, 0, 0, "Invalid column name %s", name);
        return nullptr;
      }
      // A new result has only its data columns: a key in block 1 could not be read from it.
      if (tsl::ColBlock(tsl::DictColumn(state->dict, index)) != 0) {
        TSL_PushStatus(6010040, 0, 0, "Merge key %s is no column of the collected data", name);
        return nullptr;
      }
      state->keys.push_back(index);
      const TDICTCOL* c = tsl::DictColumn(state->dict, index);
      KeyColumn k;
      k.offset = static_cast<size_t>(tsl::ColOffset(c));
      k.type = tsl::ColType(c);
      k.size = tsl::ColSize(c);
      // A size of 0 or less counts as the full width. A narrower integer is left to TSL_Compare,
      // since reading 4 bytes would take in its neighbour.
      k.whole32 = (k.type == TSL_TYPE_LONG || k.type == TSL_TYPE_TIME_T) && (k.size <= 0 || k.size >= 4);
      state->keyColumns.push_back(k);
      // The keys also become row ids of the dictionary, up to four in all. With two there already,
      // the first two keys take the third and fourth place, and a third key serves the merge
      // alone.
      if (rowIds < 4) {
        Store32(state->dict, 20 + 4 * static_cast<size_t>(rowIds), static_cast<int32_t>(index));
        Store32(state->dict, 16, ++rowIds);
      }
    }
    return state.release();
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(6010010, 0, 0, "Error allocating memory for sort/merge structure");
    return nullptr;
  }
}

namespace {

// The functions DeriveSimple computes: their arithmetic is the entry loop's below, step for
// step, so that both give the same bytes.
bool SimpleFunction(long code) {
  switch (code) {
    case TSORTMERGE_FN_NONE:
    case TSORTMERGE_FN_DELTA:
    case TSORTMERGE_FN_DELTASTART:
    case TSORTMERGE_FN_AVERAGEOBSERVED:
    case TSORTMERGE_FN_MAX:
    case TSORTMERGE_FN_TOTAL:
    case TSORTMERGE_FN_RATE: return true;
    default: return false;
  }
}

}  // namespace

// A column qualifies when its first entry reads a numeric column with one of the SimpleFunction
// codes and the terminator comes right after the slots. C=A,RATE qualifies; C=A,DELTA,B,DELTA,,/
// has more entries and goes through the stack.
void TSORTMERGE::FindSimpleColumns() {
  for (Derived& col : derived) {
    const Entry& e = entries[col.first];
    const size_t slots = static_cast<size_t>(e.code / 100);
    if (!SimpleFunction(e.code) || !(e.block == 0 || e.block == 1) || !Numeric(e.type)) continue;
    if (entries[col.first + 1 + slots].block != kTerminator) continue;
    col.simple = true;
    col.simpleSlot = slots == 1 ? entries[col.first + 1].offset : -1;
  }
}

void TSORTMERGE::DeriveSimple(const Derived& col, const Block& d, long dRowLength, Block& blk1, Block& state) const {
  const Entry& e = entries[col.first];
  const long rows = Rows(d);
  const double seconds = elapsed;
  // Everything the loop reads is taken into locals first: the byte stores in it could alias
  // any member or vector, and the compiler would load them again for every row.
  const bool fromData = e.block == 0, isDouble = e.type == TSL_TYPE_DOUBLE;
  const size_t operand = static_cast<size_t>(e.offset), out = static_cast<size_t>(col.offset);
  const size_t dLen = static_cast<size_t>(dRowLength), bLen = static_cast<size_t>(b1RowLength),
               sLen = static_cast<size_t>(stRowLength);
  const unsigned char* drow = d.data() + tsl::kBlockHeaderSize;
  unsigned char* brow = blk1.data() + tsl::kBlockHeaderSize;
  unsigned char* slot = col.simpleSlot < 0 ? nullptr : state.data() + tsl::kBlockHeaderSize + col.simpleSlot;
  // Gives f the operand, the state and the status of a row, then stores the new state and the
  // result. The operand is read before the result is written, so a column that names itself sees
  // its last value. Rows with a negative status are passed over and keep the values copied for
  // them. slot stays null for a function without state.
  auto each = [&](auto f) {
    for (long r = 0; r < rows; ++r, drow += dLen, brow += bLen, slot = slot != nullptr ? slot + sLen : nullptr) {
      const long ms = Load32(brow, 0);
      if (ms < 0) continue;
      const unsigned char* from = (fromData ? drow : brow) + operand;
      const double x = isDouble ? LoadDouble(from) : static_cast<double>(Load32(from, 0));
      double st = slot != nullptr ? LoadDouble(slot) : 0;
      const double v = f(x, st, ms);
      if (slot != nullptr) StoreDouble(slot, st);
      StoreDouble(brow + out, v);
    }
  };
  switch (e.code) {
    case TSORTMERGE_FN_DELTA:
      each([](double x, double& st, long ms) {
        // A new row has nothing to compare with, so its delta is 0, but its value is still stored:
        // 100, 130, 125 give 0, 30, -5.
        const double v = ms == 1 ? 0 : x - st;
        st = x;
        return v;
      });
      break;
    case TSORTMERGE_FN_DELTASTART:
      each([](double x, double& st, long ms) {
        // Only the first value is stored, so later results are measured from it: 100, 130, 125
        // give 0, 30, 25.
        if (ms == 1) {
          st = x;
          return 0.0;
        }
        return x - st;
      });
      break;
    case TSORTMERGE_FN_AVERAGEOBSERVED:
      each([](double x, double& st, long ms) {
        // The status tells how often the row has been seen and so serves as the divisor: 10, 20,
        // 60 give 10, 15, 30.
        st += x;
        return st / static_cast<double>(ms);
      });
      break;
    case TSORTMERGE_FN_MAX:
      each([](double x, double& st, long) {
        st = std::max(st, x);
        return st;
      });
      break;
    case TSORTMERGE_FN_TOTAL:
      each([](double x, double& st, long) {
        st += x;
        return st;
      });
      break;
    case TSORTMERGE_FN_RATE:
      each([seconds](double x, double& st, long ms) {
        // The seconds are those between the last two results. 100 and then 400 after 60 seconds
        // give 5. Two results with the same time stamp would divide by 0 and give 0 instead.
        const double v = (ms == 1 || x == st || seconds == 0) ? 0 : (x - st) / seconds;
        st = x;
        return v;
      });
      break;
    default: each([](double x, double&, long) { return x; }); break;
  }
}

// Finishes one column for all rows before it starts the next, so that later columns, and sums over
// whole columns, can use the finished ones. It must not allocate or fail, because TSORTMERGE_Merge
// may have it working directly on the kept history.
void TSORTMERGE::Derive(const Block& d, long dRowLength, Block& blk1, Block& state, Sums& sums) {
  const long rows = Rows(d);
  TSL_TIME now{Load32(d.data(), 12), Load32(d.data(), 16)};
  for (const Derived& col : derived) {
    if (col.simple) {
      DeriveSimple(col, d, dRowLength, blk1, state);
      continue;
    }
    // Sums of SUMCOLUMN entries, made at the first row evaluated.
    std::fill(sums.begin(), sums.end(), std::pair<bool, double>{false, 0.0});
    for (long r = 0; r < rows; ++r) {
      const unsigned char* drow = Row(d, dRowLength, r);
      unsigned char* brow = Row(blk1, b1RowLength, r);
      unsigned char* srow = Row(state, stRowLength, r);
      const long ms = Load32(brow, 0);
      if (ms < 0) continue;
      double stack[kStackMax];
      int sp = 0;
      for (size_t j = col.first; entries[j].block != kTerminator;) {
        const Entry& e = entries[j];
        const size_t slots = static_cast<size_t>(e.code / 100);
        if (e.code == TSORTMERGE_FN_SUMCOLUMN) {
          // The sum is kept under the entry's index and used again for the other rows; adding up
          // for each row would make the work grow with the square of the row count. Every row
          // counts in the sum, including those with a negative status.
          auto& [ready, sum] = sums[j];
          if (!ready) {
            long long isum = 0;
            double dsum = 0;
            if (e.block == 0 || e.block == 1) {
              for (long i = 0; i < rows; ++i) {
                const unsigned char* row = e.block == 0 ? Row(d, dRowLength, i) : Row(blk1, b1RowLength, i);
                if (e.type == TSL_TYPE_LONG) isum += Load32(row, static_cast<size_t>(e.offset));
                if (e.type == TSL_TYPE_DOUBLE) dsum += LoadDouble(row + e.offset);
              }
            }
            sum = e.type == TSL_TYPE_LONG ? static_cast<double>(isum) : dsum;
            ready = true;
          }
          stack[sp++] = sum;
        } else if (e.block == kConstant) {
          stack[sp++] = e.constant;
        } else if ((e.block == 0 || e.block == 1) && Numeric(e.type)) {
          stack[sp++] = ReadValue(e.block == 0 ? drow : brow, e.offset, e.type);
        }
        // There is room for three slots, so a function whose code is 400 or more would need a
        // larger array here.
        double st[3] = {0, 0, 0};
        for (size_t s = 0; s < slots; ++s) st[s] = LoadDouble(srow + entries[j + 1 + s].offset);
        // v refers to the top of the stack, so writing to it replaces the top value. The test only
        // gives the reference a valid element while the stack is empty.
        double& v = stack[sp > 0 ? sp - 1 : 0];
        switch (e.code) {
          case TSORTMERGE_FN_ADD: stack[sp - 2] += v; --sp; break;
          case TSORTMERGE_FN_SUBTRACT: stack[sp - 2] = stack[sp - 2] - v; --sp; break;
          case TSORTMERGE_FN_MULTIPLY: stack[sp - 2] = stack[sp - 2] * v; --sp; break;
          // Division by 0 gives 0, so no infinity reaches the result.
          case TSORTMERGE_FN_DIVIDE: stack[sp - 2] = v == 0 ? 0 : stack[sp - 2] / v; --sp; break;
          case TSORTMERGE_FN_DELTA: {
            double x = v;
            v = ms == 1 ? 0 : x - st[0];
            st[0] = x;
            break;
          }
          case TSORTMERGE_FN_DELTASTART:
            if (ms == 1) {
              st[0] = v;
              v = 0;
            } else {
              v = v - st[0];
            }
            break;
          case TSORTMERGE_FN_AVERAGEOBSERVED: st[0] += v; v = st[0] / static_cast<double>(ms); break;
          case TSORTMERGE_FN_MAX: st[0] = std::max(st[0], v); v = st[0]; break;
          case TSORTMERGE_FN_TOTAL: st[0] += v; v = st[0]; break;
          case TSORTMERGE_FN_RATE: {
            double x = v;
            v = (ms == 1 || x == st[0] || elapsed == 0) ? 0 : (x - st[0]) / elapsed;
            st[0] = x;
            break;
          }
          // The slots keep the first value and the time it was seen, and are not updated later, so
          // the rate is the average since then: 100 at first and 400 after 60 seconds give 5. The
          // two 32-bit halves of the time share the bytes of a double, which is only a container
          // here and must not be used in arithmetic.
          case TSORTMERGE_FN_AVERAGERATEOBSERVED:
            if (ms == 1) {
              st[0] = v;
              unsigned char t[8];
              Store32(t, 0, static_cast<int32_t>(now.seconds));
              Store32(t, 4, static_cast<int32_t>(now.milliseconds));
              st[1] = LoadDouble(t);
              v = 0;
            } else {
              unsigned char t[8];
              StoreDouble(t, st[1]);
              TSL_TIME then{Load32(t, 0), Load32(t, 4)};
              double dt = TSL_SecTimeDiff(&then, &now);
              v = dt == 0 ? 0 : (v - st[0]) / dt;
            }
            break;
          // The mode lies beneath the value. Mode 1 gives the change since the last result, 2 the
          // value itself, 4 the change per second, and 5 the same rate held between 0 and 100.
          // Modes 1, 4 and 5 remember the value for the next merge.
          case TSORTMERGE_FN_INTERVALVALUE: {
            const double m = stack[sp - 2], x = v;
            double res = m;
            if (m == 1) {
              res = ms == 1 ? 0 : x - st[0];
            } else if (m == 2) {
              res = x;
            } else if (m == 4 || m == 5) {
              res = (ms == 1 || x == st[0] || elapsed == 0) ? 0 : (x - st[0]) / elapsed;
              if (m == 5) res = std::clamp(res, 0.0, 100.0);
            }
            if (m == 1 || m == 4 || m == 5) st[0] = x;
            stack[sp - 2] = res;
            --sp;
            break;
          }
          case TSORTMERGE_FN_INTERVALVALUETOTAL: {
            const double m = stack[sp - 2];
            // Modes 1 and 4 add up; any other mode sets the total back to 0.
            st[0] = (m == 1 || m == 4) ? st[0] + v : 0;
            v = st[0];
            break;
          }
          case TSORTMERGE_FN_PERFINTERVALVALUE: {
            // The seven values in the order they were pushed: counter type, performance time and
            // its frequency, 100 ns time, object time and its frequency, and the counter's value
            // on top.
            double* a = stack + sp - 7;
            const auto type = static_cast<uint32_t>(static_cast<int64_t>(a[0]));
            const double perfTime = a[1], perfFreq = a[2], perf100 = a[3], objTime = a[4], objFreq = a[5],
                         value = a[6];
            double res = 0;
            switch (type) {
              case kPerfRawCount:
              case kPerfLargeRawCount:
              case kPerfRawBase: res = value; break;
              case kPerfRawFraction:
                // The base is the same operand in the next row, so the result depends on the order
                // of the rows: 30 with 120 in the row after it gives 25. The last row has no base
                // and gives 0.
                if (r + 1 < rows) {
                  double b = e.block == kConstant ? e.constant
                             : (e.block == 0 || e.block == 1)
                                 ? ReadValue(e.block == 0 ? Row(d, dRowLength, r + 1) : Row(blk1, b1RowLength, r + 1),
                                             e.offset, e.type)
                                 : 0;
                  res = b == 0 ? 0 : value / b * 100;
                }
                break;
              case kPerfCounterCounter:
              case kPerfBulkCount: {
                if (ms != 1) {
                  double delta = value - st[0];
                  // A 32-bit counter that has passed its end is subtracted in 32 bits: from
                  // 4,294,967,290 to 10 is 16. A bulk count that went down is not treated this way
                  // and gives 0.
                  if (type == kPerfCounterCounter && value < st[0]) {
                    delta = static_cast<double>(static_cast<uint32_t>(static_cast<uint32_t>(static_cast<int64_t>(value)) -
                                                                      static_cast<uint32_t>(static_cast<int64_t>(st[0]))));
                  }
                  // Time is counted in ticks of perfFreq: a delta of 500 in 20,000 ticks at 10,000
                  // per second is 500 in 2 seconds, or 250.
                  const double dt = perfTime - st[1];
                  // A frequency of 0 would give an infinite rate: no rate is known then.
                  res = (delta <= 0 || dt <= 0 || perfFreq <= 0) ? 0 : delta / (dt / perfFreq);
                }
                st[0] = value;
                st[1] = perfTime;
                break;
              }
              case kPerf100nsecTimer:
              case kPerf100nsecTimerInv: {
                if (ms != 1) {
                  const double dt = perf100 - st[1];
                  if (dt != 0) {
                    // Value and time are both in 100 ns units, so the quotient is the share of
                    // time used. 6,000,000 in 10,000,000 gives 60, and 40 for the inverse type,
                    // which counts idle time.
                    const double f = (value - st[0]) / dt;
                    res = (type == kPerf100nsecTimer ? f : 1 - f) * 100;
                  }
                }
                st[0] = value;
                st[1] = perf100;
                break;
              }
              case kPerfElapsedTime: res = objFreq == 0 ? 0 : (objTime - value) / objFreq; break;
              default: break;
            }
            sp -= 6;
            stack[sp - 1] = res;
            break;
          }
          default: break;
        }
        for (size_t s = 0; s < slots; ++s) StoreDouble(srow + entries[j + 1 + s].offset, st[s]);
        j += 1 + slots;
      }
      // CheckColumn has made sure that at least one value is left. If there are more, the top one
      // is the result.
      StoreDouble(brow + col.offset, stack[sp - 1]);
    }
  }
}

// Puts the new rows in order, pairs them with the last result, evaluates the derivations and makes
// the outcome the new result. In the general case the new blocks are built apart and swapped in at
// the end, so once a result exists, running out of memory leaves it in place.
int TSORTMERGE_Merge(TSORTMERGE* s, const TDATABLOCK* block) {
  if (s == nullptr || tsl::BadHandle(block)) return -1;
  const long rows = tsl::BlockRowCount(block), rowLength = tsl::BlockRowLength(block);
  if (rows < 0 || rowLength < s->dataNeeds) {
    TSL_PushStatus(6020090, -1, 0, "Rows of %ld bytes are shorter than the %ld bytes of the collection's columns",
                   rowLength, s->dataNeeds);
    return -1;
  }
  try {
    const long sec = tsl::BlockSeconds(block), msec = tsl::BlockMilliseconds(block);
    const long variability = Load32(s->dict, 8);
    const long b1Len = s->b1RowLength, stLen = s->stRowLength;
    TSORTMERGE::Sums sums(s->entries.size());
    // The new rows, in key order unless they are merged by position: the walk below needs
    // both sides ascending, and drivers deliver many tables in some other order. Rows that
    // come in order are read from the caller's block; a copy is made only where the block
    // itself is kept.
    const unsigned char* inRows = reinterpret_cast<const unsigned char*>(block) + tsl::kBlockHeaderSize;
    Block sorted;
    if (variability != 1 && !s->keys.empty()) {
      auto at = [&](long i) { return inRows + static_cast<size_t>(i) * static_cast<size_t>(rowLength); };
      bool ascending = true;
      // Equal keys count as ascending, and the stable sort below keeps their order, so rows with
      // the same key are paired with the last result's in the order they were delivered.
      for (long i = 1; i < rows && ascending; ++i) ascending = s->KeyCompare(at(i), at(i - 1)) >= 0;
      if (!ascending) {
        std::vector<long> order(static_cast<size_t>(rows));
        std::iota(order.begin(), order.end(), 0L);
        std::stable_sort(order.begin(), order.end(),
                         [&](long a, long b) { return s->KeyCompare(at(a), at(b)) < 0; });
        sorted = MakeBlock(0, rows, rowLength, sec, msec);
        for (long i = 0; i < rows; ++i) {
          std::memcpy(Row(sorted, rowLength, i), at(order[static_cast<size_t>(i)]), static_cast<size_t>(rowLength));
        }
        inRows = sorted.data() + tsl::kBlockHeaderSize;
      }
    }
    auto inRow = [&](long i) { return inRows + static_cast<size_t>(i) * static_cast<size_t>(rowLength); };
    // The new rows as a block of their own, in merge order.
    auto inBlock = [&]() {
      if (!sorted.empty()) return sorted;
      Block b(tsl::kBlockHeaderSize + static_cast<size_t>(rows) * static_cast<size_t>(rowLength));
      std::memcpy(b.data(), block, b.size());
      tsl::SetBlockHeader(reinterpret_cast<TDATABLOCK*>(b.data()), 0, rows, rowLength, sec, msec);
      return b;
    };
    // The first rows are set up as their own last result, with status 0 and empty state. The code
    // below then pairs each row with itself and raises the status to 1, which the functions read
    // as new. No separate path is needed for the first merge.
    if (!s->started) {
      s->b1 = MakeBlock(1, rows, b1Len, sec, msec);
      s->st = MakeBlock(0, rows, stLen, sec, msec);
      s->data = inBlock();
      s->started = true;
    }
    long changed = 0;
    const long prevRowLength = Load32(s->data.data(), 8);
    TSL_TIME then{Load32(s->data.data(), 12), Load32(s->data.data(), 16)}, now{sec, msec};
    s->elapsed = TSL_SecTimeDiff(&then, &now);
    const long prevRows = Rows(s->data);
    // With variability 3 the keys are first compared position by position. The same row count, row
    // length and keys allow a merge by position; any difference leads to the walk by key.
    if (variability == 3) {
      if (prevRows != rows || prevRowLength != rowLength) {
        changed = 1;
      } else {
        for (long i = 0; i < rows && changed == 0; ++i) {
          if (s->KeyCompare(Row(s->data, prevRowLength, i), inRow(i)) != 0) changed = 1;
        }
      }
    }
    Block in, nb1, nst;
    if (variability == 1 || (variability == 3 && changed == 0)) {
      in = inBlock();
      // By position; the history follows this result's row count, rows beyond the last
      // result's starting new.
      nb1 = MakeBlock(1, rows, b1Len, sec, msec);
      nst = MakeBlock(0, rows, stLen, sec, msec);
      for (long i = 0; i < rows; ++i) {
        unsigned char* b = Row(nb1, b1Len, i);
        long status = 1;
        if (i < Rows(s->b1)) {
          const long old = Load32(Row(s->b1, b1Len, i), 0);
          // Only a positive status carries history over. Otherwise the zeroed rows of the new
          // blocks stand and the row begins again at 1.
          if (old > 0) {
            std::memcpy(b, Row(s->b1, b1Len, i), static_cast<size_t>(b1Len));
            std::memcpy(Row(nst, stLen, i), Row(s->st, stLen, i), static_cast<size_t>(stLen));
            status = old + 1;
          }
        }
        Store32(b, 0, static_cast<int32_t>(status));
      }
      // Rows merged by position under variability 1 have no keys to compare, so only a different
      // row count is reported as a change.
      if (variability == 1 && rows != prevRows) changed = 1;
    } else {
      // The walk first notes runs of rows that go the same way (matched, kept, new), then
      // each run is copied at once into blocks of the exact size.
      enum Kind { kMatched, kKept, kNew };
      struct Span {
        Kind kind;
        long p, n, count;
      };
      std::vector<Span> spans;
      // Extends the last run if this row continues it, and otherwise starts a new one. A new row
      // has no old index and a kept row no new one, so that side is not compared. Matches of old
      // and new rows (0,0), (1,1), (3,2) make two runs, because old row 2 is missing between them.
      auto add = [&](Kind kind, long p, long n) {
        if (!spans.empty()) {
          Span& last = spans.back();
          if (last.kind == kind && (kind == kNew || last.p + last.count == p) &&
              (kind == kKept || last.n + last.count == n)) {
            ++last.count;
            return;
          }
        }
        spans.push_back({kind, p, n, 1});
      };
      const unsigned char* prevB1 = s->b1.data() + tsl::kBlockHeaderSize;
      const unsigned char* prevData = s->data.data() + tsl::kBlockHeaderSize;
      long out = 0, p = 0, n = 0;
      // Walks two ascending lists side by side. Old keys A, B, D and new keys A, C, D give A
      // matched, B gone, C new and D matched. When one list has ended, the rest of the other is
      // gone or new.
      while (p < prevRows || n < rows) {
        // A row kept after its deletion appears in one result only and is dropped here. This comes
        // before the keys are compared, so a key that returns starts as a new row and not with its
        // old history.
        if (p < prevRows && Load32(prevB1 + static_cast<size_t>(p) * static_cast<size_t>(b1Len), 0) ==
                                TSORTMERGE_DELETED) {
          ++p;
          changed = 1;
          continue;
        }
        int cmp = p >= prevRows ? 1
                  : n >= rows   ? -1
                                : s->KeyCompare(prevData + static_cast<size_t>(p) * static_cast<size_t>(prevRowLength),
                                                inRow(n));
        if (cmp == 0) {
          add(kMatched, p, n);
          ++p;
          ++n;
          ++out;
        } else if (cmp < 0) {
          // A kept row of another row length cannot stand in this result's block.
          if (s->keepDeleted != 0 && prevRowLength == rowLength) {
            add(kKept, p, 0);
            ++out;
          }
          ++p;
          changed = 1;
        } else {
          add(kNew, 0, n);
          ++n;
          ++out;
          changed = 1;
        }
      }
      if (spans.size() == 1 && spans[0].kind == kMatched && out == prevRows && prevRowLength == rowLength) {
        // The same rows as last time: the history is updated where it lies, with no new
        // blocks. These are the bytes the copies below would give.
        std::memmove(Row(s->data, rowLength, 0), inRows, static_cast<size_t>(out) * static_cast<size_t>(rowLength));
        // The stamps must be renewed before Derive, which reads the current time from the data
        // block. The next merge also measures its elapsed seconds from this header.
        tsl::SetBlockHeader(reinterpret_cast<TDATABLOCK*>(s->data.data()), 0, out, rowLength, sec, msec);
        tsl::SetBlockHeader(reinterpret_cast<TDATABLOCK*>(s->b1.data()), 1, out, b1Len, sec, msec);
        tsl::SetBlockHeader(reinterpret_cast<TDATABLOCK*>(s->st.data()), 0, out, stLen, sec, msec);
        unsigned char* b = Row(s->b1, b1Len, 0);
        for (long i = 0; i < out; ++i, b += b1Len) Store32(b, 0, Load32(b, 0) + 1);
        s->Derive(s->data, rowLength, s->b1, s->st, sums);
        s->changed = changed;
        s->lineage = ++g_lineages;
        return 0;
      }
      in = MakeBlock(0, 0, rowLength, sec, msec);
      nb1 = MakeBlock(1, 0, b1Len, sec, msec);
      nst = MakeBlock(0, 0, stLen, sec, msec);
      in.reserve(tsl::kBlockHeaderSize + static_cast<size_t>(out) * static_cast<size_t>(rowLength));
      nb1.reserve(tsl::kBlockHeaderSize + static_cast<size_t>(out) * static_cast<size_t>(b1Len));
      nst.reserve(tsl::kBlockHeaderSize + static_cast<size_t>(out) * static_cast<size_t>(stLen));
      auto copy = [](Block& to, const unsigned char* from, long count, long len) {
        to.insert(to.end(), from, from + static_cast<size_t>(count) * static_cast<size_t>(len));
      };
      auto zeros = [](Block& to, long count, long len) {
        to.insert(to.end(), static_cast<size_t>(count) * static_cast<size_t>(len), 0);
      };
      long o = 0;
      for (const Span& sp : spans) {
        if (sp.kind == kNew) {
          copy(in, inRow(sp.n), sp.count, rowLength);
          zeros(nb1, sp.count, b1Len);
          zeros(nst, sp.count, stLen);
          unsigned char* b = Row(nb1, b1Len, o);
          for (long i = 0; i < sp.count; ++i, b += b1Len) Store32(b, 0, 1);
        } else {
          // A matched row takes its data from the new rows and a kept one from the last result.
          // Both take their derived values and state from the old position.
          copy(in, sp.kind == kMatched ? inRow(sp.n) : Row(s->data, prevRowLength, sp.p), sp.count, rowLength);
          copy(nb1, Row(s->b1, b1Len, sp.p), sp.count, b1Len);
          copy(nst, Row(s->st, stLen, sp.p), sp.count, stLen);
          unsigned char* b = Row(nb1, b1Len, o);
          const bool matched = sp.kind == kMatched;
          for (long i = 0; i < sp.count; ++i, b += b1Len) {
            Store32(b, 0, matched ? Load32(b, 0) + 1 : static_cast<int32_t>(TSORTMERGE_DELETED));
          }
        }
        o += sp.count;
      }
      // The blocks were made with 0 rows, and Derive takes its row count from the header, so the
      // true count has to be stored before it runs.
      Store32(in.data(), 4, static_cast<int32_t>(out));
      Store32(nb1.data(), 4, static_cast<int32_t>(out));
      Store32(nst.data(), 4, static_cast<int32_t>(out));
    }
    s->Derive(in, rowLength, nb1, nst, sums);
    // Swapping vectors cannot fail, so the three blocks change together and their rows stay
    // parallel.
    s->data.swap(in);
    s->b1.swap(nb1);
    s->st.swap(nst);
    s->changed = changed;
    s->lineage = ++g_lineages;
    return 0;
  } catch (const std::bad_alloc&) {
    // The first merge may have begun the history: alike with no other state from now on.
    if (s->started) s->lineage = ++g_lineages;
    PushNoMemory(6020010);
    return -1;
  }
}

// Lends the dictionary, which the state still owns and frees. The return value is its size in
// bytes, and a null dict asks for the size alone.
long TSORTMERGE_GetDict(TSORTMERGE* s, TDICT** dict) {
  if (s == nullptr) return -1;
  if (dict != nullptr) *dict = s->dict;
  return static_cast<long>(tsl::DictSize(tsl::DictColumnCount(s->dict)));
}

// Lends pointers into the state's own blocks, so they hold only until the next merge, a history
// copied into this state, or its destruction. Before the first merge both are null, though the
// return value is still 2.
long TSORTMERGE_GetResult(TSORTMERGE* s, TDATABLOCK* blocks[2]) {
  if (s == nullptr || blocks == nullptr) return -1;
  blocks[0] = s->started ? reinterpret_cast<TDATABLOCK*>(s->data.data()) : nullptr;
  blocks[1] = s->started ? reinterpret_cast<TDATABLOCK*>(s->b1.data()) : nullptr;
  return 2;
}

long TSORTMERGE_Changed(const TSORTMERGE* s) { return s == nullptr ? 0 : s->changed; }

int TSORTMERGE_SetRowID(TSORTMERGE* s, const char* rowId) {
  if (s == nullptr) return 0;
  // The dictionary is part of the definition; a history begun with another one is its own.
  if (s->started) s->lineage = ++g_lineages;
  return TSL_SetDictRowID(s->dict, rowId);
}

uint64_t TSORTMERGE_Lineage(const TSORTMERGE* s) { return s == nullptr ? 0 : s->lineage; }

int TSORTMERGE_SameDefinition(const TSORTMERGE* a, const TSORTMERGE* b) {
  if (a == nullptr || b == nullptr) return 0;
  // The length comes from a alone, so the comparison of the column counts has to stand before the
  // memcmp, which would otherwise read past a shorter dictionary of b.
  const size_t dictLength = tsl::DictSize(tsl::DictColumnCount(a->dict));
  const bool same =
      a->presorted == b->presorted && a->keepDeleted == b->keepDeleted && a->keys == b->keys &&
      a->msColumn == b->msColumn && a->b1RowLength == b->b1RowLength && a->stRowLength == b->stRowLength &&
      a->dataNeeds == b->dataNeeds && tsl::DictColumnCount(a->dict) == tsl::DictColumnCount(b->dict) &&
      std::memcmp(a->dict, b->dict, dictLength) == 0 && a->derived.size() == b->derived.size() &&
      std::equal(a->derived.begin(), a->derived.end(), b->derived.begin(),
                 [](const Derived& x, const Derived& y) { return x.offset == y.offset && x.first == y.first; }) &&
      a->entries.size() == b->entries.size() &&
      std::equal(a->entries.begin(), a->entries.end(), b->entries.begin(), SameEntry);
  return same ? 1 : 0;
}

// Copies the blocks, times and lineage but not the definition, and does not compare the two. Both
// states need equal row layouts, which TSORTMERGE_SameDefinition can tell, since later merges read
// these blocks with the offsets and row lengths of the receiving state.
int TSORTMERGE_CopyHistory(TSORTMERGE* to, const TSORTMERGE* from) {
  if (to == nullptr || from == nullptr) return -1;
  if (to == from) return 0;
  try {
    // Room first, so that the copies below cannot fail halfway; the buffers are kept.
    to->data.reserve(from->data.size());
    to->b1.reserve(from->b1.size());
    to->st.reserve(from->st.size());
  } catch (const std::bad_alloc&) {
    PushNoMemory(6020020);
    return -1;
  }
  // The capacity reserved above is enough, so assign does not allocate here.
  to->data.assign(from->data.begin(), from->data.end());
  to->b1.assign(from->b1.begin(), from->b1.end());
  to->st.assign(from->st.begin(), from->st.end());
  to->started = from->started;
  to->elapsed = from->elapsed;
  to->changed = from->changed;
  to->lineage = from->lineage;
  return 0;
}

// Also clears the caller's pointer, so a second call with the same variable deletes null, which
// does nothing.
int TSORTMERGE_Destroy(TSORTMERGE** s) {
  if (s == nullptr) return 0;
  delete *s;
  *s = nullptr;
  return 0;
}
