#include "tsl/exec.h"

#include <signal.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tsl/status.h"
#include "vzk/os/process.h"

namespace {

constexpr size_t kMaxWords = 16;
constexpr size_t kMaxCommandLine = 255;
constexpr long kForever = 999999999;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

struct Parsed {
  std::vector<std::string> argv;
  std::string commandLine;  // the words that run, each followed by a blank
  std::string in;
  std::string out;
};

// The file named by a redirection word at index i (its rest, or the next word).
bool RedirectTarget(const std::vector<std::string>& words, size_t i, size_t signLength,
                    std::string& target) {
  if (words[i].size() > signLength) {
    target = words[i].substr(signLength);
    return true;
  }
  if (i + 1 < words.size()) {
    target = words[i + 1];
    return true;
  }
  return false;
}

// Returns an empty text on success, else why the command cannot run.
std::string Parse(std::string_view command, Parsed& p) {
  std::vector<std::string> words = SplitWords(command);
  if (words.size() > kMaxWords) return "it has more than 16 words";
  size_t firstRedirect = words.size();
  bool haveOut = false;
  bool haveIn = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (!haveOut && w[0] == '>') {
      size_t sign = w.compare(0, 2, ">>") == 0 ? 2 : 1;
      if (!RedirectTarget(words, i, sign, p.out)) return "an output redirection names no file";
      haveOut = true;
    } else if (!haveIn && w[0] == '<') {
      size_t sign = w.compare(0, 2, "<>") == 0 ? 2 : 1;
      if (!RedirectTarget(words, i, sign, p.in)) return "an input redirection names no file";
      haveIn = true;
    } else {
      continue;
    }
    if (firstRedirect == words.size()) firstRedirect = i;
  }
  for (size_t i = 0; i < firstRedirect; ++i) {
    p.argv.push_back(words[i]);
    p.commandLine += words[i];
    p.commandLine += ' ';
  }
  if (p.argv.empty()) return "it names no program";
  if (p.commandLine.size() > kMaxCommandLine) return "it is longer than 255 characters";
  return {};
}

}  // namespace

long TSL_ExecAndWaitMS(const char* command, long milliseconds) {
  if (command == nullptr) {
    TSL_PushStatus(1300005, -1, 0, "Command '%s' cannot run: %s.", "", "no command given");
    return -1;
  }
  if (milliseconds < 0) milliseconds = kForever;
  Parsed p;
  if (std::string why = Parse(command, p); !why.empty()) {
    TSL_PushStatus(1300005, -1, 0, "Command '%s' cannot run: %s.", command, why);
    return -1;
  }

  vzk::os::SpawnSpec spec;
  spec.argv = p.argv;
  spec.detach = true;
  spec.stdinPath = p.in;
  spec.stdoutPath = p.out;
  vzk::os::Process child;
  vzk::os::SpawnStage stage = vzk::os::SpawnStage::None;
  if (int e = vzk::os::Spawn(spec, child, &stage); e != 0) {
    if (stage == vzk::os::SpawnStage::Stdin || stage == vzk::os::SpawnStage::Stdout) {
      const std::string& file = stage == vzk::os::SpawnStage::Stdin ? p.in : p.out;
      TSL_PushStatus(1300015, e, 0, "Could not open %s for command '%s'; msg=%s", file,
                     p.commandLine, strerror(e));
    } else {
      TSL_PushStatus(1300010, e, 0, "Command '%s' did not create (%ld)!", p.commandLine,
                     static_cast<long>(e));
    }
    return -1;
  }

  int rc = child.Wait(milliseconds);
  if (rc == 0) return 0;
  const long pid = static_cast<long>(child.pid());
  if (rc != ETIMEDOUT) {
    // Cannot tell whether it still runs: end it rather than leave it behind unwatched.
    child.Signal(SIGKILL);
    child.Wait(-1);
    TSL_PushStatus(1300025, rc, 0, "Could not wait for process %ld (%s); rc=%ld", pid,
                   p.commandLine, static_cast<long>(rc));
    return -1;
  }
  // The whole group goes: what the child started would otherwise run on unwatched.
  int k = child.Signal(SIGKILL);
  if (k != 0 && k != ESRCH) {
    TSL_PushStatus(1300020, k, 0, "Process %ld (%s) could not be terminated; rc=%ld", pid,
                   p.commandLine, static_cast<long>(k));
    return -1;
  }
  child.Wait(-1);
  TSL_PushStatus(1300030, -2, 0, "Process (%s) terminated after %ld msecs", p.commandLine,
                 milliseconds);
  return -2;
}
