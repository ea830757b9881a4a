#pragma once
// One history store that the repository agent keeps for an entity: its collection, path,
// refresh and partition periods, the partitions it retains, its overdue time-out and whether
// it starts with the agent. The item lives in the Stores page's list; every change is one
// command to the repository agent (resolved as the agent QOR name, "." and the agent name),
// addressed by SERVER.ENTITY.STORE.
//
// Every value that goes into a command is checked before anything is sent, so that no field
// can add or change an option of the command the agent reads.
#include <cstdint>
#include <string>

#include "vzkmon/tree_item.h"

class CTarnCCollectionList;

inline constexpr uint16_t kTarnStoreBitmapA = 841;
inline constexpr uint16_t kTarnStoreBitmapB = 842;
inline constexpr int32_t kTarnStoreMenuId = 715;
inline constexpr uint32_t kTarnCmdStart = 40012;
inline constexpr uint32_t kTarnCmdStop = 40013;
inline constexpr int kTarnStoreTreeKind = 10;

// The values of a store below its names: what a list row gives, the dialog edits and the
// commands send.
struct CTarnStoreValues {
  int32_t objectId = 0;
  std::string collection;
  int32_t storeType = 0;
  std::string path, refreshValue, refreshUnit, partitionValue, partitionUnit;
  int32_t retain = 0, enabled = 0, keepOpen = 0;
  int32_t lastCollect = 0;  // seconds since 1970; 0: none yet
  std::string overdueValue, overdueUnit;
  int32_t status = 0;
  std::string entityAttributes;
  bool operator==(const CTarnStoreValues&) const = default;
};

// "Stopped", "Starting", "Running", "Disabled" or "Undefined".
const char* TarnStoreStatusText(int32_t status);
// The last collection as the Store dialog shows it ("%B %d, %Y  %H:%M:%S", local time); ""
// for 0.
std::string TarnStoreTimeText(int32_t seconds);
// The reason the names and values cannot be sent as they stand ("" when they can): the
// names by the name rule (":" also in the entity), the path without blanks, ";" or control
// characters, the amounts and the retain count as digits, the units as single words, each
// within the dialog's limits.
std::string TarnStoreRefusal(const std::string& server, const std::string& entity, const std::string& name,
                             const CTarnStoreValues& v, const std::string& retainText);

class CTarnEntityRepositoryStore : public CTarnCTreeItem {
  VZK_DECLARE_DYNCREATE(CTarnEntityRepositoryStore)

 public:
  CTarnEntityRepositoryStore();
  CTarnEntityRepositoryStore(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                             HTSESS session, intptr_t sessionTag, int32_t timeout, CTarnTCTree* tree,
                             CTarnCTreeItem* parent, const std::string& agentQorName, const std::string& agentName,
                             const std::string& serverName, const std::string& entityName,
                             const std::string& entityType, const std::string& entityVersion,
                             const CTarnStoreValues& values, int32_t bitmapIndex);
  CTarnEntityRepositoryStore(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                             HTSESS session, intptr_t sessionTag, int32_t timeout, vzk::tctree::TcTree* treeWindow,
                             CTarnCTreeItem* parent, const std::string& agentQorName, const std::string& agentName,
                             const std::string& serverName, const std::string& entityName,
                             const std::string& entityType, const std::string& entityVersion,
                             const CTarnStoreValues& values, int32_t bitmapIndex);
  ~CTarnEntityRepositoryStore() override;

  int Expand(const std::string&, vzk::tctree::TcNode*) override { return 1; }
  int LoadChildren(const std::string&, vzk::tctree::TcNode*) override { return 1; }
  int ShowContextMenu(vzk::tctree::TcNode* node, const vzk::tctree::TcNotification* notification,
                      QWidget* ownerWindow, const std::string& key) override;
  // Store commands come through DoCommand.
  int OnCommand(uint32_t) override { return 0; }
  int IsRepositoryStore() override { return 1; }

  // Fields. The four names are kept upper-cased; SetEntityType keeps only ORACLE, SYBASE and
  // MSSQLSERVER (in any case) and answers 0, keeping the old type, for another word.
  int SetAgentQorName(const std::string& v);
  std::string GetAgentQorName() const { return agentQorName_; }
  int SetAgentName(const std::string& v);
  std::string GetAgentName() const { return agentName_; }
  int SetServerName(const std::string& v);
  std::string GetServerName() const { return serverName_; }
  int SetEntityName(const std::string& v);
  std::string GetEntityName() const { return entityName_; }
  int SetEntityType(const std::string& v);
  std::string GetEntityType() const { return entityType_; }
  int SetEntityVersion(const std::string& v);
  std::string GetEntityVersion() const { return entityVersion_; }
  int SetValues(const CTarnStoreValues& v);
  const CTarnStoreValues& GetValues() const { return v_; }
  int SetStatus(int32_t status);
  int32_t GetStatus() const { return v_.status; }
  // Start and Stop take a store as started unless it is stopped (status 0).
  bool IsStarted() const { return v_.status != 0; }
  int SetChanged(int flag);
  int GetChanged() const { return changed_; }
  // The values as last committed (at construction, after a create or alter the agent took).
  const CTarnStoreValues& GetCommitted() const { return committed_; }
  // The node's text: name, tab, SERVER.ENTITY.COLLECTION, tab, blank; and its tab stops.
  void ShowAsNode();

  // Menu commands: 40001 InsertNew, 40002 ConfirmDelete, 40010 Edit, 40012 Start, 40013
  // ConfirmStop; 1 when it succeeded.
  int DoCommand(uint32_t id, int32_t loadResult, CTarnCCollectionList* collections);
  // The Store dialog for a new store or this one; 0 without a dialog when collections is null.
  int InsertNew(int32_t loadResult, CTarnCCollectionList* collections);
  int Edit(int32_t loadResult, CTarnCCollectionList* collections);
  int ConfirmDelete();
  int Start();
  int ConfirmStop();

  // One command each; 1 on success, 0 after the failure's message box.
  int CreateOnServer();
  int AlterOnServer();
  int DeleteOnServer();
  int StartOnServer();
  int StopOnServer();
  // The text of "create" or "alter" with the options of the current values.
  std::string StoreCommand(const char* verb) const;
  std::string StorePath() const;

 private:
  void SetFields(const std::string& agentQorName, const std::string& agentName, const std::string& serverName,
                 const std::string& entityName, const std::string& entityType, const std::string& entityVersion,
                 const CTarnStoreValues& values);
  void Commit();
  int Exchange(const std::string& command, size_t limit, const char* operation, const char* failText);

  std::string agentQorName_, agentName_, serverName_, entityName_, entityType_, entityVersion_;
  CTarnStoreValues v_;
  std::string committedName_;
  CTarnStoreValues committed_;
  int changed_ = 0;
};
