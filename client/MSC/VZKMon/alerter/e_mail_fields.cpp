// The codec's records name a field "slots": their header comes before any Qt header.
#include "vzkmon/action_data.h"

#include "action_record_text.h"
#include "vzkmon/e_mail_fields.h"

#include <cstring>

#include <QLineEdit>

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/dialog.h"

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

// Character limits for the texts; Exchange applies them when saving, and SetLimits also caps
// typing in two of the boxes.
constexpr int kToMax = 255, kSubjectMax = 255, kMessageMax = 512, kInTemplMax = 255;

using action_record::Put;

TACTEMAIL Record(const CTarnEMailFields& f) {
  TACTEMAIL r{};
  Put(r.to, f.m_strTo);
  Put(r.subject, f.m_strSubject);
  Put(r.message, f.m_strMessage);
  return r;
}

// Works on a copy, so the caller's external record keeps its own input template.
TACTEXTERNAL WithInTempl(const TACTEXTERNAL& external, const std::string& inTempl) {
  TACTEXTERNAL x = external;
  Put(x.inTempl, inTempl);
  return x;
}

}  // namespace

// Lays the controls out from the top offset t; the other offset is ignored. The template group
// covers t + 100 to t + 130, inside the message group's t + 80 to t + 140, which works only while
// the template controls stay hidden.
void CTarnEMailFields::AddControls(std::vector<ControlDef>* c, int, int t) const {
  const auto& i = ids_;
  const uint32_t right = vzk::ui::kStyleRight, scroll = vzk::ui::kStyleAutoHScroll, hidden = vzk::ui::kStyleHidden;
  const uint32_t off = vzk::ui::kStyleDisabled;
  c->push_back({i.address, ControlKind::kGroupBox, "Address", 14, t, 270, 76});
  c->push_back({i.toLabel, ControlKind::kStatic, "To:", 18, t + 14, 36, 8, right});
  c->push_back({i.to, ControlKind::kEdit, "", 56, t + 12, 222, 12, scroll});
  c->push_back({i.fromLabel, ControlKind::kStatic, "From:", 18, t + 29, 36, 8, right});
  // From and Password are drawn disabled, and Exchange moves no text in or out of them.
  c->push_back({i.from, ControlKind::kEdit, "", 56, t + 27, 222, 12, scroll | off});
  c->push_back({i.passwordLabel, ControlKind::kStatic, "Password:", 18, t + 44, 36, 8, right});
  c->push_back({i.password, ControlKind::kEdit, "", 56, t + 42, 222, 12, scroll | off | vzk::ui::kStylePassword});
  c->push_back({i.subjectLabel, ControlKind::kStatic, "Subject:", 18, t + 59, 36, 8, right});
  c->push_back({i.subject, ControlKind::kEdit, "", 56, t + 57, 222, 12, scroll});
  c->push_back({i.messageGroup, ControlKind::kGroupBox, "Message", 14, t + 80, 270, 60});
  c->push_back({i.message, ControlKind::kEdit, "", 18, t + 91, 262, 44,
                vzk::ui::kStyleMultiLine | vzk::ui::kStyleVScroll | scroll});
  // The input template comes from the action type or the stored data: never shown.
  c->push_back({i.templatesGroup, ControlKind::kGroupBox, "Data Templates", 14, t + 100, 270, 30, hidden});
  c->push_back({i.inTemplLabel, ControlKind::kStatic, "Input Template:", 18, t + 114, 59, 8, right | hidden});
  c->push_back({i.inTempl, ControlKind::kEdit, "", 80, t + 112, 140, 12,
                scroll | hidden | vzk::ui::kStyleReadOnly});
  c->push_back({i.templatesButton, ControlKind::kPushButton, "Templates...", 226, t + 111, 52, 14, hidden | off});
}

