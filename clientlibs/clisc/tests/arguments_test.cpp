// A script's ARGS text made into an argument vector: words first, then the context values
// and typed values inside their words.
#include "script_args.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tsl/parms.h"

namespace {

using clisc::ArgPiece;
using Words = std::vector<std::string>;

struct ParmsFree {
  void operator()(TPARMLIST* l) const { TSL_ParmFree(l); }
};
using Parms = std::unique_ptr<TPARMLIST, ParmsFree>;

struct Case {
  const char* what;
  std::string args;
  std::string context;
  Words prompts;  // as shown, "!" before a hidden one
  Words answers;
  Words words;
  std::string withContext;  // the text with the context values, the prompts as written
  std::string resolved;     // the text with everything in it, hidden answers as "*"
};

TEST(ClientScriptArguments, WordsFirstThenTheValuesInsideThem) {
  const Case cases[] = {
      {"a context value and a password prompt", "@ENTITY@ ?!Password?", "ENTITY=db1;", {"!Password"}, {"pw 1"},
       {"db1", "pw 1"}, "db1 ?!Password?", "db1 ****"},
      {"two question marks pass one", "a??b", "", {}, {}, {"a?b"}, "a??b", "a?b"},
      {"a question mark without its closing one stands", "a ?b c??d", "", {}, {}, {"a", "?b", "c??d"}, "a ?b c??d",
       "a ?b c??d"},
      {"after a prompt, an unclosed one", "?x? ?y", "", {"x"}, {"1"}, {"1", "?y"}, "?x? ?y", "1 ?y"},
      {"a prompt's text may hold blanks, quotes and \"??\"", "-p ?Say \"why\"???", "", {"Say \"why\"?"}, {"because"},
       {"-p", "because"}, "-p ?Say \"why\"???", "-p because"},
      {"a prompt shows the context values", "?Password for @ENTITY@?", "ENTITY=db1;", {"Password for db1"}, {"x"},
       {"x"}, "?Password for @ENTITY@?", "x"},
      {"double quotes group and are dropped", "\"two words\" x\"y z\"w \"\"", "", {}, {}, {"two words", "xy zw", ""},
       "\"two words\" x\"y z\"w \"\"", "\"two words\" x\"y z\"w \"\""},
      {"blanks of every kind separate", " a\tb\r\nc  ", "", {}, {}, {"a", "b", "c"}, " a\tb\r\nc  ", " a\tb\r\nc  "},
      {"an unknown placeholder stays", "@NOPE@ @ENTITY", "ENTITY=db1;", {}, {}, {"@NOPE@", "@ENTITY"},
       "@NOPE@ @ENTITY", "@NOPE@ @ENTITY"},
      {"an @ before a placeholder", "@@ENTITY@", "ENTITY=db1;", {}, {}, {"@db1"}, "@db1", "@db1"},
      {"all values of a parameter, joined by commas", "-d @DBS@", "DBS=a,b;", {}, {}, {"-d", "a,b"}, "-d a,b", "-d a,b"},
      // What a shell would act on stays inside its one argument, byte for byte.
      {"context values a shell would act on", "@A@ @B@ @C@ @D@ @E@",
       "A={; touch x};B={$(touch x)};C={`touch x`};D={a && touch x \"q\" 'r'};E={line1\nline2};", {}, {},
       {"; touch x", "$(touch x)", "`touch x`", "a && touch x \"q\" 'r'", "line1\nline2"},
       "; touch x $(touch x) `touch x` a && touch x \"q\" 'r' line1\nline2",
       "; touch x $(touch x) `touch x` a && touch x \"q\" 'r' line1\nline2"},
      {"typed values a shell would act on", "?a? ?b?", "", {"a", "b"}, {"$(touch x); touch x", "`touch x` \"q"},
       {"$(touch x); touch x", "`touch x` \"q"}, "?a? ?b?", "$(touch x); touch x `touch x` \"q"},
      // A value is never read again: its "?" opens no prompt, its "@" no placeholder.
      {"a value's ? and @ are its own", "@A@ @B@", "A={a?b?c};B={@A@};", {}, {}, {"a?b?c", "@A@"}, "a?b?c @A@",
       "a?b?c @A@"},
      // The shell's script text holds no value: the value is an argument of its own ($1).
      {"a shell given its values as arguments", "-c \"ping -c 3 $1 | tail -n 2\" sh @ENTITY@", "ENTITY={db1; touch x};",
       {}, {}, {"-c", "ping -c 3 $1 | tail -n 2", "sh", "db1; touch x"}, "-c \"ping -c 3 $1 | tail -n 2\" sh db1; touch x",
       "-c \"ping -c 3 $1 | tail -n 2\" sh db1; touch x"},
      {"a value inside a quoted word", "\"-n=@ENTITY@ x\"", "ENTITY=d b;", {}, {}, {"-n=d b x"}, "\"-n=d b x\"",
       "\"-n=d b x\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Parms parms(c.context.empty() ? nullptr : TSL_ParmAlloc(c.context.c_str()));
    const std::vector<ArgPiece> pieces = clisc::SplitArguments(c.args, parms.get());
    Words prompts;
    for (const ArgPiece* p : clisc::Prompts(pieces)) prompts.push_back((p->hidden ? "!" : "") + p->text);
    EXPECT_EQ(prompts, c.prompts);
    EXPECT_EQ(clisc::ArgumentWords(pieces, c.answers), c.words);
    EXPECT_EQ(clisc::ArgumentsText(pieces, nullptr), c.withContext);
    EXPECT_EQ(clisc::ArgumentsText(pieces, &c.answers, true), c.resolved);
  }
}

TEST(ClientScriptArguments, TheTextsThatTheLimitsMeasure) {
  // The text with the context values counts the values whole: the caller refuses it when it
  // passes 255 characters, rather than cut an argument short.
  Parms parms(TSL_ParmAlloc(("ENTITY=" + std::string(300, 'e') + ";").c_str()));
  auto pieces = clisc::SplitArguments("-e @ENTITY@ ?p?", parms.get());
  EXPECT_EQ(clisc::ArgumentsText(pieces, nullptr).size(), 3u + 300u + 4u);
  pieces = clisc::SplitArguments("?a? ?b?", nullptr);
  const Words answers = {std::string(254, 'a'), std::string(254, 'b')};
  EXPECT_EQ(clisc::ArgumentsText(pieces, &answers).size(), 509u);
  EXPECT_EQ(clisc::ArgumentWords(pieces, answers), answers);
}

}  // namespace
