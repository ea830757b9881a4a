#pragma once
// The names the console offers in combo boxes and looks servers, entities and event ids up
// by, fetched on request: the QORs a QOR knows ("List QORS"), the entities an agent knows
// ("List Entities") and the event ids the alerter of a QOR knows ("List EventIDs"). Each
// list owns its entries; a load clears it first. The lists show no message of their own,
// save the refusal of a name that cannot go into a command.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tmsg/session.h"
#include "vzkmon/admin_exchange.h"
#include "vzk/ui/runtime_class.h"

class QComboBox;

class CTarnCLQOR : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCLQOR)

 public:
  CTarnCLQOR() = default;
  CTarnCLQOR(const std::string& qorName, int32_t marker, const std::string& serial, const std::string& connect,
             const std::string& domainName);
  void Serialize(vzk::ui::Archive& ar) override;

  void SetQorName(const std::string& t);
  std::string GetQorName() const { return qorName_; }
  void SetMarker(int32_t v) { marker_ = v; }
  int32_t GetMarker() const { return marker_; }
  void SetSerial(const std::string& t) { serial_ = t; }
  std::string GetSerial() const { return serial_; }
  void SetConnect(const std::string& t) { connect_ = t; }
  std::string GetConnect() const { return connect_; }
  void SetDomainName(const std::string& t) { domain_ = t; }
  std::string GetDomainName() const { return domain_; }
  const std::string& Name() const { return qorName_; }

 private:
  std::string qorName_;
  int32_t marker_ = 0;
  std::string serial_, connect_, domain_;
};

class CTarnCLEnt : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCLEnt)

 public:
  CTarnCLEnt() = default;
  CTarnCLEnt(const std::string& entityId, const std::string& qor, const std::string& type, const std::string& version,
             const std::string& connectString, const std::string& publicUser, int32_t hidden,
             const std::string& keepAlive, const std::string& spare2, const std::string& spare3, int32_t spareWord,
             const std::string& attributes, int32_t stdRule, int32_t stdStore);
  void Serialize(vzk::ui::Archive& ar) override;

  void SetEntityId(const std::string& t);
  std::string GetEntityId() const { return entityId_; }
  void SetQor(const std::string& t);
  std::string GetQor() const { return qor_; }
  // 1 when the text is one of the entity types (it is then kept, upper-cased), else 0.
  int SetType(const std::string& t);
  std::string GetType() const { return type_; }
  void SetVersion(const std::string& t) { version_ = t; }
  std::string GetVersion() const { return version_; }
  void SetConnectString(const std::string& t) { connect_ = t; }
  std::string GetConnectString() const { return connect_; }
  void SetPublicUser(const std::string& t) { publicUser_ = t; }
  std::string GetPublicUser() const { return publicUser_; }
  void SetHidden(int32_t v) { hidden_ = v; }
  int32_t GetHidden() const { return hidden_; }
  void SetKeepAlive(const std::string& t) { keepAlive_ = t; }
  std::string GetKeepAlive() const { return keepAlive_; }
  void SetSpare2(const std::string& t) { spare2_ = t; }
  std::string GetSpare2() const { return spare2_; }
  void SetSpare3(const std::string& t) { spare3_ = t; }
  std::string GetSpare3() const { return spare3_; }
  void SetSpareWord(int32_t v) { spareWord_ = v; }
  int32_t GetSpareWord() const { return spareWord_; }
  void SetAttributes(const std::string& t) { attributes_ = t; }
  std::string GetAttributes() const { return attributes_; }
  void SetStdRule(int32_t v) { stdRule_ = v; }
  int32_t GetStdRule() const { return stdRule_; }
  void SetStdStore(int32_t v) { stdStore_ = v; }
  int32_t GetStdStore() const { return stdStore_; }
  const std::string& Name() const { return entityId_; }

 private:
  friend class CTarnCLEntList;
  std::string entityId_, qor_, type_, version_, connect_, publicUser_;
  std::string spare_;  // always empty, never written
  int32_t hidden_ = 0;
  std::string keepAlive_, spare2_, spare3_;
  int32_t spareWord_ = 0;
  std::string attributes_;
  int32_t stdRule_ = 0, stdStore_ = 0;
};

