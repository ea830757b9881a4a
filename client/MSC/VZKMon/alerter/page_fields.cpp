// The codec's records name a field "slots": their header comes before any Qt header.
#include "vzkmon/action_data.h"

#include "action_record_text.h"
#include "vzkmon/page_fields.h"

#include <QLineEdit>
#include <QScrollBar>
#include <climits>
#include <cstring>

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/dialog.h"
#include "vzkmon/range_edit.h"

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

using action_record::Put;

// A numeric page carries neither pager id nor password, whatever the disabled edits show.
TACTPAGE Record(const CTarnPageFields& f) {
  TACTPAGE r{};
  r.pageType = f.m_nPageType == 1 ? kPageAlpha : kPageNumeric;
  Put(r.phone, f.m_strPhone);
  Put(r.message, f.m_strMessage);
  r.connTimeout = f.m_nConnTimeout;
  r.compTimeout = f.m_nCompTimeout;
  if (f.m_nPageType == 1) {
    Put(r.pagerId, f.m_strPagerId);
    Put(r.pagerPassword, f.m_strPagerPassword);
  }
  return r;
}

bool Same(const TACTPAGE& a, const TACTPAGE& b) {
  return a.pageType == b.pageType && std::strcmp(a.phone, b.phone) == 0 && std::strcmp(a.pagerId, b.pagerId) == 0 &&
         std::strcmp(a.pagerPassword, b.pagerPassword) == 0 && std::strcmp(a.message, b.message) == 0 &&
         a.connTimeout == b.connTimeout && a.compTimeout == b.compTimeout;
}

}  // namespace

CTarnPageFields::CTarnPageFields() = default;
CTarnPageFields::~CTarnPageFields() = default;

void CTarnPageFields::AddControls(std::vector<ControlDef>* c, int first, int top) const {
  const int t = top;
  const uint32_t plain = vzk::ui::kStyleNoAutoCheck;
  c->push_back({first, ControlKind::kStatic, "Page Type:", 14, t + 2, 70, 8});
  c->push_back({first + 1, ControlKind::kRadioButton, "Numeric", 88, t + 1, 60, 10, vzk::ui::kStyleGroup | plain});
  c->push_back({first + 2, ControlKind::kRadioButton, "Alpha Numeric", 152, t + 1, 80, 10, plain});
  c->push_back({first + 3, ControlKind::kStatic, "Phone #:", 14, t + 20, 70, 8});
  c->push_back({first + 4, ControlKind::kEdit, "", 88, t + 18, 140, 12,
                vzk::ui::kStyleAutoHScroll | vzk::ui::kStyleGroup});
  c->push_back({first + 5, ControlKind::kStatic, "Pager ID:", 14, t + 36, 70, 8});
  c->push_back({first + 6, ControlKind::kEdit, "", 88, t + 34, 90, 12, vzk::ui::kStyleAutoHScroll});
  c->push_back({first + 7, ControlKind::kStatic, "Password:", 14, t + 52, 70, 8});
  c->push_back({first + 8, ControlKind::kEdit, "", 88, t + 50, 90, 12,
                vzk::ui::kStyleAutoHScroll | vzk::ui::kStylePassword});
  c->push_back({first + 9, ControlKind::kStatic, "Message:", 14, t + 68, 70, 8});
  c->push_back({first + 10, ControlKind::kEdit, "", 88, t + 66, 196, 50,
                vzk::ui::kStyleMultiLine | vzk::ui::kStyleVScroll});
  c->push_back({first + 11, ControlKind::kStatic, "Connect Timeout:", 14, t + 126, 70, 8});
  c->push_back({first + 12, ControlKind::kEdit, "", 88, t + 124, 50, 12});
  c->push_back({first + 13, ControlKind::kStatic, "Completion Timeout:", 14, t + 144, 70, 8});
  c->push_back({first + 14, ControlKind::kEdit, "", 88, t + 142, 50, 12});
}

std::vector<int> CTarnPageFields::PageIds(int first) const {
  std::vector<int> ids;
  for (int i = 0; i <= kPageCompTimeout; ++i) ids.push_back(first + i);
  return ids;
}

std::vector<int> CTarnPageFields::WatchedIds(int first) const {
  std::vector<int> ids;
  for (int off : {kPageNumericButton, kPageAlphaButton, kPagePhone, kPagePagerId, kPagePassword, kPageMessage,
                  kPageConnTimeout, kPageCompTimeout})
    ids.push_back(first + off);
  return ids;
}

