// The examples of docs/nuv-languages.md read as the page says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "nuvlang/action_stmt.h"
#include "nuvlang/col_expr.h"
#include "nuvlang/collection_stmt.h"
#include "nuvlang/line_expr.h"
#include "nuvlang/stmt_sets.h"
#include "testkit/column_table.h"
#include "tsl/status.h"

namespace {

// Cuts the examples out of the documentation page by their textual markers, runs them through the
// real parsers and evaluators, and compares the outcome with values written by hand here. The
// helpers read the page afresh through PageLines on each call, so the tests share no page data.
// The page's layout is therefore part of what is tested: a reworded marker or an added block
// changes the counts each test asserts before it indexes. A page that cannot be opened gives no
// lines, and those same counts fail. Tests that check the status count reset it first.
std::vector<std::string> PageLines() {
  std::ifstream in(std::string(VZK_SOURCE_DIR) + "/docs/nuv-languages.md");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The example blocks of the page (indented, after a line that ends in ":") that begin with
// the word; the syntax blocks follow headings.
std::vector<std::string> Blocks(const std::string& word) {
  std::vector<std::string> blocks;
  const std::vector<std::string> lines = PageLines();
  // Starting at 2 keeps lines[i - 2] inside the vector, and a page of fewer than three lines
  // yields no block.
  for (size_t i = 2; i < lines.size(); ++i) {
    // The word is matched as a prefix only. The line two above is tested for being empty before
    // back() is called on it, since back() on an empty string is undefined.
    if (lines[i].rfind("    " + word, 0) != 0 || !lines[i - 1].empty() || lines[i - 2].empty() ||
        lines[i - 2].back() != ':')
      continue;
    std::string block;
    // This advances the outer index past the block. Only the four-character indent is removed, so
    // deeper indentation survives, and every line gets its newline back, the last one included. A
    // blank line ends the block.
    for (; i < lines.size() && lines[i].rfind("    ", 0) == 0; ++i) block += lines[i].substr(4) + "\n";
    blocks.push_back(block);
  }
  return blocks;
}

// The rows of the examples table: condition and statements, without their backticks.
std::vector<std::pair<std::string, std::string>> ExampleRows() {
  std::vector<std::pair<std::string, std::string>> rows;
  bool inExamples = false;
  for (const std::string& l : PageLines()) {
    if (l.rfind("Examples (a condition", 0) == 0) inExamples = true;
    // The flag is not cleared again, so every later table row on the page that starts with a
    // backticked cell is collected too.
    if (!inExamples || l.rfind("| `", 0) != 0) continue;
    // The first two backticks enclose the condition and the next two the statements. In "| `LINENO
    // = 1` | ..." a is 2 and b is 13, so the cell is the 10 characters from index 3.
    const size_t a = l.find('`'), b = l.find('`', a + 1), c = l.find('`', b + 1), d = l.find('`', c + 1);
    rows.emplace_back(l.substr(a + 1, b - a - 1), l.substr(c + 1, d - c - 1));
  }
  return rows;
}

// The conditions of the column expression examples, without their backticks.
std::vector<std::string> ColumnExamples() {
  std::vector<std::string> rows;
  bool in = false;
  for (const std::string& l : PageLines()) {
    if (l.rfind("Column expression examples", 0) == 0) in = true;
    // Blank lines between the heading and its table are passed over because no row has been
    // collected yet; the first blank line after a row ends the table.
    if (in && l.empty() && !rows.empty()) break;
    if (!in || l.rfind("| `", 0) != 0) continue;
    const size_t a = l.find('`'), b = l.find('`', a + 1);
    rows.push_back(l.substr(a + 1, b - a - 1));
  }
  return rows;
}

TEST(DocsExamples, CollectionCommands) {
  const std::vector<std::string> scripts = Blocks("EXEC"), logs = Blocks("PATH"), groups = Blocks("APPNAME");
  ASSERT_EQ(scripts.size(), 1u);
  ASSERT_EQ(logs.size(), 1u);
  ASSERT_EQ(groups.size(), 1u);
  TSL_ResetStatus(0);
  TNUV_SCRIPTDEF* s = nullptr;
  ASSERT_EQ(TNUV_ParseScriptStatement(scripts[0].c_str(), &s), 0) << scripts[0];
  EXPECT_EQ(s->entries[0].commandLine, "/usr/bin/df -k");
  EXPECT_EQ(s->entries[0].scriptName, "space");
  ASSERT_EQ(s->entries[0].blocks.size(), 2u);
  // The block's texts are what the line expressions read.
  const char* df[] = {"Filesystem 1K-blocks Used Available Use% Mounted", "/dev/sda1 100 95 5 95% /data"};
  TLINEEXPR_SCRIPTRESULT r{};
  EXPECT_EQ(TLINEEXPR_EvalScriptCondition(df, 2, 0, 2, s->entries[0].blocks[0].condition.c_str()), 1);
  EXPECT_EQ(TLINEEXPR_EvalScriptCondition(df, 2, 0, 1, s->entries[0].blocks[0].condition.c_str()), 0);
  // The assignments run one at a time into the same record, so r ends up holding the results of
  // all of them.
  for (const std::string& a : s->entries[0].blocks[0].assignments)
    EXPECT_EQ(TLINEEXPR_EvalScriptResult(df, 2, 0, 2, &r, a.c_str()), 0) << a;
  EXPECT_STREQ(r.RESULTSTR1, "/data");
  EXPECT_EQ(r.RESULTNUM1, 95);
  TNUV_FreeScriptDef(&s);

  TNUV_LOGFILEDEF* l = nullptr;
  ASSERT_EQ(TNUV_ParseLogFileStatement(logs[0].c_str(), &l), 0) << logs[0];
  EXPECT_EQ(l->entries[0].path, "/var/log/syslog");
  EXPECT_EQ(l->entries[0].position, 1);
  const char* line[] = {"kernel: I/O ERROR on sdb"};
  EXPECT_EQ(TLINEEXPR_EvalLogCondition(line, 1, 1, l->entries[0].blocks[0].condition.c_str()), 1);
  TNUV_FreeLogFileDef(&l);

  TNUV_PROCMONDEF* p = nullptr;
  ASSERT_EQ(TNUV_ParseProcMonStatement(groups[0].c_str(), &p), 0) << groups[0];
  ASSERT_EQ(p->entries[0].blocks.size(), 2u);
  char name[64] = "";
  EXPECT_EQ(TNUV_ProcessGroupName(p->entries[0].blocks[0].assignments[0].c_str(), name), 0);
  EXPECT_STREQ(name, "SQL servers");
  EXPECT_EQ(p->entries[0].blocks[1].condition, "User = 'postgres'");
  TNUV_FreeProcMonDef(&p);
  EXPECT_EQ(TSL_GetStatusCount(), 0);
}

TEST(DocsExamples, ColumnExpressions) {
  const std::vector<std::string> rows = ColumnExamples();
  ASSERT_EQ(rows.size(), 3u);
  testkit::ColumnTable t({{"Pid", TSL_TYPE_LONG, 4},
                          {"PPid", TSL_TYPE_LONG, 4},
                          {"MemSizeK", TSL_TYPE_LONG, 4},
                          {"CPUSecs", TSL_TYPE_DOUBLE, 8},
                          {"User", TSL_TYPE_STRING, 64},
                          {"Command", TSL_TYPE_STRING, 64}});
  t.AddRow({1, 0, 9000, 3.0, std::string("root"), std::string("/sbin/init")});
  t.AddRow({200, 1, 400000, 900.0, std::string("mysql"), std::string("/usr/sbin/mysqld")});
  t.AddRow({300, 1, 800, 0.5, std::string("postgres"), std::string("postgres: sql checkpointer")});
  t.AddRow({400, 1, 3000, 1.0, std::string("root"), std::string("/usr/sbin/sshd -D")});
  t.AddRow({500, 400, 2000, 0.5, std::string("root"), std::string("-bash")});
  // One list of row numbers per example, in the order of the page's table; reordering the table
  // there means reordering this.
  const std::vector<std::vector<int32_t>> expected = {{1}, {3}, {1}};
  TSL_ResetStatus(0);
  for (size_t i = 0; i < rows.size(); ++i) {
    int32_t* list = nullptr;
    const long n = TCOLEXPR_SelectRows(t.rows(), t.rowCount(), t.columns(), t.columnCount(), rows[i].c_str(), &list);
    // A negative answer must stop the test here, because list + n below would then point before
    // the list.
    ASSERT_GE(n, 0) << rows[i];
    EXPECT_EQ(std::vector<int32_t>(list, list + n), expected[i]) << rows[i];
    // The list is handed over to the caller, who releases it with free, once per expression.
    std::free(list);
  }
  EXPECT_EQ(TSL_GetStatusCount(), 0);
}

TEST(DocsExamples, CollectionFile) {
  const std::vector<std::string> blocks = Blocks("COLLECTION");
  ASSERT_EQ(blocks.size(), 1u);
  TSL_ENTITY entity{};
  TNUV_COLLDEF def;
  ASSERT_EQ(TNUV_ParseCollectionStatement(&def, &entity, blocks[0].c_str()), 0) << blocks[0];
  EXPECT_EQ(def.rowId, "DeviceID");
  // Stops the test before the next line dereferences an absent merge part.
  ASSERT_TRUE(def.merge);
  EXPECT_EQ(def.merge->derive, "ReadRate=Reads,RATE,;WriteRate=Writes,RATE,");
  // The newline is the one Blocks puts after each line of the example.
  EXPECT_EQ(def.command, "@DEVIO\n");
}

TEST(DocsExamples, ActionFile) {
  const std::vector<std::string> blocks = Blocks("ACTION");
  ASSERT_EQ(blocks.size(), 1u);
  TNUV_ACTIONDEF* a = nullptr;
  ASSERT_EQ(TNUV_ParseActionStatement(blocks[0].c_str(), &a), 0) << blocks[0];
  EXPECT_STREQ(a->name, "backup");
  EXPECT_STREQ(a->type, "OS");
  EXPECT_STREQ(a->description, "nightly copy of /data");
  EXPECT_STREQ(a->startVersion, "2.1");
  EXPECT_STREQ(a->endVersion, "5");
  EXPECT_STREQ(a->command, "/usr/bin/tar -cf /var/backups/data.tar /data");
  TNUV_FreeActionDef(&a);
}

TEST(DocsExamples, LineExpressions) {
  const auto rows = ExampleRows();
  // The first two rows are log examples and the third is a script example, so the order of the
  // table decides which evaluator each one meets.
  ASSERT_EQ(rows.size(), 3u);
  TSL_ResetStatus(0);
  const char* log[] = {"Jun 11 start", "Jun 11 ERROR disk /dev/sda1 full", "sshd login of root denied"};
  TLINEEXPR_LOGRESULT r{};
  EXPECT_EQ(TLINEEXPR_EvalLogCondition(log, 3, 2, rows[0].first.c_str()), 1);
  EXPECT_EQ(TLINEEXPR_EvalLogCondition(log, 3, 1, rows[0].first.c_str()), 0);
  EXPECT_EQ(TLINEEXPR_EvalLogResult(log, 3, 2, &r, rows[0].second.c_str()), 0);
  EXPECT_STREQ(r.ERRORTEXT, "Jun 11 ERROR disk /dev/sda1 full");
  EXPECT_EQ(TLINEEXPR_EvalLogCondition(log, 3, 3, rows[1].first.c_str()), 1);
  EXPECT_EQ(TLINEEXPR_EvalLogResult(log, 3, 3, &r, rows[1].second.c_str()), 0);
  EXPECT_STREQ(r.ERRORLEVEL, "high");
  EXPECT_STREQ(r.ERRORCODE, "sshd");

  const char* out[] = {"checking", "disk 91.5 percent"};
  TLINEEXPR_SCRIPTRESULT s{};
  EXPECT_EQ(TLINEEXPR_EvalScriptCondition(out, 2, 1, 2, rows[2].first.c_str()), 1);
  // Same text and same line as the check above, with only the exit status changed from 1 to 0, so
  // the example must depend on it.
  EXPECT_EQ(TLINEEXPR_EvalScriptCondition(out, 2, 0, 2, rows[2].first.c_str()), 0);
  EXPECT_EQ(TLINEEXPR_EvalScriptResult(out, 2, 1, 2, &s, rows[2].second.c_str()), 0);
  EXPECT_STREQ(s.RESULTSTR1, "disk");
  // 91.5 has an exact binary form, so comparing doubles with EXPECT_EQ is sound.
  EXPECT_EQ(s.RESULTNUM1, 91.5);
  EXPECT_EQ(TSL_GetStatusCount(), 0);
}

}  // namespace
