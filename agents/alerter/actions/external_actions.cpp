// External actions: the table of external-process entries, handing an action to a program
// or named pipe, taking in and judging its output, time-outs and the end of entries.
#include "alerter/external_actions.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "alerter/action_authority.h"
#include "alerter/action_data.h"
#include "alerter/action_workers.h"
#include "alerter/cleanup_file.h"
#include "alerter/ext_process.h"
#include "alerter/mail_input_lines.h"
#include "alerter/tmail_run.h"
#include "alerter_internal.h"
#include "config_internal.h"
#include "tscript/script.h"
#include "tsl/clock.h"
#include "tsl/log.h"
#include "tsl/parms.h"
#include "tsl/status.h"
#include "tsl/strings.h"
#include "tsl/tstring.h"

using talerter::Loc;

namespace {

// Runs actions through external programs and named pipes, using a table of entries in the
// ALERTSTRUCT. TALERTER_RunExternalAction finds or makes an entry, fills placeholders, passes the
// input on and lists the action as pending there. TALERTER_PollExternalActions later reads the
// output, cuts it into records, lets a script judge them and closes or retries the actions they
// belong to. FreeEntry takes only an entry in an ended state and cancels what is still pending on
// it. A worker does no more than connect a named pipe; its outcome, run in a later pass, changes
// the entry.
constexpr long kReadPiece = 1024;

int32_t Now() { return static_cast<int32_t>(TSL_ClockNow()); }

struct DataFree {
  void operator()(TALERTER_ACTIONDATA* d) const { TALERTER_FreeActionData(d); }
};
using DataPtr = std::unique_ptr<TALERTER_ACTIONDATA, DataFree>;
struct ParmFree {
  void operator()(TPARMLIST* p) const { TSL_ParmFree(p); }
};
using ParmPtr = std::unique_ptr<TPARMLIST, ParmFree>;

// Works on a copy with its own terminator, because the braces are stripped in place.
// Binder::Lookup skips a null result.
ParmPtr ParmsOf(const std::string& text) {
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back('\0');
  TSL_StripCurlyBraces(buf.data());
  return ParmPtr(TSL_ParmAlloc(buf.data()));
}

}  // namespace

// State of one entry, from the first action given to it until FreeEntry. The slot holds it by
// shared_ptr, so that a connect under way can keep a weak reference and notice that the entry is
// gone. It owns the raw handles below, hence no copies.
struct TALERTER_EXTPROC_WORK {
  // Replaced when another action of the same service joins the entry.
  TALERTER_ACTIONTYPE settings{};
  std::string kind;  // the action data kind of the type
  DataPtr data;      // the parsed data of kinds that have a record
  std::string shown; // messages name the entry by its pipe name or command line
  TPROC* proc = nullptr;
  TPIPE* pipe = nullptr;
  TPIPE_READ* read = nullptr;
  // One byte more than a piece, for the terminator the reader writes.
  std::vector<char> readBuffer = std::vector<char>(kReadPiece + 1);
  std::string output;  // taken in, not yet split into records
  // Set by a finished read and cleared by PollEntry; while it is set, a pipe's time-out does not
  // strike.
  bool dataRead = false;
  std::string input;
  bool outputLoaded = false;
  std::string script, delimiter;
  // Ids of the actions handed over and not yet judged, oldest first.
  std::vector<int32_t> pending;
  int32_t handed = 0;
  int32_t startTime = 0;  // 0: no time-out running
  int32_t state = 0;      // 0 in use, COMPLETE or CANCELLED once ended
  bool connecting = false;  // a worker is connecting its named pipe

  TALERTER_EXTPROC_WORK() = default;
  TALERTER_EXTPROC_WORK(const TALERTER_EXTPROC_WORK&) = delete;
  TALERTER_EXTPROC_WORK& operator=(const TALERTER_EXTPROC_WORK&) = delete;
  ~TALERTER_EXTPROC_WORK() {
    // The reader points to the pipe, so it goes first; destroying the process handle kills a
    // program still running.
    TPIPE_stopReader(&read);
    TPIPE_destroy(&pipe, 0);
    TPROC_destroy(&proc);
  }
  bool Ended() const { return state == TALERTER_COMPLETE || state == TALERTER_CANCELLED; }
  bool NamedPipe() const { return settings.ipc == TALERTER_IPC_NAMED_PIPE; }
};

namespace {

using Work = TALERTER_EXTPROC_WORK;

// Applies fn to the queued action with the id and writes it back; false when not queued.
template <class F>
bool WithQueued(ALERTSTRUCT* alert, int32_t actionId, F fn) {
  if (alert->actionQueue == nullptr) return false;
  TSL_LLNODE* cursor = nullptr;
  // A copy of the queue's data: what fn changes counts only after the update below.
  TALERTER_ACTIONQ_ENTRY e{};
  for (TSL_LLNODE* node = TSL_GetLLEntryEx(TSL_LL_FIRST, alert->actionQueue, &e, 0, nullptr, 0, 0, &cursor);
       node != nullptr; node = TSL_GetLLEntryEx(TSL_LL_NEXT, alert->actionQueue, &e, 0, nullptr, 0, 0, &cursor)) {
    if (e.actionId != actionId) continue;
    fn(&e);
    TSL_UpdateLLEntry(alert->actionQueue, node, &e);
    return true;
  }
  return false;
}

// Ends a handed-over action: success closes it COMPLETE, failure retries it or, with no
// retry left, closes it CANCELLED.
bool EndAction(ALERTSTRUCT* alert, int32_t actionId, bool success, bool retry) {
  // The result tells whether the action was found in the queue, not how it ended.
  return WithQueued(alert, actionId, [&](TALERTER_ACTIONQ_ENTRY* e) {
    if (success) {
      TALERTER_CloseAction(alert, e, TALERTER_COMPLETE, nullptr);
    } else if (!retry || TALERTER_RetryAction(e) != 0) {
      TALERTER_CloseAction(alert, e, TALERTER_CANCELLED, nullptr);
    }
  });
}

// Filling @NAME@ placeholders of the command line and of input templates.
struct Binder {
  ALERTSTRUCT* alert;
  const TALERTER_ACTIONQ_ENTRY* entry;
  const TALERTER_INCIDENT* incident = nullptr;
  // The first list that has a name decides, so this order is the precedence.
  std::vector<ParmPtr> lists;  // in the order they are asked
  int eventList = -1;          // which of them holds the event's keys (-1: none)
  bool commandLine = false;

