#pragma once
// The event handler tests' servers: the real server with the real alerter, a second real
// server that the first logs in to (so "List QORS" gives two rows), two entities in the
// alerter's list, and the console's list cache as the user word of the handlers the tests
// make. Kind editors are stood in for by a recording editor that creates or alters the
// action it is handed, as a kind's editor does on OK.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "alerter_admin_fixture.h"
#include "vzkmon/action_editor.h"
#include "vzkmon/alert_event_action.h"
#include "vzkmon/alert_event_handler.h"
#include "vzkmon/tarn_lists.h"
#include "vzkmon/tree_item_list.h"

namespace handlertest {

using alertadmin::Row;

// What the recording editor was handed, and what it does on its run.
struct Recorded {
  std::vector<CTarnActionHandOver> handed;
  std::string newFormat = "edited";
  int results = 0;
};
inline Recorded g_rec;

class RecordingEditor : public CTarnActionEditor {
 public:
  void HandOver(const CTarnActionHandOver& h) override {
    h_ = h;
    g_rec.handed.push_back(h);
  }
  int DoModal() override {
    if (h_.command == kTarnCmdInsert && h_.parentAction != nullptr) {
      CTarnAlertEventAction* p = h_.parentAction;
      CTarnAlertEventAction::Key k{h_.objectMask, h_.eventId, h_.sequence, h_.useTemplate, h_.templateName};
      CTarnActionSettings s = h_.settings;
      if (s.data.empty()) s.data = "{OBJECTNAME=QORT.ADMIN}";
      auto a = std::make_unique<CTarnAlertEventAction>(
          h_.objectMask + "." + h_.eventId + "." + h_.sequence, kTarnAlertEventActionBitmapA,
          kTarnAlertEventActionBitmapA, kTarnAlertEventActionMenu, p->GetSession(), p->GetSessionTag(),
          p->GetTimeout(), p->GetTCTree(), nullptr, p->GetAQorName(), p->GetAgentName(), k, s,
          p->GetTCTree()->GetBitmapIndex(kTarnAlertEventActionTreeKind, 0));
      int32_t v[4] = {};
      p->GetVersion(v);
      a->SetVersion(v[0], v[1], v[2], v[3]);
      if (a->CreateOnServer() != 0) {
        ++g_rec.results;
        p->GetOwnerList()->AddItem(std::move(a), 1, 0);
      }
    } else if (h_.command == kTarnCmdEditProperties && h_.eventAction != nullptr) {
      h_.eventAction->SetFormat(g_rec.newFormat);
      if (h_.eventAction->AlterOnServer() != 0) ++g_rec.results;
    }
    return vzk::ui::kIdOk;
  }

