#pragma once
// The ids of the collections that the collection agent of one entity type offers: on a QOR,
// the agent whose name is the type itself. Loaded with "list collections;type=..." (or
// ";entity=..."), kept in the order of the reply, offered in combo boxes.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "tmsg/session.h"

class QComboBox;

class CTarnCCollectionList {
 public:
  CTarnCCollectionList() = default;

  int32_t GetUserData() const { return userData_; }
  int32_t SetUserData(int32_t v) { return userData_ = v; }

  // 1 loaded, 0 not (after a message, except for a type of no collection agent and a reply
  // without rows or without its "CollectionID" text column).
  int LoadForType(HTSESS session, intptr_t sessionTag, int32_t timeoutMs, const std::string& entityType,
                  const std::string& qorName, const std::string& attributeFilter);
  int LoadForEntity(HTSESS session, intptr_t sessionTag, int32_t timeoutMs, const std::string& entityType,
                    const std::string& entityFirstName, const std::string& qorName, const std::string& entityName);
  // Empties the box, then adds every id in list order; the number added.
  int FillComboBox(QComboBox* box) const;

  const std::vector<std::string>& Ids() const { return ids_; }
  size_t GetCount() const { return ids_.size(); }
  void SetOwnerWindow(QWidget* w) { owner_ = w; }

 private:
  int Load(const std::string& command, const std::string& valueField, const std::string& value, bool isName);

  std::vector<std::string> ids_;
  int32_t userData_ = 0;
  HTSESS session_ = nullptr;
  intptr_t sessionTag_ = -1;
  int32_t timeoutMs_ = -1;
  std::string entityFirstName_, agentName_, qorName_, entityName_, entityType_, attributeFilter_;
  QPointer<QWidget> owner_;
};
