#pragma once
// One QOR server as the console knows it (name, local flag, numeric id, connect string,
// domain) and a list of them: the servers that answer enumeration, or the QOR list of a
// logged-in QOR, with look-ups by name and by host and port.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tmsg/session.h"
#include "vzk/ui/archive.h"
#include "vzk/ui/runtime_class.h"

class CTarnCQORList;
class QComboBox;

class CTarnCQOR : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCQOR)

 public:
  CTarnCQOR();
  CTarnCQOR(const std::string& name, int32_t local, const std::string& serial, const std::string& connectString,
            const std::string& domainName);
  // A copy as assignment makes it: the fields, never the known-QOR list.
  CTarnCQOR(const CTarnCQOR& other);
  ~CTarnCQOR() override;

  // Copies the five fields; this object's known-QOR list is deleted.
  CTarnCQOR& operator=(const CTarnCQOR& other);

  // The five fields as they stand (no upper-casing); the known-QOR list is neither written
  // nor touched. A record the archive cannot hold whole fails it and changes nothing.
  void Serialize(vzk::ui::Archive& ar) override;

  void SetName(const std::string& text);
  std::string GetName() const { return name_; }
  void SetLocal(int32_t value) { local_ = value; }
  int32_t IsLocal() const { return local_; }
  void SetSerial(const std::string& text) { serial_ = text; }
  std::string GetSerial() const { return serial_; }
  void SetConnectString(const std::string& text) { connect_ = text; }
  std::string GetConnectString() const { return connect_; }
  void SetDomainName(const std::string& text) { domain_ = text; }
  std::string GetDomainName() const { return domain_; }

  // Token 3 (the host) and token 4 (the port) of the connect string split at ","; empty
  // when the string has fewer tokens.
  std::string GetConnectHost() const;
  std::string GetConnectPort() const;

  // Replaces the known-QOR list with a new one filled from the logged-in QOR of session
  // (no domain); the result of the fill.
  int LoadServerList(HTSESS session, long timeoutMs);
  CTarnCQORList* GetServerList() const { return servers_.get(); }
  // Replaces (and deletes) the known-QOR list; null drops it.
  void SetServerList(std::unique_ptr<CTarnCQORList> list);

 private:
  std::string name_;
  int32_t local_ = 0;
  std::string serial_, connect_, domain_;
  std::unique_ptr<CTarnCQORList> servers_;
};

class CTarnCQORList {
 public:
  CTarnCQORList() = default;
  CTarnCQORList(const CTarnCQORList&) = delete;
  CTarnCQORList& operator=(const CTarnCQORList&) = delete;
  ~CTarnCQORList() = default;

  // Asks the servers at host (text "0": every local interface as well) around port for
  // themselves and appends one QOR per answer. 1 on success (none answering too), 0 when the
  // exchange failed or an answer lacked a column or had one of another type.
  int FillFromEnumeration(const std::string& host, long port, long timeoutMs);
  // Asks the logged-in QOR of session for the QORs it knows ("List QORS", with " Domain="
  // and the domain when domain is not null) and appends one QOR per row. 1 or 0.
  int FillFromServer(HTSESS session, long timeoutMs, const char* domain);

  // The name of the first QOR whose local flag is set: 1 and *name, or 0.
  int GetLocalQorName(std::string* name) const;
  // Exact (case-sensitive) name comparison.
  CTarnCQOR* FindByName(const std::string& name) const;
  int CountByName(const std::string& name) const;
  // None for an empty list or an empty host; otherwise the first QOR whose connect host
  // and port equal the texts exactly.
  CTarnCQOR* FindByHostPort(const std::string& host, const std::string& port) const;
  // Empties the combo box and adds every name, leaving its edit field empty; the number
  // added (0 and nothing done for an empty list). Defined with the console's widgets.
  int FillComboBox(QComboBox* box) const;
  void DeleteAll() { items_.clear(); }

  int GetCount() const { return static_cast<int>(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }
  CTarnCQOR* GetAt(int index) const {
    return index >= 0 && index < GetCount() ? items_[static_cast<size_t>(index)].get() : nullptr;
  }
  void AddTail(std::unique_ptr<CTarnCQOR> qor) { items_.push_back(std::move(qor)); }

 private:
  std::vector<std::unique_ptr<CTarnCQOR>> items_;
};
