// The QOR node's side of the heartbeat exchange: the partner lists read from the QOR, the
// reconciliation of its subscriptions with the beat list, and its versions.
#include <cstdlib>
#include <cstring>

#include "vzk/ui/cursor.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/client_lists.h"
#include "vzkmon/tarn_a_qor.h"

namespace {

constexpr int32_t kListWaitMs = 2000;
constexpr int32_t kQorListWaitMs = 1000;
constexpr int32_t kVersionWaitMs = 5000;

QorMonitorEntry* At(const std::unique_ptr<QorMonitorList>& list, int index) {
  if (list == nullptr || index < 0 || static_cast<size_t>(index) >= list->size()) return nullptr;
  return (*list)[static_cast<size_t>(index)].get();
}

QorMonitorEntry* Named(const QorMonitorList* list, const std::string& name) {
  if (list == nullptr) return nullptr;
  for (const auto& e : *list)
    if (e->name == name) return e.get();
  return nullptr;
}

int Count(const std::unique_ptr<QorMonitorList>& list) { return list != nullptr ? static_cast<int>(list->size()) : 0; }

bool SamePeriods(const QorMonitorEntry& a, const QorMonitorEntry& b) {
  return QorMonitorSeconds(a.beatRate, a.beatRateUnit) == QorMonitorSeconds(b.beatRate, b.beatRateUnit) &&
         QorMonitorSeconds(a.overdue, a.overdueUnit) == QorMonitorSeconds(b.overdue, b.overdueUnit) &&
         QorMonitorSeconds(a.expiration, a.expirationUnit) == QorMonitorSeconds(b.expiration, b.expirationUnit);
}

// A period in seconds as the command carries it: a number that does not fit is refused.
bool SecondsText(int32_t value, int32_t unit, std::string* out) {
  const int64_t s = QorMonitorSeconds(value, unit);
  if (s < INT32_MIN || s > INT32_MAX) return false;
  *out = std::to_string(s);
  return true;
}

}  // namespace

std::string CTarnCAQor::ListedValueRefusal(const QorMonitorEntry& e) {
  return TarnCheckValues({{"The server name", e.name, CTarnValueKind::kToken},
                          {"The domain", e.domain, CTarnValueKind::kToken},
                          {"The connect string", e.connect, CTarnValueKind::kToken}});
}

int CTarnCAQor::ParseMonitorEntries(TIPC_MSG* reply, QorMonitorList* list, bool* whole) {
  if (whole != nullptr) *whole = false;
  if (list == nullptr) return 0;
  list->clear();
  CTarnResultSet result;
  if (!TarnResultSetOf(reply, &result)) return -1;
  enum { kSerial, kName, kDomain, kConnect, kBeatRate, kOverdue, kExpiration, kStatus, kStatusDesc, kDuration };
  const std::vector<CTarnColumnSpec> columns = {
      {"Serial#", kTarnColumnLong},    {"QorName", kTarnColumnText},  {"DomainName", kTarnColumnText},
      {"Connect", kTarnColumnText},    {"BeatRate", kTarnColumnLong}, {"Overdue", kTarnColumnLong},
      {"Expiration", kTarnColumnLong}, {"Status", kTarnColumnLong},   {"StatusDesc", kTarnColumnText},
      {"Duration", kTarnColumnLong}};
  list->reserve(TarnCountRows(result));
  const CTarnReadOutcome out = TarnReadRows(result, columns, [&](const CTarnRowView& row) {
    auto e = std::make_unique<QorMonitorEntry>();
    e->serial = row.Long(kSerial);
    e->name = row.Text(kName);
    e->domain = row.Text(kDomain);
    e->connect = row.Text(kConnect);
    e->beatRate = row.Long(kBeatRate);
    e->overdue = row.Long(kOverdue);
    e->expiration = row.Long(kExpiration);
    e->status = row.Long(kStatus);
    e->duration = row.Long(kDuration);
    list->push_back(std::move(e));
    return true;
  });
  if (out.end == CTarnReadEnd::kBadLayout) {
    list->clear();
    return -1;
  }
  if (out.end == CTarnReadEnd::kColumns) list->clear();
  if (out.end != CTarnReadEnd::kRead && out.end != CTarnReadEnd::kEmptyBlock) return 0;
  if (whole != nullptr) *whole = true;
  return static_cast<int>(list->size());
}

