// The codec's records name a field "slots": their header comes before any Qt header.
#include "vzkmon/action_data.h"

#include "action_record_text.h"
#include "vzkmon/smtp_e_mail_fields.h"

#include <cstring>

#include <QLineEdit>

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/dialog.h"

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

// What the record holds of each text; longer texts are refused before they reach it.
constexpr int kAddressMax = 255, kSubjectMax = 255, kMessageMax = 512, kInTemplMax = 255;

using action_record::Put;

TACTEMAIL Record(const CTarnSmtpEMailFields& f) {
  TACTEMAIL r{};
  Put(r.to, f.m_strTo);
  Put(r.from, f.m_strFrom);
  Put(r.subject, f.m_strSubject);
  Put(r.message, f.m_strMessage);
  Put(r.server, f.m_strServer);
  r.port = f.m_nPort;
  return r;
}

TACTEXTERNAL WithInTempl(const TACTEXTERNAL& external, const std::string& inTempl) {
  TACTEXTERNAL x = external;
  Put(x.inTempl, inTempl);
  return x;
}

}  // namespace

void CTarnSmtpEMailFields::AddControls(std::vector<ControlDef>* c, int, int t) const {
  const auto& i = ids_;
  const uint32_t right = vzk::ui::kStyleRight, scroll = vzk::ui::kStyleAutoHScroll, hidden = vzk::ui::kStyleHidden;
  c->push_back({i.address, ControlKind::kGroupBox, "Address", 14, t, 270, 62});
  c->push_back({i.fromLabel, ControlKind::kStatic, "From:", 18, t + 14, 32, 8, right});
  c->push_back({i.from, ControlKind::kEdit, "", 52, t + 12, 226, 12, scroll});
  c->push_back({i.toLabel, ControlKind::kStatic, "To:", 18, t + 29, 32, 8, right});
  c->push_back({i.to, ControlKind::kEdit, "", 52, t + 27, 226, 12, scroll});
  c->push_back({i.subjectLabel, ControlKind::kStatic, "Subject:", 18, t + 44, 32, 8, right});
  c->push_back({i.subject, ControlKind::kEdit, "", 52, t + 42, 226, 12, scroll});
  c->push_back({i.messageGroup, ControlKind::kGroupBox, "Message", 14, t + 66, 270, 74});
  c->push_back({i.message, ControlKind::kEdit, "", 18, t + 77, 262, 58,
                vzk::ui::kStyleMultiLine | vzk::ui::kStyleVScroll | scroll});
  // The input template comes from the action type: its chooser is never shown.
  c->push_back({i.templatesGroup, ControlKind::kGroupBox, "Data Templates", 14, t + 100, 270, 30, hidden});
  c->push_back({i.inTemplLabel, ControlKind::kStatic, "Input Template:", 18, t + 114, 59, 8, right | hidden});
  c->push_back({i.inTempl, ControlKind::kEdit, "", 80, t + 112, 140, 12,
                scroll | hidden | vzk::ui::kStyleReadOnly});
  c->push_back({i.templatesButton, ControlKind::kPushButton, "Templates...", 226, t + 111, 52, 14,
                hidden | vzk::ui::kStyleDisabled});
  c->push_back({i.serverLabel, ControlKind::kStatic, "Mail Server:", 136, t + 147, 42, 8, right});
  c->push_back({i.server, ControlKind::kEdit, "", 180, t + 145, 56, 12, scroll});
  c->push_back({i.portLabel, ControlKind::kStatic, "Port:", 238, t + 147, 16, 8, right});
  c->push_back({i.port, ControlKind::kEdit, "", 256, t + 145, 22, 12, scroll});
}

std::vector<int> CTarnSmtpEMailFields::PageIds(int) const {
  const auto& i = ids_;
  return {i.address, i.toLabel,      i.to,     i.fromLabel,  i.from,           i.subjectLabel, i.subject,
          i.messageGroup, i.message, i.serverLabel, i.server, i.portLabel, i.port};
}

std::vector<int> CTarnSmtpEMailFields::WatchedIds(int) const {
  return {ids_.from, ids_.to, ids_.subject, ids_.message, ids_.server, ids_.port};
}

