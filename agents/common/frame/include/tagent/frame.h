#pragma once
// The frame that every agent program shares: its command line, start-up, login to its QOR,
// the polling loop and the common answer to the server's own messages. An agent describes
// only what is its own in a TAGENT_PROGRAM and hands over to the frame from main():
//
//   int main(int argc, char** argv) { return TAGENT_Main(&kProgram, argc, argv); }
//
// Command line (option names without regard to case, in any order; an option's value is the
// argument after it, taken literally; an option given last has no value):
//   -v                       first argument only: prints the banner and ends, opening nothing
//   /CFG <database>          the agent's configuration database (required)
//   /NAME <object name>      log name, login id and the settings key "Agents/<name>"
//                            (required, at most 31 characters)
//   /IPC <connect string>    the QOR to log in to (or a connect name of VZKMAIN.INI)
//   /PASSWORD <password>|-   the login password (at most 31 characters); "-" or no option:
//                            taken from VZK_AGENT_PASSWORD, which the agent then wipes from
//                            its environment (the server starts its agents that way)
//
// Start-up: the program's folder becomes the current folder first (a relative /CFG counts
// from the folder the agent was started in), then the database, the log (LOGFILE/<name>),
// HostAddr under "/", the session and the agent login (90, answered by 91). Log line heads
// and the agent's notion of now come from the injected clock of tsl/clock.h.
//
// The loop takes at most one message per pass without waiting. A message goes to the
// agent's handler, and when that leaves it (0) to TAGENT_HandleCommonMessage. A pass without
// a message runs the agent's idle work and sleeps SleepIntervalMS ("Agents/<name>", default
// 250) when that did nothing. At the end of a pass a single "OK" entry on the status stack is
// dropped; anything else is written to the log at level 2 and the stack cleared.
//
// Exit code: 0 when the agent's own server stopped it (401 or 999 from {server id, 0, 0});
// 1 when the start-up failed or the loop ended on an error.
//
// Location codes of the frame's status entries: module * 1,000,000 + function * 1,000 + site,
// with function 0 for start-up and loop, 4 for the common answer and 5 for the sender checks
// (tagent/sender.h).
#include <cstdint>

#include "tmsg/session.h"
#include "tsl/cfg.h"
#include "tsl/log.h"

struct TAGENT_PROGRAM {
  const char* appWord;      // names the fatal-signal reports ("Analyzer")
  const char* banner;       // format of -v, given the version and the build suffix
  const char* version;      // "02.00.08"
  const char* buildSuffix;  // ":21"
  long module;              // location module of the status entries (analyzer 11)

  // The agent's own steps between the login and the first pass, its state among them: 0 with
  // *agent set (it may stay NULL), or below 0 after pushing the agent's error, which ends the
  // run. NULL: no steps.
  int (*start)(void** agent);
  // One received message: below 0 an error (the message was dealt with), 0 not handled (it goes
  // on to the common answer, untouched), above 0 handled. A handler that returns non-zero owns
  // the message and frees it or hands it on. NULL: every message goes to the common answer.
  int (*handle)(void* agent, TIPC_MSG* msg);
  // The work of a pass without a message: below 0 an error, 0 nothing was due (the frame then
  // sleeps the idle sleep), above 0 work was done (the next pass follows at once). NULL: none.
  int (*idle)(void* agent);
  // Pushed (site 110) when the idle work fails, e.g. "Error processing dispatch queue".
  const char* idleError;
  // After the loop, before the database and the log close. NULL: nothing.
  void (*stop)(void* agent);

  // Where an agent's own Part orders or words its frame otherwise; each default keeps the
  // frame's own way.
  // Steps after the log and HostAddr, before the session is made: the database, log and name
  // are there to use, and the step may set the login time-out (milliseconds, 30000 unless
  // set). Below 0 ends the run after pushing the agent's error, which the frame then prints
  // on standard output (the step writes it to the log first where it belongs there too).
  int (*beforeLogin)(long* loginTimeoutMs) = nullptr;
  // Pushed when reading the message queue fails (given the agent name for a "%s") and when
  // a message's handler or common answer fails. NULL: "Error getting TMSG in %s" and
  // "Error processing message".
  const char* queueError = nullptr;
  const char* messageError = nullptr;
  // Non-zero: status (120), status array (122) and command (501) messages that reach the
  // common answer push "Invalid message type %d" as every other unknown type does.
  int reportUnhandledReplies = 0;
  // Non-zero: a message of a type the common answer does not know counts as a failed message
  // (the loop then pushes messageError above it); by default it is only reported.
  int unknownTypeFails = 0;
};

// Runs the agent; returns the process's exit code.
int TAGENT_Main(const TAGENT_PROGRAM* program, int argc, char** argv);

// The common answer: 192 is answered with 193 (the ping's command id, to its sender); 120, 122
// and 501 are dropped; 401 and 999 from the agent's own server are acknowledged with 999 and
// set the stop flag (the session is freed after the program's stop step), and from anyone
// else are refused with an error status; any other type pushes "Invalid message type %d".
// Frees the message in every case. 0, or -1 when an answer could not be sent.
int TAGENT_HandleCommonMessage(TIPC_MSG* msg);

// Stops the agent for a request that its handler has allowed (a stop command of a user with
// the right to it): acknowledges request with 999 to its sender under its command id and sets
// the stop flag, so that the loop ends after this pass as on a 401 of the agent's own server
// (the session is freed after the program's stop step). Does not free request. 0, or -1
// (status entry) when the acknowledgement could not be sent; the agent stops either way.
int TAGENT_StopOnRequest(TIPC_MSG* request);

// The running agent's parts (valid from the login to the end of the stop step; NULL, a bad
// handle or empty outside it).
HTSESS TAGENT_GetSession();
HCFG TAGENT_GetConfig();
// The path of the configuration database as it was opened (a relative /CFG made absolute).
const char* TAGENT_GetConfigPath();
TSL_LOG* TAGENT_GetLog();
const char* TAGENT_GetName();
long TAGENT_GetModule();
// The idle sleep in milliseconds; an agent whose Part reads it otherwise sets it from its
// start step.
long TAGENT_GetSleepInterval();
void TAGENT_SetSleepInterval(long milliseconds);
// Lets the idle work run also in a pass with a message once seconds have passed (by the
// clock of tsl/clock.h) since it last ran, so that a stream of messages cannot hold it off
// for longer; 0 runs it in every pass. Below 0 (the default): only in passes without one.
// The idle work of a pass with a message is not followed by the idle sleep.
void TAGENT_SetIdleDeadline(long seconds);
// 1 once the agent's own server has asked it to stop.
int TAGENT_StopRequested();
