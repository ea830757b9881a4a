// The codec's records name a field "slots": their header comes before any Qt header.
#include "vzkmon/action_data.h"

#include "action_record_text.h"
#include "vzkmon/snmp_trap_fields.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/dialog.h"
#include "vzkmon/ident_edit.h"
#include "vzkmon/name_edit.h"
#include "vzkmon/range_edit.h"

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

using action_record::Put;

template <size_t N>
int32_t CodeOf(const CTarnSnmpWord (&table)[N], const std::string& word, int32_t otherwise) {
  for (const CTarnSnmpWord& w : table)
    if (word == w.word) return w.code;
  return otherwise;
}

template <size_t N>
const char* WordOf(const CTarnSnmpWord (&table)[N], int32_t code, const char* otherwise) {
  for (const CTarnSnmpWord& w : table)
    if (w.code == code) return w.word;
  return otherwise;
}

// Blanks skipped, an optional sign, then the digits up to the first other character; kept
// within 32 bits.
int32_t LeadingNumber(const std::string& text) {
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

TACTSNMPTRAP Record(const CTarnSnmpTrapFields& f) {
  TACTSNMPTRAP r{};
  r.varCount = 1;
  if (f.m_nDest == 1) Put(r.destIpAddr, f.m_strDestAddr);
  Put(r.community, f.m_strCommunity);
  Put(r.objectId, f.m_strObjectId);
  r.trapType = CodeOf(CTarnSnmpTrapFields::kTrapTypes, f.m_strTrapType, 6);
  r.trapSpecific = f.m_strSpecific.empty() ? 0 : LeadingNumber(f.m_strSpecific);
  Put(r.varObjectId, f.m_strVarObjectId);
  r.varType = CodeOf(CTarnSnmpTrapFields::kVarTypes, f.m_strVarType, 4);
  Put(r.varValue, f.m_strVarValue);
  return r;
}

bool Same(const TACTSNMPTRAP& a, const TACTSNMPTRAP& b) {
  return a.varCount == b.varCount && std::strcmp(a.destIpAddr, b.destIpAddr) == 0 &&
         std::strcmp(a.community, b.community) == 0 && std::strcmp(a.objectId, b.objectId) == 0 &&
         a.trapType == b.trapType && a.trapSpecific == b.trapSpecific &&
         std::strcmp(a.varObjectId, b.varObjectId) == 0 && a.varType == b.varType &&
         std::strcmp(a.varValue, b.varValue) == 0;
}

}  // namespace

CTarnSnmpTrapFields::CTarnSnmpTrapFields() = default;
CTarnSnmpTrapFields::~CTarnSnmpTrapFields() = default;

void CTarnSnmpTrapFields::AddControls(std::vector<ControlDef>* c, int first, int top) const {
  // Rows as in the dialog's own layout, counted from the page's top.
  const auto y = [top](int at) { return top + at - 52; };
  const uint32_t right = vzk::ui::kStyleRight;
  const uint32_t plain = vzk::ui::kStyleNoAutoCheck;
  const uint32_t list = vzk::ui::kStyleDropDownList | vzk::ui::kStyleVScroll;
  c->push_back({first, ControlKind::kStatic, "Destination:", 5, y(57), 49, 9, right});
  c->push_back({first + 1, ControlKind::kRadioButton, "Broadcast", 58, y(57), 49, 10, vzk::ui::kStyleGroup | plain});
  c->push_back({first + 2, ControlKind::kRadioButton, "IP Address", 112, y(57), 51, 10, plain});
  c->push_back({first + 3, ControlKind::kEdit, "", 178, y(56), 79, 12, vzk::ui::kStyleAutoHScroll | vzk::ui::kStyleGroup});
  c->push_back({first + 4, ControlKind::kStatic, "Community:", 7, y(72), 47, 9, right});
  c->push_back({first + 5, ControlKind::kEdit, "", 57, y(71), 101, 12, vzk::ui::kStyleAutoHScroll});
  c->push_back({first + 6, ControlKind::kStatic, "ID:", 161, y(72), 15, 9, right});
  c->push_back({first + 7, ControlKind::kEdit, "", 178, y(71), 79, 12, vzk::ui::kStyleAutoHScroll});
  c->push_back({first + 8, ControlKind::kStatic, "Type:", 16, y(89), 37, 9, right});
  c->push_back({first + 9, ControlKind::kComboBox, "", 57, y(86), 101, 58, list});
  c->push_back({first + 10, ControlKind::kStatic, "Specific:", 166, y(89), 30, 9, right});
  c->push_back({first + 11, ControlKind::kEdit, "", 199, y(86), 57, 12, vzk::ui::kStyleAutoHScroll});
  c->push_back({first + 12, ControlKind::kGroupBox, "Variable", 14, y(100), 242, 73});
  c->push_back({first + 13, ControlKind::kStatic, "ID:", 31, y(115), 15, 9, right});
  c->push_back({first + 14, ControlKind::kEdit, "", 48, y(113), 66, 12, vzk::ui::kStyleAutoHScroll});
  c->push_back({first + 15, ControlKind::kStatic, "Type:", 118, y(115), 23, 9, right});
  c->push_back({first + 16, ControlKind::kComboBox, "", 145, y(113), 101, 58, list});
  c->push_back({first + 17, ControlKind::kStatic, "Value:", 21, y(131), 24, 9, right});
  c->push_back({first + 18, ControlKind::kEdit, "", 48, y(130), 200, 38,
                vzk::ui::kStyleMultiLine | vzk::ui::kStyleVScroll});
}

