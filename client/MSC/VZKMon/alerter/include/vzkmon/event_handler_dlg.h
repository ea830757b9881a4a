#pragma once
// The "Event Handlers" dialog (922): creates an event handler on an alerter (command 40001)
// or edits one (40010), and manages the handler's event actions in a tree. The Server,
// Entity and Event ID boxes offer the names of the console's list cache, which reaches the
// dialog as the owner item's user word. Inserting an action into a new handler creates the
// handler first; the dialog then goes on as for an existing one.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <cstdint>
#include <memory>
#include <string>

#include "tmsg/session.h"
#include "vzk/ui/dialog.h"
#include "vzkmon/name_edit.h"
#include "vzkmon/range_edit.h"
#include "vzkmon/tc_tree.h"

class CTarnAlertEventAction;
class CTarnAlertEventHandler;
class CTarnCLists;
class CTarnCTreeItem;
class CTarnCTreeItemList;

inline constexpr int kTarnEventHandlerDialogId = 922;
enum : int {
  kIdcEhServer = 9219,
  kIdcEhEntity = 9220,
  kIdcEhEventId = 9221,
  kIdcEhRefreshServers = 9222,
  kIdcEhRefreshEntities = 9223,
  kIdcEhRefreshEventIds = 9224,
  kIdcEhServerLabel = 9226,
  kIdcEhEventIdLabel = 9228,
  kIdcEhPriorityLabel = 9230,
  kIdcEhPriority = 9231,
  kIdcEhLogLabel = 9232,
  kIdcEhLogYes = 9233,
  kIdcEhLogNo = 9234,
  kIdcEhIncidentLabel = 9235,
  kIdcEhIncidentYes = 9236,
  kIdcEhIncidentNo = 9237,
  kIdcEhDupsLabel = 9238,
  kIdcEhDupsYes = 9239,
  kIdcEhDupsNo = 9240,
  kIdcEhCloseLabel = 9241,
  kIdcEhCloseYes = 9242,
  kIdcEhCloseNo = 9243,
  kIdcEhRemoveLabel = 9244,
  kIdcEhDisplayTime = 9245,
  kIdcEhDisplayUnit = 9246,
  kIdcEhAfterLabel = 9247,
  kIdcEhActions = 9248,
  kIdcEhHeadId = 9249,
  kIdcEhHeadType = 9250,
  kIdcEhHeadData = 9251,
  kIdcEhTree = 9252,
  kIdcEhInsert = 9253,
  kIdcEhEdit = 9254,
  kIdcEhDelete = 9255,
  kIdcEhEntityLabel = 9256,
};

inline constexpr const char* kTextEhTreeInit = "Error initializing event handler actions";
inline constexpr const char* kTextEhListActions = "Error listing event actions!";
inline constexpr const char* kTextEhInsertFirst =
    "To insert an action the event handler must be inserted.\r\nInsert the event handler now?";
inline constexpr const char* kTextEhNoServer = "A Server must be specified for a new event handler";
inline constexpr const char* kTextEhNoEntity = "An Entity must be specified for a new event handler";
inline constexpr const char* kTextEhNoEventId = "An EventID must be specified for a new event handler";
inline constexpr const char* kTextEhInstantiate = "Error instantiating new event handler";

class CTarnEventHandlerDlg : public vzk::ui::Dialog {
 public:
  explicit CTarnEventHandlerDlg(QWidget* parent = nullptr);
  ~CTarnEventHandlerDlg() override;

  int SetCommand(uint32_t command);
  uint32_t GetCommand() const { return command_; }
  int SetEventHandler(CTarnAlertEventHandler* handler);
  CTarnAlertEventHandler* GetEventHandler() const { return handler_; }
  int SetOwnerItem(CTarnAlertEventHandler* owner);
  CTarnAlertEventHandler* GetOwnerItem() const { return owner_; }
  // Also deletes an action list loaded before.
  int SetSession(HTSESS session, intptr_t sessionWord, int32_t timeout);
  CTarnCTreeItemList* GetActionList() const { return actions_.get(); }
  vzk::tctree::TcTree* GetTreeWindow() const { return treeWindow_; }
  int IsModified() const { return modified_; }

  // The node line of an action: sequence, kind and data (secrets masked), tab-separated.
  static std::string ActionLine(const CTarnAlertEventAction& a);
  // Where a line's text begins in the tree, in pixels from its left edge.
  int TextStart() const;

  std::string m_strServer, m_strEntity, m_strEventID;
  int32_t m_nPriority = 0;
  int m_nLog = -1, m_nOpenIncident = -1, m_nNewIncOnDups = -1, m_nCloseAfterLastAction = -1;
  std::string m_strDisplayTime, m_strDisplayTimeUnit;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  void OnOK() override;
  void OnCancel() override;

 private:
  // 1 when listed (a new handler lists nothing); 0 after the reason was shown.
  int LoadActions();
  void ShowActions(CTarnCTreeItem* current);
  void ReleaseTree();
  void AlignColumns();
  void SetUpFields();
  void LockKey();
  CTarnAlertEventAction* ActionOf(vzk::tctree::TcNode* node) const;
  CTarnAlertEventAction* SelectedAction() const;
  intptr_t OnTreeNotify(uint32_t msg, intptr_t lParam);
  bool KeyGiven();
  bool CreateHandler();
  void Modified() { modified_ = 1; }

  void OnDropServers();
  void OnDropEntities();
  void OnDropEventIds();
  void OnRefreshServers();
  void OnRefreshEntities();
  void OnRefreshEventIds();
  // Adds "*" and the text (when no entry equals it) and selects the text.
  void FinishBox(int id, const std::string& text);
  void OnInsert();
  void OnEdit();
  void OnDelete();
  void AfterAction(CTarnCTreeItem* current);

  int modified_ = 0;
  uint32_t command_ = 0;
  CTarnAlertEventHandler* handler_ = nullptr;
  CTarnAlertEventHandler* owner_ = nullptr;
  CTarnNameEdit serverEdit_, entityEdit_, eventIdEdit_;
  CTarnRangeEdit priorityEdit_, displayTimeEdit_;
  CTarnTCTree tree_;
  HTSESS session_ = nullptr;
  intptr_t sessionWord_ = 1000;
  int32_t timeout_ = 5000;
  std::unique_ptr<CTarnCTreeItemList> actions_;
  // A handler created here that has no list of its own to join.
  std::unique_ptr<CTarnAlertEventHandler> created_;
  vzk::tctree::TcTree* treeWindow_ = nullptr;
  vzk::tctree::TcNode* currentNode_ = nullptr;
  CTarnCLists* lists_ = nullptr;
};