int CTarnCAQor::LoadPartners(const char* command, std::unique_ptr<QorMonitorList>* own, QorMonitorList* target) {
  QorMonitorList* list = target;
  if (list == nullptr) {
    if (*own == nullptr) *own = std::make_unique<QorMonitorList>();
    list = own->get();
  }
  list->clear();
  const bool ownBeats = list == beatList_.get();
  if (ownBeats) beatListRead_ = false;
  const vzk::ui::WaitCursor wait;
  if (GetConnectHost().empty() || GetConnectPort().empty()) return 0;
  TMSG_CMDID id{0, 0};
  if (SendQorCommand(command, &id) == 1) {
    int parsed = 0;
    bool whole = false;
    ReceiveResultList(&id, [&](TIPC_MSG* reply) { parsed = ParseMonitorEntries(reply, list, &whole); }, kListWaitMs);
    if (parsed < 0) TarnShowFailure(GetTreeWindow(), kTarnDamagedReply);
    if (ownBeats) beatListRead_ = whole;
  }
  return 1;
}

int CTarnCAQor::LoadBeatServers(QorMonitorList* target) { return LoadPartners("LISTBEATQORS", &beatList_, target); }
int CTarnCAQor::LoadMonitorServers(QorMonitorList* target) {
  return LoadPartners("LISTMONITORQORS", &monitorList_, target);
}

int CTarnCAQor::LoadListedServers() {
  if (listedServers_ == nullptr) listedServers_ = std::make_unique<QorMonitorList>();
  listedServers_->clear();
  CTarnCLQORList known;
  known.SetOwnerWindow(GetTreeWindow());
  if (known.Load(GetSession(), kQorListWaitMs, GetName()) != 1) return 0;
  for (size_t i = 0; i < known.GetCount(); ++i) {
    const CTarnCLQOR* q = known.GetAt(i);
    if (q->GetQorName() == GetName()) continue;
    char* end = nullptr;
    const std::string serial = q->GetSerial();
    const long n = std::strtol(serial.c_str(), &end, 10);
    const bool number = !serial.empty() && end != nullptr && *end == '\0' && n >= INT32_MIN && n <= INT32_MAX;
    AddListedServer(q->GetQorName(), q->GetDomainName(), q->GetConnect(), number ? static_cast<int32_t>(n) : 0);
  }
  return Count(listedServers_);
}

int CTarnCAQor::SyncSubscriptions() {
  QorMonitorList fresh;
  LoadBeatServers(&fresh);
  int ok = 1;
  for (const auto& e : fresh)
    if (FindBeatServer(e->name, nullptr) == 0 && Unsubscribe(e.get()) == 0) ok = 0;
  if (beatList_ != nullptr) {
    for (const auto& e : *beatList_) {
      const QorMonitorEntry* now = Named(&fresh, e->name);
      // Compared in seconds: a change of unit alone, or one that keeps the sum, still counts.
      if ((now == nullptr || !SamePeriods(*now, *e)) && Subscribe(e.get()) == 0) ok = 0;
    }
  }
  return ok;
}

int CTarnCAQor::Subscribe(const QorMonitorEntry* e) {
  if (e == nullptr) return 0;
  std::string refusal = ListedValueRefusal(*e);
  std::string beat, overdue, expiration;
  if (refusal.empty() && (!SecondsText(e->beatRate, e->beatRateUnit, &beat) ||
                          !SecondsText(e->overdue, e->overdueUnit, &overdue) ||
                          !SecondsText(e->expiration, e->expirationUnit, &expiration)))
    refusal = "The periods of " + e->name + " are too long to be sent.";
  const std::string text = "SUBSCRIBE " + std::to_string(e->serial) + " " + e->name + " " + e->domain + " " +
                           e->connect + " " + beat + " " + overdue + " " + expiration;
  if (refusal.empty()) refusal = TarnCheckLength("The command", text, kTarnQorCommandLimit);
  if (!refusal.empty()) {
    TarnShowFailure(GetTreeWindow(), refusal);
    return 0;
  }
  TMSG_CMDID id{0, 0};
  if (SendQorCommand(text, &id) == 0) return 0;
  // A status that comes later stays queued for the message pump.
  return ReceiveStatus(&id, {}, 0);
}

int CTarnCAQor::Unsubscribe(const QorMonitorEntry* e) {
  if (e == nullptr) return 0;
  const std::string text = "UNSUBSCRIBE " + std::to_string(e->serial) + " " + e->name;
  std::string refusal = TarnCheckValue({"The server name", e->name, CTarnValueKind::kToken});
  if (refusal.empty()) refusal = TarnCheckLength("The command", text, kTarnQorCommandLimit);
  if (!refusal.empty()) {
    TarnShowFailure(GetTreeWindow(), refusal);
    return 0;
  }
  TMSG_CMDID id{0, 0};
  if (SendQorCommand(text, &id) == 0) return 0;
  return ReceiveStatus(&id, {}, 0);
}

