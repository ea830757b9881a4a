// Running an attachment: execution once per pass, the data block, inversion, the merge, the
// joins and the delivery of the result.
#include "nuv/execution.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "nuv/dispatch.h"
#include "nuv/entities.h"
#include "nuv/joins.h"
#include "nuv/kept_status.h"
#include "nuv/sortmerge.h"
#include "tsl/result.h"
#include "tsl/status.h"

namespace {

using Bytes = std::vector<unsigned char>;

template <size_t N>
std::string Field(const char (&f)[N]) {
  return std::string(f, strnlen(f, N));
}

TDATABLOCK* AsBlock(Bytes& b) { return reinterpret_cast<TDATABLOCK*>(b.data()); }
const TDICT* AsDict(const Bytes& b) { return b.empty() ? nullptr : reinterpret_cast<const TDICT*>(b.data()); }

// A block's bytes, header and rows, as its header counts them.
bool CopyBlock(const TDATABLOCK* b, Bytes& out) {
  const int64_t rows = tsl::BlockRowCount(b), len = tsl::BlockRowLength(b);
  const int64_t raw = rows > 0 && len > 0 ? rows * len : 0;
  const auto* p = reinterpret_cast<const unsigned char*>(b);
  try {
    out.assign(p, p + tsl::kBlockHeaderSize + static_cast<size_t>(raw));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Merges the object's block into the attachment's history, or, when another attachment of
// the object merged this same block into a history like it, takes that result. 0 or -1.
int MergeInto(TNUV_OBJECT& o, TSORTMERGE* state, const Bytes& block, const std::shared_ptr<TSORTMERGE>& owner) {
  const uint64_t before = TSORTMERGE_Lineage(state);
  const bool inverted = o.inverted != 0;
  for (const TNUV_OBJECT::MergeDone& m : o.mergesDone) {
    if (m.before != before || m.inverted != inverted) continue;
    const std::shared_ptr<TSORTMERGE> done = m.state.lock();
    if (done == nullptr || TSORTMERGE_Lineage(done.get()) != m.after) continue;
    // Two histories not begun yet are alike when their definitions are.
    if (before == 0 && TSORTMERGE_SameDefinition(done.get(), state) == 0) continue;
    return TSORTMERGE_CopyHistory(state, done.get());
  }
  if (TSORTMERGE_Merge(state, reinterpret_cast<const TDATABLOCK*>(block.data())) != 0) return -1;
  try {
    o.mergesDone.push_back({before, TSORTMERGE_Lineage(state), inverted, owner});
  } catch (const std::bad_alloc&) {
    // Only the sharing is lost.
  }
  return 0;
}

struct Run {
  COLLDATA* data;
  TNUV_OBJECT& object;
  TNUV_ENTITYCONN* entity;  // null when the object's entity index is out of range
  std::string entityName, collectionName;

  int Fail(long location, const char* text, bool ping) {
    TSL_PushStatus(location, -1, 0, text, entityName, collectionName);
    if (ping && entity != nullptr) nuv::KeepingStatus([&] { TNUV_EntityState(entity, 1); });
    return -1;
  }
  void FreeResults(HCMD cmd) {
    nuv::KeepingStatus([&] { TDBC_FreeResults(cmd); });
  }

  // Executes the object into its data block (and inverted block); 0 or -1.
  int Execute() {
    TNUV_OBJECT& o = object;
    HCMD cmd = o.commandHandle;
    o.mergesDone.clear();  // merges of the block this execution replaces
    const bool connected = entity != nullptr && entity->state == TNUV_ENTITY_CONNECTED;
    long rows = 0;
    if (connected) {
      if (TDBC_Execute(cmd) < 0) return Fail(10035020, "Error Executing %s.%s", true);
      rows = TDBC_GetResultNumRows(cmd);
      if (rows < 0) {
        FreeResults(cmd);
        return Fail(10035030, "Error retrieving rowcount for %s.%s", true);
      }
    }
    const long len = TDBC_GetResultRowLen(cmd);
    if (len < 0) {
      if (connected) FreeResults(cmd);
      return Fail(10035040, "Error retrieving rowlen for %s.%s", true);
    }
    o.dataBlock.clear();
    o.invertedBlock.clear();
    try {
      o.dataBlock.assign(tsl::kBlockHeaderSize + static_cast<size_t>(rows) * static_cast<size_t>(len), 0);
    } catch (const std::bad_alloc&) {
      if (connected) FreeResults(cmd);
      return Fail(10035050, "Error allocating memory for collection %s.%s", false);
    }
    long when[2] = {0, 0};
    TDBC_GetResultTime(cmd, when);
    tsl::SetBlockHeader(AsBlock(o.dataBlock), 0, rows, len, when[0], when[1]);
    if (connected) {
      if (rows > 0 && TDBC_GetResultRows(cmd, tsl::BlockRows(AsBlock(o.dataBlock)), 1, rows) != rows * len) {
        o.dataBlock.clear();
        FreeResults(cmd);
        return Fail(10035060, "Error retrieving data for %s.%s", true);
      }
      if (TDBC_FreeResults(cmd) != 0) {
        o.dataBlock.clear();
        return Fail(10035070, "Error on TCUSTCOLL_FreeResults for %s.%s", true);
      }
    }
    if (o.inverted != 0 && Invert() != 0) {
      o.dataBlock.clear();
      return -1;
    }
    o.lastExecution = data->passTime;
    return 0;
  }

  int Invert() {
    TNUV_OBJECT& o = object;
    const TDATABLOCK* block = AsBlock(o.dataBlock);
    // Nothing collected (the entity of a persistent object is down): no metric rows, in
    // the inverted layout.
    if (tsl::BlockRowCount(block) == 0) {
      const long len = tsl::DictColumnCount(AsDict(o.invertedDictionary)) > 0
                           ? TSL_GetRowLenFromDict(AsDict(o.invertedDictionary))
                           : 0;
      try {
        o.invertedBlock.assign(tsl::kBlockHeaderSize, 0);
      } catch (const std::bad_alloc&) {
        return Fail(10035050, "Error allocating memory for collection %s.%s", false);
      }
      tsl::SetBlockHeader(AsBlock(o.invertedBlock), 0, 0, len, tsl::BlockSeconds(block),
                          tsl::BlockMilliseconds(block));
      return 0;
    }
    TDATABLOCK* inv = nullptr;
    if (TSL_InvertDataBlock(AsDict(o.dictionary), block, &inv) < 0)
      return Fail(10035055, "Error inverting the data of %s.%s", false);
    const bool ok = CopyBlock(inv, o.invertedBlock);
    std::free(inv);
    if (!ok) return Fail(10035050, "Error allocating memory for collection %s.%s", false);
    return 0;
  }
};

// The messages of a result: the dictionary when due, then the blocks.
int Deliver(COLLDATA* data, HTSESS session, TNUV_ATTACHMENT& at, const TNUV_OBJECT& o, const std::string& entity,
            const std::string& collection) {
  if ((at.deliveryFlags & 1) == 0) {
    // Bounded: a user that stops reading must not hold the agent for ever.
    // Read once per pass, not once per message.
    if (data->messageTimeoutPass != data->passTime || data->messageTimeoutMs <= 0) {
      data->messageTimeoutMs = TNUV_MessageTimeoutMs(data);
      data->messageTimeoutPass = data->passTime;
    }
    const long timeoutMs = data->messageTimeoutMs;
    TMSG_TRIPLE from{};
    TSESS_CopyOwnAddress(session, &from);
    from.w[2] = o.objectId;
    const TMSG_TRIPLE to = {{at.address[0], at.address[1], at.address[2]}};
    if ((at.deliveryFlags & 2) != 0 || at.lastDelivery == 0) {
      if (TSESS_SendMessage(session, TMSG_TYPE_DICT, &at.commandId, &from, 1, &to,
                            static_cast<long>(o.sendDictionary.size()), o.sendDictionary.data(), timeoutMs) <= 0) {
        TSL_PushStatus(10035070, -1, 0, "Error sending dictionary message for %s.%s", entity, collection);
        return -1;
      }
    }
    std::vector<TMSG_PIECE> pieces;
    try {
      pieces.reserve(at.resultBlocks.size());
      for (const Bytes& b : at.resultBlocks) pieces.push_back({b.data(), static_cast<long>(b.size())});
    } catch (const std::bad_alloc&) {
      TSL_PushStatus(10035085, -1, 0, "Error allocating memory for the result of %s.%s", entity, collection);
      return -1;
    }
    if (TSESS_SendResultPieces(session, &at.commandId, &from, 1, &to, static_cast<long>(at.resultBlocks.size()),
                               pieces.data(), static_cast<long>(pieces.size()), data->passTime, timeoutMs) <= 0) {
      TSL_PushStatus(10035080, -1, 0, "Error sending result message for %s.%s", entity, collection);
      return -1;
    }
  }
  at.lastDelivery = data->passTime;
  return 0;
}

int RunAttachment(COLLDATA* data, HTSESS session, long attachment) {
  if (data == nullptr || attachment < 0 || static_cast<size_t>(attachment) >= data->attachments.size()) {
    TSL_PushStatus(10035010, -1, 0, "Collection points to a NULL object or is not attached");
    return -1;
  }
  TNUV_ATTACHMENT& at = data->attachments[static_cast<size_t>(attachment)];
  const bool inUse = at.address[0] != 0 || at.address[1] != 0 || at.address[2] != 0;
  if (!inUse || at.active == 0 || at.objectIndex < 0 || static_cast<size_t>(at.objectIndex) >= data->objects.size() ||
      data->objects[static_cast<size_t>(at.objectIndex)].objectId == 0) {
    TSL_PushStatus(10035010, -1, 0, "Collection points to a NULL object or is not attached");
    return -1;
  }
  at.collectNow = 0;
  TNUV_OBJECT& o = data->objects[static_cast<size_t>(at.objectIndex)];
  TNUV_ENTITYCONN* entity = o.entityIndex >= 0 && static_cast<size_t>(o.entityIndex) < data->entities.size()
                                ? &data->entities[static_cast<size_t>(o.entityIndex)]
                                : nullptr;
  Run run{data, o, entity, Field(o.entityName), Field(o.collectionName)};

  // Once per pass: the other attachments of the object take the stored block.
  if (o.lastExecution != data->passTime || o.dataBlock.empty()) {
    if (run.Execute() != 0) return -1;
  }
  Bytes& blockBytes = o.inverted != 0 ? o.invertedBlock : o.dataBlock;
  const Bytes& dictBytes = o.inverted != 0 ? o.invertedDictionary : o.dictionary;
  if (blockBytes.empty() || dictBytes.empty()) {
    TSL_PushStatus(10035010, -1, 0, "Collection points to a NULL object or is not attached");
    return -1;
  }
  const TDICT* runDict = AsDict(dictBytes);
  size_t runDictLength = tsl::DictSize(tsl::DictColumnCount(runDict));
  std::vector<Bytes> blocks;
  try {
    if (at.sortMerge != nullptr) {
      if (MergeInto(o, at.sortMerge.get(), blockBytes, at.sortMerge) != 0)
        return run.Fail(10035080, "Error on sort/merge for %s.%s", false);
      TDICT* merged = nullptr;
      const long length = TSORTMERGE_GetDict(at.sortMerge.get(), &merged);
      if (length <= 0 || merged == nullptr)
        return run.Fail(10035090, "Error retrieving sort/merge dictionary for %s.%s", false);
      TDATABLOCK* result[2] = {nullptr, nullptr};
      if (TSORTMERGE_GetResult(at.sortMerge.get(), result) != 2 || result[0] == nullptr || result[1] == nullptr)
        return run.Fail(10035100, "Error retrieving sort/merge result for %s.%s", false);
      runDict = merged;
      runDictLength = static_cast<size_t>(length);
      blocks.resize(2);
      if (!CopyBlock(result[0], blocks[0]) || !CopyBlock(result[1], blocks[1]))
        return run.Fail(10035100, "Error retrieving sort/merge result for %s.%s", false);
    } else {
      blocks.push_back(blockBytes);
    }
    if (o.sendDictionary.empty()) {
      const auto* d = reinterpret_cast<const unsigned char*>(runDict);
      o.sendDictionary.assign(d, d + runDictLength);
    }
  } catch (const std::bad_alloc&) {
    return run.Fail(10035050, "Error allocating memory for collection %s.%s", false);
  }
  at.resultBlocks = std::move(blocks);

  // The joins, in join order.
  const bool first = at.lastDelivery == 0;
  const bool changed = at.sortMerge == nullptr || TSORTMERGE_Changed(at.sortMerge.get()) != 0;
  const int32_t variability = o.dictionary.size() >= tsl::kDictHeaderSize ? tsl::Load32(o.dictionary.data(), 8) : 0;
  const std::vector<int32_t> joinAttachments = at.joinAttachments;
  for (size_t j = 0; j < joinAttachments.size() && j < o.joins.size(); ++j) {
    const long ja = joinAttachments[j];
    const int32_t option = o.joins[j].refreshOption;
    const bool due = first || option == TNUV_JOIN_ONEACHINTERVAL || (option == TNUV_JOIN_ONMERGECHANGE && changed);
    if (due && RunAttachment(data, nullptr, ja) != 0) {
      TSL_PushStatus(10035110, -1, 0, "Error processing join collection %s for collection %s.%s",
                     Field(o.joins[j].collection), run.entityName, run.collectionName);
      return -1;
    }
    if (!due && variability <= 1) continue;
    if (TNUV_BuildJoin(data, attachment, j, runDict) != 0) return -1;
  }

  if (session != nullptr) return Deliver(data, session, at, o, run.entityName, run.collectionName);
  // A join attachment is never delivered; its own joins count its results all the same.
  at.lastDelivery = data->passTime;
  return 0;
}

}  // namespace

int TNUV_RunAttachment(COLLDATA* data, HTSESS session, long attachment) {
  return tsl::NoThrow<int>(10035200, "TNUV_RunAttachment", -1, [&] { return RunAttachment(data, session, attachment); });
}
