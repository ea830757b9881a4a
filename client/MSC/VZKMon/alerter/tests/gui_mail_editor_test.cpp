// The mail editors on the frame (EMAIL_USING_SMTP and EMAIL, each as a template and as an
// action), against the real server and alerter: their defaults and hidden controls, their
// checks in order with the focus and tab they leave, the exchange limits, the data they
// store as the alerter keeps it, a refusal by the alerter, the texts too long for it, and
// the mail that actions of each kind made in the editors send to the SMTP sink.
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <functional>

#include "editor_fixture.h"
#include "event_handler_fixture.h"
#include "testkit/mail_user.h"
#include "testkit/run_program.h"
#include "testkit/smtp_sink.h"
#include "vzk/ui/data_exchange.h"
#include "vzkmon/alert_action_type.h"
#include "vzkmon/e_mail_action_dlg.h"
#include "vzkmon/e_mail_template_dlg.h"
#include "vzkmon/event_handler_dlg.h"
#include "vzkmon/new_action_dlg.h"
#include "vzkmon/new_template_dlg.h"
#include "vzkmon/smtp_e_mail_action_dlg.h"
#include "vzkmon/smtp_e_mail_template_dlg.h"

namespace {

using editortest::CurrentTab;
using editortest::kEvent;
using editortest::kMask;
using editortest::Row;
using vzk::ui::kIdCancel;
using vzk::ui::kIdOk;

// The frame's ids of the four dialogs.
struct FrameIds {
  int name;  // template name, or the object mask of an action (event and sequence follow by twos)
  int tab;
  int delayValue;
};
constexpr FrameIds kSmtpTemplate{10028, 10029, 10047}, kSmtpAction{9986, 9991, 10010},
    kMailTemplate{9719, 9720, 9737}, kMailAction{9680, 9685, 9702};

// An action type as the opener hands it over: its input template and its time-out.
std::unique_ptr<CTarnAlertActionType> Type(const std::string& inTempl, int32_t timeout) {
  auto t = std::make_unique<CTarnAlertActionType>();
  t->SetInTempl(inTempl);
  t->SetTimeout(timeout);
  return t;
}

std::string SmtpData(const std::string& from, const std::string& to, const std::string& subject,
                     const std::string& inTempl, int timeout, const std::string& message, const std::string& server,
                     int port) {
  return "{FROM={" + from + "};TO={" + to + "};SUBJECT={" + subject + "};INTEMPL={" + inTempl +
         "};TIMEOUT=" + std::to_string(timeout) + ";MESSAGE={" + message + "};SERVER={" + server +
         "};PORT=" + std::to_string(port) + "}";
}

bool Focused(vzk::ui::Dialog& d, int id) {
  return QTest::qWaitFor([&] { return d.Item(id)->hasFocus(); }, 5000);
}

class MailEditors : public editortest::TemplateEditors {
 protected:
  static CTarnActionSettings Settings(const std::string& type, const std::string& data, const std::string& format = "{}") {
    return editortest::Definition(type, data, format, 2);
  }
  // The template under which new ones are made.
  CTarnAlertActionDef* SmtpParent(std::optional<HTSESS> session = std::nullopt) {
    return AddDef("PARENT", Settings("EMAIL_USING_SMTP", SmtpData("f", "t", "s", "", 0, "m", "h", 25)), session);
  }
  // A new template of the kind under parent, or a stored one to edit.
  CTarnActionHandOver NewTemplate(const std::string& type, CTarnAlertActionDef* parent, CTarnAlertActionType* t) {
    CTarnActionHandOver h;
    h.command = kTarnCmdInsert;
    h.settings = Settings(type, "");
    h.parentDef = parent;
    h.actionType = t;
    return h;
  }
  CTarnActionHandOver EditTemplate(CTarnAlertActionDef* def, CTarnAlertActionType* t) {
    CTarnActionHandOver h;
    h.command = kTarnCmdEditProperties;
    h.templateName = def->GetName();
    h.settings = def->Settings();
    h.timing = true;
    h.actionDef = def;
    h.parentDef = def;
    h.actionType = t;
    return h;
  }
  static CTarnActionHandOver NewAction(const std::string& type, CTarnAlertActionType* t) {
    CTarnActionHandOver h;
    h.command = kTarnCmdInsert;
    h.objectMask = kMask;
    h.eventId = kEvent;
    h.sequence = "5";
    h.useData = 1;
    h.settings = Settings(type, "");
    h.actionType = t;
    return h;
  }
};

// One of the four editors, made fresh for each case.
struct Editor {
  const char* what;
  int dialogId;
  FrameIds frame;
  std::function<std::unique_ptr<CTarnActionEditorFrame>()> make;
  bool action;
  bool smtp;
};
const Editor kEditors[] = {
    {"SMTP template", kSmtpEMailTemplateDlgId, kSmtpTemplate, [] { return std::make_unique<CTarnSmtpEMailTemplateDlg>(); },
     false, true},
    {"SMTP action", kSmtpEMailActionDlgId, kSmtpAction, [] { return std::make_unique<CTarnSmtpEMailActionDlg>(); },
     true, true},
    {"EMAIL template", kEMailTemplateDlgId, kMailTemplate, [] { return std::make_unique<CTarnEMailTemplateDlg>(); },
     false, false},
    {"EMAIL action", kEMailActionDlgId, kMailAction, [] { return std::make_unique<CTarnEMailActionDlg>(); }, true,
     false},
};

TEST_F(MailEditors, NewItemsOpenWithTheirKindsDefaultsAndTheDataTemplatesNeverShow) {
  const struct {
    const char* caption;
    const char* subject;
    int to, from, subjectId, message, port;  // port 0: none
    std::vector<int> disabled;               // shown, never enabled
    std::vector<int> hidden;                 // the Data Templates group, on every tab
  } cases[] = {
      {"SMTP E-Mail Template", "Zelko Varnosk @EVENT_ID@", 10032, 10035, 10039, 10041, 9984, {}, {10042, 10043, 10044, 10045}},
      {"SMTP E-Mail Action", "KESTRAVON @EVENT_ID@", 9994, 9998, 10002, 10004, 9980, {}, {10005, 10006, 10007, 10008}},
      {"E-Mail Template", "Zelko Varnosk @EVENT_ID@", 9723, 9725, 9729, 9731, 0, {9725, 9727}, {9732, 9733, 9734, 9735}},
      {"E-Mail Action", "Zelko Varnosk @EVENT_ID@", 9688, 9690, 9694, 9696, 0, {9690, 9692}, {9697, 9698, 9699, 9700}},
  };
  const auto type = Type("mailin", 30);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const Editor& e = kEditors[i];
    SCOPED_TRACE(e.what);
    auto dlg = e.make();
    dlg->HandOver(e.action ? NewAction(e.smtp ? "EMAIL_USING_SMTP" : "EMAIL", type.get())
                           : NewTemplate(e.smtp ? "EMAIL_USING_SMTP" : "EMAIL", nullptr, type.get()));
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    auto step = driver.Dialog(e.dialogId);
    step.Do([&](vzk::ui::Dialog& d) {
      EXPECT_EQ(d.windowTitle().toStdString(), c.caption);
      EXPECT_EQ(d.ItemText(c.subjectId), c.subject);
      EXPECT_EQ(d.ItemText(c.message), "@EVENT_TEXT@");
      EXPECT_EQ(d.ItemText(c.to), "");
      EXPECT_EQ(d.ItemText(c.from), "");
      if (c.port != 0) {
        EXPECT_EQ(d.ItemText(c.port), "25");
      }
      for (int id : c.disabled) {
        EXPECT_TRUE(d.Item(id)->isVisible()) << id;
        EXPECT_FALSE(d.Item(id)->isEnabled()) << id;
        EXPECT_EQ(d.ItemText(id), "") << id;
      }
      if (!e.smtp) {
        EXPECT_EQ(d.ItemAs<QLineEdit>(c.disabled[1])->echoMode(), QLineEdit::Password);
      }
    });
    for (const char* tab : {"Delay / Repeat / Retry", "Condition", "General"}) {
      step.Choose(e.frame.tab, tab).Do([&, tab](vzk::ui::Dialog& d) {
        for (int id : c.hidden) EXPECT_FALSE(d.Item(id)->isVisible()) << tab << " " << id;
        EXPECT_EQ(d.Item(c.to)->isVisible(), std::string(tab) == "General") << tab;
      });
    }
    step.End(kIdCancel);
    EXPECT_EQ(dlg->DoModal(), kIdCancel);
    EXPECT_TRUE(driver.Finished());
    EXPECT_TRUE(ui.boxes.empty()) << First(ui);
  }
}

