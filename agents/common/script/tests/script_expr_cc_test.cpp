// The operators and precedence of expressions are C's: random expressions over 32-bit
// values are printed with only the parentheses that precedence needs, compiled by the C
// compiler (wrapping arithmetic) and run, and their values compared with the interpreter's.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/run_program.h"
#include "tscript/script.h"

namespace {

struct Op {
  const char* script;  // as the script writes it
  const char* c;       // as C writes it
  int precedence;
};

const Op kOps[] = {
    {"*", "*", 120},   {"/", "/", 120},   {"%", "%", 120},   {"+", "+", 110},    {"-", "-", 110},
    {"<<", "<<", 100}, {">>", ">>", 100}, {"<", "<", 90},    {"<=", "<=", 90},   {">", ">", 90},
    {">=", ">=", 90},  {"==", "==", 80},  {"!=", "!=", 80},  {"&", "&", 70},     {"|", "|", 50},
    {"&&", "&&", 40},  {"AND", "&&", 40}, {"||", "||", 30},  {"OR", "||", 30},
};

struct Node {
  int op = -1;  // -1: a number
  long long number = 0;
  bool negative = false;  // a number written with a sign
  std::unique_ptr<Node> left, right;
};

class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  std::unique_ptr<Node> Make(int depth) {
    auto n = std::make_unique<Node>();
    if (depth == 0 || rng_() % 4 == 0) {
      const unsigned kind = rng_() % 3;
      n->number = kind == 0 ? rng_() % 40 : kind == 1 ? rng_() % 100000 : rng_() % 2147483648u;
      n->negative = rng_() % 5 == 0;
      return n;
    }
    n->op = static_cast<int>(rng_() % (sizeof kOps / sizeof kOps[0]));
    n->left = Make(depth - 1);
    n->right = Make(depth - 1);
    const std::string name = kOps[n->op].script;
    if (name == "/" || name == "%") {
      // A divisor of 1 to 255: never zero, and never the -1 of INT_MIN / -1.
      auto small = std::make_unique<Node>();
      small->op = OpIndex("|");
      small->left = std::make_unique<Node>();
      small->left->op = OpIndex("&");
      small->left->left = std::move(n->right);
      small->left->right = Leaf(255);
      small->right = Leaf(1);
      n->right = std::move(small);
    }
    return n;
  }

  // The text with the parentheses precedence needs (operators combine from left to right).
  static std::string Print(const Node& n, bool c) {
    if (n.op < 0) return (n.negative ? "-" : "") + std::to_string(n.number);
    const Op& op = kOps[n.op];
    std::string l = Print(*n.left, c), r = Print(*n.right, c);
    if (n.left->op >= 0 && kOps[n.left->op].precedence < op.precedence) l = "(" + l + ")";
    if (n.right->op >= 0 && kOps[n.right->op].precedence <= op.precedence) r = "(" + r + ")";
    // The script's shifts count modulo 32; C's must be told.
    if (c && (std::string(op.c) == "<<" || std::string(op.c) == ">>")) r = "((" + r + ") & 31)";
    return l + " " + (c ? op.c : op.script) + " " + r;
  }

 private:
  static int OpIndex(const std::string& name) {
    for (int i = 0; i < static_cast<int>(sizeof kOps / sizeof kOps[0]); ++i)
      if (name == kOps[i].script) return i;
    return -1;
  }
  static std::unique_ptr<Node> Leaf(long long v) {
    auto n = std::make_unique<Node>();
    n->number = v;
    return n;
  }
  std::mt19937 rng_;
};

TEST(ScriptExpressions, ValuesAreThoseOfTheCCompiler) {
  char templ[] = "/tmp/tscript_cc_XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string dir = templ;
  Generator gen(20240527u);
  std::vector<std::string> scriptTexts;
  std::ofstream src(dir + "/expr.c");
  src << "#include <stdio.h>\nint main(void) {\n";
  for (int i = 0; i < 600; ++i) {
    auto tree = gen.Make(1 + i % 5);
    const std::string text = Generator::Print(*tree, false);
    if (text.size() > 1900) continue;  // one token of the script holds 2,048 characters
    scriptTexts.push_back(text);
    src << "  printf(\"%d\\n\", (int)(" << Generator::Print(*tree, true) << "));\n";
  }
  src << "  return 0;\n}\n";
  src.close();
  ASSERT_GT(scriptTexts.size(), 500u);

  const auto cc = testkit::RunProgram({"cc", "-fwrapv", "-w", "-O0", "-o", dir + "/expr", dir + "/expr.c"}, 120000);
  ASSERT_EQ(cc.status, 0) << cc.err;
  const auto run = testkit::RunProgram({dir + "/expr"});
  ASSERT_EQ(run.status, 0);
  std::istringstream values(run.out);
  for (const auto& text : scriptTexts) {
    long expected = 0;
    ASSERT_TRUE(values >> expected);
    TSCRIPT_STATE st{};
    testing::internal::CaptureStdout();
    const int rc = TSCRIPT_run(&st, "", ("SET ScratchLong (" + text + ");").c_str());
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(rc, 0) << text << printed;
    EXPECT_EQ(st.lScratchLong, expected) << text;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
