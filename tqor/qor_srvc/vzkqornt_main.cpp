// The QOR server program.
#include <stdlib.h>
#include <sys/stat.h>

#include "tqor/service_shell.h"

int main(int argc, char** argv) {
  // Logs, the QOR data and monitor files and the address file tell others more than they
  // should: nothing the server creates is for the world or writable by its group.
  const mode_t mask = umask(0);
  umask(mask | 027);
  // The administrator's password of the set-up step is no business of the server, nor of
  // the agents it starts, which inherit its environment.
  unsetenv("VZK_ADMIN_PASSWORD");
  return TQOR_ShellMain(argc, argv);
}