// The SMTP checks after the frame's own, in order: the General tab first, then the focus in
// the empty edit, then the message. Blanks are no empty value.
TEST_F(MailEditors, SmtpChecksRunInOrderAndFocusTheEmptyEdit) {
  struct Ids {
    int to, from, server;
  };
  const Ids smtpIds[] = {{10032, 10035, 9981}, {9994, 9998, 9977}};
  const struct {
    const char *to, *from, *server, *tab, *message;
    int focus;  // 0 to, 1 from, 2 server
  } cases[] = {
      {"", "", "", "General", kTextSmtpTo, 0},
      {"a@x", "", "", "Condition", kTextSmtpFrom, 1},
      {"a@x", "b@x", "", "Delay / Repeat / Retry", kTextSmtpServer, 2},
      {"", "b@x", "mx", "Condition", kTextSmtpTo, 0},
  };
  CTarnAlertActionDef* parent = SmtpParent();
  const auto type = Type("", 0);
  for (int variant = 0; variant < 2; ++variant) {
    const Editor& e = kEditors[variant];
    const Ids& ids = smtpIds[variant];
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(e.what) + " " + c.message + " " + c.tab);
      auto dlg = e.make();
      dlg->HandOver(e.action ? NewAction("EMAIL_USING_SMTP", type.get())
                             : NewTemplate("EMAIL_USING_SMTP", parent, type.get()));
      testkit::UiRecorder ui;
      testkit::DialogDriver driver(ui);
      const int focus = c.focus == 0 ? ids.to : c.focus == 1 ? ids.from : ids.server;
      auto step = driver.Dialog(e.dialogId);
      if (!e.action) step.Type(e.frame.name, "m1");
      step.Type(ids.to, c.to).Type(ids.from, c.from).Type(ids.server, c.server);
      step.Choose(e.frame.tab, c.tab).Press(kIdOk).Do([&](vzk::ui::Dialog& d) {
        EXPECT_EQ(CurrentTab(d, e.frame.tab), 0);
        EXPECT_TRUE(d.Item(focus)->isVisible());
        EXPECT_TRUE(Focused(d, focus));
      });
      step.End(kIdCancel);
      driver.Box(c.message, kIdOk);
      EXPECT_EQ(dlg->DoModal(), kIdCancel);
      EXPECT_TRUE(driver.Finished());
      EXPECT_EQ(ui.boxes.size(), 1u);
    }
    // The frame's checks come first, and leave the tab.
    auto dlg = e.make();
    dlg->HandOver(e.action ? NewAction("EMAIL_USING_SMTP", type.get()) : NewTemplate("EMAIL_USING_SMTP", parent, type.get()));
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    auto step = driver.Dialog(e.dialogId);
    if (e.action) step.Do([&](vzk::ui::Dialog& d) { d.SetItemText(e.frame.name + 4, ""); });
    step.Choose(e.frame.tab, "Condition").Press(kIdOk).Do([&](vzk::ui::Dialog& d) {
      EXPECT_EQ(CurrentTab(d, e.frame.tab), 2);
    });
    step.End(kIdCancel);
    driver.Box(e.action ? "A sequence # must be specified." : "A template name must be specified.", kIdOk);
    EXPECT_EQ(dlg->DoModal(), kIdCancel);
    EXPECT_TRUE(driver.Finished());
  }
}