class CTarnCLEventID : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCLEventID)

 public:
  CTarnCLEventID() = default;
  CTarnCLEventID(const std::string& eventId, const std::string& ruleName, const std::string& type, int32_t editable,
                 int32_t stdRule);
  void Serialize(vzk::ui::Archive& ar) override;

  void SetEventId(const std::string& t);
  std::string GetEventId() const { return eventId_; }
  void SetRuleName(const std::string& t);
  std::string GetRuleName() const { return ruleName_; }
  int SetType(const std::string& t);
  std::string GetType() const { return type_; }
  void SetEditable(int32_t v) { editable_ = v; }
  int32_t GetEditable() const { return editable_; }
  void SetStdRule(int32_t v) { stdRule_ = v; }
  int32_t GetStdRule() const { return stdRule_; }
  const std::string& Name() const { return eventId_; }

 private:
  std::string eventId_, ruleName_, type_;
  int32_t editable_ = 0, stdRule_ = 0;
};

// What the three list families share: the owned entries, the caller word, the load result,
// the session and time-out, and the look-ups by name.
template <class E>
class CTarnClientList {
 public:
  int32_t GetUserData() const { return userData_; }
  int32_t SetUserData(int32_t v) { return userData_ = v; }
  int GetLoadResult() const { return loadResult_; }
  // Case-sensitive: names are stored upper-cased.
  E* FindByName(const std::string& name) {
    for (E& e : entries_)
      if (e.Name() == name) return &e;
    return nullptr;
  }
  int CountByName(const std::string& name) const {
    int n = 0;
    for (const E& e : entries_) n += e.Name() == name ? 1 : 0;
    return n;
  }
  void Clear() {
    entries_.clear();
    loadResult_ = 0;
  }
  size_t GetCount() const { return entries_.size(); }
  E* GetAt(size_t i) { return i < entries_.size() ? &entries_[i] : nullptr; }
  // The window over which a refused name is shown.
  void SetOwnerWindow(QWidget* w) { owner_ = w; }

 protected:
  // Filled only by a load, which clears first and reserves the rows the reply holds: the
  // pointers handed out stay good until the next load or clear.
  std::vector<E> entries_;
  int32_t userData_ = 0;
  int loadResult_ = 0;
  HTSESS session_ = nullptr;
  int32_t timeoutMs_ = 0;
  QPointer<QWidget> owner_;
};

class CTarnCLQORList : public CTarnClientList<CTarnCLQOR> {
 public:
  int Load(HTSESS session, int32_t timeoutMs, const std::string& target);
  int Reload();
  int FillComboBox(QComboBox* box) const;

 private:
  std::string target_;
};

class CTarnCLEntList : public CTarnClientList<CTarnCLEnt> {
 public:
  int Load(HTSESS session, int32_t timeoutMs, const std::string& qorName, const std::string& agentName);
  int Reload();
  int FillComboBox(QComboBox* box, int includeHidden, const std::string* type) const;
  // Clears the list and builds it from a result set received already; the load result.
  int Read(const CTarnResultSet& result);

 private:
  static const std::vector<CTarnColumnSpec>& EntityColumns();
  bool AddEntity(const CTarnRowView& row);

  int remembered_ = 0;
  std::string qorName_, agentName_;
};

class CTarnCLEventIDList : public CTarnClientList<CTarnCLEventID> {
 public:
  int Load(HTSESS session, int32_t timeoutMs, const std::string& qorName);
  int Reload();
  int FillComboBox(QComboBox* box, const std::string* type) const;

 private:
  int remembered_ = 0;
  std::string qorName_;
};

// The entity type text of a "Type" code of the entity list ("Undefined" for any other).
std::string TarnEntityTypeOfCode(int32_t code);
