// The entity name page: the proposal from the connection name that avoids the names the
// repository agent lists (a stand-in here), within 64 characters, and Next refusing an empty
// or taken name or one whose check cannot be made.
#include <gtest/gtest.h>

#include "dbfinder/entity_name.h"
#include "dbfinder/wizard_dlg.h"
#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/ids.h"
#include "wizard_fixture.h"

namespace {

using namespace dbfinder;
using namespace dbfinder_test;
using vzk::ui::kCmdWizNext;
using vzk::ui::kIdCancel;
using vzk::ui::kIdOk;

TEST(DbfinderEntityNameProposal, TheCounterIsAppendedUntilFreeWithin64Characters) {
  const std::string a63(63, 'A'), a62(62, 'A');
  const struct {
    std::string connection;
    std::vector<std::string> taken;
    std::string proposal;
  } cases[] = {
      {"ORCL.WORLD", {}, "ORCL"},
      {"ORCL.WORLD", {"ORCL"}, "ORCL1"},
      {"PROD/PROD_MS", {"PROD", "PROD1"}, "PROD12"},
      {"a.b/c", {}, "a"},             // the first "." before the "/"
      {"orcl", {"ORCL"}, "orcl"},     // compared with case
      {a63 + "BCD", {a63, a63 + "1"}, a63 + "2"},  // the digits replace the end
      {a63, {a63, a63 + "1", a63 + "2", a63 + "3", a63 + "4", a63 + "5", a63 + "6", a63 + "7", a63 + "8", a63 + "9"},
       a62 + "10"},
      {"", {}, ""},
  };
  for (const auto& c : cases) {
    const std::string p = ProposeEntityName(c.connection, c.taken);
    EXPECT_EQ(p, c.proposal) << c.connection;
    EXPECT_LE(p.size(), kEntityNameChars);
  }
}

class DbfinderEntityName : public WithStandinQor {
 protected:
  TempDir dir;
  testkit::UiRecorder ui;
  testkit::DialogDriver driver{ui};
};

TEST_F(DbfinderEntityName, TheProposalAvoidsTheListedNamesAndNextRefusesATakenOne) {
  struct Case {
    std::string repos;       // the REPOS agent's answer to LIST ENTITIES
    std::string connection;  // of the wizard state
    std::string proposal;
    std::string typed;       // then typed ("" keeps the proposal)
    std::vector<std::string> boxes;  // the messages, in order
    std::string entity;      // the wizard state's entity name afterwards ("" refused)
  };
  const std::string list = "LIST ENTITIES|list|EntityID:S:64|";
  const char* taken = "The entity name already exists. Please enter another one.";
  const char* unread = "Error to get existing entity names";
  const Case cases[] = {
      {list, "ORCL.WORLD", "ORCL", "", {}, "ORCL"},
      {list + "PROD/PROD1", "PROD/PROD_MS", "PROD12", "", {}, "PROD12"},
      {list + "PROD/PROD1", "PROD/PROD_MS", "PROD12", "prod_2", {}, "PROD_2"},
      {list + "ORCL", "orcl", "orcl", "", {taken}, ""},
      {list, "", "", "", {"Please enter an entity name!"}, ""},
      // The list cannot be read: the candidate as it stands, the message once, and Next
      // refuses.
      {"LIST ENTITIES|status|-1|store closed", "ORCL.WORLD", "ORCL", "", {unread, unread}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.repos + " " + c.connection + " " + c.typed);
    qor_->Scenario(c.repos + "\n", "REPOS");
    CWizardData data;
    Prepare(data, qor_->address());
    data.connection = qor_->Connect();
    SetField(data.connectionName, c.connection);
    ui.boxes.clear();
    CWizardDlg sheet(data);
    testkit::SheetStep step = driver.Sheet(kWizardTitle).Do([&](vzk::ui::PropertySheet& s) {
      ASSERT_TRUE(s.SetActivePage(&sheet.entityName));
      EXPECT_EQ(sheet.entityName.ItemText(kIdcEntityName), c.proposal);
    });
    if (!c.typed.empty()) step.Do([&](vzk::ui::PropertySheet&) { sheet.entityName.SetItemText(kIdcEntityName, c.typed); });
    step.PressSheet(kCmdWizNext).Do([&](vzk::ui::PropertySheet& s) {
      EXPECT_EQ(s.ActivePage() == &sheet.entityName, c.entity.empty());
    }).End(kIdCancel);
    for (const std::string& b : c.boxes) driver.Box(b, kIdOk);
    EXPECT_EQ(sheet.DoModal(), kIdCancel);
    EXPECT_TRUE(driver.Finished());
    EXPECT_EQ(Field(data.entityName), c.entity);
    ASSERT_EQ(ui.boxes.size(), c.boxes.size());
    for (const auto& b : ui.boxes) EXPECT_EQ(b.icon(), vzk::ui::kMbIconStop);
  }
}

// A repository agent that does not answer in the connection's time: the same message, once,
// and the candidate as it stands.
TEST_F(DbfinderEntityName, ARepositoryAgentThatDoesNotAnswer) {
  qor_->Scenario("LIST ENTITIES|silent\n", "REPOS");
  CWizardData data;
  Prepare(data, qor_->address());
  data.connection = qor_->Connect();
  SetField(data.connectionName, "ORCL.WORLD");
  CWizardDlg sheet(data);
  driver.Sheet(kWizardTitle).Do([&](vzk::ui::PropertySheet& s) {
    ASSERT_TRUE(s.SetActivePage(&sheet.entityName));
    EXPECT_EQ(sheet.entityName.ItemText(kIdcEntityName), "ORCL");
  }).End(kIdCancel);
  driver.Box("Error to get existing entity names", kIdOk);
  EXPECT_EQ(sheet.DoModal(), kIdCancel);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(qor_->Commands("REPOS").back(), "LIST ENTITIES");
}

}  // namespace
