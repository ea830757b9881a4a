#pragma once
// The administration-tree leaf of one entity that an agent keeps. It holds the entity's
// definition as the agent listed it, offers the entity's context menu, and changes the
// entity on the server by text commands over the node's session: create, alter and delete
// it, install or uninstall the system's objects in the monitored database. An entity of a
// PRIMARY agent also carries its actions, listed from and run by the agent of the entity's
// type below the agent's QOR.
//
// Every value that goes into a command is checked before anything is sent, so that no field
// can add or change an option of the command the server reads.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vzkmon/tree_item.h"

inline constexpr int32_t kTarnEntityMenuId = 707;
inline constexpr uint16_t kTarnEntityActionBitmap = 994;
inline constexpr uint16_t kTarnEntityWizardBitmap = 985;
inline constexpr size_t kTarnEntityActionItems = 256;  // execute items a menu offers at most

// One action of an entity, in the columns of its listing.
struct CTarnEntityAction {
  std::string name, description, startVersion, endVersion, type, definition;
};

// What a create or alter of an entity sends after "create entity SERVER.ENTITY".
struct CTarnEntityDefinition {
  std::string type, version, connect, publicUser, publicPassword, attributes, keepAlive;
  int32_t remote = 0, stdRule = 0, stdStore = 0;
};
// The options of a create or alter, from ";type=" to the closing ";".
std::string TarnEntityOptions(const CTarnEntityDefinition& d);
// The reason the fields cannot be sent as they stand ("" when they can): names by the name
// sets (":" allowed in the entity name), single words, no '"' in the connect string,
// balanced braces in the attributes, the public user and password without separators, and
// each within the entity page's limits.
std::string TarnEntityRefusal(const std::string& server, const std::string& entity, const CTarnEntityDefinition& d,
                              bool withDefinition);

// The CREATE ACTION text of an action of entity QOR.ENTITY; a field that holds ";", a
// quote or a line end goes as a quoted string with escapes, so it reads back unchanged.
std::string TarnCreateActionText(const CTarnEntityAction& a, const std::string& qor, const std::string& entity);
// The reason an action name is refused ("" when it is 1 to 63 letters, digits, '_', '-').
std::string TarnActionNameRefusal(const std::string& name);

// The entity type and bitmap of a listing's type code and StdRule; "Undefined" and 0 for an
// unknown code. pairIndex receives the entry of the administration tree's bitmap sets.
struct CTarnEntityTypeBitmap {
  const char* type;
  uint16_t bitmapId;
  int pairIndex;  // -1 with no bitmap
};
CTarnEntityTypeBitmap TarnEntityTypeOfCode(int32_t code, int32_t stdRule);
// The same by the entity type word (upper case).
CTarnEntityTypeBitmap TarnEntityTypeOfName(const std::string& type, int32_t stdRule);

class CTarnCEnt : public CTarnCTreeItem {
  VZK_DECLARE_DYNCREATE(CTarnCEnt)

 public:
  CTarnCEnt();
  CTarnCEnt(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId, HTSESS session,
            intptr_t sessionTag, int32_t timeout, vzk::tctree::TcTree* treeWindow, CTarnCTreeItem* parent,
            const std::string& qorName, const std::string& agentName, const std::string& agentType,
            const std::string& serverName, const std::string& entityType, const std::string& version,
            const std::string& connect, const std::string& publicUser, int32_t remote, const std::string& keepAlive,
            const std::string& note, const std::string& status, int32_t privateConnections,
            const std::string& attributes, int32_t stdRule, int32_t stdStore, int32_t bitmapIndex);
  CTarnCEnt(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId, HTSESS session,
            intptr_t sessionTag, int32_t timeout, CTarnTCTree* tree, CTarnCTreeItem* parent,
            const std::string& qorName, const std::string& agentName, const std::string& agentType,
            const std::string& serverName, const std::string& entityType, const std::string& version,
            const std::string& connect, const std::string& publicUser, int32_t remote, const std::string& keepAlive,
            const std::string& note, const std::string& status, int32_t privateConnections,
            const std::string& attributes, int32_t stdRule, int32_t stdStore, int32_t bitmapIndex);
  ~CTarnCEnt() override;

  void Serialize(vzk::ui::Archive& ar) override;
  int Expand(const std::string&, vzk::tctree::TcNode*) override { return 1; }
  int LoadChildren(const std::string&, vzk::tctree::TcNode*) override { return 1; }
  int ShowContextMenu(vzk::tctree::TcNode* node, const vzk::tctree::TcNotification* notification,
                      QWidget* ownerWindow, const std::string& key) override;
  int OnCommand(uint32_t commandId) override;
  int IsEntity() override { return 1; }