TEST_F(MailEditors, EMailChecksToThenTheInputTemplateOnTheGeneralTab) {
  CTarnAlertActionDef* parent = SmtpParent();
  const struct {
    const char* inTempl;
    const char* to;
    const char* message;
  } cases[] = {
      {"mailin", "", kTextEMailTo},
      {"", "", kTextEMailTo},
      {"", "ops@x", kTextEMailInTempl},
  };
  for (int variant = 2; variant < 4; ++variant) {
    const Editor& e = kEditors[variant];
    const int to = variant == 2 ? 9723 : 9688;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(e.what) + " " + c.message);
      const auto type = Type(c.inTempl, 30);
      auto dlg = e.make();
      dlg->HandOver(e.action ? NewAction("EMAIL", type.get()) : NewTemplate("EMAIL", parent, type.get()));
      testkit::UiRecorder ui;
      testkit::DialogDriver driver(ui);
      auto step = driver.Dialog(e.dialogId);
      if (!e.action) step.Type(e.frame.name, "m1");
      step.Type(to, c.to).Choose(e.frame.tab, "Condition").Press(kIdOk).Do([&](vzk::ui::Dialog& d) {
        EXPECT_EQ(CurrentTab(d, e.frame.tab), 0);
      });
      step.End(kIdCancel);
      driver.Box(c.message, kIdOk);
      EXPECT_EQ(dlg->DoModal(), kIdCancel);
      EXPECT_TRUE(driver.Finished());
    }
  }
  EXPECT_EQ(StoredDefs().count("M1"), 0u);
}

