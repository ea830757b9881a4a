#pragma once
// Runs a page of docs/ that names a test of its own (see docs/README.md), by the convention
// the docs test reads: each `sh` block as one bash script in `dir`, each command ending with
// the exit code the page gives it, what its `input` block holds on standard input, and the
// lines of its `output` block looked for in what it printed. The test that includes this
// needs docs/tests on its include path.
//
//   const auto steps = testkit::RunDocPage("docs/x.md", dir, {{"12203", port}});
//   for (const auto& s : steps) EXPECT_TRUE(s.ok()) << s.report();
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "doc_pages.h"
#include "testkit/run_program.h"

namespace testkit {

struct DocStep {
  std::string page;
  size_t line = 0;      // of the block's opening fence
  int status = -1;      // of the block's script
  std::string output;   // standard output and error together
  std::string missing;  // the first line of the output block that did not appear
  bool ok() const { return status == 0 && missing.empty(); }
  std::string report() const {
    return page + " block at line " + std::to_string(line) + ": exit code " + std::to_string(status) +
           (missing.empty() ? "" : ", does not show: " + missing) + "\n" + output;
  }
};

// `page` is relative to the source tree; `replace` as docs::Substitute takes it (the page's
// stand-in values and what the test puts in their place). The steps run in their order and
// stop after the first that fails, as later blocks build on it.
inline std::vector<DocStep> RunDocPage(const std::string& page, const std::string& dir,
                                       const std::vector<std::pair<std::string, std::string>>& replace,
                                       long timeoutMs = 120000) {
  std::vector<DocStep> out;
  const docs::Page parsed = docs::Parse(docs::ReadFile(std::string(VZK_SOURCE_DIR) + "/" + page));
  std::vector<std::string> problems = parsed.problems;
  const std::vector<docs::Step> steps = docs::Steps(parsed, &problems);
  if (!problems.empty()) {
    DocStep s{page, 0, -1, {}, problems.front()};
    out.push_back(s);
    return out;
  }
  for (const docs::Step& step : steps) {
    const std::string script = dir + "/step" + std::to_string(out.size()) + ".sh";
    std::ofstream(script) << "cd '" << dir << "' || exit 96\nexec 2>&1\n" << docs::Script(page, *step.sh, replace);
    std::string input;
    if (step.input != nullptr) {
      for (const std::string& l : step.input->lines) input += docs::Substitute(l, replace) + "\n";
    }
    const ProgramResult r = RunProgram({"/bin/bash", script}, timeoutMs, input);
    DocStep s{page, step.sh->line, r.status, r.out + r.err, {}};
    if (step.output != nullptr) {
      std::vector<std::string> expected;
      for (const std::string& l : step.output->lines) expected.push_back(docs::Substitute(l, replace));
      docs::Shows(s.output, expected, &s.missing);
    }
    out.push_back(s);
    if (!s.ok()) break;
  }
  return out;
}

}  // namespace testkit
