#pragma once
// The administration-tree node of one QOR server: its identity (name, serial, connect
// string, domain, type), its agents as typed agent nodes, its context menu, the definition
// commands that the QOR logged in to keeps for it ("create qor", "alter qor", "delete qor"),
// and the three heartbeat lists of the monitoring exchange: the QORs it beats to, those that
// monitor it and the others it knows.
//
// Every exchange goes over the session the node was made with. Each reply taken off the
// session has one owner and is freed on every path; whatever else arrives meanwhile stays
// queued for the console's message pump. Values that come from server lists are put into a
// command only when each is one word that the QOR reads back as it was.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tmsg/session.h"
#include "vzkmon/qor_module_version.h"
#include "vzkmon/qor_monitor_entry.h"
#include "vzkmon/tree_item.h"

// The QOR node's menu and pictures.
inline constexpr int32_t kTarnQorMenuId = 701;
inline constexpr uint16_t kTarnQorBitmapA = 810;
inline constexpr uint16_t kTarnQorBitmapB = 811;
inline constexpr int kTarnQorPair = 1;  // its set in the administration tree's kind
// The commands of the QOR menu beyond those of every item.
inline constexpr uint32_t kTarnCmdSecurity = 40011;
inline constexpr uint32_t kTarnCmdInsertAgent = 40015;
inline constexpr uint32_t kTarnCmdServerMonitoring = 40022;
inline constexpr const char* kTarnServerMonitoringText = "Server Monitoring";
// A definition text with its terminating zero, and the longest value of a server list
// that goes into a command.
inline constexpr size_t kTarnQorCommandLimit = 256;
// What a reply that does not fit its own sizes is reported with.
inline constexpr const char* kTarnDamagedReply =
    "The server's answer does not fit its own sizes: nothing was built from it.";

class CTarnCAQor : public CTarnCTreeItem {
  VZK_DECLARE_DYNCREATE(CTarnCAQor)

 public:
  CTarnCAQor();
  CTarnCAQor(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId, HTSESS session,
             intptr_t sessionTag, int32_t timeout, vzk::tctree::TcTree* treeWindow, CTarnCTreeItem* parent,
             intptr_t userData, const std::string& serial, const std::string& connect, const std::string& domainName,
             const std::string& type, int32_t bitmapIndex);
  CTarnCAQor(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId, HTSESS session,
             intptr_t sessionTag, int32_t timeout, CTarnTCTree* tree, CTarnCTreeItem* parent, intptr_t userData,
             const std::string& serial, const std::string& connect, const std::string& domainName,
             const std::string& type, int32_t bitmapIndex);
  ~CTarnCAQor() override;

  // The node is never saved.
  void Serialize(vzk::ui::Archive&) override {}
  // Lists the QOR's agents ("List Agents" to key, resolved first) as typed agent nodes in
  // name order; a row of another type is skipped. 1 when listed (also with no rows); 0, the
  // node left without children, when the listing failed or lacks a column.
  int LoadChildren(const std::string& key, vzk::tctree::TcNode* node) override;
  // Menu 701 at the cursor: Delete disabled on the QOR logged in to (key), Security without a
  // login, Start and Stop always; "Server Monitoring" added under a QOR with an agent NUV or
  // VUV. 1, also with no menu; 0 when the menu cannot be loaded or there is no owner.
  int ShowContextMenu(vzk::tctree::TcNode* node, const vzk::tctree::TcNotification* notification,
                      QWidget* ownerWindow, const std::string& key) override;
  int OnCommand(uint32_t commandId) override;
  int IsQor() override { return 1; }

  // Fields; setters answer 1. The domain and the type are kept upper-cased.
  int SetSerial(const std::string& v);
  std::string GetSerial() const { return serial_; }
  int SetConnect(const std::string& v);
  std::string GetConnect() const { return connect_; }
  int SetDomainName(const std::string& v);
  std::string GetDomainName() const { return domain_; }
  int SetType(const std::string& v);
  std::string GetType() const { return type_; }
  // Tokens 3 and 4 of the connect string split at ",": empty when there are fewer.
  std::string GetConnectHost() const;
  std::string GetConnectPort() const;

  // The definition commands to the QOR logged in to: 1 when it accepted, else 0 after a
  // message box (its reason on a second line when the QOR gave one).
  int CreateOnServer();
  int AlterOnServer();
  int DeleteOnServer();
  // "create qor ... QORID=id" with a wait of 3 s: 1 when accepted; 0 with no message box.
  int CreateOnServerWithId(const std::string& name, const std::string& connect, const std::string& domain,
                           const std::string& id);
  // The definition texts as they are sent.
  std::string CreateText() const;
  std::string AlterText() const;
  std::string DeleteText() const;

