#pragma once
// One event action of an alerter's event handler: keyed by the handler's object mask and
// event id and its own sequence, it carries its own settings or refers to a template (an
// action definition). It creates, alters and deletes itself on its alerter, and opens the
// New Action dialog and then a kind's editor for a new action of the same handler, or the
// editor of its own kind. The item's version is the alerter's: from 2.0.0 on, commands carry
// the run state.
#include <cstdint>
#include <memory>
#include <string>

#include "vzkmon/action_settings.h"
#include "vzkmon/tree_item.h"

class CTarnAlertActionType;

inline constexpr int32_t kTarnAlertEventActionMenu = 713;
inline constexpr uint16_t kTarnAlertEventActionBitmapA = 835;
inline constexpr uint16_t kTarnAlertEventActionBitmapB = 836;
inline constexpr int kTarnAlertEventActionTreeKind = 4;
// The bitmap pair of the tree kind: 1 for a disabled action (NEVER), else 0.
inline int TarnAlertEventActionBitmapPair(int32_t runWhen) { return runWhen == 1 ? 1 : 0; }

class CTarnAlertEventAction : public CTarnCTreeItem, public CTarnActionSettingsFields {
  VZK_DECLARE_DYNCREATE(CTarnAlertEventAction)

 public:
  // The key and the reference to a template.
  struct Key {
    std::string objectMask, eventId, sequence;
    int32_t useTemplate = 0;
    std::string templateName;
  };

  CTarnAlertEventAction();
  CTarnAlertEventAction(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                        HTSESS session, intptr_t sessionTag, int32_t timeout, vzk::tctree::TcTree* treeWindow,
                        CTarnCTreeItem* parent, const std::string& aqorName, const std::string& agentName,
                        const Key& key, const CTarnActionSettings& settings, int32_t bitmapIndex);
  CTarnAlertEventAction(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                        HTSESS session, intptr_t sessionTag, int32_t timeout, CTarnTCTree* tree,
                        CTarnCTreeItem* parent, const std::string& aqorName, const std::string& agentName,
                        const Key& key, const CTarnActionSettings& settings, int32_t bitmapIndex);
  ~CTarnAlertEventAction() override;

  int Expand(const std::string& key, vzk::tctree::TcNode* node) override;
  int LoadChildren(const std::string& key, vzk::tctree::TcNode* node) override;
  // 40001 Insert, 40010 Edit, 40002 Delete: 1 when the operation gave non-zero; others 0.
  int OnCommand(uint32_t commandId) override;
  int IsAlertEventAction() override { return 1; }

  int SetAQorName(const std::string& name);
  std::string GetAQorName() const { return aqorName_; }
  int SetAgentName(const std::string& name);
  std::string GetAgentName() const { return agentName_; }
  int SetObjectMask(const std::string& v) { return Set(&k_.objectMask, v); }
  std::string GetObjectMask() const { return k_.objectMask; }
  int SetEventID(const std::string& v) { return Set(&k_.eventId, v); }
  std::string GetEventID() const { return k_.eventId; }
  int SetSequence(const std::string& v) { return Set(&k_.sequence, v); }
  std::string GetSequence() const { return k_.sequence; }
  int SetUseTemplate(int32_t v) { return Set(&k_.useTemplate, v); }
  int32_t GetUseTemplate() const { return k_.useTemplate; }
  int SetTemplateName(const std::string& v);
  std::string GetTemplateName() const { return k_.templateName; }

  // 1 when the alerter took the command, else 0 with the failure shown.
  int CreateOnServer();
  int AlterOnServer();
  int DeleteOnServer();
  // The action's type as the alerter lists it (the caller owns it), or null.
  std::unique_ptr<CTarnAlertActionType> LoadActionType();

  int InsertNew();
  int Edit();
  // Asks, deletes on the alerter and hands the item to its tree's host to be freed. 1 when
  // deleted.
  int ConfirmDelete();

  // mask.event.sequence
  std::string KeyText() const { return k_.objectMask + "." + k_.eventId + "." + k_.sequence; }
  // The create or alter text as it stands; false when the run state is none of the three.
  bool CommandText(bool create, std::string* out) const;

 private:
  template <class T>
  int Set(T* field, const T& v) {
    *field = v;
    return 1;
  }
  int Send(bool create);

  std::string aqorName_, agentName_;
  Key k_;
};