// A text that would not read back is refused with its field's name, on the General tab.
TEST_F(MailEditors, TextsThatWouldNotReadBackAreRefusedByField) {
  CTarnAlertActionDef* parent = SmtpParent();
  const auto type = Type("mailin", 30);
  const struct {
    int editor;
    std::vector<std::pair<int, const char*>> typed;  // the kind's checks pass, one text does not read back
    const char* message;
  } cases[] = {
      {0, {{10032, "t@x"}, {10035, "f\"x"}, {9981, "mx"}},
       "From must have its braces balanced and its double quotes paired"},
      {0, {{10032, "t@x"}, {10035, "f@x"}, {9981, "mx"}, {10039, "a{b"}},
       "Subject must have its braces balanced and its double quotes paired"},
      {0, {{10032, "t@x"}, {10035, "f@x"}, {9981, "mx}"}},
       "Mail Server must have its braces balanced and its double quotes paired"},
      {2, {{9723, "t{@x"}}, "To must have its braces balanced and its double quotes paired"},
      {2, {{9723, "t@x"}, {9731, "m}"}}, "Message must have its braces balanced and its double quotes paired"},
  };
  for (const auto& c : cases) {
    const Editor& e = kEditors[c.editor];
    SCOPED_TRACE(std::string(e.what) + " " + c.message);
    auto dlg = e.make();
    dlg->HandOver(NewTemplate(e.smtp ? "EMAIL_USING_SMTP" : "EMAIL", parent, type.get()));
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    auto step = driver.Dialog(e.dialogId);
    step.Type(e.frame.name, "bad");
    for (const auto& [id, text] : c.typed) step.Type(id, text);
    step.Choose(e.frame.tab, "Condition").Press(kIdOk).Do([&](vzk::ui::Dialog& d) {
      EXPECT_EQ(CurrentTab(d, e.frame.tab), 0);
    });
    step.End(kIdCancel);
    driver.Box(c.message, kIdOk);
    EXPECT_EQ(dlg->DoModal(), kIdCancel);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_EQ(StoredDefs().count("BAD"), 0u);
}

// To stops typing at 255 (and From and Mail Server, which the record holds at 255 too);
// Subject, Message and Port are refused at OK with the exchange's messages.
TEST_F(MailEditors, TheExchangeLimitsOfBothKinds) {
  CTarnAlertActionDef* parent = SmtpParent();
  const auto type = Type("mailin", 30);
  const std::string longText(300, 'a');
  struct Limit {
    int id;
    std::string value;
    const char* message;
  };
  const struct {
    int editor;
    std::vector<int> typingStops;  // at 255
    std::vector<Limit> atOk;
    int to, from, server;  // filled for OK to pass the kind's checks (0: none)
  } cases[] = {
      {0,
       {10032, 10035, 9981},
       {{10039, std::string(256, 's'), "Enter at most 255 characters."},
        {10041, std::string(513, 'm'), "Enter at most 512 characters."},
        {9984, "", vzk::ui::kTextNotAnInteger},
        {9984, "2x5", vzk::ui::kTextNotAnInteger}},
       10032, 10035, 9981},
      {1,
       {9994, 9998, 9977},
       {{10002, std::string(256, 's'), "Enter at most 255 characters."},
        {10004, std::string(513, 'm'), "Enter at most 512 characters."},
        {9980, "", vzk::ui::kTextNotAnInteger}},
       9994, 9998, 9977},
      {2,
       {9723},
       {{9729, std::string(256, 's'), "Enter at most 255 characters."},
        {9731, std::string(513, 'm'), "Enter at most 512 characters."}},
       9723, 0, 0},
      {3, {9688}, {{9694, std::string(256, 's'), "Enter at most 255 characters."}}, 9688, 0, 0},
  };
  for (const auto& c : cases) {
    const Editor& e = kEditors[c.editor];
    SCOPED_TRACE(e.what);
    const std::string kind = e.smtp ? "EMAIL_USING_SMTP" : "EMAIL";
    {
      auto dlg = e.make();
      dlg->HandOver(e.action ? NewAction(kind, type.get()) : NewTemplate(kind, parent, type.get()));
      testkit::UiRecorder ui;
      testkit::DialogDriver driver(ui);
      auto step = driver.Dialog(e.dialogId);
      for (int id : c.typingStops) {
        step.Do([&, id](vzk::ui::Dialog& d) {
          auto* edit = d.ItemAs<QLineEdit>(id);
          edit->setFocus();
          QTest::keyClicks(edit, QString::fromStdString(longText));
          EXPECT_EQ(d.ItemText(id), std::string(255, 'a')) << id;
        });
      }
      step.End(kIdCancel);
      EXPECT_EQ(dlg->DoModal(), kIdCancel);
      EXPECT_TRUE(driver.Finished());
    }
    for (const Limit& l : c.atOk) {
      SCOPED_TRACE(l.id);
      auto dlg = e.make();
      dlg->HandOver(e.action ? NewAction(kind, type.get()) : NewTemplate(kind, parent, type.get()));
      testkit::UiRecorder ui;
      testkit::DialogDriver driver(ui);
      auto step = driver.Dialog(e.dialogId);
      if (!e.action) step.Type(e.frame.name, "LIM");
      for (int id : {c.to, c.from, c.server})
        if (id != 0) step.Type(id, "x@y");
      step.Do([&](vzk::ui::Dialog& d) { d.SetItemText(l.id, l.value); })
          .Press(kIdOk)
          .Do([&](vzk::ui::Dialog& d) { EXPECT_TRUE(Focused(d, l.id)); })
          .End(kIdCancel);
      driver.Box(l.message, kIdOk);
      EXPECT_EQ(dlg->DoModal(), kIdCancel);
      EXPECT_TRUE(driver.Finished());
    }
  }
  EXPECT_EQ(StoredDefs().count("LIM"), 0u);
}

// A new SMTP template as the alerter stores it; an edit of stored data in another form (keys
// in lower case, in another order, old INTEMPL and TIMEOUT, another format) takes the action
// type's current values and is altered although nothing was changed.
TEST_F(MailEditors, SmtpDataAlwaysCarriesTheActionTypesInputTemplateAndTimeOut) {
  CTarnAlertActionDef* parent = SmtpParent();
  const auto type = Type("mailin", 30);
  {
    // A From of blanks passes the kind's check, but the alerter would read it as empty: the
    // read-back refuses it.
    auto dlg = std::make_unique<CTarnSmtpEMailTemplateDlg>();
    dlg->HandOver(NewTemplate("EMAIL_USING_SMTP", parent, type.get()));
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kSmtpEMailTemplateDlgId)
        .Type(10028, "blank")
        .Type(10035, "  ")
        .Type(10032, "t@x")
        .Type(9981, "mx")
        .Press(kIdOk)
        .Type(10035, "alerts@example.org")
        .Press(kIdOk);
    driver.Box("Error formatting new template!", kIdOk);
    EXPECT_EQ(dlg->DoModal(), kIdOk);
    EXPECT_TRUE(driver.Finished());
    EXPECT_EQ(ui.boxes.size(), 1u);
  }
  {
    auto dlg = std::make_unique<CTarnSmtpEMailTemplateDlg>();
    dlg->HandOver(NewTemplate("EMAIL_USING_SMTP", parent, type.get()));
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kSmtpEMailTemplateDlgId)
        .Type(10028, "smtp1")
        .Type(10035, "alerts@example.org")
        .Type(10032, "ops@example.org, dba@example.org")
        .Type(9981, "mx.example.org")
        .Do([](vzk::ui::Dialog& d) {
          auto* m = d.ItemAs<QPlainTextEdit>(10041);
          m->setFocus();
          m->moveCursor(QTextCursor::End);
          QTest::keyClicks(m, " line two");
        })
        .Press(kIdOk);
    EXPECT_EQ(dlg->DoModal(), kIdOk);
    EXPECT_TRUE(driver.Finished());
    EXPECT_TRUE(ui.boxes.empty()) << First(ui);
  }
  {
    // Enter starts a new line, but no command to the alerter carries a line break.
    auto dlg = std::make_unique<CTarnSmtpEMailTemplateDlg>();
    dlg->HandOver(NewTemplate("EMAIL_USING_SMTP", parent, type.get()));
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kSmtpEMailTemplateDlgId)
        .Type(10028, "lines")
        .Type(10035, "f@x")
        .Type(10032, "t@x")
        .Type(9981, "mx")
        .Do([](vzk::ui::Dialog& d) {
          auto* m = d.ItemAs<QPlainTextEdit>(10041);
          m->setFocus();
          m->moveCursor(QTextCursor::End);
          QTest::keyClick(m, Qt::Key_Return);
          QTest::keyClicks(m, "two");
          EXPECT_NE(d.ItemText(10041).find('\n'), std::string::npos);
        })
        .Press(kIdOk);
    driver.Box("Error creating Action Definition on server\nThe data is not valid: it holds a control character.", kIdOk);
    dlg->DoModal();
    EXPECT_TRUE(driver.Finished());
    EXPECT_EQ(StoredDefs().count("LINES"), 0u);
  }
  const editortest::Row r = StoredDefs()["SMTP1"];
  EXPECT_EQ(r.at("Type"), "EMAIL_USING_SMTP");
  EXPECT_EQ(StoredDefs()["BLANK"].at("Data"), SmtpData("alerts@example.org", "t@x", "Zelko Varnosk @EVENT_ID@", "mailin",
                                                       30, "@EVENT_TEXT@", "mx", 25));
  EXPECT_EQ(r.at("Data"), SmtpData("alerts@example.org", "ops@example.org, dba@example.org", "Zelko Varnosk @EVENT_ID@", "mailin", 30,
                                   "@EVENT_TEXT@ line two", "mx.example.org", 25));
  EXPECT_EQ(r.at("Format"), "{}");

  const std::string stored =
      "{port=2525;server={mx};message={body @EVENT_TEXT@};timeout=99;intempl={old};subject={s};to={t@x};from={f@x};"
      "extra={1}}";
  CTarnAlertActionDef* d = AddDef("SMTP2", Settings("EMAIL_USING_SMTP", stored, "{x}"));
  testkit::UiRecorder ui;
  ASSERT_EQ(d->CreateOnServer(), 1) << First(ui);
  {
    auto dlg = std::make_unique<CTarnSmtpEMailTemplateDlg>();
    dlg->HandOver(EditTemplate(d, type.get()));
    testkit::DialogDriver driver(ui);
    driver.Dialog(kSmtpEMailTemplateDlgId)
        .Do([](vzk::ui::Dialog& dl) {
          EXPECT_EQ(dl.ItemText(10035), "f@x");
          EXPECT_EQ(dl.ItemText(10032), "t@x");
          EXPECT_EQ(dl.ItemText(10039), "s");
          EXPECT_EQ(dl.ItemText(10041), "body @EVENT_TEXT@");
          EXPECT_EQ(dl.ItemText(9981), "mx");
          EXPECT_EQ(dl.ItemText(9984), "2525");
        })
        .Press(kIdOk);
    EXPECT_EQ(dlg->DoModal(), kIdOk);
    EXPECT_TRUE(driver.Finished());
    EXPECT_TRUE(ui.boxes.empty()) << First(ui);
  }
  const editortest::Row e = StoredDefs()["SMTP2"];
  EXPECT_EQ(e.at("Data"), SmtpData("f@x", "t@x", "s", "mailin", 30, "body @EVENT_TEXT@", "mx", 2525));
  EXPECT_EQ(e.at("Format"), "{}");

  // Without PORT the port is 0, and stays 0.
  CTarnAlertActionDef* np = AddDef("SMTP3", Settings("EMAIL_USING_SMTP", "{FROM={f};TO={t};SERVER={h}}"));
  ASSERT_EQ(np->CreateOnServer(), 1) << First(ui);
  auto dlg = std::make_unique<CTarnSmtpEMailTemplateDlg>();
  dlg->HandOver(EditTemplate(np, type.get()));
  testkit::DialogDriver driver(ui);
  driver.Dialog(kSmtpEMailTemplateDlgId).Do([](vzk::ui::Dialog& dl) { EXPECT_EQ(dl.ItemText(9984), "0"); }).Press(kIdOk);
  EXPECT_EQ(dlg->DoModal(), kIdOk);
  EXPECT_EQ(StoredDefs()["SMTP3"].at("Data"), SmtpData("f", "t", "", "mailin", 30, "", "h", 0));
}