  // Whether a variable's value is a text of the event (chosen by whoever raised it).
  static bool EventVariable(const std::string& name) {
    for (const char* n : {"EVENT_OBJECT", "EVENT_ID", "EVENT_KEYS", "EVENT_TEXT"})
      if (TSL_strcmpi(name.c_str(), n) == 0) return true;
    return false;
  }

  bool Lookup(const std::string& name, std::string* value, bool* fromEvent) const {
    *fromEvent = false;
    // Arguments are readable by every local user: the mail password goes to the mail
    // sender through its environment instead.
    if (commandLine && TSL_strcmpi(name.c_str(), "PASSWORD1") == 0) {
      // Found but empty, so the placeholder vanishes instead of staying in the argument.
      value->clear();
      return true;
    }
    std::vector<char> buf(1025);
    // The lists come before the alerter's own variables, so a key of the event hides a variable of
    // the same name. fromEvent is set for either source, as Fill needs it to judge a leading dash.
    for (size_t i = 0; i < lists.size(); ++i) {
      const ParmPtr& list = lists[i];
      if (list && TSL_ParmGetValue(name.c_str(), buf.data(), list.get(), static_cast<long>(buf.size())) >= 0) {
        *value = buf.data();
        *fromEvent = static_cast<int>(i) == eventList;
        return true;
      }
    }
    *fromEvent = EventVariable(name);
    return TALERTER_BindVariable(alert, incident, entry, name.c_str(), value) == 0;
  }

  // One pass: a filled-in value is never read again; a name without a value stays as it is.
  // *eventDash (when given) tells whether the result begins with a "-" that a value of the
  // event put there.
  // *inserted (when given) marks, per character of the result, what a value put there.
  std::string Fill(const std::string& in, bool* eventDash = nullptr, std::vector<bool>* inserted = nullptr) const {
    std::string out;
    if (eventDash != nullptr) *eventDash = false;
    if (inserted != nullptr) inserted->clear();
    size_t i = 0;
    while (i < in.size()) {
      // In "me@host to @EVENT_ID@" the first @ pairs with the second, but what lies between has
      // spaces and is no name. The first @ is then copied as text and the scan goes on, so
      // EVENT_ID is still found. @@ holds no name and is copied too.
      const size_t close = in[i] == '@' ? in.find('@', i + 1) : std::string::npos;
      if (close != std::string::npos && close > i + 1) {
        const std::string name = in.substr(i + 1, close - i - 1);
        bool plain = true;
        for (unsigned char c : name) plain = plain && (std::isalnum(c) || c == '_');
        std::string value;
        bool fromEvent = false;
        if (plain && Lookup(name, &value, &fromEvent)) {
          // Only a dash at the very start counts: -x@EVENT_ID@ is not marked, since its dash is
          // the template's.
          if (eventDash != nullptr && out.empty() && fromEvent && !value.empty() && value[0] == '-') *eventDash = true;
          out += value;
          // Kept at the length of out, one mark for each character.
          if (inserted != nullptr) inserted->insert(inserted->end(), value.size(), true);
          i = close + 1;
          continue;
        }
      }
      out += in[i++];
      if (inserted != nullptr) inserted->push_back(false);
    }
    return out;
  }
};

// "-5", "-0.25": a negative number, which no program takes for an option.
bool IsNegativeNumber(const std::string& word) {
  // The caller has seen the leading dash, so the scan starts after it. Digits are needed on both
  // sides of a point: -5. and -.5 are refused, and so are -5x and a lone dash.
  size_t i = 1, digits = 0;
  while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i]))) ++i, ++digits;
  if (digits == 0) return false;
  if (i < word.size() && word[i] == '.') {
    size_t fraction = 0;
    ++i;
    while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i]))) ++i, ++fraction;
    if (fraction == 0) return false;
  }
  return i == word.size();
}

// The sources of a binding for the entry's settings, each failure logged (the binding then
// goes on with what it has).
Binder MakeBinder(ALERTSTRUCT* alert, const TALERTER_ACTIONQ_ENTRY* entry, const Work& w) {
  // Precedence of the lists: the event's keys, the entry's settings, the type's static data, the
  // parsed data of the kind, and last the action's own text.
  Binder b{alert, entry, nullptr, {}};
  b.incident = TALERTER_FindIncident(alert, entry->incidentId);
  if (b.incident == nullptr) {
    TSL_PushStatus(Loc(580, 10), -1, 0, "Error getting incident pointer for IncidentID %ld.",
                   static_cast<long>(entry->incidentId));
    TSL_PrintStatusToLog(alert->log, 2, 1);
  } else {
    // Remembered so that Lookup can tell a value of the event from the others; without an incident
    // it stays -1.
    b.eventList = static_cast<int>(b.lists.size());
    b.lists.push_back(ParmsOf(b.incident->event.eventKeys));
  }
  std::vector<char> text(TALERTER_ACTIONDATA_TEXT_SIZE);
  // Formats the entry's settings, not the stored type, since GetEntry may have given this entry
  // file names of its own.
  if (TALERTER_FormatActionData("EXTERNAL", &w.settings, nullptr, text.data(), static_cast<long>(text.size()), nullptr,
                                0) == 0) {
    b.lists.push_back(ParmsOf(text.data()));
  } else {
    TSL_PushStatus(Loc(580, 30), -1, 0, "Error formatting data in preparation for commandline string bind.");
    TSL_PrintStatusToLog(alert->log, 2, 1);
  }
  tsl::TStringPtr statics(TString_create());
  if (statics && TALERTER_GetActionTypeStatic(alert, w.settings.name, statics.get()) == 0) {
    if (statics->data != nullptr) b.lists.push_back(ParmsOf(statics->data));
  } else {
    TSL_PushStatus(Loc(580, 42), -1, 0, "Error getting action type static info for %s.", std::string(w.settings.name));
    TSL_PrintStatusToLog(alert->log, 2, 1);
  }
  if (w.data) {
    // text can be filled again because ParmsOf made its own copy of the earlier result.
    if (TALERTER_FormatActionData(w.kind.c_str(), &w.settings, w.data.get(), text.data(), static_cast<long>(text.size()),
                                  nullptr, 0) == 0) {
      b.lists.push_back(ParmsOf(text.data()));
    } else {
      TSL_PushStatus(Loc(580, 45), -1, 0, "Error formatting data in preparation for commandline string bind.");
      TSL_PrintStatusToLog(alert->log, 2, 1);
    }
  }
  b.lists.push_back(ParmsOf(entry->actionData));
  return b;
}

std::string FirstWord(const char* line) {
  std::string s = line;
  // With no space, find gives npos and the whole line is the word.
  return s.substr(0, s.find(' '));
}

