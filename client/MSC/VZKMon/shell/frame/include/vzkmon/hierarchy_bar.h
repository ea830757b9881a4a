#pragma once
// The Servers / Entities bar: a sizing bar holding one tree control with the administration
// hierarchy of the QOR the console is logged in to: its domains (listed here with "List
// Domains"), the QORs of each domain, each QOR's agents and each agent's entities, the
// nodes below the domains making their own children. The bar routes the tree's three
// notifications and the nodes' menu commands to the nodes, and tells the main window which
// monitored object is selected (WM_TARN_SELECTENTITY with a new CTarnCEntity, or 0).
//
// The bar owns the domain list and with it every node. Nodes that delete themselves hand
// themselves to the list of items to free of the tree's window, freed after the command
// that removed them has returned.
#include <QColor>
#include <cstdint>
#include <memory>
#include <string>

#include "tmsg/session.h"
#include "vzk/tctree/tctree.h"
#include "vzkmon/sizing_control_bar.h"
#include "vzkmon/tc_tree.h"

class CTarnAnimatedStatusBar;
class CTarnCLists;
class CTarnCQOR;
class CTarnCTreeItem;
class CTarnCTreeItemList;
class QMainWindow;
class CTarnHierarchyDlg;

inline constexpr uint32_t kTarnHierarchyBarId = 903;
inline constexpr int kTarnHierarchyTreeId = 9020;
inline constexpr const char* kTarnHierarchyInitFailed = "Error initializing hierarchy dialog";
inline constexpr const char* kTarnAgentNotRunning = "Agent is not running!";
inline constexpr uint32_t kTarnHierarchyRefresh = 40019;

class CTarnHierarchyBar : public CTarnSizingControlBar {
 public:
  explicit CTarnHierarchyBar(QMainWindow* frame);
  // The domain list (and every node) goes, then the tree wrapper.
  ~CTarnHierarchyBar() override;

  // Builds the bar's content (template 903: the tree control 9020) with control id id and
  // reads its remembered width from Options/Startup TreeDockedWidth of configFile (200
  // when missing, not positive or unreadable). False when the content or the tree wrapper
  // cannot be made (the latter after "Error initializing hierarchy dialog").
  bool Create(QMainWindow* frame, uint32_t id, int32_t, int32_t, const std::string& configFile);

  // What Connect and Disconnect hand the bar. Without a QOR the tree is emptied (true); with
  // one the domains are loaded and the connected QOR's domain opened and its QOR node
  // selected. False when the domains could not be loaded.
  bool SetContext(HTSESS session, int32_t enumTimeout, int32_t msgTimeout, CTarnCQOR* qor,
                  CTarnAnimatedStatusBar* statusBar, CTarnCLists* lists);
  // "List Domains" on the session into a new domain list, inserted as the tree's roots.
  // False, with the tree empty, when nothing came back, another reply came, or the listing
  // lacks its column, has it twice in a block, of another type, or does not fit its sizes.
  bool LoadDomains();
  void SetTreeBkColor(const QColor& color);

  // The agent named agentName (upper-cased here) of QOR qorName in domain domainName, when
  // it runs: its entities are fetched anew (collapsed, children deleted, expanded). False
  // when a node is missing or the agent is not running.
  bool RefreshRunningAgent(const std::string& domainName, const std::string& qorName, const std::string& agentName);

  // The tree's notifications and menu commands (what the tree window sends to the bar).
  intptr_t OnSelect(intptr_t wParam, intptr_t lParam);
  intptr_t OnOpen(intptr_t wParam, intptr_t lParam);
  intptr_t OnRightButton(intptr_t wParam, intptr_t lParam);
  void OnTreeCommand(uint32_t id);

  vzk::tctree::TcTree* Tree() const { return tree_; }
  CTarnTCTree& TreeWrapper() { return tcTree_; }
  CTarnCTreeItemList* Domains() const { return domains_.get(); }
  QWidget* Content() const;
  // The item of a node of the tree (null for none).
  CTarnCTreeItem* ItemOf(vzk::tctree::TcNode* node) const;
  vzk::tctree::TcNode* CurrentNode() const { return current_; }
  HTSESS Session() const { return session_; }
  int32_t EnumTimeout() const { return enumTimeout_; }
  int32_t MsgTimeout() const { return msgTimeout_; }
  int32_t RememberedWidth() const { return remembered_.width(); }
  QSize RememberedSize() const { return remembered_; }

 private:
  // Stores the notification and its node as the current ones; the node's item.
  CTarnCTreeItem* TakeNotification(intptr_t lParam);
  // A new entity to the main window (null: no monitored object).
  void SendSelected(std::unique_ptr<class CTarnCEntity> entity);
  bool ShowConnectedQor();
  // Closes the current node (open) or opens it; an agent opens only when it runs.
  void Toggle(CTarnCTreeItem* item, bool open);
  std::string ConnectedQorName() const;

  CTarnCQOR* qor_ = nullptr;
  HTSESS session_ = nullptr;
  int32_t enumTimeout_ = 1000;
  int32_t msgTimeout_ = 5000;
  CTarnAnimatedStatusBar* statusBar_ = nullptr;
  std::unique_ptr<CTarnCTreeItemList> domains_;
  vzk::tctree::TcNode* current_ = nullptr;
  vzk::tctree::TcNotification notification_;
  CTarnTCTree tcTree_;
  CTarnCLists* lists_ = nullptr;
  QSize remembered_{200, 100};
  uint32_t controlId_ = 0;
  CTarnHierarchyDlg* content_ = nullptr;
  vzk::tctree::TcTree* tree_ = nullptr;
};