std::vector<int> CTarnSnmpTrapFields::PageIds(int first) const {
  std::vector<int> ids;
  for (int i = 0; i <= kSnmpVarValue; ++i) ids.push_back(first + i);
  return ids;
}

std::vector<int> CTarnSnmpTrapFields::WatchedIds(int first) const {
  std::vector<int> ids;
  for (int off : {kSnmpBroadcast, kSnmpIpAddress, kSnmpAddress, kSnmpCommunity, kSnmpObjectId, kSnmpTrapType,
                  kSnmpSpecific, kSnmpVarObjectId, kSnmpVarType, kSnmpVarValue})
    ids.push_back(first + off);
  return ids;
}

void CTarnSnmpTrapFields::SetLimits(vzk::ui::Dialog* d, int first) const {
  for (const auto& [offset, n] : {std::pair{kSnmpAddress, 63}, {kSnmpCommunity, 63}, {kSnmpObjectId, 63},
                                  {kSnmpVarObjectId, 63}, {kSnmpSpecific, 10}})
    if (auto* e = d->ItemAs<QLineEdit>(first + offset)) e->setMaxLength(n);
  const auto fill = [d](int id, const auto& table) {
    if (auto* box = d->ItemAs<QComboBox>(id))
      for (const CTarnSnmpWord& w : table) box->addItem(QString::fromLatin1(w.word));
  };
  fill(first + kSnmpTrapType, kTrapTypes);
  fill(first + kSnmpVarType, kVarTypes);
}

void CTarnSnmpTrapFields::Attach(vzk::ui::Dialog* d, int first) {
  dialog_ = d;
  first_ = first;
  auto address = std::make_unique<CTarnIdentEdit>();
  address->SubclassDlgItem(first + kSnmpAddress, d);
  nameEdits_.push_back(std::move(address));
  for (int off : {kSnmpObjectId, kSnmpVarObjectId}) {
    auto e = std::make_unique<CTarnNameEdit>();
    e->SubclassDlgItem(first + off, d);
    e->SetAllowedChars("0123456789.");
    nameEdits_.push_back(std::move(e));
  }
  specific_ = std::make_unique<CTarnRangeEdit>();
  specific_->Attach(first + kSnmpSpecific, d, false);
  specific_->SetRange(0, INT32_MAX);
  d->OnCommand(static_cast<uint32_t>(first + kSnmpBroadcast), [this]() { OnDestBroadcast(); });
  d->OnCommand(static_cast<uint32_t>(first + kSnmpIpAddress), [this]() { OnDestIpAddress(); });
}

void CTarnSnmpTrapFields::ShowDestination() {
  if (dialog_ == nullptr) return;
  dialog_->CheckButton(first_ + kSnmpBroadcast, m_nDest == 0 ? 1 : 0);
  dialog_->CheckButton(first_ + kSnmpIpAddress, m_nDest == 1 ? 1 : 0);
  dialog_->EnableItem(first_ + kSnmpAddress, m_nDest == 1);
  dialog_->ShowItem(first_ + kSnmpAddress, m_nDest == 1);
}

