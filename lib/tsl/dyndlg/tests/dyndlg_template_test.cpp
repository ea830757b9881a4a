// Dialog templates without a display: what a template text asks for, where each control
// goes in dialog units, the time-out result, the answer text, the request and answer data,
// and the command texts with the operator's values put in.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tsl/bytes.h"
#include "tsl/dyndlg_command.h"
#include "tsl/dyndlg_layout.h"
#include "tsl/dyndlg_template.h"
#include "tsl/dyndlg_wire.h"
#include "tsl/parms.h"

namespace {

using namespace tdyndlg;

// Uses EXPECT because an ASSERT needs a function that returns void; after a failure the test goes
// on with whatever was read.
Template Parse(const char* text) {
  Template t;
  EXPECT_TRUE(ParseTemplate(text, &t));
  return t;
}

// Joins the labels into one string, so a single comparison checks their number, order and
// spelling.
std::string Labels(const Template& t) {
  std::string s;
  for (const Field& f : t.fields) s += f.label + "|";
  return s;
}

// Without a named default the button that declines is chosen: Cancel (2) where the set has one,
// otherwise No (7). The time-out result is checked apart from the default, although the two agree
// in each row.
TEST(DynDlgTemplate, ButtonsDefaultsAndTimeoutResults) {
  const struct {
    const char* text;
    Buttons buttons;
    int defaultButton;
    int timeoutResult;
  } cases[] = {
      {"DLGTITLE=Login;USER=;PASSWORD={,STYLE=PAS};DLGRESULT=OKCANCEL;", Buttons::kOkCancel, 2, 2},
      {"DLGRESULT=OKCANCEL,OK", Buttons::kOkCancel, 1, 1},
      {"DLGRESULT=YESNO", Buttons::kYesNo, 7, 7},
      {"DLGRESULT=yesno,yes", Buttons::kYesNo, 6, 6},
      {"DLGRESULT=YESNOCANCEL", Buttons::kYesNoCancel, 2, 2},
      {"DLGRESULT=YESNOCANCEL,NO", Buttons::kYesNoCancel, 7, 7},
      {"DLGRESULT=YESNOCANCEL,YES", Buttons::kYesNoCancel, 6, 6},
      {"DLGRESULT=YESNO,CANCEL", Buttons::kYesNo, 7, 7},  // a button it does not have
      {"DLGRESULT=OK", Buttons::kOk, 1, 1},
      {"DLGRESULT=MAYBE,NO", Buttons::kOk, 1, 1},  // unknown counts as OK
      {"USER=bob", Buttons::kOk, 1, 1},
      {"DLGTIMEOUT=10;USER=bob", Buttons::kOk, 1, 1},
      {"", Buttons::kCancelOnly, 2, 2},
      {" ; ", Buttons::kOk, 1, 1},  // one parameter without a name: no field, plain OK
  };
  for (const auto& c : cases) {
    // Names the template text in the failure message, since the rows share the same checks.
    SCOPED_TRACE(c.text);
    const Template t = Parse(c.text);
    EXPECT_EQ(t.buttons, c.buttons);
    EXPECT_EQ(t.defaultButton, c.defaultButton);
    EXPECT_EQ(TimeoutResult(t), c.timeoutResult);
  }
}

TEST(DynDlgTemplate, TheLoginTemplate) {
  const Template t = Parse("DLGTITLE=Login;USER=;PASSWORD={,STYLE=PAS};DLGRESULT=OKCANCEL;");
  EXPECT_FALSE(t.empty);
  EXPECT_EQ(t.title, "Login");
  EXPECT_EQ(Labels(t), "USER|PASSWORD|");
  EXPECT_EQ(t.fields[0].value, "");
  EXPECT_FALSE(t.fields[0].styled);
  EXPECT_FALSE(t.fields[0].password);
  EXPECT_EQ(t.fields[1].value, "");
  EXPECT_TRUE(t.fields[1].styled);
  EXPECT_TRUE(t.fields[1].password);
  EXPECT_FALSE(t.fields[1].required);
  EXPECT_FALSE(t.hasDescription);
  EXPECT_FALSE(t.hasStatusLine);
  EXPECT_EQ(t.timeoutSeconds, 0);

  // Stands in for the dialog: the operator's input replaces the initial values in a copy of the
  // fields, and the answer is built from that copy.
  std::vector<Field> answered = t.fields;
  answered[0].value = "bob";
  answered[1].value = "s3cr3t";
  EXPECT_EQ(AnswerText(answered), "USER = bob ; PASSWORD = s3cr3t ; ");
  EXPECT_EQ(AnswerText({}), "");
}

// Each value of an answer reads back whole as a parameter list: those holding separators,
// braces or quotes go between braces, every other value is written as it stands, and one
// that braces cannot carry is written empty.
TEST(DynDlgTemplate, AnswerValuesReadBackWholeAsAParameterList) {
  // A null readBack means that the reader finds no value for X, either because it was empty or
  // because it could not be carried.
  const struct {
    const char* value;
    const char* written;  // between "X = " and " ; "
    const char* readBack;
  } cases[] = {
      {"s3cret", "s3cret", "s3cret"},
      {"", "", nullptr},  // no value
      {"two words", "two words", "two words"},
      {"  padded  ", "  padded  ", "padded"},  // the reader trims blanks, as it always did
      {"a=b", "a=b", "a=b"},
      {"C:\\tmp\\x", "C:\\tmp\\x", "C:\\tmp\\x"},
      {"s3cret;x", "{s3cret;x}", "s3cret;x"},
      {"ops ; PASSWORD = zzz", "{ops ; PASSWORD = zzz}", "ops ; PASSWORD = zzz"},
      {"a,b", "{a,b}", "a,b"},
      {"{braced}", "{{braced}}", "{braced}"},
      {"x{y}z", "{x{y}z}", "x{y}z"},
      {"say \"hi; there\"", "{say \"hi; there\"}", "say \"hi; there\""},
      {"\"}\"", "{\"}\"}", "\"}\""},
      {"x};USER={root", "", nullptr},  // braces that do not pair up
      {"a{b", "", nullptr},
      {"say \"hi", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The value under test sits between two plain fields. If it broke out of its place, it would
    // add a field, change the order or swallow LAST, and the checks below look for each of these.
    std::vector<Field> fields(3);
    fields[0].label = "USER";
    fields[0].value = "first";
    fields[1].label = "X";
    fields[1].value = c.value;
    fields[2].label = "LAST";
    fields[2].value = "end";
    const std::string answer = AnswerText(fields);
    EXPECT_EQ(answer, std::string("USER = first ; X = ") + c.written + " ; LAST = end ; ");
    // An empty value has no readBack and still counts as carried, so it is separated here from the
    // values with unpaired braces or quotes, which are written empty because they are not.
    EXPECT_EQ(CarriedInAnswer(c.value), c.readBack != nullptr || *c.value == '\0');
    // The list is freed by its own function even when an ASSERT leaves the test early.
    std::unique_ptr<TPARMLIST, decltype(&TSL_ParmFree)> l(TSL_ParmAlloc(answer.c_str()), TSL_ParmFree);
    ASSERT_NE(l, nullptr);
    // Still three fields, in their order, none added or hidden.
    ASSERT_EQ(TSL_ParmGetParmCount(l.get()), 3);
    char buf[256];
    for (long i = 0; i < 3; ++i) {
      TSL_ParmGetParmName(l.get(), i, buf, sizeof buf);
      EXPECT_EQ(std::string(buf), fields[static_cast<size_t>(i)].label);
    }
    if (c.readBack == nullptr) {
      EXPECT_EQ(TSL_ParmGetValCount(l.get(), "X"), 0);
    } else {
      ASSERT_EQ(TSL_ParmGetValCount(l.get(), "X"), 1);
      ASSERT_GT(TSL_ParmGetVal(l.get(), "X", 0, buf, sizeof buf), 0);
      EXPECT_EQ(std::string(buf), c.readBack);
    }
    // LAST would lose its value if an open brace or quote in X ran on past the separator.
    ASSERT_GT(TSL_ParmGetVal(l.get(), "LAST", 0, buf, sizeof buf), 0);
    EXPECT_EQ(std::string(buf), "end");
  }
  EXPECT_EQ(UncarriedReason("PASSWORD"), "The value of PASSWORD holds braces or quotes that do not pair up");
}

// Blanks alone count as no parameter, unlike the " ; " of the button test, where the separator
// makes one nameless parameter and the plain OK button stays.
TEST(DynDlgTemplate, NoParameterAtAll) {
  for (const char* text : {static_cast<const char*>(nullptr), "", "   "}) {
    const Template t = Parse(text);
    EXPECT_TRUE(t.empty);
    EXPECT_EQ(t.title, "No Dialog Template Provided");
    EXPECT_EQ(ButtonIds(t.buttons), std::vector<int>{2});
    EXPECT_TRUE(t.fields.empty());
  }
}

// Each text gives one field F, and the four flags follow its value in the order styled, password,
// required, read-only. A STYLE that is empty or names nothing still sets styled.
TEST(DynDlgTemplate, FieldValuesAndStyles) {
  const struct {
    const char* text;
    const char* value;
    bool styled, password, required, readOnly;
  } cases[] = {
      {"F=plain", "plain", false, false, false, false},
      {"F={a,b}", "a,b", false, false, false, false},  // braces keep a comma in the value
      {"F=a,b", "a", false, false, false, false},      // a second value that is no style
      {"F=x,STYLE=REQ", "x", true, false, true, false},
      {"F={x,STYLE=REQ}", "x", true, false, true, false},
      {"F=x,STYLE=required password", "x", true, true, true, false},
      {"F=x,STYLE={PAS,REQ}", "x", true, true, true, false},
      {"F=x,STYLE=REQ|OPT", "x", true, false, false, false},  // OPT clears REQ before it
      {"F=x,STYLE=OPT REQ", "x", true, false, true, false},
      {"F=x,style=rea", "x", true, false, false, true},
      {"F=x,STYLE=", "x", true, false, false, false},
      {"F=x,STYLE=RE", "x", true, false, false, false},  // two letters name nothing
      {"F", "", false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Template t = Parse(c.text);
    // Must be an ASSERT: with no field, fields[0] below would read outside the vector.
    ASSERT_EQ(t.fields.size(), 1u);
    const Field& f = t.fields[0];
    EXPECT_EQ(f.label, "F");
    EXPECT_EQ(f.value, c.value);
    EXPECT_EQ(f.styled, c.styled);
    EXPECT_EQ(f.password, c.password);
    EXPECT_EQ(f.required, c.required);
    EXPECT_EQ(f.readOnly, c.readOnly);
  }
}

TEST(DynDlgTemplate, SettingsOfTheDialog) {
  // The lower-case dlgtitle shows that the case of keys does not count. The doubled backslash is
  // C++ spelling: the template holds a backslash and an n, which the reader turns into a line
  // break.
  Template t = Parse("dlgtitle=Backup;DLGDESC=First line\\nSecond line,{LINES=3};DLGERR=Fill them in;DLGBEEP;"
                     "DLGTIMEOUT=30;DB=master");
  EXPECT_EQ(t.title, "Backup");
  EXPECT_TRUE(t.hasDescription);
  EXPECT_EQ(t.description, "First line\nSecond line");
  EXPECT_EQ(t.descriptionLines, 3);
  EXPECT_TRUE(t.hasStatusLine);
  EXPECT_EQ(t.statusText, "Fill them in");
  EXPECT_TRUE(t.beep);
  EXPECT_EQ(t.timeoutSeconds, 30);
  EXPECT_EQ(Labels(t), "DB|");

  EXPECT_EQ(Parse("DLGDESC=Hello").descriptionLines, 6);
  // LINES inside the braces is taken out as a setting, while the comma after "Hello" stays in the
  // text.
  EXPECT_EQ(Parse("DLGDESC={Hello, you,LINES=2}").description, "Hello, you");
  EXPECT_EQ(Parse("DLGDESC={Hello, you,LINES=2}").descriptionLines, 2);
  // A line count below 1 is raised to 1, whereas a negative or unreadable time-out becomes 0,
  // which means none.
  EXPECT_EQ(Parse("DLGDESC=Hello,LINES=0").descriptionLines, 1);
  EXPECT_EQ(Parse("DLGERR").statusText, "");
  EXPECT_TRUE(Parse("DLGERR").hasStatusLine);
  EXPECT_EQ(Parse("DLGTIMEOUT=-5").timeoutSeconds, 0);
  EXPECT_EQ(Parse("DLGTIMEOUT=abc").timeoutSeconds, 0);
  // 300 characters are cut to the 127 of kTitleMax.
  EXPECT_EQ(Parse(("DLGTITLE=" + std::string(300, 't')).c_str()).title, std::string(127, 't'));
}

// The defaulted comparison lets whole vectors of rectangles be compared at once.
struct Rect {
  int id, x, y, cx, cy;
  bool operator==(const Rect&) const = default;
};

// Keeps the order of creation, so the comparison also fails when controls are created in another
// order.
std::vector<Rect> Rects(const Layout& l) {
  std::vector<Rect> r;
  for (const LaidControl& c : l.controls) r.push_back({c.id, c.x, c.y, c.cx, c.cy});
  return r;
}

// GoogleTest finds this by its name in the namespace of Rect and uses it in failure messages;
// without it a Rect would be printed as raw bytes.
void PrintTo(const Rect& r, std::ostream* os) {
  *os << "{" << r.id << ", " << r.x << "," << r.y << " " << r.cx << "x" << r.cy << "}";
}

// In the first case two rows end at 8 + 2 x 16 = 40, the buttons stand 4 lower at 44, and 14 for
// them and 4 below give a height of 62. The gap is (200 - 2 x 50) / 3 = 33, and each button starts
// one unit past its gap: 34, then 34 + 50 + 33 + 1 = 118.
TEST(DynDlgLayout, RectanglesInDialogUnits) {
  const struct {
    const char* text;
    int cy;
    std::vector<Rect> rects;
    int defaultId;
  } cases[] = {
      // Rows from 8, 16 each, 4 after them, then the buttons with gaps of 33.
      {"DLGTITLE=Login;USER=;PASSWORD={,STYLE=PAS};DLGRESULT=OKCANCEL;",
       62,
       {{1001, 2, 10, 67, 12}, {1002, 73, 8, 117, 12}, {1003, 2, 26, 67, 12}, {1004, 73, 24, 117, 12},
        {1, 34, 44, 50, 14}, {2, 118, 44, 50, 14}},
       2},
      // A description of 2 lines (8 x 2 + 8 high), 8 below it the row, the status line 4
      // after the fields, 12 high and 8 more, three buttons with gaps of 12.
      {"DLGDESC=Why,LINES=2;DB=x;DLGERR;DLGRESULT=YESNOCANCEL,NO",
       98,
       {{200, 2, 8, 196, 24}, {1001, 2, 42, 67, 12}, {1002, 73, 40, 117, 12}, {210, 2, 60, 196, 12},
        {6, 13, 80, 50, 14}, {7, 76, 80, 50, 14}, {2, 139, 80, 50, 14}},
       7},
      // The default description of six lines, one OK button with gaps of 75.
      {"DLGDESC=Read this", 8 + 56 + 8 + 4 + 14 + 4, {{200, 2, 8, 196, 56}, {1, 76, 76, 50, 14}}, 1},
      {"DLGRESULT=YESNO", 30, {{6, 34, 12, 50, 14}, {7, 118, 12, 50, 14}}, 7},
      {"", 30, {{2, 76, 12, 50, 14}}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Layout l = LayOut(Parse(c.text));
    EXPECT_EQ(l.cx, 200);
    EXPECT_EQ(l.cy, c.cy);
    EXPECT_EQ(Rects(l), c.rects);
    // Counts the marked buttons, because checking the id alone would pass when no button is
    // marked.
    int defaults = 0;
    for (const LaidControl& b : l.controls) {
      if (!b.defaultButton) continue;
      ++defaults;
      EXPECT_EQ(b.id, c.defaultId);
    }
    EXPECT_EQ(defaults, 1);
  }
}

TEST(DynDlgLayout, TextsOfTheControls) {
  const Layout l = LayOut(Parse("DLGTITLE=T;DLGDESC=Say;NAME=bob;DLGERR=status;DLGRESULT=YESNOCANCEL"));
  EXPECT_EQ(l.caption, "T");
  std::vector<std::string> texts;
  for (const LaidControl& c : l.controls) texts.push_back(c.text);
  // Label and edit of a field follow each other, the status text comes after the fields, and the
  // buttons come last.
  EXPECT_EQ(texts, (std::vector<std::string>{"Say", "NAME", "bob", "status", "Yes", "No", "Cancel"}));
  // Three fields make six controls before the button, so index 5 is the edit of field 2, with id
  // 1001 + 2 x 2 + 1 = 1006.
  EXPECT_EQ(LayOut(Parse("A=1;B=2;C=3")).controls[5].id, EditId(2));
}

TEST(DynDlgWire, RequestAndAnswerData) {
  std::vector<unsigned char> d(16, 0);
  // Copied as they lie in memory, which is the host order that the reader expects.
  const int32_t words[] = {0, 77, 1, 0};
  std::memcpy(d.data(), words, 16);
  const std::string text = "DLGTITLE=Ask;X=1";
  d.insert(d.end(), text.begin(), text.end());  // no zero: the data's end ends the text
  DialogRequest r;
  ASSERT_TRUE(ReadDialogRequest(d.data(), static_cast<long>(d.size()), &r));
  EXPECT_EQ(r.requestId, 77);
  EXPECT_EQ(r.replyWanted, 1);
  EXPECT_EQ(r.templateText, text);
  d.push_back(0);
  // Bytes after the zero must not reach the text, so the result has to equal the one without them.
  d.insert(d.end(), {'j', 'u', 'n', 'k'});
  ASSERT_TRUE(ReadDialogRequest(d.data(), static_cast<long>(d.size()), &r));
  EXPECT_EQ(r.templateText, text);
  // The two sides of the limit: 15 bytes are refused, and 16 are a full header with an empty text.
  EXPECT_FALSE(ReadDialogRequest(d.data(), 15, &r));
  ASSERT_TRUE(ReadDialogRequest(d.data(), 16, &r));
  EXPECT_EQ(r.templateText, "");

  auto word = [](const std::vector<unsigned char>& v, size_t at) { return tsl::Load32(v.data(), at); };
  const std::string answer(5000, 'a');  // longer than any fixed block
  const std::vector<unsigned char> a = DialogReplyData(77, 1, answer);
  // 16 for the words, 5001 for the text with its zero and 4 closing bytes make 5021; the length
  // word counts 5001 and leaves out the closing ones.
  ASSERT_EQ(a.size(), 16 + answer.size() + 1 + 4);
  EXPECT_EQ(word(a, 0), 0);
  EXPECT_EQ(word(a, 4), 77);
  EXPECT_EQ(word(a, 8), 1);
  EXPECT_EQ(word(a, 12), 5001);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.data() + 16)), answer);
  EXPECT_EQ(word(a, a.size() - 4), 0);
  const std::vector<unsigned char> none = DialogReplyData(78, 2, std::nullopt);
  // Without an answer the closing zeros follow the words directly, at byte 16.
  ASSERT_EQ(none.size(), 20u);
  EXPECT_EQ(word(none, 8), 2);
  EXPECT_EQ(word(none, 12), 0);
  EXPECT_EQ(word(none, 16), 0);
}

TEST(DynDlgCommand, ReadingTheCommandList) {
  CommandRequest r;
  // The braces around the template keep its own ";" from ending the parameter. STATUSMESSAGEBOX
  // has no value and counts by being there.
  ASSERT_EQ(ReadCommandList("CMD={backup db};DLGTEMPLATE={DLGTITLE=Login;USER=};DIRECTCMD=yes;STATUSMESSAGEBOX", &r),
            ReadOutcome::kOk);
  EXPECT_EQ(r.command, "backup db");
  EXPECT_TRUE(r.direct);
  EXPECT_TRUE(r.hasTemplate);
  EXPECT_EQ(r.dialogTemplate, "DLGTITLE=Login;USER=");
  EXPECT_TRUE(r.statusMessageBox);

  // Uses the same r again on purpose: the flags set by the first list must not survive into the
  // second.
  ASSERT_EQ(ReadCommandList("COMMAND=restart;DIRECTCMD=no", &r), ReadOutcome::kOk);
  EXPECT_EQ(r.command, "restart");
  EXPECT_FALSE(r.direct);
  EXPECT_FALSE(r.hasTemplate);
  EXPECT_FALSE(r.statusMessageBox);
  // An empty CMD does not count as a command, so the reader goes on to COMMAND.
  ASSERT_EQ(ReadCommandList("CMD=;COMMAND=second;DIRECTCMD=TRUE", &r), ReadOutcome::kOk);
  EXPECT_EQ(r.command, "second");
  EXPECT_TRUE(r.direct);
  EXPECT_EQ(ReadCommandList("DLGTEMPLATE={X=1}", &r), ReadOutcome::kNoCommand);
  EXPECT_EQ(ReadCommandList("", &r), ReadOutcome::kNoCommand);
}

TEST(DynDlgCommand, WrappingAndTheEntityId) {
  CommandRequest r;
  r.command = "stop @ENTITYID@";
  std::string out, why;
  ASSERT_TRUE(ComposeCommand(r, "SRV1.db", &out, &why));
  // The entity id is put into the wrapper at once, while the placeholder inside the command stays
  // for FillEntityId.
  EXPECT_EQ(out, "EXECUTECMD SRV1.db;CMD={stop @ENTITYID@};USER=@USER@;PASSWORD=@PASSWORD@;");
  ASSERT_TRUE(FillEntityId(&out, "SRV1.db"));
  EXPECT_EQ(out, "EXECUTECMD SRV1.db;CMD={stop SRV1.db};USER=@USER@;PASSWORD=@PASSWORD@;");

  // A direct command gets no wrapper, so the "E" passed here appears nowhere. The lower-case
  // placeholder is filled, and one with another name stays.
  r.direct = true;
  r.command = "net stop @entityid@ @OTHER@";
  ASSERT_TRUE(ComposeCommand(r, "E", &out, &why));
  ASSERT_TRUE(FillEntityId(&out, "SRV1.db"));
  EXPECT_EQ(out, "net stop SRV1.db @OTHER@");

  r.direct = false;
  // Wrapping has to be on here, since the refusal is about the braces put around the command.
  for (const char* bad : {"a}b", "a{b", "say \"hi"}) {
    r.command = bad;
    EXPECT_FALSE(ComposeCommand(r, "E", &out, &why)) << bad;
    EXPECT_FALSE(why.empty());
  }
}

// What an agent reads back out of the wrapped command after the operator's values went in.
TEST(DynDlgCommand, OperatorValuesStayTheirOwnValues) {
  const char* typed[] = {"bob", "a;PASSWORD=x", "p,w", "{a}", "x{y}z", "", "at@sign@"};
  for (const char* v : typed) {
    SCOPED_TRACE(v);
    std::string text = "EXECUTECMD E;CMD={run};USER=@USER@;PASSWORD=@PASSWORD@;";
    std::string why;
    // The field is labelled "user" and fills @USER@, so case does not count in the match. Flags
    // left out of the braces keep their defaults.
    ASSERT_TRUE(FillFromFields(&text, {{"user", v}, {"PASSWORD", "pw"}}, &why)) << why;
    std::unique_ptr<TPARMLIST, int (*)(TPARMLIST*)> l(TSL_ParmAlloc(text.c_str()), TSL_ParmFree);
    // Four parameters are EXECUTECMD, CMD, USER and PASSWORD; a typed "a;PASSWORD=x" must not make
    // a fifth.
    EXPECT_EQ(TSL_ParmGetParmCount(l.get()), 4);
    EXPECT_EQ(TSL_ParmGetValCount(l.get(), "USER"), 1);
    char buf[256];
    // The length counts the zero, so "bob" gives 4. An empty input gives 1 and still counts as a
    // value, because it is sent as {}.
    EXPECT_EQ(TSL_ParmGetVal(l.get(), "USER", 0, buf, sizeof buf), static_cast<long>(std::strlen(v)) + 1);
    EXPECT_STREQ(buf, v);
    TSL_ParmGetVal(l.get(), "PASSWORD", 0, buf, sizeof buf);
    EXPECT_STREQ(buf, "pw");
  }
}

TEST(DynDlgCommand, ValuesThatWouldBreakTheirBracesAreRefused) {
  const std::string before = "EXECUTECMD E;CMD={run};USER=@USER@;PASSWORD=@PASSWORD@;";
  const struct {
    std::vector<Field> fields;
    const char* reason;
  } cases[] = {
      {{{"USER", "bob"}, {"PASSWORD", "x};DROP={"}}, "PASSWORD"},
      {{{"USER", "a}"}}, "USER"},
      {{{"USER", "say \"hi"}}, "USER"},
      {{{"USER", std::string(1023, 'u')}}, "too long"},
  };
  for (const auto& c : cases) {
    std::string text = before, why;
    EXPECT_FALSE(FillFromFields(&text, c.fields, &why));
    EXPECT_EQ(text, before);
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
  // A field no placeholder names is not looked at; a placeholder no field names stays.
  std::string text = "run @USER@ @HOST@", why;
  // 1022 characters are accepted where 1023 were refused above, which fixes the limit from both
  // sides. The unpaired brace in OTHER does no harm because its value is not needed.
  ASSERT_TRUE(FillFromFields(&text, {{"USER", std::string(1022, 'u')}, {"OTHER", "x}"}}, &why)) << why;
  EXPECT_EQ(text, "run {" + std::string(1022, 'u') + "} @HOST@");
}

}  // namespace