  // Fields; setters answer 1. The names are kept upper-cased; SetEntityType takes only one
  // of the six entity types (in any case) and answers 0 for another word.
  int SetAQorName(const std::string& v);
  std::string GetAQorName() const { return qorName_; }
  int SetAgentName(const std::string& v);
  std::string GetAgentName() const { return agentName_; }
  int SetAgentType(const std::string& v);
  std::string GetAgentType() const { return agentType_; }
  int SetServerName(const std::string& v);
  std::string GetServerName() const { return serverName_; }
  int SetEntityType(const std::string& v);
  std::string GetEntityType() const { return def_.type; }
  int SetVersion(const std::string& v);
  std::string GetVersion() const { return def_.version; }
  int SetConnectString(const std::string& v);
  std::string GetConnectString() const { return def_.connect; }
  int SetPublicUser(const std::string& v);
  std::string GetPublicUser() const { return def_.publicUser; }
  int SetPublicPassword(const std::string& v);
  int SetRemote(int32_t v);
  int32_t GetRemote() const { return def_.remote; }
  int SetKeepAlive(const std::string& v);
  std::string GetKeepAlive() const { return def_.keepAlive; }
  int SetNote(const std::string& v);
  std::string GetNote() const { return note_; }
  int SetStatus(const std::string& v);
  std::string GetStatus() const { return status_; }
  int SetPrivateConnections(int32_t v);
  int32_t GetPrivateConnections() const { return privateConnections_; }
  int SetAttributes(const std::string& v);
  std::string GetAttributes() const { return def_.attributes; }
  int SetStdRule(int32_t v);
  int32_t GetStdRule() const { return def_.stdRule; }
  int SetStdStore(int32_t v);
  int32_t GetStdStore() const { return def_.stdStore; }

  // The server side: 1 on success, 0 after the failure's message box. InstallObjects does
  // not wait: the server's answer reaches the console's message pump.
  int CreateOnServer();
  int AlterOnServer();
  int DeleteOnServer();
  int InstallObjects();
  int UninstallObjects();
  // The create or alter text of the current fields.
  std::string EntityCommand(const char* verb) const;

  // Menu handlers.
  int OnInsert();
  int OnDelete();
  int OnProperties();
  // The Entity Wizard with the action word: 1 when it runs, 0 when it could not start.
  int LaunchEntityWizard(const std::string& action);

  // The actions (of the agent of the entity's type below the QOR). ListActions answers the
  // kept list unless refresh is set or it is empty; ExecuteAction answers -1 for no such
  // action, 1 when a status came, else 0.
  int ListActions(int refresh);
  int ExecuteAction(int index);
  int CreateAction(const CTarnEntityAction* action, int replace);
  int DeleteAction(const CTarnEntityAction* action);
  void ClearActions() { actions_.clear(); }
  int GetActionCount() const { return static_cast<int>(actions_.size()); }
  const CTarnEntityAction* GetAction(int i) const;

 private:
  void SetEntityFields(const std::string& qorName, const std::string& agentName, const std::string& agentType,
                       const std::string& serverName, const std::string& entityType, const std::string& version,
                       const std::string& connect, const std::string& publicUser, int32_t remote,
                       const std::string& keepAlive, const std::string& note, const std::string& status,
                       int32_t privateConnections, const std::string& attributes, int32_t stdRule,
                       int32_t stdStore);
  // The resolve of the agent and the command; checks first. wait: take the status.
  int EntityExchange(const std::string& command, bool withDefinition, bool wait, const char* operation,
                     const char* failText);
  // The agent of the entity's type, resolved; false when it is not.
  bool ResolveActionAgent(int32_t timeoutMs, TMSG_TRIPLE* to) const;
  // Sends text to the agent and waits for its status by command id (the status reaches the
  // session's status handler once); 1 when a status came.
  int ActionCommand(const std::string& text, int32_t resolveTimeoutMs);
  std::string ActionEntity() const { return qorName_ + "." + GetName(); }

  std::string qorName_, agentName_, agentType_, serverName_;
  CTarnEntityDefinition def_;
  std::string note_, status_;
  int32_t privateConnections_ = 0;
  std::vector<CTarnEntityAction> actions_;
};