// EMAIL keeps the input template and time-out its data names; data without them takes the
// action type's. Keys in lower case are read; other keys are dropped by the next OK.
TEST_F(MailEditors, EMailDataKeepsItsOwnInputTemplateAndTimeOut) {
  const auto type = Type("typein", 30);
  const struct {
    const char* name;
    const char* stored;
    const char* sent;
  } cases[] = {
      {"OWN", "{message={hi};timeout=7;intempl={own};subject={sub};to={a@x};extra={1}}",
       "{TO={a@x};SUBJECT={sub};INTEMPL={own};TIMEOUT=7;MESSAGE={hi}}"},
      {"TYPES", "{TO={a@x};SUBJECT={sub};MESSAGE={hi}}", "{TO={a@x};SUBJECT={sub};INTEMPL={typein};TIMEOUT=30;MESSAGE={hi}}"},
  };
  testkit::UiRecorder ui;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTarnAlertActionDef* d = AddDef(c.name, Settings("EMAIL", c.stored));
    ASSERT_EQ(d->CreateOnServer(), 1) << First(ui);
    auto dlg = std::make_unique<CTarnEMailTemplateDlg>();
    dlg->HandOver(EditTemplate(d, type.get()));
    testkit::DialogDriver driver(ui);
    driver.Dialog(kEMailTemplateDlgId)
        .Do([](vzk::ui::Dialog& dl) {
          EXPECT_EQ(dl.ItemText(9723), "a@x");
          EXPECT_EQ(dl.ItemText(9729), "sub");
          EXPECT_EQ(dl.ItemText(9731), "hi");
          EXPECT_EQ(dl.ItemText(9725), "");
          EXPECT_EQ(dl.ItemText(9727), "");
        })
        .Press(kIdOk);
    EXPECT_EQ(dlg->DoModal(), kIdOk);
    EXPECT_TRUE(driver.Finished());
    EXPECT_TRUE(ui.boxes.empty()) << First(ui);
    EXPECT_EQ(StoredDefs()[c.name].at("Data"), c.sent);
    EXPECT_EQ(StoredDefs()[c.name].at("Format"), "{}");
  }
  // A stored Message longer than 512 is shown whole and refused at OK.
  const std::string m600(600, 'm');
  CTarnAlertActionDef* d = AddDef("LONGM", Settings("EMAIL", "{TO={a@x};SUBJECT={s};MESSAGE={" + m600 + "}}"));
  ASSERT_EQ(d->CreateOnServer(), 1) << First(ui);
  auto dlg = std::make_unique<CTarnEMailTemplateDlg>();
  dlg->HandOver(EditTemplate(d, type.get()));
  testkit::DialogDriver driver(ui);
  driver.Dialog(kEMailTemplateDlgId)
      .Do([&](vzk::ui::Dialog& dl) { EXPECT_EQ(dl.ItemText(9731), m600); })
      .Press(kIdOk)
      .End(kIdCancel);
  driver.Box("Enter at most 512 characters.", kIdOk);
  EXPECT_EQ(dlg->DoModal(), kIdCancel);
  EXPECT_TRUE(driver.Finished());
}

// Another kind's item shows the kind's type message, with its final point, at start and,
// once the kind's checks pass, at OK.
TEST_F(MailEditors, AnotherKindIsRefusedWithTheKindsTypeMessage) {
  const auto type = Type("mailin", 30);
  const struct {
    int editor;
    const char* otherType;
    const char* message;
    std::vector<int> required;  // filled for the kind's checks to pass
  } cases[] = {{0, "EMAIL", "Type is not EMAIL_USING_SMTP.", {10032, 10035, 9981}},
               {2, "EMAIL_USING_SMTP", "Type is not EMAIL.", {9723}}};
  // The e-mail editor, stopped before it filled its page, has no input template at OK.
  const char* const atOk[] = {"Type is not EMAIL_USING_SMTP.", kTextEMailInTempl};
  for (const auto& c : cases) {
    const Editor& e = kEditors[c.editor];
    SCOPED_TRACE(e.what);
    CTarnAlertActionDef* d = AddDef(std::string("OTHER") + std::to_string(c.editor), Settings(c.otherType, "{TO={t}}"));
    auto dlg = e.make();
    dlg->HandOver(EditTemplate(d, type.get()));
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Box(c.message, kIdOk);
    auto step = driver.Dialog(e.dialogId);
    for (int id : c.required) step.Type(id, "x@y");
    step.Press(kIdOk).End(kIdCancel);
    driver.Box(atOk[c.editor / 2], kIdOk);
    EXPECT_EQ(dlg->DoModal(), kIdCancel);
    EXPECT_TRUE(driver.Finished());
  }
}

