#pragma once
// Shared inside the repository agent.
#include <cstring>
#include <string>
#include <vector>

#include "repos/trepos.h"

namespace trepos {

inline constexpr const char* kCollections = "HISTORY/COLLECTIONS";

std::string Field(const char* f, size_t size);
bool Fill(char* out, size_t size, const std::string& text);
inline std::string Entity(const TREPOS_COLLECTION& c) { return Field(c.def.sourceName, sizeof c.def.sourceName); }
inline std::string Name(const TREPOS_COLLECTION& c) { return Field(c.def.storeName, sizeof c.def.storeName); }
inline std::string Path(const TREPOS_COLLECTION& c) { return Field(c.def.path, sizeof c.def.path); }
std::string CollectionKey(const TREPOS_COLLECTION& c);
std::vector<std::string> NameList(HCFG cfg, const std::string& parent);
int32_t ReadLong(HCFG cfg, const std::string& parent, const char* name, int32_t def);
int ReadCollectionConfig(TREPOS_STATE* state, TREPOS_COLLECTION& c);
bool IntervalOk(const std::string& text);
std::string DefaultPath(const std::string& entity, const std::string& name);
// An entity with the own QOR's name before it ("LINUX" -> "QOR1.LINUX"); one that holds a
// point already stays as it is.
std::string FullEntity(const TREPOS_STATE* state, const std::string& entity);
std::vector<std::string> EntityForms(const TREPOS_STATE* state, const std::string& entity);

// The agent's own address with an object id as third word.
TMSG_TRIPLE OwnAddress(TREPOS_STATE* state, int32_t objectId);
// Sends a status "OK" (code 0) or the status stack (also written to the log at level 7).
int ReplyOk(TREPOS_STATE* state, TIPC_MSG* request, long location, const TMSG_TRIPLE& from);
int ReplyStack(TREPOS_STATE* state, TIPC_MSG* request, const TMSG_TRIPLE& from);
int SendVersion(TREPOS_STATE* state, TIPC_MSG* request);
std::string MessageText(TIPC_MSG* msg);

// CREATE (70), ALTER (80) and DELETE (90) of "STORE name options" or "ENTITY name options",
// of the collection objectId when it is not 0, after the sender's check: 0, or -1 after a
// push.
int MaintainObject(TREPOS_STATE* state, int32_t objectId, long command, const std::string& args,
                   std::string* what = nullptr);
// A store's options ("PATH=…;REFRESH=5 minutes;…") applied to c; loaded: c is a collection
// of the table, whose intervals in seconds change too; *write false after TEMPORARY.
int ApplyStoreOptions(TREPOS_COLLECTION& c, const std::string& text, bool loaded, bool* write);

}  // namespace trepos