 private:
  CTarnActionHandOver h_;
};

inline CTarnEventHandlerValues Values(int32_t priority, int32_t log, int32_t incident, int32_t dups, int32_t close,
                                      const std::string& time, const std::string& unit) {
  CTarnEventHandlerValues v;
  v.priority = priority;
  v.log = log;
  v.openIncident = incident;
  v.newIncOnDups = dups;
  v.closeAfterLastAction = close;
  v.displayTime = time;
  v.displayTimeUnit = unit;
  return v;
}

inline std::string Options(const CTarnEventHandlerValues& v) {
  auto f = [](int32_t x) { return x != 0 ? "true" : "false"; };
  return ";priority=" + std::to_string(v.priority) + ";log=" + f(v.log) + ";openincident=" + f(v.openIncident) +
         ";newincondups=" + f(v.newIncOnDups) + ";closeafterlastaction=" + f(v.closeAfterLastAction) +
         ";displaytime=" + v.displayTime + " " + v.displayTimeUnit + ";";
}

// A handler node of the tree of host, as the list page makes one per row, with the
// console's list cache as its user word.
inline CTarnAlertEventHandler* AddHandler(admin_test::TreeHost& host, CTarnTCTree& wrapper, CTarnCLists& lists,
                                          HTSESS session, const std::string& mask, const std::string& event,
                                          const CTarnEventHandlerValues& v, int32_t timeout = 20000) {
  auto h = std::make_unique<CTarnAlertEventHandler>(
      mask + "." + event, kTarnAlertEventHandlerBitmapA, kTarnAlertEventHandlerBitmapB, kTarnAlertEventHandlerMenu,
      session, 1000, timeout, &wrapper, nullptr, reinterpret_cast<intptr_t>(&lists), "qort", "alerter", mask, event, v,
      0, wrapper.GetBitmapIndex(kTarnAlertEventHandlerTreeKind, 0));
  h->SetVersion(2, 0, 8, 0);
  CTarnAlertEventHandler* raw = h.get();
  host.roots.AddItem(std::move(h), 1, 0);
  return raw;
}

class EventHandlerServers : public alertadmin::AlerterAdmin {
 protected:
  void SetUp() override {
    second_.String("QOR_INFO", "Qor2QorSecret", alerttest::kSecret);
    ASSERT_TRUE(secondServer_.Start(60000)) << second_.Log("QOR");
    // The first server logs in to the second at its start.
    srv_.tree.Long("QORS/QORU", "AutoLogin", 1);
    srv_.tree.Long("QORS/QORU", "QorID", 8);
    srv_.tree.String("QORS/QORU", "ConnectString", secondServer_.connect());
    srv_.tree.Long("ENTITIES/QORT.DB1", "TYPE", 2);
    srv_.tree.Long("ENTITIES/QORT.HOST1", "TYPE", 6);
    alertadmin::AlerterAdmin::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(testkit::Eventually([&] { return testkit::Rows(srv_.admin.Command("List QORS")).size() >= 2; },
                                    60000))
        << srv_.tree.Log("QOR");
    g_rec = Recorded{};
    for (const char* kind : kTarnEditorKinds)
      TarnRegisterActionEditor(CTarnEditorFor::kEventAction, kind, [] { return std::make_unique<RecordingEditor>(); });
  }
  void TearDown() override {
    for (const char* kind : kTarnEditorKinds) TarnRegisterActionEditor(CTarnEditorFor::kEventAction, kind, nullptr);
    alertadmin::AlerterAdmin::TearDown();
  }
  int Kind() const override { return kTarnAlertEventHandlerTreeKind; }

  CTarnAlertEventHandler* Handler(testkit::Session& user, const std::string& mask, const std::string& event,
                                  const CTarnEventHandlerValues& v, int32_t timeout = 20000) {
    return AddHandler(host_, wrapper_, lists_, user.get(), mask, event, v, timeout);
  }
  CTarnAlertEventHandler* Find(const std::string& name) {
    return dynamic_cast<CTarnAlertEventHandler*>(host_.roots.FindByName(name));
  }
  // The handlers on the alerter by name.
  std::map<std::string, Row> StoredHandlers() {
    std::map<std::string, Row> out;
    for (const Row& r : Rows("list eventhandlers",
                             {{"ObjectMask", kTarnColumnText},
                              {"EventID", kTarnColumnText},
                              {"Priority", kTarnColumnLong},
                              {"CreateEventLog", kTarnColumnLong},
                              {"CreateIncident", kTarnColumnLong},
                              {"CreateNewIncOnDups", kTarnColumnLong},
                              {"CloseAfterLastAction", kTarnColumnLong},
                              {"RemoveTime", kTarnColumnText},
                              {"ActionCount", kTarnColumnLong}}))
      out[r.at("ObjectMask") + "." + r.at("EventID")] = r;
    return out;
  }
  // "priority|log|incident|dups|close|time" of a stored handler, or "" when there is none.
  std::string StoredLine(const std::string& name) {
    const auto all = StoredHandlers();
    const auto it = all.find(name);
    if (it == all.end()) return "";
    const Row& r = it->second;
    return r.at("Priority") + "|" + r.at("CreateEventLog") + "|" + r.at("CreateIncident") + "|" +
           r.at("CreateNewIncOnDups") + "|" + r.at("CloseAfterLastAction") + "|" + r.at("RemoveTime");
  }
  std::map<std::string, Row> StoredActions(const std::string& handler) {
    std::map<std::string, Row> out;
    for (const Row& r : Rows("list eventactions for " + handler,
                             {{"Seq", kTarnColumnText}, {"Type", kTarnColumnText}, {"Format", kTarnColumnText}}))
      out[r.at("Seq")] = r;
    return out;
  }

  testkit::InstallTree second_{"QORU", 8};
  testkit::QorServer secondServer_{second_};
  CTarnCLists lists_;
};

}  // namespace handlertest
