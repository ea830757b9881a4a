// A stand-in for a terminal program for tests without a display: takes a terminal's
// "-T <title> -e <program> <argument...>", writes its own arguments as record_argv does into
// $VZK_TERMINAL_RECORD (when set), and runs the program with its arguments in its place.
// Nobody types into it: its standard input is at its end (/dev/null), as if Enter had been
// pressed at once; its output and error are the stand-in's.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "testkit/argv_record.h"

int main(int argc, char** argv) {
  if (const char* file = std::getenv("VZK_TERMINAL_RECORD"); file != nullptr && *file != '\0')
    testkit::WriteArgvRecord(file, argc, argv);
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "-e") == 0) {
      const int none = open("/dev/null", O_RDONLY);
      if (none >= 0 && none != 0) {
        dup2(none, 0);
        close(none);
      }
      execvp(argv[i + 1], argv + i + 1);
      std::perror(argv[i + 1]);
      return 127;
    }
  std::fputs("usage: terminal_standin [-T title] -e program [argument ...]\n", stderr);
  return 2;
}
