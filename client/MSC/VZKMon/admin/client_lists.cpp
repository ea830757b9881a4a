#include "vzkmon/client_lists.h"

#include <QComboBox>
#include <functional>

#include "vzk/ui/archive.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/entity.h"

VZK_IMPLEMENT_SERIAL(CTarnCLQOR, Object, 0)
VZK_IMPLEMENT_SERIAL(CTarnCLEnt, Object, 0)
VZK_IMPLEMENT_SERIAL(CTarnCLEventID, Object, 0)

namespace {

// The target and the command travel through a buffer of 256 bytes.
constexpr size_t kListBuffer = 256;

bool IsEntityType(const std::string& upper) {
  for (const char* t : {"ORACLE", "SYBASE", "MSSQLSERVER", "NUV", "VUV"})
    if (upper == t) return true;
  return false;
}

std::string Decimal(int32_t v) { return std::to_string(static_cast<long>(v)); }

void AsciiUpper(std::string& s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

// The kept type of a "Type" code: none for the codes whose text is "Undefined".
const char* EntityTypeOfCode(int32_t code) {
  switch (code) {
    case 1: return "SYBASE";
    case 2: return "ORACLE";
    case 3: return "MSSQLSERVER";
    case 6: return "NUV";
    case 7: return "VUV";
    default: return nullptr;
  }
}

// 1 when every row was built (a list without rows included).
int ReadAll(const CTarnResultSet& result, const std::vector<CTarnColumnSpec>& columns,
            const std::function<bool(const CTarnRowView&)>& build, const std::function<void(size_t)>& reserve) {
  reserve(TarnCountRows(result));
  const CTarnReadOutcome read = TarnReadRows(result, columns, build);
  return read.end == CTarnReadEnd::kRead || read.end == CTarnReadEnd::kEmptyBlock ? 1 : 0;
}

// The common load: resolve, list, read; 1 when every row was built.
int LoadRows(HTSESS session, int32_t timeoutMs, const std::string& target, const std::string& command,
             const std::vector<CTarnCheckedValue>& values, const std::vector<CTarnColumnSpec>& columns,
             QWidget* owner, const std::function<bool(const CTarnRowView&)>& build,
             const std::function<void(size_t)>& reserve) {
  CTarnListRequest q;
  q.session = session;
  q.timeoutMs = timeoutMs;
  q.target = target;
  q.command = command;
  q.limit = kListBuffer;
  q.values = values;
  const CTarnListRun run = TarnRunListQuiet(q);
  if (run.end == CTarnListEnd::kRefused) TarnShowFailure(owner, run.refusal);
  if (run.end != CTarnListEnd::kListed) return 0;
  return ReadAll(run.result, columns, build, reserve);
}

CTarnCheckedValue QorNameValue(const std::string& field, const std::string& name) {
  return {field, name, CTarnValueKind::kName};
}

template <class E, class... A>
void Add(std::vector<E>& to, A&&... a) {
  to.emplace_back(std::forward<A>(a)...);
}

}  // namespace

std::string TarnEntityTypeOfCode(int32_t code) {
  const char* type = EntityTypeOfCode(code);
  return type != nullptr ? type : "Undefined";
}

// ---- elements ----

CTarnCLQOR::CTarnCLQOR(const std::string& qorName, int32_t marker, const std::string& serial,
                       const std::string& connect, const std::string& domainName) {
  SetQorName(qorName);
  SetMarker(marker);
  SetSerial(serial);
  SetConnect(connect);
  SetDomainName(domainName);
}

void CTarnCLQOR::SetQorName(const std::string& t) { qorName_ = CTarnUpper(t); }

void CTarnCLQOR::Serialize(vzk::ui::Archive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(qorName_);
    ar.WriteInt32(marker_);
    ar.WriteString(serial_);
    ar.WriteString(connect_);
    ar.WriteString(domain_);
    return;
  }
  CTarnCLQOR r;
  ar.ReadString(r.qorName_);
  ar.ReadInt32(r.marker_);
  ar.ReadString(r.serial_);
  ar.ReadString(r.connect_);
  ar.ReadString(r.domain_);
  if (!ar.ok()) return;
  qorName_ = std::move(r.qorName_);
  marker_ = r.marker_;
  serial_ = std::move(r.serial_);
  connect_ = std::move(r.connect_);
  domain_ = std::move(r.domain_);
}