void CTarnSmtpEMailFields::SetLimits(vzk::ui::Dialog* d, int) const {
  // From and Mail Server stop at what the record holds, as To does.
  for (int id : {ids_.to, ids_.from, ids_.server, ids_.inTempl})
    if (auto* e = d->ItemAs<QLineEdit>(id)) e->setMaxLength(kAddressMax);
}

void CTarnSmtpEMailFields::Exchange(vzk::ui::DataExchange& dx, int) {
  // Loading, MaxChars would set typing limits: the limits of typing are SetLimits'.
  const auto text = [&dx](int id, std::string& v, int max) {
    dx.Text(id, v);
    if (dx.saving()) dx.MaxChars(id, v, max);
  };
  text(ids_.to, m_strTo, kAddressMax);
  text(ids_.inTempl, m_strInTempl, kInTemplMax);
  text(ids_.subject, m_strSubject, kSubjectMax);
  text(ids_.message, m_strMessage, kMessageMax);
  if (ids_.action) {
    text(ids_.server, m_strServer, kAddressMax);
    text(ids_.from, m_strFrom, kAddressMax);
    dx.Int(ids_.port, m_nPort);
  } else {
    dx.Int(ids_.port, m_nPort);
    text(ids_.from, m_strFrom, kAddressMax);
    text(ids_.server, m_strServer, kAddressMax);
  }
}

void CTarnSmtpEMailFields::Defaults() {
  m_strSubject = defaultSubject;
  m_strMessage = "@EVENT_TEXT@";
  m_nPort = 25;
}

void CTarnSmtpEMailFields::TakeExternal(const TACTEXTERNAL& external) { m_strInTempl = external.inTempl; }

std::string CTarnSmtpEMailFields::FromRecord(const TACTEXTERNAL&, const void* record) {
  if (record == nullptr) return "";
  const auto& r = *static_cast<const TACTEMAIL*>(record);
  m_strTo = r.to;
  m_strFrom = r.from;
  m_strSubject = r.subject;
  m_strMessage = r.message;
  m_strServer = r.server;
  m_nPort = r.port;
  return "";
}

std::string CTarnSmtpEMailFields::Check() const {
  if (m_strTo.empty()) return kTextSmtpTo;
  if (m_strFrom.empty()) return kTextSmtpFrom;
  if (m_strServer.empty()) return kTextSmtpServer;
  return "";
}

int CTarnSmtpEMailFields::FailedFocus(int) const {
  if (m_strTo.empty()) return ids_.to;
  if (m_strFrom.empty()) return ids_.from;
  if (m_strServer.empty()) return ids_.server;
  return 0;
}

int CTarnSmtpEMailFields::Format(const TACTEXTERNAL& external, std::string* data, std::string* format,
                                 std::string* badField) const {
  const TACTEXTERNAL x = WithInTempl(external, m_strInTempl);
  const TACTEMAIL r = Record(*this);
  if (FormatActionData(Kind(), &x, &r, data, format) == 0) return 0;
  // Each text alone names the one whose braces would not read back.
  const action_record::NamedText<CTarnSmtpEMailFields> texts[] = {
      {"From", &CTarnSmtpEMailFields::m_strFrom},
      {"To", &CTarnSmtpEMailFields::m_strTo},
      {"Subject", &CTarnSmtpEMailFields::m_strSubject},
      {"Message", &CTarnSmtpEMailFields::m_strMessage},
      {"Mail Server", &CTarnSmtpEMailFields::m_strServer}};
  CTarnSmtpEMailFields plain(ids_);
  *badField = action_record::RefusedText(Kind(), x, *this, plain, texts, Record);
  return -1;
}

bool CTarnSmtpEMailFields::ReadsBack(const std::string& data, const std::string& format,
                                     const TACTEXTERNAL& external) const {
  return action_record::ReadsBack<TACTEMAIL>(Kind(), data, format, external,
                                             [&](const TACTEMAIL& got, const TACTEXTERNAL&) {
    return m_strTo == got.to && m_strFrom == got.from && m_strSubject == got.subject &&
           m_strMessage == got.message && m_strServer == got.server && m_nPort == got.port;
  });
}
