// tscripti: runs one script of the script language over one input file, as an agent's
// action would, so that scripts can be tried from the command line.
//
//   tscripti <input file> <script file> [-debug]
//
// The input is cut to its first 16,384 bytes, as an agent's buffer would cut it; a script
// file longer than that is refused (a cut script is another script).
#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tscript/script.h"
#include "tsl/status.h"
#include "tsl/threads.h"

namespace {

constexpr const char* kVersion = "02.00.08";
constexpr const char* kBuild = ":18";
constexpr const char* kBannerVersion = "2.00.08";
constexpr size_t kBufferSize = 16385;  // the text and its ending zero

// Reads at most size - 1 bytes of the file into text. Fails with a line naming the file and
// the system's text for the error; *longer tells whether the file held more than was read.
bool TScriptiReadFile(const char* name, size_t size, std::string* text, bool* longer) {
  text->clear();
  *longer = false;
  FILE* f = std::fopen(name, "rb");
  if (f == nullptr) {
    std::printf("Error opening file; filename=%s; msg=%s\n", name, std::strerror(errno));
    return false;
  }
  text->resize(size - 1);
  const size_t got = std::fread(text->data(), 1, size - 1, f);
  text->resize(got);
  bool ok = std::ferror(f) == 0;
  const int error = errno;
  if (ok && got == size - 1) *longer = std::fgetc(f) != EOF;
  std::fclose(f);
  if (!ok) std::printf("Error reading file; filename=%s; msg=%s\n", name, std::strerror(error));
  return ok;
}

// Ends the program: the status stack when it holds entries, then, after a run, the
// errorlevel line.
int End(int code, bool ran) {
  if (TSL_GetStatusCount() > 0) TSL_PrintStatus(stdout);
  TSL_TermThreads();
  if (ran) std::printf("Exiting with errorlevel %ld.\n", static_cast<long>(code));
  std::fflush(stdout);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  TSL_InitThreads();
  if (argc > 1 && strcasecmp(argv[1], "-v") == 0) {
    std::printf("\nThe version of tscripti: %s%s\n", kVersion, kBuild);
    TSL_TermThreads();
    return 0;
  }
  std::printf("\nTScript Interpreter %s Stand-alone\n\n", kBannerVersion);
  if (argc < 3) {
    std::printf("Syntax:  TSCRIPTI <input filename> <script filename> [-debug]\n");
    return End(-1, false);
  }
  if (argc > 3 && (strcasecmp(argv[3], "-DEBUG") == 0 || strcasecmp(argv[3], "/DEBUG") == 0)) TSCRIPT_debug = 1;

  std::string input, script;
  bool longer = false;
  if (!TScriptiReadFile(argv[1], kBufferSize, &input, &longer)) return End(-1, false);
  if (!TScriptiReadFile(argv[2], kBufferSize, &script, &longer)) return End(-1, false);
  if (longer) {
    std::printf("Script file %s is longer than %zu bytes; it is not run.\n", argv[2], kBufferSize - 1);
    return End(-1, false);
  }
  TSCRIPT_STATE state{};
  int rc = TSCRIPT_run(&state, input.c_str(), script.c_str());
  std::printf("\n");
  if (rc == 0 || rc == -1) rc = 0;
  return End(rc, true);
}
