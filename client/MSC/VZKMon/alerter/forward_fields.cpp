/*
 * Supplies the General page of the forward editors and moves its two values, target and UDP flag,
 * between controls, members and the codec's TACTFORWARD record. Opening has to run before
 * Defaults, which builds the target from the name Opening stores. Format and ReadsBack are the two
 * halves of saving: one writes the texts, the other parses them and compares the result with the
 * members.
 */
#include "vzkmon/action_data.h"

#include "action_record_text.h"
#include "vzkmon/forward_fields.h"

#include <QLineEdit>

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/dialog.h"
#include "vzkmon/logged_in_qor.h"
#include "vzkmon/tree_item.h"

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

TACTFORWARD Record(const CTarnForwardFields& f) {
  TACTFORWARD r{};
  action_record::Put(r.objectName, f.m_strTarget);
  r.useUdp = f.m_bUseUdp != 0 ? 1 : 0;
  return r;
}

}  // namespace

void CTarnForwardFields::AddControls(std::vector<ControlDef>* c, int first, int top) const {
  c->push_back({first, ControlKind::kStatic, "Forward this event to ", 14, top + 2, 80, 8, vzk::ui::kStyleRight});
  c->push_back({first + 1, ControlKind::kEdit, "", 96, top, 188, 12, vzk::ui::kStyleAutoHScroll});
  c->push_back({udpId_, ControlKind::kCheckBox, "Use UDP to forward this event", 14, top + 36, 150, 10});
}

// Must list the same ids that AddControls creates. The check box id is separate because the
// dialogs leave just two ids between generalFirst and delayFirst, e.g. 9323 and 9324 before 9325.
std::vector<int> CTarnForwardFields::PageIds(int first) const { return {first, first + 1, udpId_}; }

void CTarnForwardFields::SetLimits(vzk::ui::Dialog* d, int first) const {
  // 127 characters plus the terminating NUL fill the record's 128-byte objectName.
  if (auto* e = d->ItemAs<QLineEdit>(first + kForwardTarget)) e->setMaxLength(127);
}

void CTarnForwardFields::Exchange(vzk::ui::DataExchange& dx, int first) {
  dx.Text(first + kForwardTarget, m_strTarget);
  if (dx.saving()) dx.MaxChars(first + kForwardTarget, m_strTarget, 127);
  dx.Check(udpId_, m_bUseUdp);
}

void CTarnForwardFields::Opening(const CTarnCTreeItem*) { qor_ = LoggedInQorName(); }

// The Part's lower case: the server resolves object paths without regard to case.
void CTarnForwardFields::Defaults() {
  // With qor_ "a.b" the target becomes "a.b.alerter".
  m_strTarget = qor_ + ".alerter";
  m_bUseUdp = 0;
}

// UDP forwarding came with agent 2.0.2; a disabled check keeps its value, which is still stored.
void CTarnForwardFields::EnableGeneral(vzk::ui::Dialog* d, int, const CTarnCTreeItem* parent) const {
  d->EnableItem(udpId_, parent != nullptr && parent->CompareVersion(2, 0, 2) >= 0);
}

std::string CTarnForwardFields::FromRecord(const TACTEXTERNAL&, const void* record) {
  // Without a record the members keep their present values.
  if (record == nullptr) return "";
  const auto& r = *static_cast<const TACTFORWARD*>(record);
  m_strTarget = r.objectName;
  m_bUseUdp = r.useUdp != 0 ? 1 : 0;
  return "";
}

int CTarnForwardFields::Format(const TACTEXTERNAL& external, std::string* data, std::string* format,
                               std::string* badField) const {
  // The target stands without braces: a line break would end the alerter's line, the
  // codec refuses the rest.
  const bool breaks = m_strTarget.find_first_of("\r\n") != std::string::npos;
  // For a target "a.alerter" with UDP on, the codec writes {OBJECTNAME=a.alerter;USEUDP=1} and an
  // empty format.
  const TACTFORWARD r = Record(*this);
  // On refusal, such as for "a;b", the codec leaves both texts as they were, so the caller's
  // strings change only when 0 is returned.
  if (!breaks && FormatActionData("FORWARD", &external, &r, data, format) == 0) return 0;
  *badField = "Forward to must not hold a line break or any of ; , { } \"";
  return -1;
}

bool CTarnForwardFields::ReadsBack(const std::string& data, const std::string& format,
                                   const TACTEXTERNAL& external) const {
  return action_record::ReadsBack<TACTFORWARD>(Kind(), data, format, external,
                                               [&](const TACTFORWARD& got, const TACTEXTERNAL&) {
    // Compares with the member, not the record Format filled, so text lost on the way into the
    // fixed array also counts as a mismatch. Flags are compared as zero or non-zero.
    return m_strTarget == got.objectName && (got.useUdp != 0) == (m_bUseUdp != 0);
  });
}