// The template controls are left out, so code that shows a page by this list leaves them hidden.
std::vector<int> CTarnEMailFields::PageIds(int) const {
  const auto& i = ids_;
  return {i.address,      i.toLabel, i.to,           i.fromLabel, i.from,        i.passwordLabel,
          i.password,     i.subjectLabel, i.subject, i.messageGroup, i.message};
}

std::vector<int> CTarnEMailFields::WatchedIds(int) const { return {ids_.to, ids_.subject, ids_.message}; }

void CTarnEMailFields::SetLimits(vzk::ui::Dialog* d, int) const {
  for (int id : {ids_.to, ids_.inTempl})
    if (auto* e = d->ItemAs<QLineEdit>(id)) e->setMaxLength(kToMax);
}

// The input template travels through its hidden box like the other texts, so loading the dialog
// and saving it again keeps it. Lengths are checked only on the way back, when the operator's text
// is taken.
void CTarnEMailFields::Exchange(vzk::ui::DataExchange& dx, int) {
  const auto text = [&dx](int id, std::string& v, int max) {
    dx.Text(id, v);
    if (dx.saving()) dx.MaxChars(id, v, max);
  };
  text(ids_.to, m_strTo, kToMax);
  text(ids_.inTempl, m_strInTempl, kInTemplMax);
  text(ids_.subject, m_strSubject, kSubjectMax);
  text(ids_.message, m_strMessage, kMessageMax);
}

// Leaves the address and input template alone. The @ markers are plain text at this point; nothing
// in this class replaces them.
void CTarnEMailFields::Defaults() {
  m_strSubject = "Zelko Varnosk @EVENT_ID@";
  m_strMessage = "@EVENT_TEXT@";
}

void CTarnEMailFields::TakeExternal(const TACTEXTERNAL& external) { m_strInTempl = external.inTempl; }

// A null record leaves the fields as they are. The input template is not part of this record and
// arrives through TakeExternal instead.
std::string CTarnEMailFields::FromRecord(const TACTEXTERNAL&, const void* record) {
  if (record == nullptr) return "";
  const auto& r = *static_cast<const TACTEMAIL*>(record);
  m_strTo = r.to;
  m_strSubject = r.subject;
  m_strMessage = r.message;
  return "";
}

// The address is tested before the template, so with both missing the operator is told about the
// address first.
std::string CTarnEMailFields::Check() const {
  if (m_strTo.empty()) return kTextEMailTo;
  if (m_strInTempl.empty()) return kTextEMailInTempl;
  return "";
}

// Returns 0 when both texts could be made and -1 when they were refused. Only then is the refused
// field looked for, and its name goes to badField, which is otherwise untouched.
int CTarnEMailFields::Format(const TACTEXTERNAL& external, std::string* data, std::string* format,
                             std::string* badField) const {
  const TACTEXTERNAL x = WithInTempl(external, m_strInTempl);
  const TACTEMAIL r = Record(*this);
  if (FormatActionData(Kind(), &x, &r, data, format) == 0) return 0;
  const action_record::NamedText<CTarnEMailFields> texts[] = {{"To", &CTarnEMailFields::m_strTo},
                                                               {"Subject", &CTarnEMailFields::m_strSubject},
                                                               {"Message", &CTarnEMailFields::m_strMessage}};
  CTarnEMailFields plain(ids_);
  *badField = action_record::RefusedText(Kind(), x, *this, plain, texts, Record);
  return -1;
}

// Compares the time-out and the four texts, so a value that comes back shortened or changed in any
// of them gives false.
bool CTarnEMailFields::ReadsBack(const std::string& data, const std::string& format,
                                 const TACTEXTERNAL& external) const {
  // The input template and time-out come back in the external record, from the texts alone.
  return action_record::ReadsBack<TACTEMAIL>(Kind(), data, format, TACTEXTERNAL{},
                                             [&](const TACTEMAIL& got, const TACTEXTERNAL& ext) {
    return m_strTo == got.to && m_strSubject == got.subject && m_strMessage == got.message &&
           m_strInTempl == ext.inTempl && external.timeout == ext.timeout;
  });
}
