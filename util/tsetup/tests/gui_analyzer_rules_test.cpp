// Carrying analyzer rules over between databases that the real configuration tool made from
// text, read back with its unload: applied rules moved from the old layout to their entity,
// the factory and user-defined rules of the rule library by entity type, the questions
// answered Yes and No, every failure a test can bring about, and values and name lists
// longer than the buffers they were once read into.
#include <cstdio>
#include <string>
#include <vector>

#include "tsetup_fixture.h"
#include "vzk/ui/notifier.h"

namespace {

using namespace tsetup_test;

constexpr uint32_t kQuestion = vzk::ui::kMbYesNo | vzk::ui::kMbIconQuestion;
// Any text will do as the label, but a null or empty one is refused with -1.
constexpr const char* kLabel = "Carrying over";

// The target's entries below key after a copy, and those that an expected text loads.
std::string Expected(const TempDir& dir, const std::string& text, const std::string& key) {
  // The counter gives each expected database its own file name, as one test may ask for several in
  // the same folder.
  static int n = 0;
  // The expected text goes through the real tool as well, in and out again. Both sides then have
  // the tool's order and its key lines, and a plain string comparison is enough.
  return Unload(MakeDb(dir, "expected" + std::to_string(n++) + ".cfg", text), key);
}

// A rule of the library with every text it needs; editable and data only when given.
std::string LibraryRule(const std::string& rule, const std::string& type, const char* editable, const char* data,
                        const std::string& message = "msg") {
  const std::string p = "ANALYZER/RULES/" + rule;
  std::string t = p + ",ENTTYPE,STRING," + type + "\n" + p + ",DECLARE,STRING,LIMIT=10;\n" + p +
                  ",DESCRIPTION,STRING,about " + rule + "\n" + p + ",COLLECTION,STRING,C1\n" + p +
                  ",WHERE,STRING,'A'.VALUE > @LIMIT@\n" + p + ",PERFORM,STRING,every 1 min\n" + p +
                  ",CONDITION,STRING,TRUE 1 OF 1\n" + p + ",EVENTID,STRING,E_" + rule + "\n" + p + ",MESSAGE,STRING," +
                  message + "\n";
  if (editable != nullptr) t += p + ",EDITABLE,LONG," + editable + "\n";
  // STDRULE and DATA come last. A test below cuts the text at STDRULE to get a rule whose copy
  // stopped after its texts, so the order of these lines matters.
  t += p + ",STDRULE,LONG,1\n";
  if (data != nullptr) t += p + ",DATA,STRING," + data + "\n";
  return t;
}

// The lines of one applied rule in the old layout.
std::string OldApplied(const std::string& entity, const std::string& rule, const char* active,
                       const std::string& declare) {
  const std::string p = "ANALYZER/ENTITIES/" + entity + "/RULES/" + rule;
  std::string t;
  // With active null the line is left out, which gives a rule that has only its Declare.
  if (active != nullptr) t += p + ",ACTIVE,LONG," + active + "\n";
  return t + p + ",DECLARE,STRING," + declare + "\n";
}

// The lines that a copy must leave for one rule. Here active may not be null, because the copy
// writes ACTIVE even when the source has none.
std::string NewApplied(const std::string& entity, const std::string& rule, const char* active,
                       const std::string& declare) {
  const std::string p = "ENTITIES/" + entity + "/RULES/" + rule;
  return p + ",ACTIVE,LONG," + active + "\n" + p + ",DECLARE,STRING," + declare + "\n";
}

// The entities that a target starts with. Several sources use the same text as their own list,
// against which the names of the old layout are looked up.
const char* kTargetEntities = "ENTITIES/ORACLE1,TYPE,LONG,6\nENTITIES/SYB2,TYPE,LONG,1\n";

// Each ENTITY key of the old layout says in NAME whose rules it holds. The name may match a listed
// entity whole or from one of its dots on: QORA.ORACLE1 leads to ORACLE1, SRV.QORA.SYB2 to SYB2,
// and syb2 matches without regard to case.
TEST(TsetupAppliedRules, EachAppliedEntityIsFoundByItsNameOrItsEndAndItsRulesGoBelowIt) {
  TempDir dir;
  testkit::UiRecorder ui;
  // 3,008 characters in all, so a value that was cut on the way would show in the comparison.
  const std::string longDeclare = "TEXT={" + std::string(3000, 'x') + "};";
  const std::string source = MakeDb(
      dir, "old.cfg",
      std::string("ENTITIES/ORACLE1,TYPE,LONG,6\nENTITIES/SYB2,TYPE,LONG,1\n") +
          // After its first ".": ORACLE1, the first listed entity.
          "ANALYZER/ENTITIES/ENTITY01,NAME,STRING,QORA.ORACLE1\n" + OldApplied("ENTITY01", "R1", "1", "LIMIT=90;") +
          OldApplied("ENTITY01", "LONG1", "0", longDeclare) +
          // The second listed entity, named in lower case, its rule without Active.
          "ANALYZER/ENTITIES/ENTITY02,NAME,STRING,syb2\n" + OldApplied("ENTITY02", "r2", nullptr, "") +
          // After its second ".".
          "ANALYZER/ENTITIES/ENTITY03,NAME,STRING,SRV.QORA.SYB2\n" + OldApplied("ENTITY03", "R3", "1", "A=1;") +
          // An entity without rules.
          "ANALYZER/ENTITIES/ENTITY04,NAME,STRING,ORACLE1\n" +
          // Not of the old layout's names.
          "ANALYZER/ENTITIES/ENTITY10,NAME,STRING,ORACLE1\n" + OldApplied("ENTITY10", "R10", "1", "X=1;") +
          "ANALYZER/ENTITIES/OTHER,NAME,STRING,ORACLE1\n" + OldApplied("OTHER", "R11", "1", "X=1;"));
  const std::string target = MakeDb(dir, "new.cfg", kTargetEntities);
  ASSERT_EQ(T_PutAnalyzerRulesUnderEntity(nullptr, kLabel, source.c_str(), target.c_str()), 0);
  // R2 had no ACTIVE and is expected with 0, and its empty Declare is still written. R10 and R11
  // must be missing, since ENTITY10 and OTHER are passed over even though their names lead to a
  // listed entity.
  EXPECT_EQ(Unload(target, "ENTITIES"),
            Expected(dir,
                     kTargetEntities + NewApplied("ORACLE1", "R1", "1", "LIMIT=90;") +
                         NewApplied("ORACLE1", "LONG1", "0", longDeclare) + NewApplied("SYB2", "R2", "0", "") +
                         NewApplied("SYB2", "R3", "1", "A=1;"),
                     "ENTITIES"));
  EXPECT_TRUE(ui.boxes.empty());
  // The source is as it was.
  EXPECT_TRUE(Has(Unload(source), "ANALYZER/ENTITIES/ENTITY10/RULES/R10,ACTIVE,LONG,1\n"));

  // Nothing of the old layout: nothing to do, and no ENTITIES needed.
  const std::string none = MakeDb(dir, "none.cfg", "OPTIONS,X,LONG,1\n");
  EXPECT_EQ(T_PutAnalyzerRulesUnderEntity(nullptr, kLabel, none.c_str(), target.c_str()), 0);
}

// ENTITY02 and ENTITY03 are damaged and stand between two good entries. R1 is therefore copied in
// each run, while R4 arrives only if both questions are answered Yes.
TEST(TsetupAppliedRules, YesSkipsADamagedEntryAndNoStopsWithWhatWasCopied) {
  TempDir dir;
  const std::string source =
      MakeDb(dir, "old.cfg",
             std::string(kTargetEntities) + "ANALYZER/ENTITIES/ENTITY01,NAME,STRING,ORACLE1\n" +
                 OldApplied("ENTITY01", "R1", "1", "A=1;") +
                 // No Name.
                 OldApplied("ENTITY02", "R2", "1", "B=2;") +
                 // An entity the source does not list.
                 "ANALYZER/ENTITIES/ENTITY03,NAME,STRING,QORX.NOSUCH\n" + OldApplied("ENTITY03", "R3", "1", "C=3;") +
                 "ANALYZER/ENTITIES/ENTITY04,NAME,STRING,SYB2\n" + OldApplied("ENTITY04", "R4", "1", "D=4;"));
  const std::string nameQuestion =
      "Name not found for ANALYZER/ENTITIES/ENTITY02.\n\nDo you wish to continue copying applied rules?";
  const std::string entityQuestion =
      "Analyzer entity QORX.NOSUCH not found for ANALYZER/ENTITIES/ENTITY03.\n\nDo you wish to continue copying "
      "applied rules?";
  const std::string first = NewApplied("ORACLE1", "R1", "1", "A=1;");
  struct Case {
    std::vector<int> answers;
    int32_t result;
    std::vector<std::string> questions;
    std::string copied;
  };
  // The code tells at which question the copy stopped: -9 for the missing name, -10 for the entity
  // that is not listed. Two Yes answers end in 0 although two entries were left out.
  const Case cases[] = {
      {{vzk::ui::kIdYes, vzk::ui::kIdYes}, 0, {nameQuestion, entityQuestion}, first + NewApplied("SYB2", "R4", "1", "D=4;")},
      {{vzk::ui::kIdNo}, -9, {nameQuestion}, first},
      {{vzk::ui::kIdYes, vzk::ui::kIdNo}, -10, {nameQuestion, entityQuestion}, first},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    // A recorder for each run, so that boxes and answers of the run before do not count.
    testkit::UiRecorder ui;
    ui.answers.assign(c.answers.begin(), c.answers.end());
    const std::string target = MakeDb(dir, "new" + std::to_string(n++) + ".cfg", kTargetEntities);
    EXPECT_EQ(T_PutAnalyzerRulesUnderEntity(nullptr, kLabel, source.c_str(), target.c_str()), c.result);
    // This must stop the test when it fails, because the loop below indexes both lists by the
    // number of questions.
    ASSERT_EQ(ui.boxes.size(), c.questions.size());
    for (size_t i = 0; i < c.questions.size(); ++i) {
      EXPECT_EQ(ui.boxes[i].text, c.questions[i]);
      EXPECT_EQ(ui.boxes[i].caption, "Setup");
      EXPECT_EQ(ui.boxes[i].flags, kQuestion);
    }
    EXPECT_EQ(Unload(target, "ENTITIES"), Expected(dir, kTargetEntities + c.copied, "ENTITIES"));
  }
}

// One recorder covers the whole test, and its last line checks that none of these failures showed
// a box: questions are for damaged entries, while failures are told by the code alone.
TEST(TsetupAppliedRules, FailuresGiveTheirCodesAndAFailedDeclareRemovesOnlyItsRule) {
  TempDir dir;
  testkit::UiRecorder ui;
  const std::string good = MakeDb(dir, "good.cfg",
                                  std::string(kTargetEntities) + "ANALYZER/ENTITIES/ENTITY01,NAME,STRING,ORACLE1\n" +
                                      OldApplied("ENTITY01", "R1", "1", "A=1;") +
                                      OldApplied("ENTITY01", "R2", "1", "B=2;") +
                                      OldApplied("ENTITY01", "R3", "1", "C=3;"));
  const std::string target = MakeDb(dir, "new.cfg", kTargetEntities);
  const std::string nowhere = dir / "no/such/folder/x.cfg";
  const std::string s = good, t = target;
  struct Case {
    const char* label;
    std::string source, target;
    int32_t result;
  };
  // The codes follow the order of the checks: label -1, source -2, target -3, then -4 for a source
  // and -5 for a target that cannot be opened.
  const Case args[] = {
      {nullptr, s, t, -1}, {"", s, t, -1}, {kLabel, "", t, -2}, {kLabel, s, "", -3},
      {kLabel, nowhere, t, -4}, {kLabel, s, nowhere, -5},
  };
  for (const Case& c : args) {
    SCOPED_TRACE(c.result);
    // An empty source in the table is passed as null, while an empty target goes in as it is, so
    // both kinds of missing path are met.
    EXPECT_EQ(T_PutAnalyzerRulesUnderEntity(nullptr, c.label, c.source.empty() ? nullptr : c.source.c_str(),
                                            c.target.c_str()),
              c.result);
  }
  EXPECT_EQ(T_PutAnalyzerRulesUnderEntity(nullptr, kLabel, s.c_str(), ""), -3);

  // The old layout without the source's ENTITIES.
  const std::string noEntities =
      MakeDb(dir, "noent.cfg", "ANALYZER/ENTITIES/ENTITY01,NAME,STRING,ORACLE1\n" + OldApplied("ENTITY01", "R1", "1", "A=1;"));
  // There are applied rules but no list to look their entities up in, which is an error; a source
  // without applied rules gave 0 in the first test.
  EXPECT_EQ(T_PutAnalyzerRulesUnderEntity(nullptr, kLabel, noEntities.c_str(), t.c_str()), -8);
  // A rule without Declare, and one whose Active is no number.
  for (const std::string& broken :
       {std::string("ANALYZER/ENTITIES/ENTITY01/RULES/R1,ACTIVE,LONG,1\n"),
        std::string("ANALYZER/ENTITIES/ENTITY01/RULES/R1,ACTIVE,STRING,yes\nANALYZER/ENTITIES/ENTITY01/RULES/R1,DECLARE,STRING,A=1;\n")}) {
    // The length of the text only serves to give the two databases different names.
    const std::string src = MakeDb(dir, "broken" + std::to_string(broken.size()) + ".cfg",
                                   std::string(kTargetEntities) + "ANALYZER/ENTITIES/ENTITY01,NAME,STRING,ORACLE1\n" + broken);
    EXPECT_EQ(T_PutAnalyzerRulesUnderEntity(nullptr, kLabel, src.c_str(), t.c_str()), -12) << broken;
  }
  // The target was passed to the failing calls above and still holds just its two entities, so
  // none of them left a partial rule behind.
  EXPECT_EQ(Unload(t, "ENTITIES"), Expected(dir, kTargetEntities, "ENTITIES"));

  // R2's Declare cannot be written (the target holds a key of that name): R2 goes, R1 stays,
  // R3 is not reached.
  const std::string keyed = MakeDb(dir, "keyed.cfg", std::string(kTargetEntities) +
                                                         "ENTITIES/ORACLE1/RULES/R2/DECLARE,PART,LONG,1\n");
  EXPECT_EQ(T_PutAnalyzerRulesUnderEntity(nullptr, kLabel, s.c_str(), keyed.c_str()), -13);
  // The removal takes the whole R2 key, with the DECLARE key and its PART entry that were there
  // before the copy.
  EXPECT_EQ(Unload(keyed, "ENTITIES"),
            Expected(dir, kTargetEntities + NewApplied("ORACLE1", "R1", "1", "A=1;"), "ENTITIES"));
  // Its Active cannot be written: the rule's other entries stay as they were.
  const std::string keyedActive = MakeDb(dir, "keyed2.cfg", std::string(kTargetEntities) +
                                                                "ENTITIES/ORACLE1/RULES/R2/ACTIVE,PART,LONG,1\n");
  EXPECT_EQ(T_PutAnalyzerRulesUnderEntity(nullptr, kLabel, s.c_str(), keyedActive.c_str()), -13);
  // Here the planted key is still there and R2 has no Declare: the copy stops at the failed Active
  // without removing anything. R1 was finished before and stays.
  EXPECT_EQ(Unload(keyedActive, "ENTITIES"),
            Expected(dir,
                     kTargetEntities + std::string("ENTITIES/ORACLE1/RULES/R2/ACTIVE,PART,LONG,1\n") +
                         NewApplied("ORACLE1", "R1", "1", "A=1;"),
                     "ENTITIES"));
  EXPECT_TRUE(ui.boxes.empty());
}

TEST(TsetupAppliedRules, ListsLongerThanTheirOldBuffersAreReadWhole) {
  TempDir dir;
  testkit::UiRecorder ui;
  // 60 rules of 200-character names: a name list of over 12,000 bytes.
  std::string old = std::string(kTargetEntities) + "ANALYZER/ENTITIES/ENTITY01,NAME,STRING,ORACLE1\n";
  std::string expected = kTargetEntities;
  for (int i = 0; i < 60; ++i) {
    char name[210];
    // "RULE_" and 195 digits make 200 characters, which fit into the 210 bytes with the ending
    // zero.
    std::snprintf(name, sizeof name, "RULE_%0195d", i);
    old += OldApplied("ENTITY01", name, "1", "N=" + std::to_string(i) + ";");
    expected += NewApplied("ORACLE1", name, "1", "N=" + std::to_string(i) + ";");
  }
  const std::string source = MakeDb(dir, "old.cfg", old);
  const std::string target = MakeDb(dir, "new.cfg", kTargetEntities);
  ASSERT_EQ(T_PutAnalyzerRulesUnderEntity(nullptr, kLabel, source.c_str(), target.c_str()), 0);
  // The names differ only in their last digits, so a shortened list would lose rules and shortened
  // names would fall together; either shows here.
  EXPECT_EQ(Unload(target, "ENTITIES"), Expected(dir, expected, "ENTITIES"));
}

// The type asked for is ORACLE8. A rule is chosen when its own type is the beginning of that, in
// any case: ORACLE, oracle, ORACLE8 and the empty type are, but ORACLE9, ORACLE8X and SYBASE are
// not. EDITABLE then decides between the exports: 0 or missing makes a factory rule, 1 or -1 a
// user-defined one.
TEST(TsetupLibraryRules, FactoryAndUserRulesOfTheTypeAreCopiedWithTheirValuesWhole) {
  TempDir dir;
  testkit::UiRecorder ui;
  const std::string longMessage = std::string(2500, 'm');
  const std::string f1 = LibraryRule("F1", "ORACLE", nullptr, "K=1;", longMessage);  // Editable missing
  const std::string f2 = LibraryRule("F2", "ORACLE8", "0", nullptr);                 // no Data
  const std::string any = LibraryRule("ANY1", "", "0", nullptr);                     // every type
  const std::string u1 = LibraryRule("U1", "oracle", "1", "U=1;");
  const std::string u2 = LibraryRule("U2", "ORACLE", "-1", nullptr);
  const std::string others = LibraryRule("S1", "SYBASE", "0", nullptr) + LibraryRule("O9", "ORACLE9", "0", nullptr) +
                             LibraryRule("LONGER", "ORACLE8X", "1", nullptr);
  const std::string source = MakeDb(dir, "old.cfg", f1 + f2 + any + u1 + u2 + others);
  // The target already has a rule and a value of its own below ANALYZER, and both must survive the
  // copy.
  const std::string kept = "ANALYZER/RULES/NEW1,ENTTYPE,STRING,ORACLE\nANALYZER,SLEEP,LONG,5\n";
  struct Case {
    // The two exports have the same parameters, so one loop can run either through this pointer.
    int32_t (*copy)(void*, const char*, const char*, const char*, const char*);
    std::string copied;
  };
  const Case cases[] = {
      // A missing Editable is written as 0.
      {T_CopyFactoryAnalyzerRules, LibraryRule("F1", "ORACLE", "0", "K=1;", longMessage) + f2 + any},
      {T_CopyUserDefinedAnalyzerRules, u1 + u2},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    const std::string target = MakeDb(dir, "new" + std::to_string(n++) + ".cfg", kept);
    ASSERT_EQ(c.copy(nullptr, kLabel, source.c_str(), target.c_str(), "ORACLE8"), 0);
    EXPECT_EQ(Unload(target, "ANALYZER"), Expected(dir, kept + c.copied, "ANALYZER"));
  }
  EXPECT_TRUE(ui.boxes.empty());
  // A source without a rule library: nothing to do.
  const std::string none = MakeDb(dir, "none.cfg", "OPTIONS,X,LONG,1\n");
  const std::string target = MakeDb(dir, "empty.cfg", kept);
  EXPECT_EQ(T_CopyFactoryAnalyzerRules(nullptr, kLabel, none.c_str(), target.c_str(), "ORACLE8"), 0);
  EXPECT_EQ(Unload(target, "ANALYZER"), Expected(dir, kept, "ANALYZER"));
}

// The rule without a type stands after A1 and before C1 and U1. A No there leaves the factory copy
// with A1 alone and the user-defined copy with nothing, since U1 is not reached.
TEST(TsetupLibraryRules, AMissingTypeIsAskedAboutAndFailuresGiveTheirCodes) {
  TempDir dir;
  const std::string noType = "ANALYZER/RULES/B_NOTYPE,DECLARE,STRING,X=1;\n";
  const std::string source =
      MakeDb(dir, "old.cfg", LibraryRule("A1", "NUV", "0", nullptr) + noType + LibraryRule("C1", "NUV", "0", nullptr) +
                                 LibraryRule("U1", "NUV", "1", nullptr));
  // The text stops before the words in which the two exports differ; each case adds its own
  // ending.
  const std::string question = "Type not found for ANALYZER/RULES/B_NOTYPE.\n\nDo you wish to continue copying ";
  struct Case {
    int32_t (*copy)(void*, const char*, const char*, const char*, const char*);
    int answer;
    int32_t result;
    std::string ending;
    std::string copied;
  };
  const Case cases[] = {
      {T_CopyFactoryAnalyzerRules, vzk::ui::kIdYes, 0, "factory rules?",
       LibraryRule("A1", "NUV", "0", nullptr) + LibraryRule("C1", "NUV", "0", nullptr)},
      {T_CopyFactoryAnalyzerRules, vzk::ui::kIdNo, -8, "factory rules?", LibraryRule("A1", "NUV", "0", nullptr)},
      {T_CopyUserDefinedAnalyzerRules, vzk::ui::kIdYes, 0, "user defined rules?", LibraryRule("U1", "NUV", "1", nullptr)},
      {T_CopyUserDefinedAnalyzerRules, vzk::ui::kIdNo, -8, "user defined rules?", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    testkit::UiRecorder ui;
    ui.answers = {c.answer};
    const std::string target = MakeDb(dir, "new" + std::to_string(n++) + ".cfg", "OPTIONS,X,LONG,1\n");
    EXPECT_EQ(c.copy(nullptr, kLabel, source.c_str(), target.c_str(), "NUV"), c.result);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, question + c.ending);
    EXPECT_EQ(ui.boxes[0].caption, "Setup");
    EXPECT_EQ(ui.boxes[0].flags, kQuestion);
    // When no rule was copied, the unload of ANALYZER must be empty.
    EXPECT_EQ(Unload(target, "ANALYZER"), c.copied.empty() ? "" : Expected(dir, c.copied, "ANALYZER"));
  }

  testkit::UiRecorder ui;
  const std::string good = MakeDb(dir, "good.cfg", LibraryRule("A1", "NUV", "0", nullptr) +
                                                       LibraryRule("B1", "NUV", "0", "D=1;") +
                                                       LibraryRule("C1", "NUV", "0", nullptr));
  const std::string t = MakeDb(dir, "t.cfg", "OPTIONS,X,LONG,1\n");
  const std::string nowhere = dir / "no/such/folder/x.cfg";
  struct Args {
    const char* label;
    const char* source;
    const char* target;
    const char* type;
    int32_t result;
  };
  // The type is an argument more than for the applied rules and takes -4, so a source and a target
  // that cannot be opened move on to -5 and -6.
  const Args args[] = {
      {nullptr, good.c_str(), t.c_str(), "NUV", -1}, {"", good.c_str(), t.c_str(), "NUV", -1},
      {kLabel, "", t.c_str(), "NUV", -2},             {kLabel, good.c_str(), nullptr, "NUV", -3},
      {kLabel, good.c_str(), t.c_str(), "", -4},      {kLabel, good.c_str(), t.c_str(), nullptr, -4},
      {kLabel, nowhere.c_str(), t.c_str(), "NUV", -5}, {kLabel, good.c_str(), nowhere.c_str(), "NUV", -6},
  };
  for (const Args& a : args) {
    // Each line is tried with both exports, which must give the same code.
    for (auto copy : {T_CopyFactoryAnalyzerRules, T_CopyUserDefinedAnalyzerRules})
      EXPECT_EQ(copy(nullptr, a.label, a.source, a.target, a.type), a.result) << a.result;
  }
  // None of the refused calls wrote to the target they were given.
  EXPECT_EQ(Unload(t, "ANALYZER"), "");

  // A chosen rule without its Where.
  std::string noWhere = LibraryRule("A1", "NUV", "0", nullptr);
  // The second argument of erase is a length, hence the difference: the cut runs from the start of
  // the WHERE line to the start of PERFORM, the line that LibraryRule puts next. The rest of the
  // rule stays whole, so only the missing Where can cause the failure.
  noWhere.erase(noWhere.find("ANALYZER/RULES/A1,WHERE"), noWhere.find("ANALYZER/RULES/A1,PERFORM") -
                                                              noWhere.find("ANALYZER/RULES/A1,WHERE"));
  const std::string broken = MakeDb(dir, "broken.cfg", noWhere);
  EXPECT_EQ(T_CopyFactoryAnalyzerRules(nullptr, kLabel, broken.c_str(), t.c_str(), "NUV"), -9);
  // The rule has its other texts, yet nothing of it may be left in the target.
  EXPECT_EQ(Unload(t, "ANALYZER"), "");

  // Writes that fail (the target holds a key where a value goes): a failed text or Data
  // removes the rule, a failed Editable leaves what was written; the rules before stay.
  struct Blocked {
    std::string in;
    std::string left;
  };
  const Blocked blocked[] = {
      {"ANALYZER/RULES/B1/MESSAGE,PART,LONG,1\n", ""},
      {"ANALYZER/RULES/B1/DATA,PART,LONG,1\n", ""},
  };
  for (const Blocked& b : blocked) {
    const std::string keyed = MakeDb(dir, "keyed" + std::to_string(n++) + ".cfg", b.in);
    // B1 is the rule that meets the planted key. A1 was finished before it and stays, C1 is not
    // reached, and the removal of B1 takes the planted key along.
    EXPECT_EQ(T_CopyFactoryAnalyzerRules(nullptr, kLabel, good.c_str(), keyed.c_str(), "NUV"), -10) << b.in;
    EXPECT_EQ(Unload(keyed, "ANALYZER"), Expected(dir, LibraryRule("A1", "NUV", "0", nullptr), "ANALYZER")) << b.in;
  }
  const std::string keyedEditable = MakeDb(dir, "keyed_e.cfg", "ANALYZER/RULES/B1/EDITABLE,PART,LONG,1\n");
  EXPECT_EQ(T_CopyFactoryAnalyzerRules(nullptr, kLabel, good.c_str(), keyedEditable.c_str(), "NUV"), -10);
  std::string b1Texts = LibraryRule("B1", "NUV", nullptr, nullptr);
  // The failed Editable ends the copy after the texts, so STDRULE and everything behind it is cut
  // from the expected rule. The expected DATA is missing too, although the source's B1 has one.
  b1Texts.erase(b1Texts.find("ANALYZER/RULES/B1,STDRULE"));
  EXPECT_EQ(Unload(keyedEditable, "ANALYZER"),
            Expected(dir,
                     "ANALYZER/RULES/B1/EDITABLE,PART,LONG,1\n" + LibraryRule("A1", "NUV", "0", nullptr) + b1Texts,
                     "ANALYZER"));
  EXPECT_TRUE(ui.boxes.empty());
}

TEST(TsetupLibraryRules, ALibraryLongerThanItsOldBufferIsReadWhole) {
  TempDir dir;
  testkit::UiRecorder ui;
  // 110 rules of 200-character names: a name list of over 22,000 bytes.
  std::string text;
  for (int i = 0; i < 110; ++i) {
    char name[210];
    // "LIB_" and 196 digits again make 200 characters, within the 210 bytes.
    std::snprintf(name, sizeof name, "LIB_%0196d", i);
    text += LibraryRule(name, "NUV", "0", nullptr);
  }
  const std::string source = MakeDb(dir, "old.cfg", text);
  const std::string target = MakeDb(dir, "new.cfg", "OPTIONS,X,LONG,1\n");
  ASSERT_EQ(T_CopyFactoryAnalyzerRules(nullptr, kLabel, source.c_str(), target.c_str(), "NUV"), 0);
  // The source holds nothing but factory rules of the type asked for, each with EDITABLE 0, so a
  // complete copy makes the two ANALYZER trees equal and the source can serve as the expected
  // result.
  EXPECT_EQ(Unload(target, "ANALYZER"), Unload(source, "ANALYZER"));
}

}  // namespace
