/*
 * Keeps the record of one QOR and searches lists of such records. SetName passes the name through
 * CTarnUpper, but the lookups compare the search text as given, so callers must pass a name
 * already in that form. Assignment and loading from an archive copy the stored name without
 * converting it again. Pointers returned by the lookups still belong to the list.
 */
#include <array>
#include <cstdio>
#include <cstring>

#include "tsl/strings.h"
#include "vzkmon/entity.h"
#include "vzkmon/qor.h"

VZK_IMPLEMENT_DYNCREATE(CTarnCQOR, Object)

namespace {

constexpr long kTokenBuffer = 256;

// The buffer starts zeroed and strnlen stays inside it, so an index for which nothing is written
// gives an empty text.
std::string Token(const std::string& text, long index) {
  if (text.empty()) return {};
  char buf[kTokenBuffer] = {};
  TSL_StrGetTokIdx(index, text.c_str(), buf, ",", kTokenBuffer);
  return std::string(buf, strnlen(buf, sizeof buf));
}

}  // namespace

CTarnCQOR::CTarnCQOR() = default;

CTarnCQOR::CTarnCQOR(const std::string& name, int32_t local, const std::string& serial,
                     const std::string& connectString, const std::string& domainName) {
  SetName(name);
  SetLocal(local);
  SetSerial(serial);
  SetConnectString(connectString);
  SetDomainName(domainName);
}

CTarnCQOR::CTarnCQOR(const CTarnCQOR& other) : vzk::ui::Object() { *this = other; }

CTarnCQOR::~CTarnCQOR() = default;

// The server list is not copied: the target drops its own and must load one again. Without the
// self check, assigning an object to itself would lose its list.
CTarnCQOR& CTarnCQOR::operator=(const CTarnCQOR& other) {
  if (this == &other) return *this;
  name_ = other.name_;
  local_ = other.local_;
  serial_ = other.serial_;
  connect_ = other.connect_;
  domain_ = other.domain_;
  servers_.reset();
  return *this;
}

// Both branches must keep the same field order, which is the archive's layout. Loading goes
// through locals, so a read that fails halfway leaves the object unchanged.
void CTarnCQOR::Serialize(vzk::ui::Archive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(name_);
    ar.WriteInt32(local_);
    ar.WriteString(serial_);
    ar.WriteString(connect_);
    ar.WriteString(domain_);
    return;
  }
  std::string name, serial, connect, domain;
  int32_t local = 0;
  ar.ReadString(name);
  ar.ReadInt32(local);
  ar.ReadString(serial);
  ar.ReadString(connect);
  ar.ReadString(domain);
  if (!ar.ok()) return;
  name_ = std::move(name);
  local_ = local;
  serial_ = std::move(serial);
  connect_ = std::move(connect);
  domain_ = std::move(domain);
}

void CTarnCQOR::SetName(const std::string& text) { name_ = CTarnUpper(text); }

std::string CTarnCQOR::GetConnectHost() const { return Token(connect_, 3); }
std::string CTarnCQOR::GetConnectPort() const { return Token(connect_, 4); }

// The previous list is destroyed before the request, so pointers into it end here, and a failed
// fill does not bring it back.
int CTarnCQOR::LoadServerList(HTSESS session, long timeoutMs) {
  servers_.reset();
  servers_ = std::make_unique<CTarnCQORList>();
  return servers_->FillFromServer(session, timeoutMs, nullptr);
}

void CTarnCQOR::SetServerList(std::unique_ptr<CTarnCQORList> list) { servers_ = std::move(list); }

int CTarnCQORList::GetLocalQorName(std::string* name) const {
  for (const auto& q : items_) {
    if (q != nullptr && q->IsLocal() != 0) {
      if (name != nullptr) *name = q->GetName();
      return 1;
    }
  }
  return 0;
}

CTarnCQOR* CTarnCQORList::FindByName(const std::string& name) const {
  for (const auto& q : items_)
    if (q != nullptr && q->GetName() == name) return q.get();
  return nullptr;
}

int CTarnCQORList::CountByName(const std::string& name) const {
  int n = 0;
  for (const auto& q : items_)
    if (q != nullptr && q->GetName() == name) ++n;
  return n;
}

// An empty host is refused because a record with an empty connect string also yields an empty host
// and port, and would match.
CTarnCQOR* CTarnCQORList::FindByHostPort(const std::string& host, const std::string& port) const {
  if (items_.empty() || host.empty()) return nullptr;
  for (const auto& q : items_)
    if (q != nullptr && q->GetConnectHost() == host && q->GetConnectPort() == port) return q.get();
  return nullptr;
}