void CTarnSnmpTrapFields::OnDestBroadcast() {
  m_nDest = 0;
  ShowDestination();
}

void CTarnSnmpTrapFields::OnDestIpAddress() {
  m_nDest = 1;
  ShowDestination();
}

void CTarnSnmpTrapFields::GeneralShown(vzk::ui::Dialog* d, int first) {
  if (m_nDest != 0) return;
  d->EnableItem(first + kSnmpAddress, false);
  d->ShowItem(first + kSnmpAddress, false);
}

void CTarnSnmpTrapFields::Filled(vzk::ui::Dialog*, int) { ShowDestination(); }

void CTarnSnmpTrapFields::Exchange(vzk::ui::DataExchange& dx, int first) {
  // Loading, MaxChars would set the typing limits to the stored widths: those are set apart.
  const auto text = [&](int offset, std::string& value, int max) {
    dx.Text(first + offset, value);
    if (dx.saving()) dx.MaxChars(first + offset, value, max);
  };
  dx.Radio(first + kSnmpBroadcast, m_nDest);
  text(kSnmpAddress, m_strDestAddr, 63);
  text(kSnmpCommunity, m_strCommunity, 63);
  text(kSnmpObjectId, m_strObjectId, 63);
  dx.ComboText(first + kSnmpTrapType, m_strTrapType);
  text(kSnmpSpecific, m_strSpecific, 10);
  text(kSnmpVarObjectId, m_strVarObjectId, 63);
  dx.ComboText(first + kSnmpVarType, m_strVarType);
  text(kSnmpVarValue, m_strVarValue, 127);
}

std::string CTarnSnmpTrapFields::FromRecord(const TACTEXTERNAL&, const void* record) {
  if (record == nullptr) return "";
  const auto& r = *static_cast<const TACTSNMPTRAP*>(record);
  m_nDest = r.destIpAddr[0] != '\0' ? 1 : 0;
  m_strDestAddr = r.destIpAddr;
  m_strCommunity = r.community;
  m_strObjectId = r.objectId;
  m_strTrapType = r.trapType >= 0 && r.trapType <= 5 ? kTrapTypes[r.trapType].word : "Enterprise Specific";
  m_strSpecific = std::to_string(r.trapSpecific);
  m_strVarObjectId = r.varObjectId;
  m_strVarType = WordOf(kVarTypes, r.varType, "String");
  m_strVarValue = r.varValue;
  return "";
}

std::string CTarnSnmpTrapFields::Check() const {
  if (m_nDest == 1 && m_strDestAddr.empty()) return kTextSnmpTrapAddress;
  if (m_strTrapType.empty()) return kTextSnmpTrapTrapType;
  return "";
}

int CTarnSnmpTrapFields::Format(const TACTEXTERNAL& external, std::string* data, std::string* format,
                                std::string* badField) const {
  const TACTSNMPTRAP r = Record(*this);
  std::string d;
  if (FormatActionData("SNMPTRAP", &external, &r, &d, format) == 0) {
    *data = d;
    format->clear();  // the kind has no message format, whatever was stored before
    return 0;
  }
  // Each text alone in an otherwise plain record names the one that would not read back.
  const action_record::NamedText<CTarnSnmpTrapFields> texts[] = {
      {"IP Address", &CTarnSnmpTrapFields::m_strDestAddr},
      {"Community", &CTarnSnmpTrapFields::m_strCommunity},
      {"Enterprise ID", &CTarnSnmpTrapFields::m_strObjectId},
      {"Variable ID", &CTarnSnmpTrapFields::m_strVarObjectId},
      {"Value", &CTarnSnmpTrapFields::m_strVarValue}};
  CTarnSnmpTrapFields plain;
  plain.m_nDest = 1;
  *badField = action_record::RefusedText(Kind(), external, *this, plain, texts, Record);
  return -1;
}

bool CTarnSnmpTrapFields::ReadsBack(const std::string& data, const std::string& format,
                                    const TACTEXTERNAL& external) const {
  return action_record::ReadsBack<TACTSNMPTRAP>(Kind(), data, format, external,
                                                [&](const TACTSNMPTRAP& got, const TACTEXTERNAL&) {
    return Same(got, Record(*this));
  });
}
