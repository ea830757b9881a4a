#pragma once
// Programs that external actions run (TPROC_) and the pipes that carry their input and
// output (TPIPE_).
//
// A program is started from an argument vector, never through a shell: a first word whose
// extension is CMD, BAT or SH (case ignored) runs under the program that COMSPEC names, else
// /bin/sh, with the script as its first argument. Each child leads a process group of its
// own, so that a kill also ends what it started.
//
// Pipes are non-blocking descriptors that the caller's thread drives: a write that cannot be
// taken at once waits in the pipe and goes on at every later call on it (a write that makes
// no progress for 20 seconds fails); a read operation takes what has come whenever its
// status is asked. Named pipes are Unix stream sockets, named by their socket path.
//
// Status locations (module 18 pipes, 19 processes): start 19010, exit code 19020, kill
// 19030; pipe write 18010/18030, read 18020/18040, named client 18090, anonymous 18140.
#include <cstdint>
#include <string>
#include <vector>

#include "tsl/tstring.h"

struct TPROC_STARTINFO {
  char userName[256];   // empty: the alerter's own user; "DOMAIN\user" takes the user part
  char password[256];   // not needed to change the user here; wiped once the child started
  int32_t minMemoryKb;  // the start fails when less memory than this is available
  int32_t inputPipe;    // 1: standard input from the pipe
  int32_t outputPipe;   // 1: standard output and error to the pipe
  int32_t minimized;    // no meaning without console windows
  int32_t loadProfile;  // 1: load the user's registry hive first
  int32_t hidden;
  // "NAME=value" the child gets on top of the alerter's environment (empty: none), for a
  // secret that must not stand in the arguments; wiped once the child started.
  char environment[1024];
};

struct TPROC;
struct TPIPE;
struct TPIPE_READ;

// Splits a command line into words: blanks and tabs separate, double quotes group, a
// backslash run before a quote is halved (an odd one makes the quote a character). 0, or -1
// when memory runs out.
int TPROC_splitCommandLine(const char* line, std::vector<std::string>* words);
// 1 and the interpreter when the first word needs one (see above), else 0.
int TPROC_findInterpreter(const char* firstWord, TString* interpreter);

// Starts argv (NULL-terminated; argv[0] without "/" is looked up in PATH). pipe must be
// given when the block asks for a pipe; it then receives the pipe. NULL on failure.
TPROC* TPROC_start(const char* title, const char* const* argv, const TPROC_STARTINFO* block, TPIPE** pipe);
int TPROC_checkExitCode(TPROC* proc);  // 0 running, 1 ended (also for NULL)
int32_t TPROC_getExitCode(const TPROC* proc);  // -1 for NULL or a killed process
int32_t TPROC_getPid(const TPROC* proc);
int TPROC_isValid(const TPROC* proc);
int TPROC_kill(TPROC* proc);       // 0 killed or already ended, -1 failure
int TPROC_destroy(TPROC** proc);   // kills a running process and reaps it; -1 for none

TPIPE* TPIPE_createAnonymous();
// waitSeconds: how long a listener whose queue is full is waited for (-1 five seconds, -2
// without limit).
TPIPE* TPIPE_openNamedClient(const char* socketPath, long waitSeconds);
// The same without the status stack, for a worker thread: on failure NULL, with the site of
// the failure (as openNamedClient reports it) and its text.
TPIPE* TPIPE_connectNamed(const char* socketPath, long waitSeconds, long* site, std::string* why);
int TPIPE_write(TPIPE* pipe, const char* data, long length, int flush);  // 0, -2 bad or broken, -1
TPIPE_READ* TPIPE_startReader(TPIPE* pipe, char* buffer, long size);
// 1 running, 2 data read (NUL-terminated in the buffer), 0 stopped, -1 bad arguments, -2
// broken or closed, -3 other failure; 0 for NULL.
long TPIPE_readStatus(TPIPE_READ* read);
long TPIPE_readCount(const TPIPE_READ* read);
// Takes what has come, frees the operation and clears the pointer: the status it then had.
long TPIPE_stopReader(TPIPE_READ** read);
int TPIPE_isAlive(TPIPE* pipe);
int TPIPE_closeWriteEnd(TPIPE* pipe, long seconds);  // waits for pending writes; -2 none
// The same without waiting: the write end closes once a later read or write has handed on
// what is pending (or the other side has taken nothing for 20 s). -2 none.
int TPIPE_closeWriteEndWhenDrained(TPIPE* pipe);
int TPIPE_destroy(TPIPE** pipe, long seconds);
// The descriptors the child gets (for TPROC_start): -1 when none.
int TPIPE_childInput(const TPIPE* pipe);
int TPIPE_childOutput(const TPIPE* pipe);
void TPIPE_closeChildEnds(TPIPE* pipe);
