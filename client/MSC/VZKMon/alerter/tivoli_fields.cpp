// The codec's records name a field "slots": their header comes before any Qt header.
#include "vzkmon/action_data.h"

#include "action_record_text.h"
#include "vzkmon/tivoli_fields.h"

#include <cstring>

#include "tsl/strings.h"

// What touches the record's "slots" comes before the Qt headers, which make that word a
// keyword.
namespace {

using action_record::Put;

// Builds the codec's record from the dialog's fields. The record starts zeroed, so a severity
// index outside 0 to 5 leaves the severity an empty string and never reads past the table.
TACTTIVOLI Record(const CTarnTivoliFields& f) {
  TACTTIVOLI r{};
  Put(r.configFile, f.m_strConfigFile);
  Put(r.className, f.m_strClass);
  Put(r.message, f.m_strMessage);
  Put(r.slots, f.m_strSlots);
  if (f.m_nSeverity >= 0 && f.m_nSeverity <= 5) Put(r.severity, CTarnTivoliFields::kSeverities[f.m_nSeverity]);
  return r;
}

// Copies the texts only; the severity needs a lookup that can fail, which FromRecord does itself.
void Take(CTarnTivoliFields& f, const TACTTIVOLI& r) {
  f.m_strConfigFile = r.configFile;
  f.m_strClass = r.className;
  f.m_strSlots = r.slots;
  f.m_strMessage = r.message;
}

// Compares the strings, not the bytes of the structs, so whatever lies behind a terminator does
// not count. Case does count.
bool Same(const TACTTIVOLI& a, const TACTTIVOLI& b) {
  return std::strcmp(a.configFile, b.configFile) == 0 && std::strcmp(a.className, b.className) == 0 &&
         std::strcmp(a.severity, b.severity) == 0 && std::strcmp(a.message, b.message) == 0 &&
         std::strcmp(a.slots, b.slots) == 0;
}

}  // namespace

#include <QLineEdit>

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/dialog.h"

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

}  // namespace

// Lays the controls on consecutive ids from first to first + 14. PageIds relies on that range
// being without gaps.
void CTarnTivoliFields::AddControls(std::vector<ControlDef>* c, int first, int top) const {
  const int t = top;
  const char* const radios[6] = {"Fatal", "Critical", "Minor", "Warning", "Harmless", "Unknown"};
  c->push_back({first, ControlKind::kStatic, "Config File:", 14, t + 2, 46, 8});
  c->push_back({first + 1, ControlKind::kEdit, "", 62, t, 222, 12, vzk::ui::kStyleAutoHScroll});
  c->push_back({first + 2, ControlKind::kStatic, "Class:", 14, t + 18, 46, 8});
  c->push_back({first + 3, ControlKind::kEdit, "", 62, t + 16, 222, 12, vzk::ui::kStyleAutoHScroll});
  c->push_back({first + 4, ControlKind::kStatic, "Slots:", 14, t + 34, 46, 8});
  c->push_back({first + 5, ControlKind::kEdit, "", 62, t + 32, 222, 12, vzk::ui::kStyleAutoHScroll});
  c->push_back({first + 6, ControlKind::kGroupBox, "Severity", 14, t + 50, 270, 38});
  // Two rows of three: i = 4 (Harmless) gets column 1 and row 1, so x = 24 + 84 = 108 and y = t +
  // 61 + 13. The labels must stay in the order of kSeverities, as m_nSeverity serves both as the
  // choice here and as the index there.
  for (int i = 0; i < 6; ++i)
    c->push_back({first + 7 + i, ControlKind::kRadioButton, radios[i], 24 + (i % 3) * 84, t + 61 + (i / 3) * 13, 70,
                  10, i == 0 ? vzk::ui::kStyleGroup : 0u});
  c->push_back({first + 13, ControlKind::kStatic, "Message:", 14, t + 96, 46, 8});
  c->push_back({first + 14, ControlKind::kEdit, "", 62, t + 94, 222, 50,
                vzk::ui::kStyleMultiLine | vzk::ui::kStyleVScroll});
}

// Covers labels and the group box as well as the input fields. A new control needs the bound
// raised and free ids behind it: starting at 9760 the page ends at 9774, and the action editor's
// delay ids begin at 9775.
std::vector<int> CTarnTivoliFields::PageIds(int first) const {
  std::vector<int> ids;
  for (int i = 0; i <= 14; ++i) ids.push_back(first + i);
  return ids;
}

// Only what the user can change is listed: the four edits and each of the six radio buttons,
// without the labels and the group box.
std::vector<int> CTarnTivoliFields::WatchedIds(int first) const {
  std::vector<int> ids = {first + kTivoliConfigFile, first + kTivoliClass, first + kTivoliSlots,
                          first + kTivoliMessage};
  for (int i = 0; i < 6; ++i) ids.push_back(first + kTivoliFatal + i);
  return ids;
}