void CTarnPageFields::SetLimits(vzk::ui::Dialog* d, int first) const {
  for (const auto& [offset, n] : {std::pair{kPagePhone, 31}, {kPagePagerId, 15}, {kPagePassword, 15},
                                  {kPageConnTimeout, 10}, {kPageCompTimeout, 10}})
    if (auto* e = d->ItemAs<QLineEdit>(first + offset)) e->setMaxLength(n);
}

void CTarnPageFields::Attach(vzk::ui::Dialog* d, int first) {
  dialog_ = d;
  first_ = first;
  for (int off : {kPageConnTimeout, kPageCompTimeout}) {
    auto r = std::make_unique<CTarnRangeEdit>();
    r->Attach(first + off, d, true);
    r->SetRange(0, INT32_MAX);
    timeouts_.push_back(std::move(r));
  }
  d->OnCommand(static_cast<uint32_t>(first + kPageNumericButton), [this]() { OnPageNumeric(); });
  d->OnCommand(static_cast<uint32_t>(first + kPageAlphaButton), [this]() { OnPageAlpha(); });
}

void CTarnPageFields::ShowPageType() {
  if (dialog_ == nullptr) return;
  dialog_->CheckButton(first_ + kPageNumericButton, m_nPageType == 1 ? 0 : 1);
  dialog_->CheckButton(first_ + kPageAlphaButton, m_nPageType == 1 ? 1 : 0);
  dialog_->EnableItem(first_ + kPagePagerId, m_nPageType == 1);
  dialog_->EnableItem(first_ + kPagePassword, m_nPageType == 1);
}

void CTarnPageFields::OnPageNumeric() {
  m_nPageType = 0;
  ShowPageType();
}

void CTarnPageFields::OnPageAlpha() {
  m_nPageType = 1;
  ShowPageType();
}

void CTarnPageFields::Filled(vzk::ui::Dialog*, int) { ShowPageType(); }

void CTarnPageFields::Exchange(vzk::ui::DataExchange& dx, int first) {
  // Loading, MaxChars would set the typing limits to the stored widths: those are set apart.
  const auto text = [&](int offset, std::string& value, int max) {
    dx.Text(first + offset, value);
    if (dx.saving()) dx.MaxChars(first + offset, value, max);
  };
  dx.Radio(first + kPageNumericButton, m_nPageType);
  text(kPagePhone, m_strPhone, 31);
  text(kPagePagerId, m_strPagerId, 15);
  text(kPagePassword, m_strPagerPassword, 15);
  text(kPageMessage, m_strMessage, 127);
  dx.Int(first + kPageConnTimeout, m_nConnTimeout);
  dx.Int(first + kPageCompTimeout, m_nCompTimeout);
}

std::string CTarnPageFields::FromRecord(const TACTEXTERNAL&, const void* record) {
  if (record == nullptr) return "";
  const auto& r = *static_cast<const TACTPAGE*>(record);
  m_nPageType = r.pageType == kPageAlpha ? 1 : 0;
  m_strPhone = r.phone;
  m_strMessage = r.message;
  m_nConnTimeout = r.connTimeout;
  m_nCompTimeout = r.compTimeout;
  m_strPagerId = m_nPageType == 1 ? r.pagerId : "";
  m_strPagerPassword = m_nPageType == 1 ? r.pagerPassword : "";
  return "";
}

std::string CTarnPageFields::Check() const {
  if (m_strPhone.empty()) return kTextPagePhone;
  if (m_strMessage.empty()) return kTextPageMessage;
  if (m_nPageType == 1 && m_strPagerId.empty()) return kTextPagePagerId;
  return "";
}

int CTarnPageFields::Format(const TACTEXTERNAL& external, std::string* data, std::string* format,
                            std::string* badField) const {
  const TACTPAGE r = Record(*this);
  if (FormatActionData("PAGE", &external, &r, data, format) == 0) return 0;
  // Each text alone in an otherwise plain alphanumeric page names the one that would not
  // read back.
  const action_record::NamedText<CTarnPageFields> texts[] = {
      {"Phone #", &CTarnPageFields::m_strPhone},
      {"Pager ID", &CTarnPageFields::m_strPagerId, " must not hold any of ; , { } \""},
      {"Password", &CTarnPageFields::m_strPagerPassword},
      {"Message", &CTarnPageFields::m_strMessage, " must not hold a brace"}};
  CTarnPageFields plain;
  plain.m_nPageType = 1;
  *badField = action_record::RefusedText(Kind(), external, *this, plain, texts, Record);
  return -1;
}

bool CTarnPageFields::ReadsBack(const std::string& data, const std::string& format,
                                const TACTEXTERNAL& external) const {
  return action_record::ReadsBack<TACTPAGE>(Kind(), data, format, external,
                                            [&](const TACTPAGE& got, const TACTEXTERNAL&) {
    return Same(got, Record(*this));
  });
}
