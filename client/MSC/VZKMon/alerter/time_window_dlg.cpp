/*
 * Lets the user enter one include or exclude time window: a start and end day and a start and end
 * time, each picked from a list or typed. Four string members and the include/exclude choice hold
 * the values; DoDataExchange moves them between members and controls in both directions. Opening a
 * list saves the controls first and then rebuilds that list around the current text. OK saves,
 * trims and checks the texts with the rules of CTarnCStartEndTime, and closes the dialog only if
 * they all pass.
 */
#include "vzkmon/time_window_dlg.h"

#include <QComboBox>
#include <cstdio>
#include <vector>

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/start_end_time.h"

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

constexpr int kComboDrop = 90;  // a combo box's height with its list, in dialog units

// Only the two time boxes carry the sort style. It has to agree with OnDropDown, which inserts by
// order for times but leaves the days in calendar order, where sorting would put Friday first.
vzk::ui::DialogDef TimeWindowTable() {
  using vzk::ui::kStyleGroup;
  using vzk::ui::kStyleSort;
  using vzk::ui::kStyleVScroll;
  vzk::ui::DialogDef d;
  d.id = kTimeWindowDialogId;
  d.caption = "Include / Exclude Times";
  d.cx = 219;
  d.cy = 194;
  d.controls = {
      {-1, ControlKind::kGroupBox, "Select whether time is to be included or excluded", 7, 7, 205, 34},
      {kIdcTimeInclude, ControlKind::kRadioButton, "Include", 30, 22, 60, 10, kStyleGroup},
      {kIdcTimeExclude, ControlKind::kRadioButton, "Exclude", 120, 22, 60, 10},
      {kIdcDaysGroup, ControlKind::kGroupBox, "Days of Week", 7, 48, 205, 50},
      {kIdcStartDayLabel, ControlKind::kStatic, "Start", 17, 61, 80, 8},
      {kIdcStartDay, ControlKind::kComboBox, "", 17, 72, 85, kComboDrop, kStyleVScroll},
      {kIdcEndDayLabel, ControlKind::kStatic, "End", 117, 61, 80, 8},
      {kIdcEndDay, ControlKind::kComboBox, "", 117, 72, 85, kComboDrop, kStyleVScroll},
      {kIdcTimesGroup, ControlKind::kGroupBox, "Times of Day", 7, 105, 205, 50},
      {kIdcStartTimeLabel, ControlKind::kStatic, "Start", 17, 118, 80, 8},
      {kIdcStartTime, ControlKind::kComboBox, "", 17, 129, 85, kComboDrop, kStyleVScroll | kStyleSort},
      {kIdcEndTimeLabel, ControlKind::kStatic, "End", 117, 118, 80, 8},
      {kIdcEndTime, ControlKind::kComboBox, "", 117, 129, 85, kComboDrop, kStyleVScroll | kStyleSort},
      {vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 28, 168, 50, 14},
      {vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 85, 168, 50, 14},
      {kIdcTimeWindowHelp, ControlKind::kPushButton, "Help", 142, 168, 50, 14},
  };
  return d;
}

// This is the order shown in the list, starting with Monday. It is not the weekday number, where
// Sunday is 0.
const char* const kDays[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

bool IsDayBox(int id) { return id == kIdcStartDay || id == kIdcEndDay; }

std::vector<QString> StandardEntries(int id) {
  std::vector<QString> out;
  if (IsDayBox(id)) {
    for (const char* d : kDays) out.push_back(QString::fromLatin1(d));
  } else {
    char t[8];
    for (int h = 0; h < 24; ++h) {
      std::snprintf(t, sizeof t, "%02d:00", h);
      out.push_back(QString::fromLatin1(t));
    }
  }
  return out;
}

// A sorted box keeps its entries in order without regard to case.
void AddEntry(QComboBox* box, const QString& text, bool sorted) {
  // Without sorting the entry goes to the end. With sorting it goes before the first greater
  // entry, so it lands behind equal ones, or at the end if none is greater.
  int at = box->count();
  if (sorted)
    for (int i = 0; i < box->count(); ++i)
      if (QString::compare(text, box->itemText(i), Qt::CaseInsensitive) < 0) {
        at = i;
        break;
      }
  box->insertItem(at, text);
}

// The text as the edit of the box: the first entry it begins (any case) is chosen, else the
// text stands in the edit field; saving, what the edit shows.
void ExchangeCombo(vzk::ui::DataExchange& dx, int id, std::string& value) {
  auto* box = dx.dialog()->ItemAs<QComboBox>(id);
  if (box == nullptr) return;
  if (dx.saving()) {
    value = box->currentText().toStdString();
    return;
  }
  // Any text starts with the empty string, so an empty value must skip the search or it would
  // choose the first entry. A prefix is enough otherwise: "mon" chooses Monday, while "8:00"
  // begins no standard entry and stays as typed.
  const QString text = QString::fromStdString(value);
  for (int i = 0; !text.isEmpty() && i < box->count(); ++i)
    if (box->itemText(i).startsWith(text, Qt::CaseInsensitive)) {
      box->setCurrentIndex(i);
      return;
    }
  // Dropping the choice also empties the edit field, so the text has to be set after it.
  box->setCurrentIndex(-1);
  box->setEditText(text);
}

}  // namespace