// A Message of 512 with long addresses makes a data text the alerter would cut.
TEST_F(MailEditors, DataTooLongForTheAlerterNamesTheFieldsToShorten) {
  CTarnAlertActionDef* parent = SmtpParent();
  const auto type = Type("mailin", 30);
  const std::string a255(255, 'a'), m512(512, 'm');
  const std::string data = SmtpData(a255, a255, a255, "mailin", 30, m512, "h", 25);
  auto dlg = std::make_unique<CTarnSmtpEMailTemplateDlg>();
  dlg->HandOver(NewTemplate("EMAIL_USING_SMTP", parent, type.get()));
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kSmtpEMailTemplateDlgId)
      .Type(10028, "BIG")
      .Do([&](vzk::ui::Dialog& d) {
        for (int id : {10035, 10032, 10039}) d.SetItemText(id, a255);
        d.SetItemText(10041, m512);
        d.SetItemText(9981, "h");
      })
      .Choose(kSmtpTemplate.tab, "Condition")
      .Press(kIdOk)
      .Do([](vzk::ui::Dialog& d) { EXPECT_EQ(CurrentTab(d, kSmtpTemplate.tab), 0); })
      .End(kIdCancel);
  driver.Box("The action data would be cut by the alerter (" + std::to_string(data.size()) +
                 " characters, at most 1023): shorten From, To, Subject, Message or Mail Server.",
             kIdOk);
  EXPECT_EQ(dlg->DoModal(), kIdCancel);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(StoredDefs().count("BIG"), 0u);
}

// A user without the capability cannot save: the alerter's reason is shown.
TEST_F(MailEditors, WithoutTheCapabilityTheAlertersReasonIsShown) {
  CTarnAlertActionDef* parent = SmtpParent(none_.get());
  const auto type = Type("", 0);
  auto dlg = std::make_unique<CTarnSmtpEMailTemplateDlg>();
  dlg->HandOver(NewTemplate("EMAIL_USING_SMTP", parent, type.get()));
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kSmtpEMailTemplateDlgId).Type(10028, "NOPE").Type(10035, "f@x").Type(10032, "t@x").Type(9981, "mx").Press(kIdOk);
  driver.Box("", kIdOk);
  dlg->DoModal();
  EXPECT_TRUE(driver.Finished());
  ASSERT_EQ(ui.boxes.size(), 1u);
  const std::string head = "Error creating Action Definition on server\n";
  EXPECT_EQ(ui.boxes[0].text.rfind(head, 0), 0u) << ui.boxes[0].text;
  EXPECT_GT(ui.boxes[0].text.size(), head.size());
  EXPECT_EQ(StoredDefs().count("NOPE"), 0u);
}

// Actions made from a template in the New Action dialog: the template's values, still checked
// when left untouched, and created in full when only the delay was changed.
class MailActions : public editortest::ActionEditors {
 protected:
  void MakeTemplate(const char* name, const std::string& type, const std::string& data) {
    CommandOk(std::string("create actiondef ") + name + ";type=" + type + ";data={" + data +
              "};format={};timedelay=5 minute;repeatinterval=0 Seconds;repeatcount=0;retryinterval=1 minute;"
              "retrycount=3;repeatondups=false;RunWhen=ALWAYS;Include={};Exclude={};");
  }
  static void FromTemplate(testkit::DialogDriver& driver, const char* name, const char* sequence) {
    driver.Dialog(kTarnNewActionDialogId)
        .Choose(kIdcNewActionTemplates, name)
        .Type(kIdcNewActionSequence, sequence)
        .Press(kIdOk);
  }
};