int CTarnCAQor::GetQorVersion(int32_t* version) {
  if (version == nullptr) return 0;
  const vzk::ui::WaitCursor wait;
  TMSG_CMDID id{0, 0};
  if (SendQorCommand("GETQORVERSION", &id) == 0) return 0;
  bool answered = false;
  if (ReceiveStatus(&id, [&](TIPC_MSG* reply) {
    answered = true;
    std::memset(version, 0, 4 * sizeof(int32_t));
    TMSG_HEADER h{};
    if (TSESS_ConvertMessage(reply, nullptr, 0) != 0 || TMSG_ReadHeader(TSESS_GetMessageHeader(reply), &h) != 0 ||
        h.type != TMSG_TYPE_VERSION361 || h.dataLength < 16)
      return;
    if (const unsigned char* d = TSESS_GetMessageData(reply)) std::memcpy(version, d, 4 * sizeof(int32_t));
  }, 1) == 1)
    answered = true;
  return answered ? 1 : 0;
}

int CTarnCAQor::GetModuleVersions(std::vector<QorModuleVersion>* list) {
  if (list == nullptr) return 0;
  const vzk::ui::WaitCursor wait;
  TMSG_CMDID id{0, 0};
  if (SendQorCommand("GETVERSIONS", &id) == 0) return 1;
  ReceiveResultList(&id, [&](TIPC_MSG* reply) {
    CTarnResultSet result;
    if (!TarnResultSetOf(reply, &result)) {
      TarnShowFailure(GetTreeWindow(), kTarnDamagedReply);
      return;
    }
    std::vector<QorModuleVersion> rows;
    const CTarnReadOutcome out =
        TarnReadRows(result,
                     {{"ModuleName", kTarnColumnText},
                      {"Major", kTarnColumnLong},
                      {"Minor", kTarnColumnLong},
                      {"Revision", kTarnColumnLong},
                      {"Build", kTarnColumnLong}},
                     [&](const CTarnRowView& row) {
                       rows.push_back({row.Text(0), row.Long(1), row.Long(2), row.Long(3), row.Long(4)});
                       return true;
                     });
    if (out.end == CTarnReadEnd::kBadLayout) {
      TarnShowFailure(GetTreeWindow(), kTarnDamagedReply);
      return;
    }
    if (out.end == CTarnReadEnd::kColumns) return;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (list->size() <= i) list->resize(i + 1);
      (*list)[i] = rows[i];
    }
  }, kVersionWaitMs);
  return 1;
}

int CTarnCAQor::GetListedServerCount() const { return Count(listedServers_); }
int CTarnCAQor::GetBeatServerCount() const { return Count(beatList_); }
int CTarnCAQor::GetMonitoredServerCount() const { return Count(monitorList_); }
QorMonitorEntry* CTarnCAQor::GetListedServer(int index) const { return At(listedServers_, index); }
QorMonitorEntry* CTarnCAQor::GetBeatServer(int index) const { return At(beatList_, index); }
QorMonitorEntry* CTarnCAQor::GetMonitoredServer(int index) const { return At(monitorList_, index); }

int CTarnCAQor::FindBeatServer(const std::string& name, QorMonitorEntry** out) const {
  QorMonitorEntry* e = name.empty() ? nullptr : Named(beatList_.get(), name);
  if (e != nullptr && out != nullptr) *out = e;
  return e != nullptr ? 1 : 0;
}

int CTarnCAQor::FindMonitoredServer(const std::string& name, QorMonitorEntry** out) const {
  QorMonitorEntry* e = name.empty() ? nullptr : Named(monitorList_.get(), name);
  if (e != nullptr && out != nullptr) *out = e;
  return e != nullptr ? 1 : 0;
}

QorMonitorEntry* CTarnCAQor::FindListedServer(const std::string& name, const QorMonitorList* list) const {
  return Named(list != nullptr ? list : listedServers_.get(), name);
}

int CTarnCAQor::AddListedServer(const std::string& name, const std::string& domain, const std::string& connect,
                                int32_t serial) {
  if (listedServers_ == nullptr) return -1;
  auto e = std::make_unique<QorMonitorEntry>();
  e->name = name;
  e->domain = domain;
  e->connect = connect;
  e->serial = serial;
  listedServers_->push_back(std::move(e));
  return static_cast<int>(listedServers_->size()) - 1;
}

int CTarnCAQor::AddBeatServer(std::unique_ptr<QorMonitorEntry> entry) {
  if (entry == nullptr || beatList_ == nullptr) return -1;
  beatList_->push_back(std::move(entry));
  return static_cast<int>(beatList_->size()) - 1;
}

int CTarnCAQor::RemoveBeatServer(const std::string& name) {
  if (FindListedServer(name) == nullptr || beatList_ == nullptr) return 0;
  for (auto it = beatList_->begin(); it != beatList_->end(); ++it) {
    if ((*it)->name != name) continue;
    beatList_->erase(it);
    return 1;
  }
  return 0;
}
