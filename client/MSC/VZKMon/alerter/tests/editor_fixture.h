#pragma once
// The editors of the frame against the real server and alerter: the TIVOLI and OPENVIEW
// action types made on the alerter (which only keeps their texts), definitions and event
// actions hosted in the fixture's tree, and what the alerter stores read back.
#include <QTabBar>
#include <functional>
#include <optional>

#include "alerter_admin_fixture.h"
#include "condition_page.h"
#include "editor_handover.h"
#include "vzkmon/action_editor_frame.h"
#include "vzkmon/alert_action_def.h"
#include "vzkmon/alert_event_action.h"
#include "vzkmon/entity.h"
#include "vzkmon/new_template_dlg.h"
#include "vzkmon/tree_item_list.h"

namespace editortest {

using alertadmin::Row;

inline const std::vector<CTarnColumnSpec> kDefColumns = {
    {"Action", kTarnColumnText},      {"Type", kTarnColumnText},      {"Data", kTarnColumnText},
    {"Format", kTarnColumnText},      {"TimeDelay", kTarnColumnText}, {"RepeatInt", kTarnColumnText},
    {"RepeatCount", kTarnColumnLong}, {"RetryInt", kTarnColumnText},  {"RetryCount", kTarnColumnLong},
    {"RepeatFlag", kTarnColumnLong},  {"RunWhen", kTarnColumnLong},   {"Include", kTarnColumnText},
    {"Exclude", kTarnColumnText}};
inline const std::vector<CTarnColumnSpec> kActionColumns = {
    {"ObjMask", kTarnColumnText},     {"EventID", kTarnColumnText},     {"Seq", kTarnColumnText},
    {"UseTemplate", kTarnColumnLong}, {"Action", kTarnColumnText},      {"Type", kTarnColumnText},
    {"Data", kTarnColumnText},        {"Format", kTarnColumnText},      {"TimeDelay", kTarnColumnText},
    {"RepeatInt", kTarnColumnText},   {"RepeatCount", kTarnColumnLong}, {"RetryInt", kTarnColumnText},
    {"RetryCount", kTarnColumnLong},  {"RepeatFlag", kTarnColumnLong},  {"RunWhen", kTarnColumnLong},
    {"Include", kTarnColumnText},     {"Exclude", kTarnColumnText}};

constexpr const char* kMask = "QORT.*";
constexpr const char* kEvent = "EV1";
constexpr const char* kTivoliDefault =
    "{CONFIGFILE=tecad_kestr.conf;CLASS=EVENT;SEVERITY=WARNING;MSG={@EVENT_TEXT@};SLOTS={hostname=@EVENT_OBJECT@}}";
constexpr const char* kOpenViewDefault = "{TYPE=normal;MSG={@EVENT_TEXT@}}";

inline int CurrentTab(vzk::ui::Dialog& d, int tab) { return d.ItemAs<QTabBar>(tab)->currentIndex(); }

// A template editor as the New Template dialog opens it: the kind chosen there, the editor's
// dialog, its name edit and its tab bar.
struct TemplateDialog {
  const char* type;
  int dialog, name, tab;
};

// What the condition bridge writes for the Condition page in this state: checks as
// condtest's "DSTR" letters, windows as (include, start day, start time, end day, end time).
struct Window {
  int include;
  const char *sd, *st, *ed, *et;
};
inline bool BridgeTexts(const std::string& checks, const std::vector<Window>& windows, int* runWhen,
                        std::string* include, std::string* exclude) {
  condtest::Page page;
  CTarnCConds c;
  if (page.ToGui(c, 0, "", "") != 0) return false;
  page.disable->setChecked(checks[0] == 'D');
  page.standard->setChecked(checks[1] == 'S');
  page.set->setChecked(checks[2] == 'T');
  page.reset->setChecked(checks[3] == 'R');
  for (const Window& w : windows)
    if (page.Insert(w.include, w.sd, w.st, w.ed, w.et) != 0) return false;
  if (page.FromGui(c, runWhen, include, exclude) != 0) return false;
  *include = CTarnUpper(*include);
  *exclude = CTarnUpper(*exclude);
  return true;
}

class Editors : public alertadmin::AlerterAdmin {
 protected:
  void SetUp() override {
    alertadmin::AlerterAdmin::SetUp();
    if (HasFatalFailure()) return;
    CommandOk("create actiontype TIVOLI;interface=1;");
    CommandOk("create actiontype OPENVIEW;interface=1;");
  }

  static CTarnActionSettings Tivoli(const std::string& data = kTivoliDefault) {
    return Definition("TIVOLI", data, "", 9);
  }
  static CTarnActionSettings OpenView(const std::string& data = kOpenViewDefault) {
    return Definition("OPENVIEW", data, "", 9);
  }
  static std::string First(const testkit::UiRecorder& ui) { return ui.boxes.empty() ? "" : ui.boxes[0].text; }

