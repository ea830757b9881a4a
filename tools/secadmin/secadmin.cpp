// secadmin: runs one user, group or capability command of the server's command language on
// the security store QorSec of the working folder, without a server, and prints its answer.
//
// The command is the words of the command line, each followed by a blank, or with "-" as
// the only argument the text of standard input (so that a password= stays out of the
// process list). A text longer than the command parser takes is refused whole: a cut text
// could be another command.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "qorfiles/admin_setup.h"
#include "qorfiles/command_language.h"
#include "qorfiles/security.h"
#include "tsl/locks.h"
#include "tsl/status.h"

namespace {

constexpr const char* kVersion = "02.00.08";
constexpr const char* kBuild = ":18";
constexpr const char* kStore = "QorSec";

void Usage(const char* program) {
  std::fprintf(stderr, "Usage:  %s  qor_command\n", program);
  std::fputs("Example:\nsecadmin  create user zondu password=kavu group=zondug cap=\\\"admin,user,config\\\"\n",
             stderr);
  std::fputs("[Don't forget to use \\ for quoted strings!]\n", stderr);
}

// The text of standard input, at most limit + 1 bytes of it kept (enough to tell that it
// is too long); the line ends at its end are not part of the command.
std::string ReadStdin(size_t limit, bool* tooLong) {
  std::string text;
  *tooLong = false;
  for (int c; (c = std::fgetc(stdin)) != EOF;) {
    if (text.size() <= limit) text.push_back(static_cast<char>(c));
    else *tooLong = true;
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.size() > limit) *tooLong = true;
  return text;
}

void Wipe(std::string* s) {
  if (!s->empty()) explicit_bzero(s->data(), s->size());
}

}  // namespace

int main(int argc, char** argv) {
  TSL_InitLocks();
  if (argc < 2) {
    Usage(argv[0]);
    return 1;
  }
  if (strcasecmp(argv[1], "-v") == 0) {
    std::printf("\nThe version of secadmin: %s%s\n", kVersion, kBuild);
    return 0;
  }
  // Asked for help, it shows the usage and opens no store (a command never begins with "-").
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    Usage(argv[0]);
    return 0;
  }
  std::string command;
  bool tooLong = false;
  if (argc == 2 && std::strcmp(argv[1], "-") == 0) {
    command = ReadStdin(TQOR_COMMAND_MAX, &tooLong);
    if (command.empty()) {
      std::fputs("secadmin: no command on standard input; nothing was run.\n", stderr);
      return 1;
    }
  } else {
    for (int i = 1; i < argc; ++i) {
      command += argv[i];
      command += ' ';
    }
    tooLong = command.size() > TQOR_COMMAND_MAX;
  }
  if (tooLong) {
    Wipe(&command);
    std::fprintf(stderr,
                 "secadmin: the command text is longer than the %zu characters that a command may have; "
                 "nothing was run.\n",
                 TQOR_COMMAND_MAX);
    return 1;
  }
  // A password stored here costs what the server's own cost.
  TQOR_UseServerHashIterations("../cfg/vzkscom.cfg");
  TSL_ResetStatus(0);

  TSEC_CONTEXT* sec = TSEC_Begin(kStore);
  if (sec == nullptr) {
    Wipe(&command);
    std::fputs("*** Unable to init for  security operations\n", stderr);
    return 1;
  }
  char* answer = nullptr;
  TQOR_ParseCommand(sec, command.c_str(), &answer);
  Wipe(&command);
  // A listing's answer ends without a line end; the next prompt starts on a line of its own.
  if (answer != nullptr && *answer != '\0')
    std::printf("%s%s", answer, answer[std::strlen(answer) - 1] == '\n' ? "" : "\n");
  std::free(answer);
  std::fflush(stdout);
  const int end = TSEC_End(sec);
  if (TSL_GetStatusCount() > 0) TSL_PrintStatus(stderr);
  if (end < 0) {
    std::fputs("*** Error in ending TSEC operations\n", stderr);
    return 1;
  }
  return 0;
}
