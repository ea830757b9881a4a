// The edit control's settings string (the frame alone) and its refusals, and the members its
// module answers: the numbers of the interface table, the About box and what it does without a
// window.
#include <QLabel>
#include <algorithm>
#include <map>

#include "edit_fixture.h"
#include "testkit/dialog_driver.h"

namespace {

using edit_test::EditTree;
using vzk::ole::Variant;

class EditSettings : public EditTree {
 protected:
  // A started control named E1 (no server needed for its settings).
  std::unique_ptr<testkit::ControlHost> Started() {
    auto host = Host(Definitions({"Controls/E1,Type,STRING,EDIT", "Controls/E1/DataObjects/PS,Type,STRING,TABLE"}));
    host->Start(nullptr);
    return host;
  }
  bool Set(testkit::ControlHost& host, const std::string& text) {
    Variant r;
    EXPECT_EQ(host.Call(tarnctl::CtlMember::SetCtlStruct, {Variant::String(text)}, &r), vzk::ole::kOleOk);
    return r == Variant::Bool(true);
  }
  std::string Get(testkit::ControlHost& host) {
    Variant r;
    EXPECT_EQ(host.Call(tarnctl::CtlMember::GetCtlStruct, {}, &r), vzk::ole::kOleOk);
    return r.AsString() != nullptr ? *r.AsString() : "(no string)";
  }
};

TEST_F(EditSettings, TheFrameAloneAndItsRefusals) {
  auto host = Started();
  const std::string whole = "CFGCTL_EDIT_STRUCT={CFGCTL_ID_CONTROL=E1;CFGCTL_ID_CTLTYPE=EDIT}";
  EXPECT_EQ(Get(*host), whole);
  // What the console keeps and gives back: the pairs, taken from the whole string.
  EXPECT_TRUE(Set(*host, "CFGCTL_ID_CONTROL=E1;CFGCTL_ID_CTLTYPE=EDIT"));
  EXPECT_TRUE(Set(*host, "cfgctl_id_ctltype = edit ; CFGCTL_ID_CONTROL = e1 ; OTHER = 1"));
  EXPECT_TRUE(Set(*host, ""));
  EXPECT_TRUE(ui.boxes.empty());

  const std::string head = "Failed to parse CFGCTL_EDIT_STRUCT,\n";
  const struct {
    std::string text;
    std::string message;
  } refused[] = {
      {whole, head + "CFGCTL_ID_CONTROL not found!"},
      {"CFGCTL_ID_CTLTYPE=EDIT;", head + "CFGCTL_ID_CONTROL not found!"},
      {"CFGCTL_ID_CONTROL;CFGCTL_ID_CTLTYPE=EDIT;", head + "CFGCTL_ID_CONTROL value not found!"},
      {"CFGCTL_ID_CONTROL=E2;CFGCTL_ID_CTLTYPE=EDIT;", head + "invalid CFGCTL_ID_CONTROL value!"},
      {"CFGCTL_ID_CONTROL=E1;", head + "CFGCTL_ID_CTLTYPE not found!"},
      {"CFGCTL_ID_CONTROL=E1;CFGCTL_ID_CTLTYPE=;", head + "CFGCTL_ID_CTLTYPE value not found!"},
      {"CFGCTL_ID_CONTROL=E1;CFGCTL_ID_CTLTYPE=GRID;", head + "invalid CFGCTL_ID_CTLTYPE value!"},
      // A name is read within its 1,023 characters: a longer one is no name of this control.
      {"CFGCTL_ID_CONTROL=E1" + std::string(1100, ' ') + "x;CFGCTL_ID_CTLTYPE=EDIT;", head + "invalid CFGCTL_ID_CONTROL value!"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.text.substr(0, 80));
    ui.boxes.clear();
    EXPECT_FALSE(Set(*host, r.text));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, r.message);
    EXPECT_EQ(ui.boxes[0].buttons(), vzk::ui::kMbOk);
  }
}

TEST_F(EditSettings, TheModuleAnswersTheMembersOfItsKind) {
  auto host = Started();
  vzk::ole::Control& c = *host->control();
  // Every member of the edit control's interface by its number and name, and no other.
  std::map<int32_t, std::string> expected;
  for (const tarnctl::CtlMemberRow& row : tarnctl::CtlMemberTable())
    if (row.dispid[static_cast<int>(tarnctl::CtlKind::kEdit)] != tarnctl::kNoMember)
      expected[row.dispid[static_cast<int>(tarnctl::CtlKind::kEdit)]] = row.name;
  std::map<int32_t, std::string> members;
  for (const vzk::ole::MemberInfo& m : c.Members()) members[m.dispid] = m.name;
  EXPECT_EQ(members, expected);
  EXPECT_EQ(members.begin()->first, vzk::ole::kDispidAboutBox);
  EXPECT_EQ(c.IdOfName("setcfgfilename"), 7);
  EXPECT_EQ(c.IdOfName("SetLogFile"), 25);
  EXPECT_EQ(c.IdOfName("lCtlID"), 6);
  EXPECT_EQ(c.IdOfName("ICtlID"), vzk::ole::kDispidUnknown);
  EXPECT_EQ(vzk::ole::CallMethod(c, 26, {}), vzk::ole::kOleMemberNotFound);
  EXPECT_EQ(c.PropertyPageIds(), std::vector<std::string>{"{2427E5A4-E965-11CF-B325-0000C054780E}"});

  // The control keeps its own copy of its name: reading lCtlID gives its address.
  Variant id;
  ASSERT_EQ(vzk::ole::GetProperty(c, 6, &id), vzk::ole::kOleOk);
  const auto* own = id.AsPointer<const std::string>();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, &host->context.control);
  EXPECT_EQ(*own, "E1");
  host->context.control = "changed";
  EXPECT_EQ(*own, "E1");
  const std::string empty;
  EXPECT_EQ(host->CallAddress(tarnctl::CtlMember::SetCtlID, &empty), vzk::ole::kOleOk);
  EXPECT_EQ(*own, "");

  // Printing: one page; nothing to print without a window.
  Variant pages;
  EXPECT_EQ(host->Call(tarnctl::CtlMember::PrintCtlPageCount, {Variant::IntPtr(0), Variant::Float(0.5f), Variant::Float(0.5f)}, &pages),
            vzk::ole::kOleOk);
  EXPECT_EQ(pages, Variant::Int32(1));
  EXPECT_EQ(host->Call(tarnctl::CtlMember::MinimizeMaximize, {}), vzk::ole::kOleOk);

  testkit::DialogDriver driver(ui);
  driver.Dialog(100).Do([](vzk::ui::Dialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "About Tarnedit Control");
    std::vector<std::string> texts;
    for (const QLabel* l : d.findChildren<QLabel*>()) texts.push_back(l->text().toStdString());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Tarnedit Control, Version 1.0"), texts.end());
  }).Press(vzk::ui::kIdOk);
  EXPECT_EQ(host->Call(tarnctl::CtlMember::AboutBox, {}), vzk::ole::kOleOk);
  EXPECT_TRUE(driver.Finished());
}

}  // namespace
