// The QOR server program.
#include "tqor/service_shell.h"

int main(int argc, char** argv) { return TQOR_ShellMain(argc, argv); }