std::string DirectoryPart(const std::string& path) {
  // /a/b.txt gives /a/, c:x gives c: and a bare name gives an empty text, which leaves a file in
  // the current folder.
  size_t at = path.rfind('/');
  if (at == std::string::npos) at = path.rfind(':');
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

// A new file of a unique name beside the configured path, made with mode 0600.
bool UniqueName(const char* configured, char* out, size_t width) {
  // /spool/in.txt gives the template /spool/VZKXXXXXX.dat; the 4 passed below is the length of
  // .dat, which mkstemps leaves alone.
  std::string templ = DirectoryPart(configured) + "VZKXXXXXX.dat";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  const int fd = mkstemps(buf.data(), 4);
  // A name too long for the field would be cut and name another file, so the new file is removed
  // and the call fails.
  if (fd < 0 || std::strlen(buf.data()) >= width) {
    if (fd >= 0) {
      close(fd);
      unlink(buf.data());
    }
    TSL_PushStatus(Loc(440, 10), -1, 0, "Error making a unique filename; template path was %s",
                   std::string(configured));
    return false;
  }
  close(fd);
  talerter::CopyField(out, width, buf.data());
  return true;
}

bool Exists(const char* path) {
  struct stat st {};
  return path != nullptr && *path != '\0' && ::stat(path, &st) == 0;
}

// The socket of a named pipe: its last name part inside the configured folder.
bool NamedPipePath(ALERTSTRUCT* alert, const char* pipeName, std::string* path) {
  std::string name = pipeName;
  const size_t cut = name.find_last_of("/\\");
  // Both kinds of slash are cut, so a\b/jobs becomes jobs. The names . and .. are refused because
  // they stand for folders.
  if (cut != std::string::npos) name = name.substr(cut + 1);
  if (name.empty() || name == "." || name == "..") return false;
  char folder[256] = {};
  talerter::ReadString(alert->cfg, std::string("Agents/") + alert->agentName, "NamedPipeFolder", folder, "../pipe");
  *path = std::string(folder) + "/" + name;
  return true;
}

int CheckOutput(ALERTSTRUCT* alert, Work& w, const std::string& record) {
  // Runs the output script on one record and settles the action it belongs to. A return of 0 means
  // that an action was settled, also when the script called it failed.
  TSCRIPT_STATE st{};
  const int rc = TSCRIPT_run(&st, record.c_str(), w.script.c_str());
  if (rc != 0 && rc != -1) {
    TSL_PushStatus(Loc(560, 10), -1, 0, "Error running TScript interpreter.");
    return -1;
  }
  int32_t id = st.lActionID;
  // A record that names no action can be matched when the entry serves a single action; it goes to
  // the oldest one pending.
  if (id == 0 && w.settings.multiple != 0) {
    if (w.pending.empty()) {
      TSL_PushStatus(Loc(560, 20), -1, 0,
                     "Received more than one output record; check output delimiter in template config (%s).", w.shown);
      return -1;
    }
    id = w.pending.front();
  }
  auto at = std::find(w.pending.begin(), w.pending.end(), id);
  // An id that is not pending here gives -1 without a status, so a record cannot end an action
  // that another entry holds.
  if (id == 0 || at == w.pending.end()) return -1;
  // Removed first, so a second record for the same id finds nothing to close.
  w.pending.erase(at);
  if (st.bSuccess == 0) {
    TSL_PushStatus(Loc(560, 30), -1, 0, "TScript indicated an error in external process (%s); error code %ld: %s",
                   w.shown, static_cast<long>(st.lStatus), std::string(st.szErrorText));
    TSL_PrintStatusToLog(alert->log, 2, 1);
  }
  // Nothing is awaited any more, so the time-out stops until the next action.
  if (w.pending.empty()) w.startTime = 0;
  if (!EndAction(alert, id, st.bSuccess != 0, true)) {
    TSL_PushStatus(Loc(560, 40), -1, 0, "Error finding ActionID %ld in the active actions queue",
                   static_cast<long>(id));
    return -1;
  }
  return 0;
}

int SplitOutput(ALERTSTRUCT* alert, Work& w) {
  if (!w.outputLoaded) {
    TSL_PushStatus(Loc(500, 10), -1, 0,
                   "Cannot verify output of external process due to lack of template or error on loading template.");
    return -1;
  }
  // With the delimiter ; and a buffer of "ok 1;ok 2;er", two records are judged and er stays for
  // the next read. With no delimiter the whole buffer is one record.
  size_t from = 0;
  for (;;) {
    size_t end, next;
    if (w.delimiter.empty()) {
      if (from >= w.output.size()) break;
      end = w.output.size();
      next = end;
    } else {
      end = w.output.find(w.delimiter, from);
      if (end == std::string::npos) break;
      next = end + w.delimiter.size();
    }
    // A bad record is logged and the ones after it are still judged.
    if (CheckOutput(alert, w, w.output.substr(from, end - from)) != 0 && TSL_GetStatusCount() > 0)
      TSL_PrintStatusToLog(alert->log, 2, 1);
    from = next;
  }
  w.output.erase(0, from);
  return 0;
}

// Takes in a read that has finished; its status.
long TakeRead(Work& w) {
  // 0 means that no read was under way and 1 that it still waits; another value ends the read.
  if (w.read == nullptr) return 0;
  const long status = TPIPE_readStatus(w.read);
  if (status == 1) return 1;
  if (status == 2) {
    // Copied before the reader is stopped, because the count lives in its handle.
    w.output.append(w.readBuffer.data(), static_cast<size_t>(TPIPE_readCount(w.read)));
    w.dataRead = true;
  }
  TPIPE_stopReader(&w.read);
  return status;
}

// What is left in a pipe whose writer has gone.
void Drain(Work& w) {
  TakeRead(w);
  // A turn takes up to 1024 bytes, so 3000 bytes left can come as 1024, 1024 and 952. The loop
  // ends when no reader can be started or a read brings nothing.
  while (w.pipe != nullptr) {
    w.read = TPIPE_startReader(w.pipe, w.readBuffer.data(), static_cast<long>(w.readBuffer.size()));
    if (w.read == nullptr || TakeRead(w) != 2) break;
  }
  TPIPE_stopReader(&w.read);
}

bool StartRead(ALERTSTRUCT* alert, Work& w, long location) {
  w.read = TPIPE_startReader(w.pipe, w.readBuffer.data(), static_cast<long>(w.readBuffer.size()));
  if (w.read != nullptr) return true;
  TSL_PushStatus(location, -1, 0, "Error starting new pipe read operation.");
  TSL_PrintStatusToLog(alert->log, 2, 1);
  return false;
}

// Ends the entry but leaves it in the table: output taken in so far can still be judged, and
// FreeEntry settles the pending actions.
int KillEntry(ALERTSTRUCT* alert, Work& w) {
  w.state = TALERTER_CANCELLED;
  if (w.pipe != nullptr) {
    TakeRead(w);
    TPIPE_stopReader(&w.read);
    // Input the entry's peer has not taken by now it never will.
    TPIPE_destroy(&w.pipe, 0);
  }
  // The peer of a named pipe was not started here, so there is no process to kill.
  if (w.settings.interface != TALERTER_INTERFACE_NAMEDPIPE && w.proc != nullptr && TPROC_kill(w.proc) != 0) {
    TSL_PushStatus(Loc(540, 10), -1, 0, "Process could not be killed.");
    TSL_PrintStatusToLog(alert->log, 2, 1);
    return -1;
  }
  if (TSL_GetStatusCount() > 0) TSL_PrintStatusToLog(alert->log, 3, 1);
  return 0;
}

// Measures the silence since startTime in seconds: with a timeout of 30 and a start at 100, the
// entry is killed from 130 on. Output that has arrived but is not yet taken up holds the time-out
// off. A return of 1 means killed, which affects every action pending on the entry.
int CheckTimeout(ALERTSTRUCT* alert, Work& w) {
  if (w.Ended() || w.settings.timeout <= 0 || w.pending.empty() || w.startTime == 0) return 0;
  if (w.settings.ipc == TALERTER_IPC_FILE) {
    if (Exists(w.settings.outPath)) return 0;
  } else if (w.settings.ipc == TALERTER_IPC_ANONYMOUS_PIPE || w.NamedPipe()) {
    if (w.dataRead) return 0;
  } else {
    TSL_PushStatus(Loc(400, 10), -2, 0, "Unknown IPC type for external process (%s).", w.shown);
    return -2;
  }
  if (Now() - w.startTime < w.settings.timeout) return 0;
  KillEntry(alert, w);
  if (w.NamedPipe())
    TSL_LogWrite(alert->log, 1, "Named pipe (%s) was killed because it timed out (%ld seconds.)", w.shown,
                 static_cast<long>(w.settings.timeout));
  else
    TSL_LogWrite(alert->log, 1, "Process (%s) was killed because it timed out (%ld seconds.)", w.shown,
                 static_cast<long>(w.settings.timeout));
  return 1;
}

// Notices the end of a program or pipe. Otherwise it takes in a finished read and then tests the
// time-out, in that order, so that fresh output counts.
void UpdateStatus(ALERTSTRUCT* alert, Work& w) {
  if (w.Ended()) return;
  if (w.settings.interface != TALERTER_INTERFACE_NAMEDPIPE) {
    if (TPROC_checkExitCode(w.proc) == 1) {
      // A missing process handle counts as ended with -1, so the entry becomes cancelled.
      const int32_t code = w.proc == nullptr ? -1 : TPROC_getExitCode(w.proc);
      if (TSL_GetStatusCount() > 0) TSL_PrintStatusToLog(alert->log, 2, 1);
      w.state = code == 0 ? TALERTER_COMPLETE : TALERTER_CANCELLED;
      if (w.pipe != nullptr) {
        // The program's last output may still lie in the pipe; it must be read before the pipe is
        // destroyed.
        Drain(w);
        // The program has ended: what it left of its input goes with it.
        TPIPE_destroy(&w.pipe, 0);
      }
      return;
    }
    if (w.read != nullptr) TakeRead(w);
    CheckTimeout(alert, w);
    return;
  }
  const long status = TakeRead(w);
  if (status != -2 && TPIPE_isAlive(w.pipe) == 1) {
    // With MULTIPLE set the connection serves one action; once that is judged, nothing more is
    // expected from it.
    if (w.settings.multiple != 0 && w.pending.empty()) {
      KillEntry(alert, w);
    } else {
      CheckTimeout(alert, w);
    }
    return;
  }
  // There is no exit code to go by, so a peer that closed its side counts as a normal end.
  w.state = TALERTER_COMPLETE;
  Drain(w);
  TPIPE_destroy(&w.pipe, 20);
}

void TakeOutputFile(ALERTSTRUCT* alert, Work& w) {
  const std::string out = w.settings.outPath;
  // The output is renamed before it is read, so the program can meanwhile write a new file under
  // the configured name.
  const std::string work = DirectoryPart(out) + TALERTER_OUTPUT_WORK_FILE;
  if (::unlink(work.c_str()) != 0 && errno != ENOENT) {
    TSL_PushStatus(Loc(460, 20), -1, 0, "Error removing old version of %s", work);
    TSL_PrintStatusToLog(alert->log, 2, 1);
    return;
  }
  // Listed before the rename, so that the file is already in the clean-up list when it gets this
  // name.
  TALERTER_AddCleanupEntry(work.c_str());
  if (std::rename(out.c_str(), work.c_str()) != 0) {
    TSL_PushStatus(Loc(460, 30), -1, 0, "Error renaming %s to %s", out, work);
    TSL_PrintStatusToLog(alert->log, 2, 1);
    return;
  }
  TALERTER_RemoveCleanupEntry(out.c_str());
  // Clears whatever the removal reported; trouble with the clean-up list does not stop the reading
  // of the output.
  TSL_ResetStatus(0);
  const int fd = ::open(work.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    TSL_PushStatus(Loc(460, 40), -1, 0, "Error opening %s", work);
    TSL_PrintStatusToLog(alert->log, 2, 1);
    return;
  }
  // Output is a sign of life: the actions still pending get the full time-out again.
  w.startTime = Now();
  if (w.settings.outTempl[0] != '\0') {
    char piece[kReadPiece];
    ssize_t n;
    while ((n = ::read(fd, piece, sizeof piece)) > 0) {
      w.output.append(piece, static_cast<size_t>(n));
      // Split after each piece, so a record cut at the end of a piece stays in the buffer until
      // its delimiter is read.
      SplitOutput(alert, w);
    }
  }
  ::close(fd);
  ::unlink(work.c_str());
  TALERTER_RemoveCleanupEntry(work.c_str());
  TSL_ResetStatus(0);
}

// Frees an ended entry: its files, the actions still pending on it, its process and pipe.
int FreeEntry(ALERTSTRUCT* alert, TALERTER_EXTPROC& slot) {
  // Refuses an entry still in use; callers set its state to an ended one first.
  if (!slot.work || !slot.work->Ended()) return -1;
  Work& w = *slot.work;
  if (w.settings.ipc == TALERTER_IPC_FILE) {
    for (const char* path : {w.settings.inPath, w.settings.outPath}) {
      if (*path == '\0') continue;
      ::unlink(path);
      TALERTER_RemoveCleanupEntry(path);
    }
    TSL_ResetStatus(0);
  }
  // Taken off the entry before the loop, which then works on its own copy.
  const std::vector<int32_t> pending = w.pending;
  w.pending.clear();
  for (int32_t id : pending) {
    TSL_LogWrite(alert->log, 2, "Process (%s) did not complete action %ld", w.shown, static_cast<long>(id));
    // No retry here: the action is closed as cancelled.
    if (!EndAction(alert, id, false, false)) {
      TSL_PushStatus(Loc(430, 20), -1, 0, "Error finding ActionID %ld in the active actions queue.",
                     static_cast<long>(id));
      TSL_PrintStatusToLog(alert->log, 2, 1);
    }
  }
  // Runs the destructor, which ends the process and closes the pipe; w must not be used after
  // this.
  slot.work.reset();
  std::memset(slot.typeName, 0, sizeof slot.typeName);
  TSL_ResetStatus(0);
  return 0;
}

int PollEntry(ALERTSTRUCT* alert, TALERTER_EXTPROC& slot) {
  Work& w = *slot.work;
  // There is no pipe until the connect is reported back, and UpdateStatus would take the null pipe
  // for a closed one and end the entry.
  if (w.connecting) return 0;
  // The state comes first: output drained from a program that has just ended is then judged before
  // the entry is freed below.
  UpdateStatus(alert, w);
  if (!w.pending.empty()) {
    if (w.settings.ipc == TALERTER_IPC_FILE) {
      if (Exists(w.settings.outPath)) TakeOutputFile(alert, w);
    } else {
      if (w.dataRead) {
        w.dataRead = false;
        w.startTime = Now();
        if (w.settings.outTempl[0] != '\0') SplitOutput(alert, w);
      }
      // Keeps one read going at a time; its polling also pushes waiting input on.
      if (!w.Ended() && w.read == nullptr && w.pipe != nullptr && TPIPE_isAlive(w.pipe) == 1)
        StartRead(alert, w, Loc(460, 7));
    }
  }
  // Without an output template, the way the program or pipe ended is the verdict for all its
  // actions alike: a normal end completes them, another one is a failure that may be retried.
  if (!w.pending.empty() && w.settings.outTempl[0] == '\0' && w.Ended()) {
    const bool ok = w.state == TALERTER_COMPLETE;
    for (int32_t id : w.pending) {
      if (!EndAction(alert, id, ok, true)) {
        TSL_PushStatus(Loc(460, 500), -1, 0, "Error finding ActionID %ld in the active actions queue.",
                       static_cast<long>(id));
        TSL_PrintStatusToLog(alert->log, 2, 1);
      }
    }
    w.pending.clear();
  }
  // With an output template, actions left unanswered at this point are cancelled by the freeing,
  // without a retry.
  if (w.Ended()) FreeEntry(alert, slot);
  return 0;
}

// Only the first word of the command line is compared, because arguments may differ from action to
// action; a running program keeps those it was started with.
bool SameService(const Work& w, const TALERTER_ACTIONTYPE& t) {
  const TALERTER_ACTIONTYPE& s = w.settings;
  return TSL_strcmpi(s.name, t.name) == 0 && FirstWord(s.cmdLine) == FirstWord(t.cmdLine) &&
         TSL_strcmpi(s.inPath, t.inPath) == 0 && TSL_strcmpi(s.outPath, t.outPath) == 0 &&
         TSL_strcmpi(s.inTempl, t.inTempl) == 0 && TSL_strcmpi(s.outTempl, t.outTempl) == 0 && s.ipc == t.ipc;
}

// The entry that serves the action: a running one of the same service (MULTIPLE 0) or a new
// one. Its index, or -1.
long GetEntry(ALERTSTRUCT* alert, const TALERTER_ACTIONTYPE& type, const std::string& kind, DataPtr data) {
  long free = -1;
  for (size_t i = 0; i < alert->extProcs.size(); ++i) {
    TALERTER_EXTPROC& slot = alert->extProcs[i];
    if (!slot.work) {
      if (free < 0) free = static_cast<long>(i);
      // With MULTIPLE set no entry is shared, so the first free slot ends the search.
      if (type.multiple != 0) break;
      continue;
    }
    if (type.multiple != 0 || !SameService(*slot.work, type)) continue;
    // Polled first because its program may have ended since: the entry is then freed and its slot
    // is used for a new one.
    PollEntry(alert, slot);
    if (slot.work) {
      // The running entry takes over the new action's settings and data, which the binding reads
      // next.
      slot.work->settings = type;
      slot.work->data = std::move(data);
      return static_cast<long>(i);
    }
    free = static_cast<long>(i);
    break;
  }
  if (free < 0) {
    free = static_cast<long>(alert->extProcs.size());
    // Growing may move the slots, so the reference to one is taken only afterwards.
    alert->extProcs.resize(alert->extProcs.size() + 10);
  }
  TALERTER_EXTPROC& slot = alert->extProcs[static_cast<size_t>(free)];
  slot.work = std::make_shared<Work>();
  Work& w = *slot.work;
  talerter::CopyField(slot.typeName, type.name);
  w.settings = type;
  w.kind = kind;
  w.data = std::move(data);
  if (type.ipc == TALERTER_IPC_FILE) {
    if (type.multiple != 0) {
      // Each such entry gets file names of its own, since several programs of the type may run at
      // once.
      if ((w.settings.inPath[0] != '\0' && !UniqueName(type.inPath, w.settings.inPath, sizeof w.settings.inPath)) ||
          (w.settings.outPath[0] != '\0' &&
           !UniqueName(type.outPath, w.settings.outPath, sizeof w.settings.outPath))) {
        // Reset directly, because FreeEntry would refuse an entry that has not ended.
        slot.work.reset();
        slot.typeName[0] = '\0';
        return -1;
      }
      // The output's name is reserved; the file itself is the program's answer.
      if (w.settings.outPath[0] != '\0') ::unlink(w.settings.outPath);
    }
    // Listed before the program runs, so files left after a crash can still be purged.
    for (const char* path : {w.settings.inPath, w.settings.outPath})
      if (*path != '\0' && TALERTER_AddCleanupEntry(path) != 0) TSL_PrintStatusToLog(alert->log, 2, 1);
  }
  return free;
}

// Gives up the entry, and with it the other actions pending on it, then passes result through. The
// caller's reference to the entry is dead after this.
int CancelAndFree(ALERTSTRUCT* alert, TALERTER_EXTPROC& slot, int result) {
  TSL_PrintStatusToLog(alert->log, 2, 0);
  slot.work->state = TALERTER_CANCELLED;
  FreeEntry(alert, slot);
  return result;
}

// A pipe a worker connected, closed if nobody takes it.
struct HeldPipe {
  TPIPE* pipe = nullptr;
  HeldPipe() = default;
  HeldPipe(const HeldPipe&) = delete;
  HeldPipe& operator=(const HeldPipe&) = delete;
  ~HeldPipe() { TPIPE_destroy(&pipe, 0); }
};

// Hands the connect of the entry's named pipe (which waits for a busy listener) to a worker;
// a later pass writes the action's input, starts the read and puts the action on the entry.
int ConnectLater(ALERTSTRUCT* alert, TALERTER_EXTPROC& slot, TALERTER_ACTIONQ_ENTRY* entry, const std::string& path) {
  // Weak, so that the entry can be freed while the connect is still waiting.
  const std::weak_ptr<Work> weak = slot.work;
  const int32_t id = entry->actionId;
  // A copy, so the write after the connect does not depend on what the entry holds by then.
  const std::string input = slot.work->input;
  const bool handed = TALERTER_SubmitJob(alert, id, [alert, weak, path, id, input]() -> TALERTER_OUTCOME {
    // Held by the job and its outcome alike: if the outcome is dropped without being run, the last
    // holder closes the pipe.
    auto held = std::make_shared<HeldPipe>();
    auto why = std::make_shared<std::string>();
    long site = 0;
    // Waits 10 seconds at most for a busy listener; site and why travel to the outcome, which
    // pushes the status.
    held->pipe = TPIPE_connectNamed(path.c_str(), 10, &site, why.get());
    return [alert, weak, id, input, held, why, site]() -> int {
      const std::shared_ptr<Work> w = weak.lock();
      // The entry may have been killed or freed during the connect; a pipe that was opened is then
      // closed by its holder.
      if (!w || w->Ended()) {
        TSL_PushStatus(Loc(450, 150), -1, 0, "Named pipe entry of action %ld ended while it connected",
                       static_cast<long>(id));
        return -2;
      }
      w->connecting = false;
      if (held->pipe == nullptr) {
        TSL_PushStatus(Loc(90, site), -1, 0, "%s", *why);
        TSL_PushStatus(Loc(450, 150), -1, 0, "Unable to create a named pipe (%s)", w->shown);
        // Searched anew by its work, because the table may have grown and moved since the job was
        // handed over.
        for (TALERTER_EXTPROC& s : alert->extProcs)
          if (s.work == w) return CancelAndFree(alert, s, -2);
        return -2;
      }
      // The entry takes the pipe over; the holder is left empty and closes nothing.
      w->pipe = std::exchange(held->pipe, nullptr);
      w->startTime = Now();
      if (!input.empty() && TPIPE_write(w->pipe, input.data(), static_cast<long>(input.size()), 0) != 0) {
        TSL_PushStatus(Loc(450, 160), -1, 0, "Unable to write to named pipe (%s).", w->shown);
        TSL_PrintStatusToLog(alert->log, 2, 1);
      }
      if (w->read == nullptr) StartRead(alert, *w, Loc(450, 170));
      // Only now does the action belong to the entry. A failed connect thus returns -2 for it,
      // instead of having FreeEntry close it.
      w->pending.push_back(id);
      ++w->handed;
      return 1;
    };
  });
  // The job was not accepted: the new entry is dropped and the action waits for a later pass.
  if (!handed) {
    slot.work->state = TALERTER_CANCELLED;
    FreeEntry(alert, slot);
    TALERTER_WaitForWorker(entry);
    return 0;
  }
  slot.work->connecting = true;
  entry->status = TALERTER_DISPATCHED;
  return 0;
}

}  // namespace