TEST_F(MailActions, FromATemplateTheKindsValuesAreCheckedAndADelayChangeCreatesInFull) {
  // The template's INTEMPL is not the SMTP action's: the action type's (none) is written.
  MakeTemplate("NOFROM", "EMAIL_USING_SMTP", SmtpData("", "t@x", "s", "tin", 9, "m", "mx", 2525));
  MakeTemplate("FULL", "EMAIL_USING_SMTP", SmtpData("f@x", "t@x", "s", "tin", 9, "m", "mx", 2525));
  MakeTemplate("MAILIN", "EMAIL", "{TO={t@x};SUBJECT={s};INTEMPL={tin};TIMEOUT=9;MESSAGE={m}}");
  MakeTemplate("MAILNONE", "EMAIL", "{TO={t@x};SUBJECT={s};MESSAGE={m}}");
  CTarnAlertEventAction* parent = AddAction("001", Tivoli());
  const struct {
    const char* name;
    const char* tmpl;
    const char* sequence;
    int dialog;
    std::function<void(testkit::DialogStep&)> change;
    const char* box;           // empty: created
    const char* useTemplate;   // as stored
    const char* data;          // as stored, when created in full
  } cases[] = {
      {"untouched, no From", "NOFROM", "2", kSmtpEMailActionDlgId, nullptr, kTextSmtpFrom, nullptr, nullptr},
      {"untouched", "FULL", "3", kSmtpEMailActionDlgId, nullptr, "", "1", nullptr},
      {"delay only", "FULL", "4", kSmtpEMailActionDlgId,
       [](testkit::DialogStep& st) { st.Choose(kSmtpAction.tab, "Delay / Repeat / Retry").Key(kSmtpAction.delayValue, Qt::Key_7); },
       "", "0", "{FROM={f@x};TO={t@x};SUBJECT={s};INTEMPL={};TIMEOUT=0;MESSAGE={m};SERVER={mx};PORT=2525}"},
      {"e-mail untouched", "MAILIN", "5", kEMailActionDlgId, nullptr, "", "1", nullptr},
      {"e-mail delay only", "MAILIN", "6", kEMailActionDlgId,
       [](testkit::DialogStep& st) { st.Choose(kMailAction.tab, "Delay / Repeat / Retry").Key(kMailAction.delayValue, Qt::Key_7); },
       "", "0", "{TO={t@x};SUBJECT={s};INTEMPL={tin};TIMEOUT=9;MESSAGE={m}}"},
      {"e-mail without input template", "MAILNONE", "7", kEMailActionDlgId, nullptr, kTextEMailInTempl, nullptr,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    FromTemplate(driver, c.tmpl, c.sequence);
    auto step = driver.Dialog(c.dialog);
    if (c.change) c.change(step);
    step.Press(kIdOk);
    if (*c.box != '\0') {
      step.End(kIdCancel);
      driver.Box(c.box, kIdOk);
    }
    EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
    EXPECT_TRUE(driver.Finished());
    const std::map<std::string, Row> stored = StoredActions();
    const std::string seq = std::string("00") + c.sequence;
    if (*c.box != '\0') {
      EXPECT_EQ(stored.count(seq), 0u);
      continue;
    }
    EXPECT_TRUE(ui.boxes.empty()) << First(ui);
    ASSERT_EQ(stored.count(seq), 1u);
    EXPECT_EQ(stored.at(seq).at("UseTemplate"), c.useTemplate);
    if (c.data != nullptr) {
      EXPECT_EQ(stored.at(seq).at("Data"), c.data);
      EXPECT_EQ(stored.at(seq).at("TimeDelay").rfind("57", 0), 0u) << stored.at(seq).at("TimeDelay");
    }
  }
}

// End to end: a mail template made in its editor, an action made from it untouched in the
// Event Handlers dialog (a reference to the template), then an event: the alerter sends one
// mail to the sink, which Python's mailbox and email modules read back.
class MailEndToEnd : public editortest::ActionEditors {
 protected:
  // A template of the kind made in its editor, which fill drives, under a parent of the kind.
  void TemplateInItsEditor(const char* kind, int dialog, const std::function<void(testkit::DialogStep&)>& fill) {
    CTarnActionSettings ps;
    ps.type = kind;
    CTarnAlertActionDef* parent = AddDef("PARENT", ps);
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kTarnNewTemplateDialogId).Choose(kIdcNewTemplateType, kind).Press(kIdOk);
    auto step = driver.Dialog(dialog);
    fill(step);
    step.Press(kIdOk);
    EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
    EXPECT_TRUE(driver.Finished());
    ASSERT_TRUE(ui.boxes.empty()) << First(ui);
  }
  // The handler's one action, made from the template and left untouched in its editor (which
  // shown looks at), inserted in the Event Handlers dialog: a reference to the template.
  void ActionFromTheTemplate(const char* name, int dialog, const std::function<void(vzk::ui::Dialog&)>& shown) {
    CTarnAlertEventHandler* handler = handlertest::AddHandler(host_, wrapper_, lists_, console_.get(), kMask, kEvent,
                                                              handlertest::Values(5, 1, 1, 0, 1, "5", "Minutes"));
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kTarnEventHandlerDialogId)
        .Press(kIdcEhInsert)
        .Do([](vzk::ui::Dialog& d) {
          EXPECT_EQ(static_cast<CTarnEventHandlerDlg&>(d).GetActionList()->GetCount(), 1);
        })
        .Press(kIdCancel);
    driver.Dialog(kTarnNewActionDialogId).Choose(kIdcNewActionTemplates, name).Press(kIdOk);
    driver.Dialog(dialog).Do(shown).Press(kIdOk);
    EXPECT_EQ(handler->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
    ASSERT_TRUE(ui.boxes.empty()) << First(ui);
    const std::map<std::string, Row> stored = StoredActions();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.begin()->second.at("UseTemplate"), "1");
    EXPECT_EQ(stored.begin()->second.at("Action"), name);
  }

  CTarnCLists lists_;
};