CTarnTimeWindowDlg::CTarnTimeWindowDlg(QWidget* parent) : vzk::ui::Dialog(TimeWindowTable(), parent) {
  OnCommand(kIdcTimeWindowHelp, [this]() {
    vzk::ui::HelpRequest r;
    r.file = "vzkmon.hlp";
    r.command = vzk::ui::HelpCommand::kKeyword;
    r.keyword = "Alerter Include Exclude Times";
    vzk::ui::ShowHelp(this, r);
  });
  for (int id : {kIdcStartDay, kIdcStartTime, kIdcEndDay, kIdcEndTime})
    OnNotify(id, vzk::ui::ControlNotify::kDropDown, [this, id]() { OnDropDown(id); });
}

bool CTarnTimeWindowDlg::OnInitDialog() {
  // ExchangeCombo can only choose among entries already in the box, so the lists are filled before
  // the base class goes on with the initialisation. The entries come in their final order and need
  // no sorted insert.
  for (int id : {kIdcStartDay, kIdcStartTime, kIdcEndDay, kIdcEndTime}) {
    auto* box = ItemAs<QComboBox>(id);
    for (const QString& e : StandardEntries(id)) box->addItem(e);
  }
  return vzk::ui::Dialog::OnInitDialog();
}

void CTarnTimeWindowDlg::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Radio(kIdcTimeInclude, m_nIncludeExclude);
  ExchangeCombo(dx, kIdcStartDay, m_strStartDay);
  ExchangeCombo(dx, kIdcStartTime, m_strStartTime);
  ExchangeCombo(dx, kIdcEndDay, m_strEndDay);
  ExchangeCombo(dx, kIdcEndTime, m_strEndTime);
}

void CTarnTimeWindowDlg::OnDropDown(int id) {
  // Brings the typed text into the member before clear() below wipes the box.
  UpdateData(true);
  const std::string& member = id == kIdcStartDay ? m_strStartDay
                              : id == kIdcEndDay ? m_strEndDay
                              : id == kIdcStartTime ? m_strStartTime
                                                    : m_strEndTime;
  const QString text = QString::fromStdString(CTarnCStartEndTime::Trim(member));
  auto* box = ItemAs<QComboBox>(id);
  const bool sorted = !IsDayBox(id);
  // Rebuilding from the standard entries drops texts added by earlier openings; at most the
  // current one is added to the 7 days or 24 hours.
  box->clear();
  for (const QString& e : StandardEntries(id)) AddEntry(box, e, sorted);
  if (text.isEmpty()) {
    // A box that was empty stays so; filling it chose its first entry.
    box->setCurrentIndex(-1);
    box->setEditText(QString());
    return;
  }
  // Unlike ExchangeCombo, this compares the whole text. "8:00" is therefore not "08:00": it gets
  // its own entry, sorted behind "23:00".
  int found = box->findText(text, Qt::MatchFixedString);  // equal without regard to case
  if (found < 0) {
    AddEntry(box, text, sorted);
    found = box->findText(text, Qt::MatchFixedString);
  }
  box->setCurrentIndex(found);
}

// Checks all four fields for being empty before it checks the form of any, so a missing end time
// is reported ahead of a malformed start day. The first failure shows its message, puts the focus
// on that field and leaves the dialog open.
void CTarnTimeWindowDlg::OnOK() {
  if (!UpdateData(true)) return;
  using T = CTarnCStartEndTime;
  const std::string sd = T::Trim(m_strStartDay), st = T::Trim(m_strStartTime), ed = T::Trim(m_strEndDay),
                    et = T::Trim(m_strEndTime);
  const auto refuse = [this](const char* text, int focus) {
    vzk::ui::MessageBox(this, text);
    FocusItem(focus);
  };
  const bool stRef = T::IsParameterRef(st) != 0, etRef = T::IsParameterRef(et) != 0;
  // Each is filled only when its time is not a reference, so they may be compared only when
  // neither is one.
  int a = 0, b = 0;
  if (sd.empty()) return refuse(kTextStartDayMissing, kIdcStartDay);
  if (st.empty()) return refuse(kTextStartTimeMissing, kIdcStartTime);
  if (ed.empty()) return refuse(kTextEndDayMissing, kIdcEndDay);
  if (et.empty()) return refuse(kTextEndTimeMissing, kIdcEndTime);
  if (!T::IsParameterRef(sd) && !T::IsWeekdayWord(sd)) return refuse(kTextStartDayInvalid, kIdcStartDay);
  if (!stRef && T::TimeTextToMinutes(st, &a) != 0) return refuse(kTextStartTimeInvalid, kIdcStartTime);
  if (!T::IsParameterRef(ed) && !T::IsWeekdayWord(ed)) return refuse(kTextEndDayInvalid, kIdcEndDay);
  if (!etRef && T::TimeTextToMinutes(et, &b) != 0) return refuse(kTextEndTimeInvalid, kIdcEndTime);
  // Two plain times are compared by minutes, so "8:00" and "08:00" are the same and are refused
  // even on different days. With a reference the minutes are unknown and the texts are compared,
  // case included: "@T@" to "@t@" passes.
  if ((stRef || etRef) ? st == et : a == b) return refuse(kTextTimesSame, kIdcEndTime);
  // From here the members hold the trimmed texts, and the controls are loaded from them again so
  // that both agree when the dialog closes.
  m_strStartDay = sd;
  m_strStartTime = st;
  m_strEndDay = ed;
  m_strEndTime = et;
  UpdateData(false);
  EndDialog(vzk::ui::kIdOk);
}
