// The form's action menu and procedures with the values of its first row in their texts, and
// its settings string.
#include "form_fixture.h"
#include "tarnctl/font_struct.h"
#include "vzk/ole/property_frame.h"

namespace {

using form_test::FormDefs;
using form_test::FormTree;
using vzk::ole::Variant;

// Definitions of a form F1 with one form row over SPID and NAME, plus two menu actions that both
// run P_OPEN. The lower-case @spid@ in the first text is there to show that it is not replaced.
std::vector<std::string> Defs() {
  std::vector<std::string> lines = FormDefs({{"R1", 26, 26, {"C1:SPID:LONG:%d:60", "C2:NAME:STRING:%s:80"}}});
  const std::string c = "Controls/F1";
  for (const std::string& l :
       {c + "/Procedures/P_OPEN,Type,STRING,CREATEWINDOW",
        c + "/Procedures/P_OPEN,Parms,STRING,CFGWND_ID_WINDOW=SESS;ROW=@ROW@;SPID=@SPID@;",
        c + "/Actions/A1,MenuText,STRING,Kill @SPID@ (@spid@) of @ROW@", c + "/Actions/A1/Procedures,P_OPEN,KEY,",
        c + "/Actions/A2,MenuText,STRING,Name @NAME@ once", c + "/Actions/A2/Procedures,P_OPEN,KEY,"})
    lines.push_back(l);
  return lines;
}

class FormActions : public FormTree {
 protected:
  // The answer is queued before the click because the menu asks for it while the click is being
  // handled. The id stands for the user's choice.
  void Choose(testkit::ControlHost& host, uint32_t id) {
    ui.menuAnswers.push_back(id);
    QTest::mouseClick(host.control()->ControlWindow(), Qt::RightButton, {}, QPoint(20, 10));
  }
  // Reads the menu opened last, so call it after Choose; with no menu shown the list is empty.
  std::vector<std::string> Items() {
    std::vector<std::string> out;
    if (!ui.menus.empty())
      for (const auto& i : ui.menus.back().items) out.push_back(i.text);
    return out;
  }
};

// The script's key is NAME, so @ROW@ stands for the first row's name. Both rows are awaited, yet
// the second, 13 other, must appear in no text.
TEST_F(FormActions, TheFirstRowFillsTheMenuAndTheProcedures) {
  // The name holds its own placeholder: it goes in once and stays as it is.
  t.Script("T", "columns SPID:LONG NAME:STRING:16\nkeys NAME\nround\n12 \"ab@NAME@\"\n13 other\n");
  // E has the same columns and a round without rows, for the second half of the test.
  t.Script("E", "columns SPID:LONG NAME:STRING:16\nkeys NAME\nround\n");
  Start();
  auto host = Host(Definitions(Defs()));
  host->Start(t.client.get());
  ASSERT_NE(host->Show(), nullptr);
  ASSERT_TRUE(HasRows(*host, 2));
  Choose(*host, 56300);
  // Upper-case placeholders only; the key keeps its case in the menu.
  EXPECT_EQ(Items(), (std::vector<std::string>{"Kill 12 (@spid@) of ab@NAME@", "Name ab@NAME@ once", "Save Settings",
                                               "Properties..."}));
  ASSERT_EQ(host->events.size(), 1u);
  // One chosen action gives exactly one event, carrying P_OPEN's parameters with the placeholders
  // already filled.
  EXPECT_EQ(host->events[0].dispid, tarnctl::kEventCreateWnd);
  // In a procedure the key is in upper case.
  EXPECT_EQ(host->events[0].args, std::vector<Variant>{Variant::String("CFGWND_ID_WINDOW=SESS;ROW=AB@NAME@;SPID=12;")});
  // With a data source but no rows the key is empty and the column placeholders stay.
  std::vector<std::string> empty = Defs();
  // Replaces the second line by position, so this depends on the order in which FormDefs writes
  // its lines.
  empty[1] = "Controls/F1/DataObjects/E,Type,STRING,TABLE";
  auto none = Host(Definitions(empty, "e.cfg"));
  none->Start(t.client.get());
  ASSERT_NE(none->Show(), nullptr);
  // An empty result never raises the row count, so the arrival of the buffer is what shows that
  // the data source has answered.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Form(*none)->HasBuffer(); }, 30000));
  // Only the menu's texts matter here, so the answer is 0. @ROW@ becomes nothing and the text ends
  // after "of ".
  Choose(*none, 0);
  EXPECT_EQ(Items()[0], "Kill @SPID@ (@spid@) of ");
}

TEST_F(FormActions, TheSettingsStringCarriesBothFonts) {
  t.Script("T", "columns SPID:LONG NAME:STRING:16\nkeys NAME\nround\n12 a\n");
  Start();
  auto host = Host(Definitions(Defs()));
  host->Start(t.client.get());
  CTARNFormCtrl* f = Form(*host);
  Variant r;
  ASSERT_EQ(host->Call(tarnctl::CtlMember::GetCtlStruct, {}, &r), vzk::ole::kOleOk);
  const std::string font = "{NAME=Arial;SIZELO=80000;SIZEHI=0;WEIGHT=";
  // The two fonts differ only in weight, 700 for headings and 400 for data, so swapped fonts would
  // fail the comparison.
  EXPECT_EQ(*r.AsString(), "CFGCTL_FORM_STRUCT={CFGCTL_ID_CONTROL=F1;CFGCTL_ID_CTLTYPE=FORM;CFGCTL_FORM_FONTHDG=" + font +
                               "700;ITALIC=0;UNDERLINE=0;STRIKETHROUGH=0};CFGCTL_FORM_FONTDATA=" + font +
                               "400;ITALIC=0;UNDERLINE=0;STRIKETHROUGH=0};}");
  const std::string big = "{NAME=Arial;SIZELO=120000;SIZEHI=0;WEIGHT=400;ITALIC=1;UNDERLINE=0;STRIKETHROUGH=0}";
  // The cases run in order on one form and their effects add up; the fonts checked after the loop
  // are what all of them together leave behind. The last case also shows that the control's name
  // and type match in lower case.
  const struct {
    std::string text;
    bool ok;
    const char* message;
  } cases[] = {
      {"", true, nullptr},
      {"CFGCTL_ID_CONTROL=F1;CFGCTL_ID_CTLTYPE=GRID", false, "Failed to parse CFGCTL_FORM_STRUCT,\ninvalid CFGCTL_ID_CTLTYPE value!"},
      {"CFGCTL_ID_CONTROL=F1;CFGCTL_ID_CTLTYPE=FORM;CFGCTL_FORM_FONTHDG", false,
       "Failed to parse CFGCTL_FORM_STRUCT,\nCFGCTL_FORM_FONTHDG value not found!"},
      {"CFGCTL_ID_CONTROL=F1;CFGCTL_ID_CTLTYPE=FORM;CFGCTL_FORM_FONTDATA={NAME=Arial}", false,
       "Failed to parse CFGCTL_FORM_STRUCT,\nCFGCTL_FORM_FONTDATA error!"},
      // Absent, the heading font stays; the data font takes what is given.
      {"CFGCTL_ID_CONTROL=f1;CFGCTL_ID_CTLTYPE=form;CFGCTL_FORM_FONTDATA=" + big, true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Emptied for each case, so that a message from an earlier one cannot pass for this one's.
    ui.boxes.clear();
    // The call itself succeeds even for a refused text; the refusal is in the returned value and
    // the message box.
    ASSERT_EQ(host->Call(tarnctl::CtlMember::SetCtlStruct, {Variant::String(c.text)}, &r), vzk::ole::kOleOk);
    bool ok = false;
    r.ToBool(&ok);
    EXPECT_EQ(ok, c.ok);
    if (c.message != nullptr) {
      ASSERT_FALSE(ui.boxes.empty());
      EXPECT_EQ(ui.boxes.back().text, c.message);
    }
  }
  // Still bold after the case that named the heading font without a value and the one that left it
  // out.
  EXPECT_EQ(f->HeadingQFont().bold(), true);
  EXPECT_TRUE(f->DataQFont().italic());
  EXPECT_FALSE(f->HeadingQFont().italic());
}


// Each font is written through its own property: anything else is refused and leaves the
// form unchanged, a font is the one the form then reads and draws with.
TEST_F(FormActions, EachFontPropertyTakesAFontOnly) {
  t.Script("T", "columns SPID:LONG NAME:STRING:16\nkeys NAME\nround\n12 a\n");
  Start();
  auto host = Host(Definitions(Defs()));
  host->Start(t.client.get());
  CTARNFormCtrl* f = Form(*host);
  // Pairs each property with the getter that must reflect it, so both fonts go through the same
  // steps.
  const struct {
    tarnctl::CtlMember member;
    QFont (CTARNFormCtrl::*read)() const;
  } cases[] = {{tarnctl::CtlMember::HeadingFont, &CTARNFormCtrl::HeadingQFont},
               {tarnctl::CtlMember::DataFont, &CTARNFormCtrl::DataQFont}};
  for (const auto& c : cases) {
    SCOPED_TRACE(tarnctl::CtlMemberInfo(c.member).name);
    const int32_t id = tarnctl::CtlDispid(tarnctl::CtlKind::kForm, c.member);
    // Cleared first, so that the flag shows what the refused and then the accepted write did.
    f->SetModified(false);
    EXPECT_EQ(vzk::ole::SetProperty(*host->control(), id, Variant::String("Arial")), vzk::ole::kOleTypeMismatch);
    EXPECT_FALSE(f->IsModified());
    vzk::ole::FontDesc desc;
    desc.face = "Courier";
    desc.size = 14 * vzk::ole::kFontSizeUnit;
    const std::shared_ptr<vzk::ole::FontObject> font = vzk::ole::FontObject::Create(desc);
    ASSERT_EQ(vzk::ole::SetProperty(*host->control(), id, Variant::Font(font)), vzk::ole::kOleOk);
    EXPECT_TRUE(f->IsModified());
    Variant r;
    ASSERT_EQ(vzk::ole::GetProperty(*host->control(), id, &r), vzk::ole::kOleOk);
    // Compared with the shared pointer itself: the property must hand back the very object that
    // was set, not an equal copy.
    EXPECT_EQ(r.AsFont(), font);
    EXPECT_EQ((f->*c.read)(), vzk::ole::ToQFont(*font));
    // Names the face outright, since the line above would also hold if the conversion lost it on
    // both sides.
    EXPECT_EQ((f->*c.read)().family(), "Courier");
  }
}

}  // namespace
