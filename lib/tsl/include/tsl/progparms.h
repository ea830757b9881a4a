#pragma once
// Sleeping, the console's key state and the program's command-line arguments.

// A copy of the program's arguments, in order.
struct TSL_PGMPARMS;

int TSL_Sleep(long seconds);
int TSL_SleepMS(long milliseconds);
// Non-zero when input waits on standard input (a key press on a terminal).
int TSL_kbhit();

// Copies the arguments into a new table, which also becomes the process table that
// TSL_GetPgmParmValue reads. NULL when memory runs out.
TSL_PGMPARMS* TSL_LoadProgramParms(int argc, const char* const* argv);
// Frees a table; freeing the process table also clears it.
void TSL_FreeProgramParms(TSL_PGMPARMS* table);
// The argument after the first one equal to name (case ignored) in the process table; NULL
// when there is none, when the match is the last argument, or when no table was loaded.
const char* TSL_GetPgmParmValue(const char* name);