CTarnCLEnt::CTarnCLEnt(const std::string& entityId, const std::string& qor, const std::string& type,
                       const std::string& version, const std::string& connectString, const std::string& publicUser,
                       int32_t hidden, const std::string& keepAlive, const std::string& spare2,
                       const std::string& spare3, int32_t spareWord, const std::string& attributes, int32_t stdRule,
                       int32_t stdStore) {
  SetEntityId(entityId);
  SetQor(qor);
  SetType(type);
  SetVersion(version);
  SetConnectString(connectString);
  SetPublicUser(publicUser);
  SetHidden(hidden);
  SetKeepAlive(keepAlive);
  SetSpare2(spare2);
  SetSpare3(spare3);
  SetSpareWord(spareWord);
  SetAttributes(attributes);
  SetStdRule(stdRule);
  SetStdStore(stdStore);
}

void CTarnCLEnt::SetEntityId(const std::string& t) { entityId_ = CTarnUpper(t); }
void CTarnCLEnt::SetQor(const std::string& t) { qor_ = CTarnUpper(t); }

int CTarnCLEnt::SetType(const std::string& t) {
  const std::string upper = CTarnUpper(t);
  if (!IsEntityType(upper)) return 0;
  type_ = upper;
  return 1;
}

void CTarnCLEnt::Serialize(vzk::ui::Archive& ar) {
  if (ar.IsStoring()) {
    for (const std::string* s : {&entityId_, &qor_, &type_, &version_, &connect_, &publicUser_}) ar.WriteString(*s);
    ar.WriteInt32(hidden_);
    for (const std::string* s : {&keepAlive_, &spare2_, &spare3_}) ar.WriteString(*s);
    ar.WriteInt32(spareWord_);
    ar.WriteString(attributes_);
    ar.WriteInt32(stdRule_);
    ar.WriteInt32(stdStore_);
    return;
  }
  CTarnCLEnt r;
  for (std::string* s : {&r.entityId_, &r.qor_, &r.type_, &r.version_, &r.connect_, &r.publicUser_}) ar.ReadString(*s);
  ar.ReadInt32(r.hidden_);
  for (std::string* s : {&r.keepAlive_, &r.spare2_, &r.spare3_}) ar.ReadString(*s);
  ar.ReadInt32(r.spareWord_);
  ar.ReadString(r.attributes_);
  ar.ReadInt32(r.stdRule_);
  ar.ReadInt32(r.stdStore_);
  if (!ar.ok()) return;
  entityId_ = std::move(r.entityId_);
  qor_ = std::move(r.qor_);
  type_ = std::move(r.type_);
  version_ = std::move(r.version_);
  connect_ = std::move(r.connect_);
  publicUser_ = std::move(r.publicUser_);
  hidden_ = r.hidden_;
  keepAlive_ = std::move(r.keepAlive_);
  spare2_ = std::move(r.spare2_);
  spare3_ = std::move(r.spare3_);
  spareWord_ = r.spareWord_;
  attributes_ = std::move(r.attributes_);
  stdRule_ = r.stdRule_;
  stdStore_ = r.stdStore_;
}

CTarnCLEventID::CTarnCLEventID(const std::string& eventId, const std::string& ruleName, const std::string& type,
                               int32_t editable, int32_t stdRule) {
  SetEventId(eventId);
  SetRuleName(ruleName);
  SetType(type);
  SetEditable(editable);
  SetStdRule(stdRule);
}

void CTarnCLEventID::SetEventId(const std::string& t) { eventId_ = CTarnUpper(t); }
void CTarnCLEventID::SetRuleName(const std::string& t) { ruleName_ = CTarnUpper(t); }

int CTarnCLEventID::SetType(const std::string& t) {
  const std::string upper = CTarnUpper(t);
  if (!IsEntityType(upper)) return 0;
  type_ = upper;
  return 1;
}

