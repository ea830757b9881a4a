#pragma once
// The "Entity" page of the entity property sheet (template 908). For insert (40001) the user
// describes a new entity under an agent or a QOR group: OK creates it on the agent and puts
// its node in the tree, in a group of its QOR when it is not the agent's own (a group is
// made when there is none). For edit (40010) OK alters the entity when something changed,
// and puts the old values back when the agent refuses.
//
// The openers fill the fields directly and set the command, entity, parent item and owner
// item through the setters.
#include <QLineEdit>
#include <QScrollBar>
#include <cstdint>
#include <memory>
#include <string>

#include "vzkmon/name_edit.h"
#include "vzkmon/range_edit.h"
#include "vzkmon/tarn_property_sheet.h"

class CTarnCEnt;
class CTarnCAgent;
class CTarnCTreeItem;

inline constexpr int kTarnEntityPageTemplate = 908;
enum : int {
  kIdcEntityServer = 9069,
  kIdcEntityName = 9070,
  kIdcEntityType = 9071,
  kIdcEntityVersion = 9072,
  kIdcEntityConnect = 9073,
  kIdcEntityUser = 9074,
  kIdcEntityPassword = 9075,
  kIdcEntityConfirm = 9076,
  kIdcEntitySeconds = 9077,
  kIdcEntityKeepAlive = 9078,
  kIdcEntityNote = 9079,
  kIdcEntityPrivate = 9080,
  kIdcEntityStatus = 9081,
  kIdcEntityRemote = 9082,
  kIdcEntityAttributes = 9084,
  kIdcEntityStdRule = 9085,
  kIdcEntityStdStore = 9086,
};
inline constexpr const char* kTarnPasswordsDiffer = "Passwords entered are not the same";

// The attributes as a create or alter sends them: trailing blanks, tabs and line ends cut,
// and for a SYBASE entity the key its connect string needs ("MS" with a "/", else "DBCC").
// refusal receives "Error allocating attribute parms!" when they are no parameter list.
std::string TarnEntityAttributes(const std::string& type, const std::string& connect, const std::string& attributes,
                                 std::string* refusal);

class CTarnEntitySvrPropertyPage : public CTarnPropertyPage {
  VZK_DECLARE_DYNAMIC(CTarnEntitySvrPropertyPage)

 public:
  CTarnEntitySvrPropertyPage();
  ~CTarnEntitySvrPropertyPage() override;

  int SetCommand(uint32_t command);
  int SetEntity(CTarnCEnt* entity);
  int SetParentItem(CTarnCTreeItem* item);
  int SetOwnerItem(CTarnCTreeItem* item);
  uint32_t GetCommand() const { return command_; }
  CTarnCEnt* GetEntity() const { return entity_; }
  // The show and enable rules by the agent's type.
  int ShowControlsForAgent(const std::string& agentType, uint32_t command, bool foreign);

  void OnOK() override;

  // The fields, filled by the openers.
  std::string serverName, entityName, entityType, version, connect, publicUser, password, confirm, attributes,
      keepAlive, note, privateConnections, status;
  int remote = 0, stdRule = 0, stdStore = 0;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;

 private:
  void MarkModified(bool password);
  void Insert(bool applied);
  void Edit(bool applied);
  // Puts the created node in the tree; the node the tree shows for it.
  CTarnCEnt* Place(std::unique_ptr<CTarnCEnt> node, CTarnCAgent* agent);

  uint32_t command_ = 0;
  CTarnCEnt* entity_ = nullptr;
  CTarnCTreeItem* parentItem_ = nullptr;
  CTarnCTreeItem* ownerItem_ = nullptr;
  std::string agentName_, agentType_;
  bool modified_ = false;
  bool passwordChanged_ = false;
  bool settingUp_ = false;
  CTarnNameEdit serverEdit_, entityEdit_;
  CTarnRangeEdit keepAliveEdit_;
};

// Runs the "Entity Properties" sheet opened by owner: a new entity under parent (an agent or
// a QOR group) when edited is null, else the edit of edited. 0 when it could not be shown.
int TarnRunEntitySheet(CTarnCTreeItem* owner, CTarnCTreeItem* parent, CTarnCEnt* edited);