  // The two-step send of a command to this QOR: its name resolved, then the text to the
  // address that answered. 1 when the text went out (its command id in id when given).
  int SendQorCommand(const std::string& text, TMSG_CMDID* id = nullptr);
  // The status of a command sent: 1 for a success status; otherwise the parser (when given)
  // sees the reply first and the result is 0. wait 0 looks once without waiting, else up
  // to 1000 ms.
  using ReplyParser = std::function<void(TIPC_MSG* reply)>;
  int ReceiveStatus(const TMSG_CMDID* id, const ReplyParser& parser, int wait);
  // A listing (310) of a command sent, handed to the parser: 1 when one came; 0 when there
  // is no id or parser, nothing came (up to timeoutMs; 0 means 2000) or something else did.
  int ReceiveResultList(const TMSG_CMDID* id, const ReplyParser& parser, int32_t timeoutMs);

  // The user's operations.
  int OnDeleteServer();
  int OnSecurity();
  int OnInsertAgent();
  // The Server Properties sheet: for a new QOR of this node's domain, or for this QOR. 1 once
  // shown, 0 without a window.
  int OnInsertServer();
  int OnEditServer();
  // The Server Monitoring sheet: the editable page of the QORs this one monitors, then the
  // read-only page of those monitoring it. 1 once shown, 0 without a window.
  int OnServerMonitoring();

  // The monitoring exchange. The lists are absent until first loaded.
  //
  // LISTBEATQORS (LISTMONITORQORS) into target, emptied first, or into the node's own list
  // (made when absent). 1 when the command was tried; 0 when the connect string lacks a host
  // or a port, and nothing is sent.
  int LoadBeatServers(QorMonitorList* target = nullptr);
  int LoadMonitorServers(QorMonitorList* target = nullptr);
  // 1 when the last load of the node's own beat list read the QOR's whole answer; 0 when
  // none came or it did not fit (the list is then not what the QOR has).
  int BeatListRead() const { return beatListRead_ ? 1 : 0; }
  // The QOR's list of the QORs it knows, less this one, as the listed servers; their number,
  // 0 when the list could not be read.
  int LoadListedServers();
  // Makes the QOR's subscriptions equal to the beat list: UNSUBSCRIBE for each subscription
  // the list lacks, SUBSCRIBE for each entry that is new or whose periods differ in seconds.
  int SyncSubscriptions();
  // SUBSCRIBE / UNSUBSCRIBE of an entry (periods sent in seconds): 0 for no entry, for a
  // value that cannot go into the text, or when not sent; 1 only when a success status was
  // already there when looked at once.
  int Subscribe(const QorMonitorEntry* entry);
  int Unsubscribe(const QorMonitorEntry* entry);
  // GETQORVERSION: major, minor, release and build of the QOR's answer in version (zeroed for
  // any answer but a version or a success status). 1 when the QOR answered; 0, the record
  // left as it was, for no record or when no answer came.
  int GetQorVersion(int32_t* version);
  // GETVERSIONS: one entry per row. 0 for no list, else 1.
  int GetModuleVersions(std::vector<QorModuleVersion>* list);

  int GetListedServerCount() const;
  int GetBeatServerCount() const;
  int GetMonitoredServerCount() const;
  QorMonitorEntry* GetListedServer(int index) const;
  QorMonitorEntry* GetBeatServer(int index) const;
  QorMonitorEntry* GetMonitoredServer(int index) const;
  // 1 with the entry in out when the list holds that name; 0 for an empty name, no such
  // entry or no list.
  int FindBeatServer(const std::string& name, QorMonitorEntry** out) const;
  int FindMonitoredServer(const std::string& name, QorMonitorEntry** out) const;
  // The entry of that name in list, or in the listed servers when list is null.
  QorMonitorEntry* FindListedServer(const std::string& name, const QorMonitorList* list = nullptr) const;
  // A new listed server (periods 0, units 1); its index, -1 without a listed-server list.
  int AddListedServer(const std::string& name, const std::string& domain, const std::string& connect,
                      int32_t serial);
  // The beat list takes the entry; its index, -1 for no entry or no beat list.
  int AddBeatServer(std::unique_ptr<QorMonitorEntry> entry);
  // Removes the beat-list entry of a name that is also a listed server: 1; otherwise 0.
  int RemoveBeatServer(const std::string& name);

  // Reads the ten columns of a partner listing into list (emptied first): the rows stored,
  // 0 when a column is missing, a column of another type ends the reading with the rows
  // stored so far, and a reply that does not fit its own sizes stores nothing (-1). whole,
  // when given, tells whether every row was read.
  static int ParseMonitorEntries(TIPC_MSG* reply, QorMonitorList* list, bool* whole = nullptr);

 private:
  int DefinitionCommand(const std::string& text, const char* operation, const char* failText);
  int LoadPartners(const char* command, std::unique_ptr<QorMonitorList>* own, QorMonitorList* target);
  // The refusal of a value of a server list that goes into a command ("" when it passes).
  static std::string ListedValueRefusal(const QorMonitorEntry& e);

  std::string serial_, connect_, domain_, type_;
  std::unique_ptr<QorMonitorList> monitorList_, beatList_, listedServers_;
  bool beatListRead_ = false;
};