// Hands one action over. 0 means that it was dispatched or put back to wait for a worker; a
// negative value means that it was not handed over, with the reason logged or left in the status.
// Errors after GetEntry leave through CancelAndFree, so that a half-prepared entry does not stay
// in the table.
int TALERTER_RunExternalAction(ALERTSTRUCT* alert, TALERTER_ACTIONQ_ENTRY* entry) {
  if (alert == nullptr || entry == nullptr) return -1;
  return tsl::NoThrow(Loc(450, 1), "TALERTER_RunExternalAction", -1, [&]() -> int {
    TALERTER_ACTIONTYPE type{};
    if (TALERTER_GetActionType(alert, entry->actionType, &type) != 0) {
      TSL_PushStatus(Loc(450, 10), -1, 0, "Cannot retrieve action type information.");
      return -1;
    }
    const std::string kind = TALERTER_TypeDataKind(type);
    // Kept because the parsing below can write the action's own keys over type.
    const TALERTER_ACTIONTYPE asStored = type;
    TALERTER_ACTIONDATA* raw = nullptr;
    if (TALERTER_ParseActionData(kind.c_str(), entry->actionData, entry->messageText, &type, &raw) != 0) {
      TSL_PushStatus(Loc(450, 20), -1, 0, "Error parsing action data string for external process open.");
      TSL_PrintStatusToLog(alert->log, 2, 0);
      return -1;
    }
    // What program runs and which files it touches is the type's, unless an administrator
    // wrote the action's definition.
    if (entry->adminData == 0) TALERTER_KeepTypeProgramKeys(&type, asStored);
    // DataPtr takes raw over at once, so it is freed even when no entry is found.
    const long index = GetEntry(alert, type, kind, DataPtr(raw));
    if (index < 0) {
      TSL_PushStatus(Loc(450, 30), -1, 0, "Error allocating or setting up an entry for an external process (%s)",
                     std::string(type.cmdLine));
      TSL_PrintStatusToLog(alert->log, 2, 0);
      return -1;
    }
    TALERTER_EXTPROC& slot = alert->extProcs[static_cast<size_t>(index)];
    Work& w = *slot.work;
    if (w.connecting) {
      // The entry's pipe is still being connected: the action waits for a later pass.
      TALERTER_WaitForWorker(entry);
      return 0;
    }
    w.shown = w.NamedPipe() ? w.settings.pipeName : w.settings.cmdLine;
    const int32_t iface = w.settings.interface;
    if (iface != TALERTER_INTERFACE_EXTERNAL_STANDARD && iface != TALERTER_INTERFACE_EXTERNAL_COMMAND &&
        iface != TALERTER_INTERFACE_NAMEDPIPE) {
      TSL_PushStatus(Loc(450, 40), -1, 0, "Unknown interface method for external process (%s)", w.shown);
      return CancelAndFree(alert, slot, -1);
    }
    Binder binder = MakeBinder(alert, entry, w);
    // Words first, then each word bound on its own: a value stays one argument.
    std::vector<std::string> argv;
    // For the line run.sh @EVENT_TEXT@ and the text "disk full", the program gets one argument,
    // not two.
    if (TPROC_splitCommandLine(w.settings.cmdLine, &argv) != 0) return CancelAndFree(alert, slot, -1);
    // Set only while arguments are filled; Lookup then withholds the password.
    binder.commandLine = true;
    // An argument that a value of the event begins with "-" would be an option of the
    // program that whoever raised the event chose.
    std::string optionFromEvent;
    if (iface != TALERTER_INTERFACE_NAMEDPIPE) {
      for (std::string& word : argv) {
        bool eventDash = false;
        word = binder.Fill(word, &eventDash);
        // The first such word is kept for the message. -5 passes as a number, while -rf leads to a
        // refusal.
        if (eventDash && optionFromEvent.empty() && !IsNegativeNumber(word)) optionFromEvent = word;
      }
    }
    binder.commandLine = false;
    // Matters only when a program is about to start; one already running does not get these
    // arguments.
    if (!optionFromEvent.empty() && w.proc == nullptr && w.settings.ipc != TALERTER_IPC_NAMED_PIPE) {
      // The argument goes last: a status text is cut at 128 characters.
    TSL_PushStatus(Loc(450, 75), -1, 0,
                   "Action %ld not run: an argument from the event begins with \"-\" and is not a number: %s",
                   static_cast<long>(entry->actionId), optionFromEvent);
      return CancelAndFree(alert, slot, -1);
    }

    // The input.
    if (w.settings.inTempl[0] != '\0') {
      std::string text, delimiter;
      int32_t source = 1;
      if (TALERTER_ReadTemplate(alert, w.settings.inTempl, "input", &text, &delimiter, &source) != 0) {
        TSL_PushStatus(Loc(510, 10), -1, 0, "Error getting input template %s.", std::string(w.settings.inTempl));
        TSL_PushStatus(Loc(450, 50), -1, 0, "Error reading input template %s for external process (%s)",
                       std::string(w.settings.inTempl), w.shown);
        return CancelAndFree(alert, slot, -1);
      }
      // Text from source 2 is used as it stands, without filling placeholders.
      if (source == 2) {
        w.input = text;
      } else if (TSL_strcmpi(w.kind.c_str(), "EMAIL") == 0) {
        // The marks let the next call tell the template's own characters from inserted values.
        std::vector<bool> inserted;
        w.input = binder.Fill(text, nullptr, &inserted);
        TALERTER_KeepMailLinesBody(&w.input, &inserted);
      } else {
        w.input = binder.Fill(text);
      }
    } else if (entry->messageText[0] != '\0') {
      w.input = std::string(entry->messageText) + "\r\n";
    } else if ((w.settings.ipc == TALERTER_IPC_FILE && w.settings.inPath[0] != '\0') ||
               (w.settings.ipc != TALERTER_IPC_FILE && w.settings.outTempl[0] == '\0')) {
      // A configured input file needs a template or an action text to fill it, and so does a pipe
      // without an output template; other entries go on with empty input.
      TSL_PushStatus(Loc(450, 70), -1, 0, "No input template or action text specified for external process (%s)",
                     w.shown);
      return CancelAndFree(alert, slot, -1);
    } else {
      w.input.clear();
    }
    // One outer pair of braces is taken off: {a{b}} becomes a{b}.
    if (w.input.size() >= 2 && w.input.front() == '{' && w.input.back() == '}')
      w.input = w.input.substr(1, w.input.size() - 2);

    std::string title = "Varnosk Action " + std::to_string(entry->actionId) + ", Incident " +
                        std::to_string(entry->incidentId) + " - ";
    title += std::string(w.settings.cmdLine).substr(0, std::strcspn(w.settings.cmdLine, " \t\r\n"));
    std::vector<const char*> args;
    // The pointers lead into argv, which must stay unchanged until the program has started.
    for (const std::string& a : argv) args.push_back(a.c_str());
    args.push_back(nullptr);
    TPROC_STARTINFO block{};
    block.minMemoryKb = alert->minRamForSpawn;
    block.minimized = w.settings.minimized;
    auto started = [&]() {
      w.startTime = Now();
      TSL_LogWrite(alert->log, 2, "%s: process %ld started", title, static_cast<long>(TPROC_getPid(w.proc)));
    };

    std::string connectTo;  // a named pipe to connect off the loop
    if (w.settings.ipc == TALERTER_IPC_FILE) {
      if (w.settings.inPath[0] != '\0') {
        int fd = -1;
        // Five tries with 100 ms between them, so at most 400 ms of sleep before the action is
        // given up with -2.
        for (int attempt = 0; attempt < 5 && fd < 0; ++attempt) {
          if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
          // Appending keeps input of earlier actions that a shared program has not taken yet.
          fd = ::open(w.settings.inPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        }
        if (fd < 0) {
          TSL_PushStatus(Loc(450, 80), -1, 0, "Timeout occurred on opening input file %s for external process (%s)",
                         std::string(w.settings.inPath), w.shown);
          return CancelAndFree(alert, slot, -2);
        }
        // A short write counts as a failure, since the program would read a cut input.
        const bool ok = ::write(fd, w.input.data(), w.input.size()) == static_cast<ssize_t>(w.input.size());
        if (::close(fd) != 0 || !ok) {
          TSL_PushStatus(Loc(450, 90), -1, 0, "Error writing to the input file of an external process (%s)", w.shown);
          return CancelAndFree(alert, slot, -1);
        }
      }
      if (w.proc == nullptr) {
        // A file left from an earlier run would be taken for this program's answer.
        if (w.settings.outPath[0] != '\0') ::unlink(w.settings.outPath);
        w.proc = TPROC_start(title.c_str(), args.data(), &block, nullptr);
        if (w.proc == nullptr) {
          TSL_PushStatus(Loc(450, 100), -1, 0, "Unable to create an external process (%s)", w.shown);
          return CancelAndFree(alert, slot, -1);
        }
        started();
      }
    } else if (w.settings.ipc == TALERTER_IPC_ANONYMOUS_PIPE) {
      // A shared program that already runs gets only the new input, over the pipe it has.
      if (w.proc == nullptr) {
        block.inputPipe = 1;
        block.outputPipe = 1;
        if (TSL_strcmpi(w.kind.c_str(), "EMAIL") == 0 && TALERTER_PrepareMailSender(alert, w.settings.name, &block) != 0) {
          TSL_PushStatus(Loc(450, 105), -1, 0, "Unable to prepare the mail sender for external process (%s)", w.shown);
          return CancelAndFree(alert, slot, -1);
        }
        w.proc = TPROC_start(title.c_str(), args.data(), &block, &w.pipe);
        // Preparing the mail sender may have put secrets here; TPROC_start wipes only its own
        // copy. Cleared before the result is tested, so a failed start is covered too.
        explicit_bzero(&block, sizeof block);
        if (w.proc == nullptr) {
          TSL_PushStatus(Loc(450, 110), -1, 0, "Unable to create an external process (%s)", w.shown);
          return CancelAndFree(alert, slot, -1);
        }
        started();
      }
      // The write succeeds even if part of the input is still queued. A failure is logged and the
      // action stays on the entry, to be settled by output, time-out or exit.
      if (!w.input.empty() && TPIPE_write(w.pipe, w.input.data(), static_cast<long>(w.input.size()), 0) != 0) {
        TSL_PushStatus(Loc(450, 120), -1, 0, "Unable to write to anonymous pipe of external process (%s)", w.shown);
        TSL_PrintStatusToLog(alert->log, 2, 1);
      }
      if (w.read == nullptr) StartRead(alert, w, Loc(450, 130));
      // A program that is slow to take its input holds up no one else: the loop's reads hand
      // on the rest and close the input after it.
      if (w.settings.multiple != 0 && TPIPE_closeWriteEndWhenDrained(w.pipe) != 0) {
        TSL_PushStatus(Loc(450, 140), -1, 0, "Unable to close write end of anonymous pipe (%s)", w.shown);
        TSL_PrintStatusToLog(alert->log, 2, 1);
      }
    } else if (w.settings.ipc == TALERTER_IPC_NAMED_PIPE) {
      if (w.pipe == nullptr) {
        // Only the path is worked out here. The connect is handed over after the output template
        // is loaded, so that an answer can be judged as soon as it comes.
        if (!NamedPipePath(alert, w.settings.pipeName, &connectTo)) {
          TSL_PushStatus(Loc(450, 150), -1, 0, "Unable to create a named pipe (%s)", w.shown);
          return CancelAndFree(alert, slot, -1);
        }
      } else {
        if (!w.input.empty() && TPIPE_write(w.pipe, w.input.data(), static_cast<long>(w.input.size()), 0) != 0) {
          TSL_PushStatus(Loc(450, 160), -1, 0, "Unable to write to named pipe (%s).", w.shown);
          TSL_PrintStatusToLog(alert->log, 2, 1);
        }
        if (w.read == nullptr) StartRead(alert, w, Loc(450, 170));
      }
    } else {
      TSL_PushStatus(Loc(400, 10), -2, 0, "Unknown IPC type for external process (%s).", w.shown);
      return CancelAndFree(alert, slot, -1);
    }

    if (w.settings.outTempl[0] == '\0') {
      // Without a template there is nothing to judge an output file by.
      if (w.settings.ipc == TALERTER_IPC_FILE && w.settings.outPath[0] != '\0') {
        TSL_PushStatus(Loc(450, 190), -1, 0, "No output template specified for external process (%s)", w.shown);
        return CancelAndFree(alert, slot, -1);
      }
    } else if (!w.outputLoaded) {
      // Loaded once for each entry; later actions of a shared entry use the same script and
      // delimiter.
      std::string text, delimiter;
      if (TALERTER_ReadTemplate(alert, w.settings.outTempl, "output", &text, &delimiter, nullptr) != 0) {
        TSL_PushStatus(Loc(520, 10), -1, 0, "Error getting output template %s.", std::string(w.settings.outTempl));
        TSL_PushStatus(Loc(450, 180), -1, 0, "Error reading output template %s for external process (%s)",
                       std::string(w.settings.outTempl), w.shown);
        return CancelAndFree(alert, slot, -1);
      }
      // The script is the template's text without the delimiter that reading appended.
      w.script = text.substr(0, text.size() - delimiter.size());
      w.delimiter = delimiter;
      w.outputLoaded = true;
    }
    if (!connectTo.empty()) return ConnectLater(alert, slot, entry, connectTo);
    // A clock already running for earlier actions is left as it is.
    if (w.startTime == 0) w.startTime = Now();
    // Comes after all steps that can fail: CancelAndFree then does not close this action itself,
    // whose fate is told by the return value.
    w.pending.push_back(entry->actionId);
    ++w.handed;
    entry->status = TALERTER_DISPATCHED;
    return 0;
  });
}

int TALERTER_PollExternalActions(ALERTSTRUCT* alert) {
  if (alert == nullptr) return -1;
  return tsl::NoThrow(Loc(460, 1), "TALERTER_PollExternalActions", -1, [&] {
    // PollEntry may free the work of a slot, but the slot itself stays in the table.
    for (TALERTER_EXTPROC& slot : alert->extProcs)
      if (slot.work) PollEntry(alert, slot);
    return 0;
  });
}

void TALERTER_KillExternalProcesses(ALERTSTRUCT* alert) {
  if (alert == nullptr) return;
  // Programs are killed and entries marked as cancelled, no more; TALERTER_FreeExternalProcesses
  // then frees them and settles their pending actions.
  for (TALERTER_EXTPROC& slot : alert->extProcs)
    if (slot.work && !slot.work->Ended()) KillEntry(alert, *slot.work);
}

void TALERTER_FreeExternalProcesses(ALERTSTRUCT* alert) {
  // Does not poll first: an action still pending on an ended entry is cancelled even if its output
  // has arrived.
  if (alert == nullptr) return;
  for (TALERTER_EXTPROC& slot : alert->extProcs)
    if (slot.work && slot.work->Ended()) FreeEntry(alert, slot);
}

int TALERTER_ExternalEntriesInUse(const ALERTSTRUCT* alert) {
  // Entries that are still connecting, or have ended without being freed yet, count as well.
  int n = 0;
  if (alert != nullptr)
    for (const TALERTER_EXTPROC& slot : alert->extProcs) n += slot.work ? 1 : 0;
  return n;
}
