// What the console's alerter objects put on the wire, and list replies no real alerter
// gives, against the fake QOR of the testkit: the exact command texts, a resolve answered
// with a status, and template lists that lack a column or carry one of another type.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "listing_bytes.h"
#include "test_tree_items.h"
#include "testkit/dialog_driver.h"
#include "testkit/fake_qor_process.h"
#include "testkit/install_tree.h"
#include "testkit/ui_recorder.h"
#include "tsl/status.h"
#include "vzkmon/alert_action_type.h"
#include "vzkmon/alert_event_action_template.h"
#include "vzkmon/alert_event_action_template_list.h"
#include "vzkmon/alert_parameter_def.h"
#include "vzkmon/parameter_def_dlg.h"
#include "vzkmon/tc_tree.h"
#include "vzkmon/template_dlg.h"
#include "vzkmon/templates_dlg.h"

namespace {

using admin_test::Block;
using admin_test::Col;
using admin_test::Hex;
using admin_test::Listing;
using admin_test::Unhex;

// Each test gets a fake QOR process of its own, named QORF, with one alerter object, and a session
// logged in to it. The steps of SetUp build on each other: the answers file's path goes to the
// process at its start, and the login needs the process's connect string. Message boxes and help
// calls are recorded in ui_, where the tests read them.
class Wire : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so the template has to be a writable array and
    // not a string literal.
    char tmpl[] = "/tmp/alerter_wire_XXXXXX";
    dir_ = mkdtemp(tmpl);
    answers_ = dir_ + "/qor.answers";
    // The file starts out empty. Tests rewrite it while the fake QOR is running, and the next list
    // load gets the new answer without a restart.
    std::ofstream(answers_) << "";
    ASSERT_TRUE(qor_.Start(testkit::TestProgram("fake_qor"), {"--name", "QORF", "--id", "7", "--object", "QORF=7.0.0",
                                                              "--object", "QORF.ALERTER=7.50.0", "--answers", answers_}));
    s_ = TSESS_Allocate();
    TSESS_LOGIN l{};
    std::snprintf(l.loginId, sizeof l.loginId, "%s", "ADMIN");
    std::snprintf(l.password, sizeof l.password, "%s", "pw");
    ASSERT_EQ(TSESS_Login(s_, qor_.ConnectString().c_str(), &l, TSESS_LOGIN_CLIENT, 10000), 0);
    ASSERT_TRUE(host_.Create());
  }
  // GoogleTest runs this after a failed assertion in SetUp or in the test as well, so the
  // directory does not stay behind in /tmp. The error_code overload of remove_all reports a
  // failure without throwing.
  void TearDown() override {
    TSESS_Free(s_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // The command texts the fake QOR received, in order.
  std::vector<std::string> Commands() const {
    // Only messages of the command type count here. The resolve that goes ahead of a command is
    // not among them, so an empty result means that no command was sent, not that the wire was
    // silent.
    std::vector<std::string> out;
    for (const std::string& l : qor_.Received(TMSG_TYPE_COMMAND)) {
      const std::string t = Unhex(l.substr(l.find("data=") + 5));
      // The text ends at its first NUL. Without one, find gives npos and substr keeps the whole
      // text.
      out.push_back(t.substr(0, t.find('\0')));
    }
    return out;
  }

  std::string dir_, answers_;
  testkit::FakeQorProcess qor_;
  HTSESS s_ = nullptr;
  testkit::UiRecorder ui_;
  admin_test::TreeHost host_;
};

TEST_F(Wire, TheCommandsGoOutAsTheAlerterReadsThem) {
  CTarnTCTree wrapper;
  ASSERT_EQ(wrapper.Init(host_.tree, kTarnParameterTreeKind), 1);
  // SEED exists only as an item of the tree and is never created on the server; it is there to
  // receive the Insert command. Its names qorf and alerter are in lower case on purpose: they must
  // still reach QORF.ALERTER.
  host_.roots.AddItem(std::make_unique<CTarnAlertParameterDef>("SEED", kTarnParameterBitmapA, kTarnParameterBitmapB,
                                                               kTarnParameterMenu, s_, 1000, 10000, &wrapper, nullptr,
                                                               "qorf", "alerter", "x", -1),
                      1, 0);
  {
    // The script has to be complete before OnCommand runs, because that call returns only once the
    // dialog has closed.
    testkit::DialogDriver driver(ui_);
    driver.Dialog(kTarnParameterDefDialogId)
        .Type(kIdcParameter, "lunch_start")
        .Type(kIdcParameterValue, "12:00")
        .Press(vzk::ui::kIdOk);
    EXPECT_EQ(host_.roots.FindByName("SEED")->OnCommand(kTarnCmdInsert), 1);
    EXPECT_TRUE(driver.Finished());
  }
  // The values are chosen to show what changes on the way: the name runner goes out as RUNNER, and
  // the 5 after the timeout of 30 goes out as Multiple=1, a flag and not a count.
  CTarnAlertActionType type("runner", 0, 0, kTarnAlertTypeMenu, s_, 1000, 10000, static_cast<vzk::tctree::TcTree*>(nullptr),
                            nullptr, "qorf", "alerter", 3, "/bin/run -x", "in.dat", "out.dat", "INT", "OUTT", 3,
                            "p1", 30, 5, 0, 0);
  EXPECT_EQ(type.CreateOnServer(), 1);
  // The source type is numbered differently on the wire: 0 here, a file, is sent as SourceType=1,
  // and 1, a string, as SourceType=3. The number before the session picks the kind of template, 0
  // for inputtemplate and 1 for outputtemplate.
  CTarnAlertEventActionTemplate file("qorf", "alerter", "t_file", 0, "t.tpl", "", 0, s_, 1000, 10000);
  CTarnAlertEventActionTemplate text("qorf", "alerter", "t_text", 1, "A={x};B", "|", 1, s_, 1000, 10000);
  EXPECT_EQ(file.CreateOnServer(), 1);
  EXPECT_EQ(text.AlterOnServer(), 1);
  EXPECT_EQ(text.DeleteOnServer(), 1);
  EXPECT_TRUE(ui_.boxes.empty());
  // Values stand in braces, so the semicolon inside A={x};B does not end the source data. An empty
  // delimiter is still sent, as {}, and a delete carries nothing but the name.
  const std::vector<std::string> want = {
      "create parameter LUNCH_START;value={12:00}",
      "create actiontype RUNNER;interface=3;cmdline={/bin/run -x};inpath={in.dat};outpath={out.dat};InTempl={INT};"
      "OutTempl={OUTT};IPC=3;PipeName={p1};Timeout=30;Multiple=1;Minimized=0;",
      "create inputtemplate T_FILE;SourceType=1;SourceData={t.tpl};Delimiter={};",
      "alter outputtemplate T_TEXT;SourceType=3;SourceData={A={x};B};Delimiter={|};",
      "delete outputtemplate T_TEXT",
  };
  EXPECT_EQ(Commands(), want);
}

TEST_F(Wire, TextsTheAlerterWouldCutOrReadOtherwiseAreRefusedBeforeSending) {
  // The longest texts the alerter keeps go whole, in commands far beyond 512 bytes.
  CTarnAlertActionType type("WIDE", 0, 0, kTarnAlertTypeMenu, s_, 1000, 10000, static_cast<vzk::tctree::TcTree*>(nullptr),
                            nullptr, "QORF", "ALERTER", 2, std::string(1024, 'c'), std::string(255, 'i'),
                            std::string(255, 'o'), std::string(255, 'n'), std::string(255, 'u'), 3,
                            std::string(255, 'p'), 2147483647, 1, 1, 0);
  // The values alone come to 2299 characters: 1024 for the command line and five texts of 255.
  EXPECT_EQ(type.CreateOnServer(), 1);
  CTarnAlertEventActionTemplate big("QORF", "ALERTER", "BIG", 1, std::string(16384, 's'), std::string(255, 'd'), 0, s_,
                                    1000, 10000);
  EXPECT_EQ(big.CreateOnServer(), 1);
  // These two commands are the baseline; the count must still be two after all the refusals below.
  ASSERT_EQ(Commands().size(), 2u);
  EXPECT_TRUE(ui_.boxes.empty());
  // The entries run in order and share type and big by reference, so what one sets is still there
  // for the next.
  const struct {
    std::function<int()> run;
    std::string text;
  } refused[] = {
      {[&] {
         type.SetCmdLine(std::string(1025, 'c'));
         return type.AlterOnServer();
       },
       "Error altering Action Type on server\nThe command line is too long: the alerter keeps at most 1024 characters."},
      {[&] {
         big.SetSourceData(std::string(16385, 's'));
         return big.AlterOnServer();
       },
       "Error altering Template on server\nThe source data is too long: the alerter keeps at most 16384 characters."},
      {[&] {
         // Nine characters replace the overlong data of the entry before, so only the brace check
         // can refuse this one.
         big.SetSourceData("{unclosed");
         return big.AlterOnServer();
       },
       "Error altering Template on server\nThe source data is not valid: its braces do not balance."},
      {[&] {
         CTarnAlertParameterDef p("P1", 0, 0, kTarnParameterMenu, s_, 1000, 10000,
                                  static_cast<vzk::tctree::TcTree*>(nullptr), nullptr, "QORF", "ALERTER",
                                  std::string(128, 'v'), 0);
         return p.CreateOnServer();
       },
       "Error creating Parameter on server\nThe value is too long: the alerter keeps at most 127 characters."},
  };
  for (const auto& r : refused) {
    // Cleared for each entry, so that exactly one box proves the refusal was reported once.
    ui_.boxes.clear();
    EXPECT_EQ(r.run(), 0) << r.text;
    ASSERT_EQ(ui_.boxes.size(), 1u) << r.text;
    EXPECT_EQ(ui_.boxes[0].text, r.text);
  }
  EXPECT_EQ(Commands().size(), 2u);
}

TEST_F(Wire, AResolveAnsweredWithAStatusIsReportedAsTheAgentsResolve) {
  // NOSUCH is not among the objects the fake QOR was started with, so its resolve is answered with
  // a status.
  CTarnAlertActionType type("T1", 0, 0, kTarnAlertTypeMenu, s_, 1000, 10000, static_cast<vzk::tctree::TcTree*>(nullptr),
                            nullptr, "QORF", "NOSUCH", 1, "", "", "", "", "", 0, "", 0, 0, 0, 0);
  EXPECT_EQ(type.DeleteOnServer(), 0);
  CTarnTemplatesDlg dlg;
  dlg.SetContext(s_, 1000, 10000, "QORF", "NOSUCH", 0);
  EXPECT_EQ(dlg.LoadInputTemplates(), 0);
  ASSERT_EQ(ui_.boxes.size(), 2u);
  // The two texts differ only in the full stop: an object's own command reports without it, the
  // dialog's list load with it.
  EXPECT_EQ(ui_.boxes[0].text, "Error resolving agent");
  EXPECT_EQ(ui_.boxes[1].text, "Error resolving agent.");
  EXPECT_TRUE(Commands().empty());
}

TEST_F(Wire, TemplateListsWithoutAColumnOrWithOneOfAnotherTypeBuildNothing) {
  // Each column gives its name, type, length and offset in the row. The offsets follow from the
  // lengths: 0, then 32, then 32 + 4 = 36, then 36 + 64 = 100. A changed length moves every later
  // offset.
  const std::vector<Col> good = {{"Name", 11, 32, 0}, {"SourceType", 3, 4, 32}, {"SourceData", 11, 64, 36},
                                 {"Delimiter", 11, 16, 100}};
  std::vector<Col> noDelimiter(good.begin(), good.begin() + 3);
  std::vector<Col> textType = good;
  // Length and offset stay as they were, so the type is the only thing that can make the load
  // fail.
  textType[1] = {"SourceType", 11, 4, 32};
  const auto rows = [](const std::vector<Col>& cols) {
    // B_T is listed ahead of A_T, so finding A_T at index 0 below shows that the list sorts by
    // name.
    return Block{1, cols, {{"B_T", 3, "text", "|"}, {"A_T", 2, "a.tpl", ""}}};
  };
  CTarnTemplatesDlg dlg;
  dlg.SetContext(s_, 1000, 10000, "QORF", "ALERTER", 0);
  // Opening without append drops the earlier answers, and the temporary stream closes at the end
  // of the statement, so the file is complete before the load.
  std::ofstream(answers_) << "LIST INPUTTEMPLATES 310 " << Hex(Listing(good, {rows(good)})) << "\n"
                          << "LIST OUTPUTTEMPLATES 310 " << Hex(Listing(good, {rows(good)})) << "\n";
  ASSERT_EQ(dlg.LoadInputTemplates(), 1);
  ASSERT_EQ(dlg.InputList()->GetCount(), 2);
  EXPECT_EQ(dlg.InputList()->GetAt(0)->GetName(), "A_T");
  EXPECT_EQ(dlg.InputList()->GetAt(0)->GetSourceType(), 0);  // listed 2: a file
  EXPECT_EQ(dlg.InputList()->GetAt(1)->GetSourceType(), 1);  // listed 3: a string
  for (const auto& cols : {noDelimiter, textType}) {
    std::ofstream(answers_) << "LIST INPUTTEMPLATES 310 " << Hex(Listing(cols, {rows(cols)})) << "\n";
    EXPECT_EQ(dlg.LoadInputTemplates(), 0);
    // On the first pass the dialog still holds the two templates loaded above, so a count of 0
    // shows that a failed load also empties the list.
    EXPECT_EQ(dlg.InputList()->GetCount(), 0);
  }
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(Wire, ATemplateChecksItselfAndTheListsResolveFailuresEndWithAFullStop) {
  // Each case has a single thing wrong, so its text can come from one check only. Source type 2 is
  // neither a file (0) nor a string (1).
  const struct {
    int32_t sourceType;
    std::string name, data, text;
  } cases[] = {
      {0, "", "a.tpl", "Template name must be specified"},
      {2, "T1", "a.tpl", "Source type must be specified"},
      {1, "T1", "", "Source data must be specified"},
  };
  for (const auto& c : cases) {
    CTarnAlertEventActionTemplate t("QORF", "ALERTER", c.name, c.sourceType, c.data, "", 0, s_, 1000, 10000);
    ui_.boxes.clear();
    EXPECT_EQ(t.CreateOnServer(), 0) << c.text;
    EXPECT_EQ(t.AlterOnServer(), 0) << c.text;
    // One box from the create and one from the alter: both run the same checks.
    ASSERT_EQ(ui_.boxes.size(), 2u) << c.text;
    EXPECT_EQ(ui_.boxes[0].text, c.text);
    EXPECT_EQ(ui_.boxes[1].text, c.text);
  }
  ui_.boxes.clear();
  // The source data is filled in, so the missing name is all that can stop the delete.
  CTarnAlertEventActionTemplate unnamed("QORF", "ALERTER", "", 0, "a.tpl", "", 1, s_, 1000, 10000);
  EXPECT_EQ(unnamed.DeleteOnServer(), 0);
  // A session that never logged in sends nothing.
  HTSESS idle = TSESS_Allocate();
  CTarnTemplatesDlg dlg;
  dlg.SetContext(idle, 1000, 2000, "QORF", "ALERTER", 0);
  // The resolve cannot even be sent, which gives another text than a resolve answered with a
  // status.
  EXPECT_EQ(dlg.LoadOutputTemplates(), 0);
  TSESS_Free(idle);
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[0].text, "Template name must be specified");
  EXPECT_EQ(ui_.boxes[1].text, "Error sending 'Resolve Agent' message to server.");
  EXPECT_TRUE(Commands().empty());
}

TEST_F(Wire, AnOutputTemplateOfANameTheListHoldsIsRefused) {
  // The list is declared before the dialog that is given its address, so it outlives it.
  CTarnAlertEventActionTemplateList outputs(1);
  outputs.AddSorted(std::make_unique<CTarnAlertEventActionTemplate>("QORF", "ALERTER", "OUT_A", 1, "x", "", 1, s_, 1000,
                                                                    10000));
  testkit::DialogDriver driver(ui_);
  // out_a meets OUT_A although the case differs. The first OK therefore brings up the box scripted
  // below and leaves the dialog open, and the remaining steps correct the name and press OK again.
  driver.Dialog(kTarnTemplateDialogId)
      .Do([](vzk::ui::Dialog& d) { EXPECT_EQ(d.windowTitle().toStdString(), "Output Template"); })
      .Type(kIdcTemplateName, "out_a")
      .Type(kIdcTemplateFile, "o.tpl")
      .Press(vzk::ui::kIdOk)
      // The name edit takes name characters only (no select-all key): the name is erased.
      .Key(kIdcTemplateName, Qt::Key_End)
      .Key(kIdcTemplateName, Qt::Key_Home, Qt::ShiftModifier)
      .Key(kIdcTemplateName, Qt::Key_Delete)
      .Type(kIdcTemplateName, "out_b")
      .Press(kIdcTemplateHelp)
      .Press(vzk::ui::kIdOk);
  driver.Box(kTextOutputTemplateExists, vzk::ui::kIdOk);
  CTarnTemplateDlg dlg;
  dlg.SetOutput(1);
  dlg.SetOutputList(&outputs);
  EXPECT_EQ(dlg.DoModal(), vzk::ui::kIdOk);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(dlg.GetAccepted(), 1);
  // The accepted name is kept in upper case, though out_b was typed.
  EXPECT_EQ(dlg.m_strName, "OUT_B");
  ASSERT_EQ(ui_.help.size(), 1u);
  EXPECT_EQ(ui_.help[0].keyword, "Alerter Template Data");
}

}  // namespace