void CTarnTivoliFields::SetLimits(vzk::ui::Dialog* d, int first) const {
  // These widths must match those in Exchange. Message is missing because it is a multi-line edit,
  // not a QLineEdit; its limit of 255 is checked only on saving.
  for (const auto& [offset, n] : {std::pair{kTivoliConfigFile, 255}, {kTivoliClass, 127}, {kTivoliSlots, 255}})
    if (auto* e = d->ItemAs<QLineEdit>(first + offset)) e->setMaxLength(n);
}

void CTarnTivoliFields::Exchange(vzk::ui::DataExchange& dx, int first) {
  // Loading, MaxChars would set the typing limits to the stored widths: those are set apart.
  dx.Text(first + kTivoliConfigFile, m_strConfigFile);
  // The check works on the member, so it has to follow the dx.Text call that fills it from the
  // control.
  if (dx.saving()) dx.MaxChars(first + kTivoliConfigFile, m_strConfigFile, 255);
  dx.Text(first + kTivoliClass, m_strClass);
  if (dx.saving()) dx.MaxChars(first + kTivoliClass, m_strClass, 127);
  dx.Text(first + kTivoliSlots, m_strSlots);
  if (dx.saving()) dx.MaxChars(first + kTivoliSlots, m_strSlots, 255);
  dx.Text(first + kTivoliMessage, m_strMessage);
  if (dx.saving()) dx.MaxChars(first + kTivoliMessage, m_strMessage, 255);
  dx.Radio(first + kTivoliFatal, m_nSeverity);
}

void CTarnTivoliFields::Defaults() {
  m_strConfigFile = "tecad_kestr.conf";
  m_strClass = "EVENT";
  m_strSlots = "hostname=@EVENT_OBJECT@";
  m_strMessage = "@EVENT_TEXT@";
  // Index 3 is Warning in the list of radio buttons.
  m_nSeverity = 3;
}

// Fills the fields from a decoded record and returns an empty string on success. A null record
// also returns empty and leaves the fields as they were.
std::string CTarnTivoliFields::FromRecord(const TACTEXTERNAL&, const void* record) {
  if (record == nullptr) return "";
  const auto& r = *static_cast<const TACTTIVOLI*>(record);
  Take(*this, r);
  for (int i = 0; i < 6; ++i)
    if (TSL_strcmpi(r.severity, kSeverities[i]) == 0) {
      m_nSeverity = i;
      return "";
    }
  // An unknown severity does not stop the load: the texts have been taken already, Warning stands
  // in, and the returned text lets the caller tell the user.
  m_nSeverity = 3;
  return kTextTivoliSeverity;
}

// Returns the message for the first field that fails, in the order of the page, or an empty string
// if all are filled. A severity with no button chosen counts as missing.
std::string CTarnTivoliFields::Check() const {
  if (m_strConfigFile.empty()) return kTextTivoliConfigFile;
  if (m_strClass.empty()) return kTextTivoliClass;
  if (m_strSlots.empty()) return kTextTivoliSlots;
  if (m_nSeverity < 0 || m_nSeverity > 5) return kTextTivoliSeverityMissing;
  if (m_strMessage.empty()) return kTextTivoliMessage;
  return "";
}


int CTarnTivoliFields::Format(const TACTEXTERNAL& external, std::string* data, std::string* format,
                              std::string* badField) const {
  const TACTTIVOLI r = Record(*this);
  // The search for the bad field runs only if the whole record is refused; on success badField is
  // left untouched.
  if (FormatActionData("TIVOLI", &external, &r, data, format) == 0) return 0;
  // The record alone with each field in turn names the one that would not read back.
  constexpr const char* kPlainRule = " must not hold any of ; , { } \"";
  const action_record::NamedText<CTarnTivoliFields> texts[] = {
      {"Config File", &CTarnTivoliFields::m_strConfigFile, kPlainRule},
      {"Class", &CTarnTivoliFields::m_strClass, kPlainRule},
      {"Message", &CTarnTivoliFields::m_strMessage},
      {"Slots", &CTarnTivoliFields::m_strSlots}};
  CTarnTivoliFields plain;
  // Gives the otherwise plain fields a valid severity, so that a refusal points to the text being
  // tried and not to the severity.
  plain.m_nSeverity = 3;
  *badField = action_record::RefusedText(Kind(), external, *this, plain, texts, Record);
  return -1;
}

// Decodes the formatted data again and compares it with a record built afresh from the fields.
// Both sides are then in record form; the external part handed to the comparison is ignored.
bool CTarnTivoliFields::ReadsBack(const std::string& data, const std::string& format,
                                  const TACTEXTERNAL& external) const {
  return action_record::ReadsBack<TACTTIVOLI>(Kind(), data, format, external,
                                              [&](const TACTTIVOLI& got, const TACTEXTERNAL&) {
    return Same(got, Record(*this));
  });
}