void CTarnCLEventID::Serialize(vzk::ui::Archive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(eventId_);
    ar.WriteString(ruleName_);
    ar.WriteString(type_);
    ar.WriteInt32(editable_);
    ar.WriteInt32(stdRule_);
    return;
  }
  CTarnCLEventID r;
  ar.ReadString(r.eventId_);
  ar.ReadString(r.ruleName_);
  ar.ReadString(r.type_);
  ar.ReadInt32(r.editable_);
  ar.ReadInt32(r.stdRule_);
  if (!ar.ok()) return;
  eventId_ = std::move(r.eventId_);
  ruleName_ = std::move(r.ruleName_);
  type_ = std::move(r.type_);
  editable_ = r.editable_;
  stdRule_ = r.stdRule_;
}

// ---- lists ----

int CTarnCLQORList::Load(HTSESS session, int32_t timeoutMs, const std::string& target) {
  Clear();
  session_ = session;
  timeoutMs_ = timeoutMs;
  target_ = target;
  enum { kName, kSerial, kConnect, kDomain };
  const std::vector<CTarnColumnSpec> columns = {{"QorName", kTarnColumnText},
                                                {"Serial#", 0},
                                                {"Connect", kTarnColumnText},
                                                {"DomainName", kTarnColumnText}};
  loadResult_ = LoadRows(session, timeoutMs, target, "List QORS", {QorNameValue("The server name", target)}, columns,
                         owner_, [&](const CTarnRowView& row) {
                           const std::string serial =
                               row.Type(kSerial) == kTarnColumnLong ? Decimal(row.Long(kSerial)) : row.Text(kSerial);
                           Add(entries_, row.Text(kName), 0, serial, row.Text(kConnect), row.Text(kDomain));
                           return true;
                         }, [&](size_t n) { entries_.reserve(n); });
  return loadResult_;
}

int CTarnCLQORList::Reload() {
  loadResult_ = 0;
  loadResult_ = Load(session_, timeoutMs_, target_);
  return loadResult_;
}

int CTarnCLQORList::FillComboBox(QComboBox* box) const {
  if (entries_.empty() || box == nullptr) return 0;
  box->clear();
  int added = 0;
  for (const auto& e : entries_) {
    box->addItem(QString::fromStdString(e.GetQorName()));
    ++added;
  }
  return added;
}

int CTarnCLEntList::Load(HTSESS session, int32_t timeoutMs, const std::string& qorName,
                         const std::string& agentName) {
  Clear();
  session_ = session;
  timeoutMs_ = timeoutMs;
  qorName_ = qorName;
  agentName_ = agentName;
  remembered_ = 1;
  const bool anyQor = qorName == "*";
  const std::string target = anyQor ? agentName : qorName + "." + agentName;
  std::vector<CTarnCheckedValue> values = {{"The agent name", agentName, CTarnValueKind::kName}};
  if (!anyQor) values.insert(values.begin(), QorNameValue("The server name", qorName));
  loadResult_ = LoadRows(session, timeoutMs, target, "List Entities", values, EntityColumns(), owner_,
                         [&](const CTarnRowView& row) { return AddEntity(row); }, [&](size_t n) { entries_.reserve(n); });
  return loadResult_;
}

int CTarnCLEntList::Read(const CTarnResultSet& result) {
  Clear();
  loadResult_ = ReadAll(result, EntityColumns(), [&](const CTarnRowView& row) { return AddEntity(row); }, [&](size_t n) { entries_.reserve(n); });
  return loadResult_;
}

namespace {
enum { kQor, kId, kType, kVersion, kConnect, kPublic, kAttributes, kKeepAlive, kStdRule, kStdStore };
}  // namespace

