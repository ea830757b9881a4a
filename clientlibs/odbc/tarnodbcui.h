#pragma once
// The interface between the driver and its dialog module (plain C, both sides ours). The
// dialogs call back into the driver for the connect and the QOR list, so one connection
// and one QOR list serve both.
#include <cstdint>

extern "C" {

// A QOR of the list: name, connect address ("host,port"), local flag.
struct TARNODBCUI_QOR {
  char name[64];
  char address[72];
  int32_t local;
};

// The driver-connect values of one SQLDriverConnect call, read and written by the dialog.
struct TARNODBCUI_CONNECT {
  char connect[128];
  char uid[32];
  char pwd[32];
  char loginTimeout[32];
  void* context;  // the driver's, passed back to the callbacks
  // Connects with the values above; 0, or -1 with the pending message in error (255 + 1).
  int (*connectFn)(void* context, char* error, int errorSize);
};

// The set-up values of one ConfigDSN call with a window.
struct TARNODBCUI_SETUP {
  char dsn[256];
  char description[256];
  char connect[256];
  char loginTimeout[256];
  char translateName[256];
  char translateDll[256];
  char translateOption[256];
  int isDefault;  // the name is "Default": it cannot change
  void* context;
  // Writes the data source from the values above (a rename removes the old name).
  int (*writeFn)(void* context);
};

// Builds the QOR list: the QOR data file, then the servers that answer within timeoutMs.
// The caller frees the list with freeQorsFn. The count, or -1.
using TARNODBCUI_LOADQORS = long (*)(long timeoutMs, TARNODBCUI_QOR** list);
using TARNODBCUI_FREEQORS = void (*)(TARNODBCUI_QOR* list);

struct TARNODBCUI_ENTRY {
  // 1 connected, 0 cancelled, -1 the dialog could not be shown, -2 no Qt application runs.
  int (*driverConnect)(void* window, TARNODBCUI_CONNECT* values, TARNODBCUI_LOADQORS load, TARNODBCUI_FREEQORS free);
  // 1 OK, 0 cancelled, -1 / -2 as above.
  int (*configDsn)(void* window, TARNODBCUI_SETUP* values, TARNODBCUI_LOADQORS load, TARNODBCUI_FREEQORS free);
};

// The module's one export.
const TARNODBCUI_ENTRY* TARNODBCUI_GetEntry(void);
}
