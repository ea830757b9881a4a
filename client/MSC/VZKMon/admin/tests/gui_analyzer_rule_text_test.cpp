// The two texts a rule keeps in a form of its own: the perform text split into its words,
// and the condition text read into its mode and ten fields and written back by the editor.
#include <gtest/gtest.h>

#include <string>

#include "vzkmon/analyzer_rule.h"
#include "vzkmon/analyzer_rule_dlg.h"

namespace {

// The bars keep empty fields visible: "-1||||||||||" is mode -1 followed by ten empty fields, and
// a value in the wrong field shows up as a shifted bar.
std::string Fields(int32_t mode, const CTarnConditionFields& f) {
  return std::to_string(mode) + "|" + f.setTrueFalse + "|" + f.setKind + "|" + f.setFor + "|" + f.setOf + "|" +
         f.setUnit + "|" + f.resetTrueFalse + "|" + f.resetKind + "|" + f.resetFor + "|" + f.resetOf + "|" +
         f.resetUnit;
}

TEST(RuleTextForms, SplitPerform) {
  // Three words are needed and later ones are ignored, so "EVERY 5 Minutes later" gives the same
  // unit as without "later". With fewer words the result is 0 and all three outputs are empty,
  // including the words that were there.
  const struct {
    const char* text;
    int ok;
    const char* words;  // first|value|unit
  } cases[] = {
      {"EVERY 10 Seconds", 1, "EVERY|10|Seconds"},
      {"EVERY 5 Minutes later", 1, "EVERY|5|Minutes"},
      {"EVERY 5", 0, "||"},
      {"EVERY", 0, "||"},
      {"", 0, "||"},
      {"EVERY  5 Hours", 1, "EVERY||5"},  // single blanks split: two give an empty value
  };
  for (const auto& c : cases) {
    // The outputs start as "x" so that a failed split has to clear them; leaving them untouched
    // would give "x|x|x" and not "||".
    std::string first = "x", value = "x", unit = "x";
    EXPECT_EQ(CTarnAnalyzerRule::SplitPerformText(c.text, &first, &value, &unit), c.ok) << c.text;
    EXPECT_EQ(first + "|" + value + "|" + unit, c.words) << c.text;
  }
  CTarnAnalyzerRule rule;
  // The member form splits the text stored in the rule, and has to agree with the static form
  // tested above.
  rule.SetPerform("EVERY 30 Hours");
  std::string first, value, unit;
  ASSERT_EQ(rule.SplitPerform(&first, &value, &unit), 1);
  EXPECT_EQ(value + " " + unit, "30 Hours");
}

TEST(RuleTextForms, ParseCondition) {
  // A text without SET is mode 0, SET alone is mode 1, and SET with RESET is mode 2. "3 OF 5"
  // fills the two counts and leaves the unit empty, while a time fills one count and the unit.
  // SEC, MIN and HOU are written out as Seconds, Minutes and Hours, and DAYS is refused. "@N@"
  // passes unchanged where a number could stand.
  const struct {
    const char* text;
    int ok;
    const char* fields;
  } cases[] = {
      {"TRUE 3 OF 5", 1, "0|TRUE|Occurence|3|5||||||"},
      {"SET TRUE FOR 10 Minutes", 1, "1|TRUE|Time|10||Minutes|||||"},
      {"SET FALSE 2 OF 4 TIMES RESET TRUE 30 SEC", 1, "2|FALSE|Occurence|2|4||TRUE|Time|30||Seconds"},
      {"set false 2 of 4 times reset true 30 sec", 1, "2|FALSE|Occurence|2|4||TRUE|Time|30||Seconds"},
      {"FALSE 7 HOURS", 1, "0|FALSE|Time|7||Hours|||||"},
      {"SET TRUE FOR @N@ MIN RESET FALSE FOR 1 HOU", 1, "2|TRUE|Time|@N@||Minutes|FALSE|Time|1||Hours"},
      {"", 0, "-1||||||||||"},
      {"MAYBE 3 OF 5", 0, "-1||||||||||"},
      {"SET 3 OF 5", 0, "-1||||||||||"},
      {"SET TRUE 3 PER 5", 0, "-1||||||||||"},
      {"SET TRUE 3 OF 5 RESET 1 OF 2", 0, "-1||||||||||"},
      {"SET TRUE 3 OF 5 RESET", 0, "-1||||||||||"},
      {"TRUE FOR 10 DAYS", 0, "-1||||||||||"},
  };
  for (const auto& c : cases) {
    // The mode and one field start with leftovers, so a refused text must reset them. "SET TRUE 3
    // OF 5 RESET" has a complete first half, yet it still leaves mode -1 and ten empty fields.
    int32_t mode = 9;
    CTarnConditionFields f;
    f.setFor = "stale";
    EXPECT_EQ(CTarnAnalyzerRule::ParseConditionText(c.text, &mode, &f), c.ok) << c.text;
    EXPECT_EQ(Fields(mode, f), c.fields) << c.text;
  }
}

// Every combination of the editor's condition controls gives a text that reads back as the
// same mode and fields.
TEST(RuleTextForms, BuildConditionReadsBackAsTheSameControls) {
  CTarnAnalyzerRuleDlg dlg;
  int combinations = 0;
  for (int mode = 0; mode <= 2; ++mode)
    for (const char* setTf : {"TRUE", "FALSE"})
      for (const char* setKind : {"Occurence", "Time"})
        for (const char* setUnit : {"Seconds", "Minutes", "Hours"})
          for (const char* resetTf : {"TRUE", "FALSE"})
            for (const char* resetKind : {"Occurence", "Time"})
              for (const char* resetUnit : {"Seconds", "Minutes", "Hours"}) {
                dlg.conditionMode = mode;
                CTarnConditionFields& c = dlg.cond;
                // Clearing first leaves the reset fields empty in modes 0 and 1, which is how the
                // parser returns them for a text without RESET.
                c = {};
                c.setTrueFalse = setTf;
                c.setKind = setKind;
                c.setFor = "3";
                // Only the fields that the kind uses are filled. The parser leaves the Of field
                // empty for a time and the unit empty for a count, so a leftover in either would
                // make the comparison fail.
                c.setOf = std::string(setKind) == "Occurence" ? "5" : "";
                c.setUnit = std::string(setKind) == "Time" ? setUnit : "";
                if (mode == 2) {
                  c.resetTrueFalse = resetTf;
                  c.resetKind = resetKind;
                  c.resetFor = "@P@";
                  c.resetOf = std::string(resetKind) == "Occurence" ? "2" : "";
                  c.resetUnit = std::string(resetKind) == "Time" ? resetUnit : "";
                }
                const std::string text = dlg.BuildCondition();
                int32_t readMode = -1;
                CTarnConditionFields read;
                ASSERT_EQ(CTarnAnalyzerRule::ParseConditionText(text, &readMode, &read), 1) << text;
                EXPECT_EQ(Fields(readMode, read), Fields(mode, c)) << text;
                ++combinations;
              }
  // The product is 432 passes and proves that no loop was skipped. Some passes repeat a text,
  // since the unit plays no part when the kind is Occurence.
  EXPECT_EQ(combinations, 3 * 2 * 2 * 3 * 2 * 2 * 3);
  // Reading back accepts any wording the parser understands, so the exact text is checked
  // separately: mode 0 writes no SET, and a time is written with FOR.
  dlg.conditionMode = 0;
  dlg.cond = {};
  dlg.cond.setTrueFalse = "TRUE";
  dlg.cond.setKind = "Time";
  dlg.cond.setFor = "10";
  dlg.cond.setUnit = "Minutes";
  EXPECT_EQ(dlg.BuildCondition(), "TRUE FOR 10 Minutes");
  // The editor holds just the value and the unit; BuildPerform supplies the leading EVERY that
  // SplitPerformText expects to find as the first word.
  dlg.performValue = "30";
  dlg.performUnit = "Seconds";
  EXPECT_EQ(dlg.BuildPerform(), "EVERY 30 Seconds");
}

}  // namespace
