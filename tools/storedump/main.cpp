// storedump: exports the records of a history store for a time range into a
// comma-separated file, from ten arguments or from its dialog.
#include "storedump/storedump.h"

int main(int argc, char** argv) { return storedump::Main(argc, argv); }