  // The session of an item: the administrator's unless one is given (nullptr too: none).
  HTSESS SessionOr(std::optional<HTSESS> session) { return session ? *session : console_.get(); }
  // A template in the tree, not yet on the alerter.
  CTarnAlertActionDef* AddDef(const std::string& name, const CTarnActionSettings& s,
                              std::optional<HTSESS> session = std::nullopt, int major = 2, int minor = 0,
                              int release = 8) {
    auto d = std::make_unique<CTarnAlertActionDef>(
        name, kTarnAlertDefBitmapA, kTarnAlertDefBitmapB, kTarnAlertDefMenu, SessionOr(session), 1000, 20000,
        &wrapper_, nullptr, "qort", "alerter", s,
        wrapper_.GetBitmapIndex(kTarnAlertDefTreeKind, TarnAlertDefBitmapPair(s.runWhen)));
    d->SetVersion(major, minor, release, 0);
    CTarnAlertActionDef* raw = d.get();
    host_.roots.AddItem(std::move(d), 1, 0);
    return raw;
  }
  // A new template named BAD under parent, filled by fill: OK refuses it with message and
  // shows the General tab; the editor is then cancelled.
  static void RefusedNewTemplate(CTarnAlertActionDef* parent, const TemplateDialog& t,
                                 const std::function<void(testkit::DialogStep&)>& fill, const std::string& message) {
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kTarnNewTemplateDialogId).Choose(kIdcNewTemplateType, t.type).Press(vzk::ui::kIdOk);
    auto step = driver.Dialog(t.dialog);
    step.Type(t.name, "BAD");
    fill(step);
    step.Choose(t.tab, "Condition").Press(vzk::ui::kIdOk).Do([&](vzk::ui::Dialog& d) {
      EXPECT_EQ(CurrentTab(d, t.tab), 0);
    });
    step.End(vzk::ui::kIdCancel);
    driver.Box(message, vzk::ui::kIdOk);
    EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
    EXPECT_TRUE(driver.Finished());
  }
  // What the tree hands an editor for a new template of the kind under parent.
  static CTarnActionHandOver NewTemplateHandOver(CTarnAlertActionDef* parent, const std::string& type) {
    CTarnActionHandOver h;
    h.command = kTarnCmdInsert;
    h.settings.type = type;
    h.parentDef = parent;
    return h;
  }
  std::map<std::string, Row> StoredDefs() {
    std::map<std::string, Row> out;
    for (const Row& r : Rows("list actiondefs", kDefColumns)) out[r.at("Action")] = r;
    return out;
  }
};

// Templates: the tree of action definitions.
class TemplateEditors : public Editors {
 protected:
  int Kind() const override { return kTarnAlertDefTreeKind; }
};

// Event actions: the actions of one handler.
class ActionEditors : public Editors {
 protected:
  void SetUp() override {
    Editors::SetUp();
    if (HasFatalFailure()) return;
    CommandOk(std::string("create eventhandler ") + kMask + "." + kEvent);
  }
  int Kind() const override { return kTarnAlertEventActionTreeKind; }
  // An action of the handler in the tree, not yet on the alerter.
  CTarnAlertEventAction* AddAction(const std::string& sequence, const CTarnActionSettings& s,
                                   std::optional<HTSESS> session = std::nullopt, int useTemplate = 0,
                                   const std::string& templateName = "", int major = 2, int minor = 0,
                                   int release = 8) {
    CTarnAlertEventAction::Key k{kMask, kEvent, sequence, useTemplate, templateName};
    auto a = std::make_unique<CTarnAlertEventAction>(
        std::string(kMask) + "." + kEvent + "." + sequence, kTarnAlertEventActionBitmapA,
        kTarnAlertEventActionBitmapB, kTarnAlertEventActionMenu, SessionOr(session), 1000, 20000, &wrapper_, nullptr,
        "qort", "alerter", k, s,
        wrapper_.GetBitmapIndex(kTarnAlertEventActionTreeKind, TarnAlertEventActionBitmapPair(s.runWhen)));
    a->SetVersion(major, minor, release, 0);
    CTarnAlertEventAction* raw = a.get();
    host_.roots.AddItem(std::move(a), 1, 0);
    return raw;
  }
  std::map<std::string, Row> StoredActions() {
    std::map<std::string, Row> out;
    for (const Row& r : Rows(std::string("list eventactions for ") + kMask + "." + kEvent, kActionColumns))
      out[r.at("Seq")] = r;
    return out;
  }
};

}  // namespace editortest
