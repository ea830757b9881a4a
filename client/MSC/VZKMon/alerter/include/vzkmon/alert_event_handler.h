#pragma once
// One event handler of an alerter: for the events of one object mask (server and entity
// joined by ".", either may be "*") and one event id, the priority they are treated with,
// whether they go to the event log, open an incident, open new incidents when duplicated,
// close the incident after its last action, and how long a closed incident stays shown. Its
// name is mask + "." + event id. It creates, alters and deletes itself on its alerter and
// opens the Event Handlers dialog for a new handler or on itself.
#include <cstdint>
#include <string>

#include "vzkmon/tree_item.h"

inline constexpr int32_t kTarnAlertEventHandlerMenu = 712;
inline constexpr uint16_t kTarnAlertEventHandlerBitmapA = 833;
inline constexpr uint16_t kTarnAlertEventHandlerBitmapB = 834;
inline constexpr int kTarnAlertEventHandlerTreeKind = 3;
inline constexpr const char* kTextEventHandlerNoName = "Object Mask / Event must be specified";

// What a handler does with its events.
struct CTarnEventHandlerValues {
  int32_t priority = 0;
  int32_t log = 0, openIncident = 0, newIncOnDups = 0, closeAfterLastAction = 0;
  std::string displayTime, displayTimeUnit;
  bool operator==(const CTarnEventHandlerValues&) const = default;
};

class CTarnAlertEventHandler : public CTarnCTreeItem {
  VZK_DECLARE_DYNCREATE(CTarnAlertEventHandler)

 public:
  CTarnAlertEventHandler();
  CTarnAlertEventHandler(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                         HTSESS session, intptr_t sessionTag, int32_t timeout, vzk::tctree::TcTree* treeWindow,
                         CTarnCTreeItem* parent, intptr_t userData, const std::string& aqorName,
                         const std::string& agentName, const std::string& objectMask, const std::string& eventId,
                         const CTarnEventHandlerValues& values, int32_t actionCount, int32_t bitmapIndex);
  CTarnAlertEventHandler(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                         HTSESS session, intptr_t sessionTag, int32_t timeout, CTarnTCTree* tree,
                         CTarnCTreeItem* parent, intptr_t userData, const std::string& aqorName,
                         const std::string& agentName, const std::string& objectMask, const std::string& eventId,
                         const CTarnEventHandlerValues& values, int32_t actionCount, int32_t bitmapIndex);
  ~CTarnAlertEventHandler() override;

  // A handler has no children.
  int Expand(const std::string& key, vzk::tctree::TcNode* node) override;
  int LoadChildren(const std::string& key, vzk::tctree::TcNode* node) override;
  // 40001 Insert and 40010 Edit answer 1; 40002 Delete 1 when deleted; others 0.
  int OnCommand(uint32_t commandId) override;
  int IsAlertEventHandler() override { return 1; }

  int SetAQorName(const std::string& v);
  std::string GetAQorName() const { return aqorName_; }
  int SetAgentName(const std::string& v);
  std::string GetAgentName() const { return agentName_; }
  int SetObjectMask(const std::string& v) { return Set(&objectMask_, v); }
  std::string GetObjectMask() const { return objectMask_; }
  int SetEventID(const std::string& v) { return Set(&eventId_, v); }
  std::string GetEventID() const { return eventId_; }
  int SetPriority(int32_t v) { return Set(&v_.priority, v); }
  int32_t GetPriority() const { return v_.priority; }
  int SetLog(int32_t v) { return Set(&v_.log, v); }
  int32_t GetLog() const { return v_.log; }
  int SetOpenIncident(int32_t v) { return Set(&v_.openIncident, v); }
  int32_t GetOpenIncident() const { return v_.openIncident; }
  int SetNewIncOnDups(int32_t v) { return Set(&v_.newIncOnDups, v); }
  int32_t GetNewIncOnDups() const { return v_.newIncOnDups; }
  int SetCloseAfterLastAction(int32_t v) { return Set(&v_.closeAfterLastAction, v); }
  int32_t GetCloseAfterLastAction() const { return v_.closeAfterLastAction; }
  int SetDisplayTime(const std::string& v) { return Set(&v_.displayTime, v); }
  std::string GetDisplayTime() const { return v_.displayTime; }
  int SetDisplayTimeUnit(const std::string& v) { return Set(&v_.displayTimeUnit, v); }
  std::string GetDisplayTimeUnit() const { return v_.displayTimeUnit; }
  int SetActionCount(int32_t v) { return Set(&actionCount_, v); }
  int32_t GetActionCount() const { return actionCount_; }
  const CTarnEventHandlerValues& Values() const { return v_; }
  int SetValues(const CTarnEventHandlerValues& v) { return Set(&v_, v); }

  // 1 when the alerter took the command, else 0 with the failure shown.
  int CreateOnServer();
  int AlterOnServer();
  int DeleteOnServer();

  int InsertNew();
  int Edit();
  // Asks, deletes on the alerter and hands the item to its tree's host to be freed. 1 when
  // deleted.
  int ConfirmDelete();

  // The options of create and alter: ";priority=5;log=true;...;displaytime=5 Minutes;".
  std::string OptionsText() const;
  // The server and entity an Edit shows for an object mask.
  static void SplitMask(const std::string& mask, std::string* server, std::string* entity);

 private:
  template <class T>
  int Set(T* field, const T& v) {
    *field = v;
    return 1;
  }
  int Send(const char* verb, const std::string& command, size_t limit);

  std::string aqorName_, agentName_, objectMask_, eventId_;
  CTarnEventHandlerValues v_;
  int32_t actionCount_ = 0;
};