// The delivered message as "name: value" lines: envelope, headers as many as there are, body.
std::string ReadMail(const std::string& maildir) {
  const char* script =
      "import mailbox, email, email.policy, sys\n"
      "box = mailbox.Maildir(sys.argv[1], factory=None, create=False)\n"
      "keys = box.keys()\n"
      "print('count:', len(keys))\n"
      "m = email.message_from_bytes(box.get_bytes(keys[0]), policy=email.policy.default)\n"
      "for h in ('X-MailFrom', 'X-RcptTo', 'From', 'To', 'Subject', 'Bcc'):\n"
      "    for v in m.get_all(h, []):\n"
      "        print(h + ':', repr(str(v)))\n"
      "print('body:', repr(m.get_content().rstrip('\\r\\n')))\n";
  const testkit::ProgramResult r = testkit::RunProgram({testkit::kDebianPython, "-c", script, maildir});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

TEST_F(MailEndToEnd, AnActionFromATemplateMadeInTheEditorSendsTheMailItDescribes) {
  testkit::SmtpSink sink;
  ASSERT_TRUE(sink.Start()) << sink.error();
  ASSERT_NO_FATAL_FAILURE(TemplateInItsEditor("EMAIL_USING_SMTP", kSmtpEMailTemplateDlgId, [&](testkit::DialogStep& st) {
    st.Type(10028, "mailt")
        .Type(10035, "alerts@example.org")
        .Type(10032, "ops@example.org")
        .Type(10039, "Zelko Varnosk @EVENT_ID@: @EVENT_TEXT@")
        .Type(10041, "Object @EVENT_OBJECT@ says @EVENT_TEXT@")
        .Type(9981, "127.0.0.1")
        .Type(9984, std::to_string(sink.port()));
  }));
  ASSERT_NO_FATAL_FAILURE(ActionFromTheTemplate("MAILT", kSmtpEMailActionDlgId, [&](vzk::ui::Dialog& d) {
    EXPECT_EQ(d.ItemText(9998), "alerts@example.org");
    EXPECT_EQ(d.ItemText(9980), std::to_string(sink.port()));
  }));

  srv_.SendEvent("QORT.DB1", kEvent, "disk full\r\nBcc: x@example.org");
  ASSERT_TRUE(sink.WaitForMessages(1, 60000)) << srv_.Log() << sink.Log();
  const std::string mail = ReadMail(sink.dir() + "/mail");
  EXPECT_EQ(mail,
            "count: 1\n"
            "X-MailFrom: 'alerts@example.org'\n"
            "X-RcptTo: 'ops@example.org'\n"
            "From: 'alerts@example.org'\n"
            "To: 'ops@example.org'\n"
            // The line break of the event text stays out of the header: one Subject, no Bcc.
            "Subject: 'Zelko Varnosk EV1: disk fullBcc: x@example.org'\n"
            "body: 'Object QORT.DB1 says disk full\\nBcc: x@example.org'\n")
      << mail;
}

// End to end for EMAIL: the alerter runs tmail with the action type's command line under
// the mail user of its mail settings, whose profile sends to the sink. The settings, the
// user and the administrators' group that makes it one are there before the alerter starts.
class EMailEndToEnd : public MailEndToEnd {
 protected:
  void SetUp() override {
    ASSERT_EQ(geteuid(), 0u) << "the mail user is made with useradd";
    ASSERT_TRUE(sink_.Start()) << sink_.error();
    ASSERT_TRUE(user_.Make(accounts_, "ALERTS", sink_.port(), kSender)) << user_.error();
    testkit::PutMailSettings(srv_.tree,
                             {.user = user_.name(), .profile = "ALERTS", .profilePassword = kProfilePassword});
    MailEndToEnd::SetUp();
    if (HasFatalFailure()) return;
    CommandOk("create inputtemplate MAILIN;SourceType=3;SourceData={@MESSAGE@};Delimiter={\\n};");
    // The password reaches tmail through its environment: -p1 stays empty on the command line.
    CommandOk("create actiontype EMAIL;interface=3;cmdline={" + testkit::RootProgram("tmail") +
              " -server -id @ACTION_ID@ -f @FROM@ -p1 @PASSWORD1@ -s @SUBJECT@ @TO@};InTempl={MAILIN};IPC=2;"
              "timeout=60;multiple=1;");
  }
  static constexpr const char* kSender = "Varnosk Alerts <alerts@example.org>";
  static constexpr const char* kProfilePassword = "Pr0file-pw";
  testkit::SmtpSink sink_;
  testkit::HostAccounts accounts_;
  testkit::MailUser user_;
};

TEST_F(EMailEndToEnd, AnActionFromATemplateMadeInTheEditorRunsTmailAndSendsTheMailItDescribes) {
  ASSERT_NO_FATAL_FAILURE(TemplateInItsEditor("EMAIL", kEMailTemplateDlgId, [](testkit::DialogStep& st) {
    st.Type(9719, "mailt")
        .Type(9723, "Ops Desk <ops@example.org>")
        .Type(9729, "Zelko Varnosk @EVENT_ID@: @EVENT_TEXT@")
        .Type(9731, "Object @EVENT_OBJECT@ says @EVENT_TEXT@");
  }));
  EXPECT_EQ(StoredDefs()["MAILT"].at("Data"),
            "{TO={Ops Desk <ops@example.org>};SUBJECT={Zelko Varnosk @EVENT_ID@: @EVENT_TEXT@};INTEMPL={MAILIN};"
            "TIMEOUT=60;MESSAGE={Object @EVENT_OBJECT@ says @EVENT_TEXT@}}");

  ASSERT_NO_FATAL_FAILURE(ActionFromTheTemplate("MAILT", kEMailActionDlgId, [](vzk::ui::Dialog& d) {
    EXPECT_EQ(d.ItemText(9688), "Ops Desk <ops@example.org>");
    EXPECT_EQ(d.ItemText(9694), "Zelko Varnosk @EVENT_ID@: @EVENT_TEXT@");
    EXPECT_EQ(d.ItemText(9696), "Object @EVENT_OBJECT@ says @EVENT_TEXT@");
    // From and Password: shown, disabled and empty; the profile and the settings have them.
    for (int id : {9690, 9692}) {
      EXPECT_FALSE(d.Item(id)->isEnabled()) << id;
      EXPECT_EQ(d.ItemText(id), "") << id;
    }
  }));

  srv_.SendEvent("QORT.DB1", kEvent, "disk full\r\nBcc: x@example.org");
  ASSERT_TRUE(sink_.WaitForMessages(1, 60000)) << srv_.Log() << sink_.Log();
  // The incident closes after its last action: tmail has ended, and the action completed.
  ASSERT_TRUE(srv_.tree.WaitForLog("ALERTER", "Incident 1 closed by SYSTEM")) << srv_.Log();
  EXPECT_EQ(sink_.Messages().size(), 1u);
  const std::string mail = ReadMail(sink_.dir() + "/mail");
  EXPECT_EQ(mail,
            "count: 1\n"
            "X-MailFrom: 'alerts@example.org'\n"
            "X-RcptTo: 'ops@example.org'\n"
            "From: 'Varnosk Alerts <alerts@example.org>'\n"
            "To: 'Ops Desk <ops@example.org>'\n"
            // The event text's line break leaves the subject one line and adds no Bcc; the
            // line it begins gets a blank in front, so that tmail reads no header line in it.
            "Subject: 'Zelko Varnosk EV1: disk full Bcc: x@example.org'\n"
            "body: 'Object QORT.DB1 says disk full\\n Bcc: x@example.org'\n")
      << mail;
  // No password in the alerter's log, in clear or scrambled.
  const std::string log = srv_.Log();
  for (const std::string& secret : {std::string(kProfilePassword), testkit::Scrambled(kProfilePassword),
                                    testkit::Scrambled(kProfilePassword, TSL_MAIL_PASSWORD_KEY),
                                    std::string("account-secret")})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

}  // namespace