const std::vector<CTarnColumnSpec>& CTarnCLEntList::EntityColumns() {
  static const std::vector<CTarnColumnSpec> columns = {
      {"QOR", kTarnColumnText},           {"EntityID", kTarnColumnText},   {"Type", kTarnColumnLong},
      {"Version", kTarnColumnText},       {"ConnectString", kTarnColumnText}, {"PublicUser", kTarnColumnText},
      {"Attributes", kTarnColumnText},    {"KeepAlive", kTarnColumnLong, true}, {"StdRule", kTarnColumnLong, true},
      {"StdStore", kTarnColumnLong, true}};
  return columns;
}

bool CTarnCLEntList::AddEntity(const CTarnRowView& row) {
  // What the full constructor does, without its copies: the list may hold 10^5 entities.
  CTarnCLEnt& entry = entries_.emplace_back();
  CTarnCLEnt* e = &entry;
  row.TextInto(kId, &e->entityId_);
  AsciiUpper(e->entityId_);
  row.TextInto(kQor, &e->qor_);
  AsciiUpper(e->qor_);
  if (const char* type = EntityTypeOfCode(row.Long(kType))) e->type_ = type;
  row.TextInto(kVersion, &e->version_);
  row.TextInto(kConnect, &e->connect_);
  row.TextInto(kPublic, &e->publicUser_);
  e->keepAlive_ = Decimal(row.Long(kKeepAlive));
  row.TextInto(kAttributes, &e->attributes_);
  e->stdRule_ = row.Long(kStdRule);
  e->stdStore_ = row.Long(kStdStore);
  return true;
}

int CTarnCLEntList::Reload() {
  loadResult_ = 0;
  if (remembered_ != 0) loadResult_ = Load(session_, timeoutMs_, qorName_, agentName_);
  return loadResult_;
}

int CTarnCLEntList::FillComboBox(QComboBox* box, int includeHidden, const std::string* type) const {
  if (entries_.empty() || box == nullptr) return 0;
  box->clear();
  const std::string wanted = type != nullptr ? CTarnUpper(*type) : std::string();
  int added = 0;
  for (const auto& e : entries_) {
    if (e.GetHidden() != 0 && includeHidden == 0) continue;
    if (type != nullptr && e.GetType() != wanted) continue;
    box->addItem(QString::fromStdString(e.GetEntityId()));
    ++added;
  }
  return added;
}

int CTarnCLEventIDList::Load(HTSESS session, int32_t timeoutMs, const std::string& qorName) {
  Clear();
  session_ = session;
  timeoutMs_ = timeoutMs;
  qorName_ = qorName;
  remembered_ = 1;
  const bool anyQor = qorName == "*";
  const std::string target = anyQor ? std::string("ALERTER") : qorName + ".ALERTER";
  std::vector<CTarnCheckedValue> values;
  if (!anyQor) values.push_back(QorNameValue("The server name", qorName));
  enum { kId, kRule, kType, kEditable, kStdRule };
  const std::vector<CTarnColumnSpec> columns = {{"EventID", kTarnColumnText},
                                                {"RuleName", kTarnColumnText},
                                                {"RuleType", kTarnColumnText},
                                                {"Editable", kTarnColumnLong},
                                                {"StdRule", kTarnColumnLong}};
  loadResult_ = LoadRows(session, timeoutMs, target, "List EventIDs", values, columns, owner_,
                         [&](const CTarnRowView& row) {
                           Add(entries_, row.Text(kId), row.Text(kRule), row.Text(kType), row.Long(kEditable),
                               row.Long(kStdRule));
                           return true;
                         }, [&](size_t n) { entries_.reserve(n); });
  return loadResult_;
}

int CTarnCLEventIDList::Reload() {
  loadResult_ = 0;
  if (remembered_ != 0) loadResult_ = Load(session_, timeoutMs_, qorName_);
  return loadResult_;
}

int CTarnCLEventIDList::FillComboBox(QComboBox* box, const std::string* type) const {
  if (entries_.empty() || box == nullptr) return 0;
  box->clear();
  const std::string wanted = type != nullptr ? CTarnUpper(*type) : std::string();
  int added = 0;
  for (const auto& e : entries_) {
    if (type != nullptr && e.GetType() != wanted) continue;
    box->addItem(QString::fromStdString(e.GetEventId()));
    ++added;
  }
  return added;
}
