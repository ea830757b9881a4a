// Command texts addressed to the server: classification by their first words, the capability
// checks, and dispatch to the handler of each code.
#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "tqor/server_commands.h"
#include "tqor/server_state.h"
#include "tsl/result.h"
#include "tsl/status.h"

namespace {

// The words of a command: separated by blanks and tabs, each at most 63 characters.
std::vector<std::string> Words(const char* text, size_t count) {
  // The result has exactly count entries: words that the text lacks are added at the end as empty
  // strings. Callers can therefore index it without checking, and a null or blank text gives
  // nothing but empty words.
  std::vector<std::string> out;
  const char* p = text;
  while (p != nullptr && *p != '\0' && out.size() < count) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') break;
    std::string w;
    while (*p != '\0' && *p != ' ' && *p != '\t') {
      // A longer word is clipped to 63 characters, but its remaining characters are still
      // consumed, so the next word starts at the next blank and not in the middle of this one.
      if (w.size() < 63) w.push_back(*p);
      ++p;
    }
    out.push_back(w);
  }
  while (out.size() < count) out.emplace_back();
  return out;
}

// Compares whole words without regard to case, so "list" is LIST but "LISTBEATQORS" is not.
bool Is(const std::string& w, const char* word) { return strcasecmp(w.c_str(), word) == 0; }
bool HasPrefix(const std::string& w, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return w.size() >= n && strncasecmp(w.c_str(), prefix, n) == 0;
}

// The command text of a 501: its data up to the first NUL, never past the data.
std::string CommandText(TIPC_MSG* msg, TMSG_HEADER* header) {
  // The data of a message need not end in a NUL, hence the strnlen bound. A message without a
  // header or data gives an empty text, which TQOR_ClassifyCommand turns into TQOR_CMD_UNKNOWN.
  TMSG* m = TMSG_GetHeader(msg);
  if (m == nullptr || TMSG_ReadHeader(m, header) != 0) return {};
  const unsigned char* d = TMSG_GetDataPtr(m);
  if (d == nullptr || header->dataLength <= 0) return {};
  const char* c = reinterpret_cast<const char*>(d);
  return std::string(c, strnlen(c, static_cast<size_t>(header->dataLength)));
}

// A command text for the log: what follows a "+", "password" (with or without "="), or a
// word "passwd", "pwd" or "pw" followed by "=", may be a password and is masked: a word, or
// a quoted text to its closing quote (blanks and all).
std::string MaskForLog(const std::string& text) {
  // Keywords are searched in a lowercase copy of equal length, so an index found there is valid in
  // the original text, from which the output is taken. Example: "LOGON bob+x1;" becomes "LOGON
  // bob+********;", and "Pwd = "a b" c" becomes "Pwd = ******** c".
  std::string out;
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto blank = [&](size_t k) { return k < text.size() && (text[k] == ' ' || text[k] == '\t'); };
  // The short keywords count only at the start of a word, so the "pw" inside "mypw=1" is not taken
  // for one. "password" has no such condition and matches anywhere.
  auto wordStart = [&](size_t k) { return k == 0 || std::isalnum(static_cast<unsigned char>(text[k - 1])) == 0; };
  // The length of a keyword that needs "=" after it, or 0.
  auto withEquals = [&](size_t k) -> size_t {
    if (!wordStart(k)) return 0;
    // Only the keyword's own length is returned, not the blanks and "=" behind it; the main loop
    // copies those to the output itself.
    for (const char* w : {"passwd", "pwd", "pw"}) {
      const size_t n = std::strlen(w);
      if (lower.compare(k, n, w) != 0) continue;
      size_t e = k + n;
      while (blank(e)) ++e;
      if (e < text.size() && text[e] == '=') return n;
    }
    return 0;
  };
  size_t i = 0;
  while (i < text.size()) {
    size_t skip = 0;
    if (text[i] == '+') skip = 1;
    else if (lower.compare(i, 8, "password") == 0) skip = 8;
    else skip = withEquals(i);
    if (skip == 0) {
      out.push_back(text[i++]);
      continue;
    }
    // The keyword and its separators stay readable, and only the value after them is replaced. The
    // mask has a fixed length, so the log does not tell how long the value was.
    out.append(text, i, skip);
    i += skip;
    while (i < text.size() && (blank(i) || text[i] == '=')) out.push_back(text[i++]);
    size_t e = i;
    if (e < text.size() && text[e] == '"') {
      // A quoted text that is never closed is masked to the end of the text, since there is no
      // telling where the value stops.
      const size_t close = text.find('"', e + 1);
      e = close == std::string::npos ? text.size() : close + 1;
    } else {
      while (e < text.size() && !blank(e) && text[e] != ';') ++e;
    }
    // Nothing is masked when the value is empty, as in "password;". The loop still moves on,
    // because i has already passed the keyword.
    if (e > i) out += "********";
    i = e;
  }
  return out;
}

// The reason for a refusal goes to the log and the requester gets only the general text. A caller
// that has a reason pushes it as a status first, because this prints what has been pushed. The
// result is 0 since the request counts as answered: the refusal travels in the reply with status
// -1.
int Refuse(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply) {
  TSL_PrintStatusToLog(q->log, 1, 1);
  TQOR_PrepareStatus(q, s, msg, reply, -1, "Insufficient user capability for this command");
  return 0;
}

// Writes the value lowest byte first whatever the byte order of the machine, so 1 becomes the
// bytes 1, 0, 0, 0. The string must already hold off + 4 bytes, as nothing is appended here.
void Put32(std::string& b, size_t off, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  b[off] = static_cast<char>(u & 0xff);
  b[off + 1] = static_cast<char>((u >> 8) & 0xff);
  b[off + 2] = static_cast<char>((u >> 16) & 0xff);
  b[off + 3] = static_cast<char>((u >> 24) & 0xff);
}

}  // namespace

// The order of the tests decides the code. Two-word commands come first, so "START AGENT" is 15
// while "START" with another second word falls through to the prefix test and becomes language.
// Exact words such as SET come before the prefixes, and a new exact word that begins with a
// language word has to stand above kLanguage to be reached.
int TQOR_ClassifyCommand(const char* command) {
  if (command == nullptr) return TQOR_CMD_UNKNOWN;
  const auto w = Words(command, 2);
  const std::string& a = w[0];
  const std::string& b = w[1];
  struct Two {
    const char* first;
    const char* second;
    int code;
  };
  static const Two kTwo[] = {{"START", "AGENT", 15},  {"START", "QOR", 20},  {"STOP", "AGENT", 16},
                             {"STOP", "QOR", 21},     {"CREATE", "QOR", 12}, {"CREATE", "AGENT", 17},
                             {"DELETE", "QOR", 14},   {"DELETE", "AGENT", 19}, {"ALTER", "QOR", 13},
                             {"ALTER", "AGENT", 18}};
  for (const auto& t : kTwo)
    if (Is(a, t.first) && Is(b, t.second)) return t.code;
  if (Is(a, "QUIT") || Is(a, "EXIT")) return 1;
  if (Is(a, "CONNECT")) return 2;
  if (Is(a, "SHUTDOWN")) return 3;
  if (Is(a, "LIST")) return 4;
  if (Is(a, "ATTACH")) return 6;
  if (Is(a, "DETACH")) return 7;
  if (Is(a, "SET")) return 8;
  // The empty check has to come first, because back() on an empty string is undefined and a blank
  // command does arrive here with an empty first word.
  if (!a.empty() && a.back() == ':') return 5;
  // These two begin with SHOW but are words of their own that get no reply.
  if (Is(a, "SHOWBEATQOR")) return 27;
  if (Is(a, "SHOWMONITORQOR")) return 28;
  static const char* const kLanguage[] = {"LOGON",  "LOGOFF", "DISCONNECT", "START", "STOP",    "SUSPEND",
                                          "RESUME", "CREATE", "ALTER",      "DELETE", "SHOW", "DESCRIBE"};
  // These are prefixes and not whole words: "SHOWUSERS" and "show" both count as language, and the
  // language parser decides what the rest means.
  for (const char* p : kLanguage)
    if (HasPrefix(a, p)) return TQOR_CMD_LANGUAGE;
  if (HasPrefix(a, "VLOGINTO")) return 10;
  if (HasPrefix(a, "PINGQOR")) return 11;
  struct One {
    const char* word;
    int code;
  };
  static const One kOne[] = {{"SUBSCRIBE", 23},   {"UNSUBSCRIBE", 24}, {"LISTBEATQORS", 25},
                             {"LISTMONITORQORS", 26}, {"GETVERSIONS", 30}, {"GETQORVERSION", 31}};
  for (const auto& o : kOne)
    if (Is(a, o.word)) return o.code;
  return TQOR_CMD_UNKNOWN;
}

// Answers 1 only when a user was determined, its record was read and the admin bit is set in its
// mask. Each failure on the way gives 0, so an error denies the capability and never grants it.
int TQOR_RequestIsAdmin(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg) {
  if (q == nullptr || s == nullptr || q->security == nullptr) return 0;
  // A request over an inter-QOR session acts as the user of its sender's virtual login.
  char user[32] = {};
  if (msg != nullptr) {
    if (TQOR_RequestUser(q, s, msg, user) != 0) return 0;
  } else if (s->kind == TQOR_KIND_QOR) {
    // An inter-QOR session without a message names no user to check, as the user would come from
    // the sender's virtual login. Other sessions without a message are checked under their own
    // name.
    return 0;
  } else {
    // The name field may fill its array without a closing NUL, so its length is bounded by strnlen
    // before it becomes a string.
    TQOR_CopyField(user, sizeof user, std::string(s->name, strnlen(s->name, sizeof s->name)).c_str());
  }
  TSEC_USER u{};
  TQOR_CopyField(u.name, sizeof u.name, std::string(user, strnlen(user, sizeof user)).c_str());
  if (TSEC_Get(q->security, TSEC_KIND_USER, &u) != 0) return 0;
  return (u.mask & (1u << TSEC_CAP_ADMIN)) != 0 ? 1 : 0;
}

// Fills the caller with the user name and capability mask under which TQOR_DispatchCmd has a
// statement parsed. The caller is blanked first, so its mask does not keep an earlier value when
// the lookup fails. The two lookup failures push a status for the log; null arguments only return
// -1.
int TQOR_RequestCaller(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TQOR_CALLER* caller) {
  if (q == nullptr || s == nullptr || caller == nullptr) return -1;
  *caller = TQOR_CALLER{};
  // A request over an inter-QOR session acts as the user of its sender's virtual login.
  char user[32] = {};
  if (TQOR_RequestUser(q, s, msg, user) != 0) {
    TSL_PushStatus(15300040, -1, 0, "Command from QOR session %s has no virtual login to check",
                   std::string(s->name, strnlen(s->name, sizeof s->name)));
    return -1;
  }
  caller->user = std::string(user, strnlen(user, sizeof user));
  TSEC_USER u{};
  TQOR_CopyField(u.name, sizeof u.name, caller->user.c_str());
  if (q->security == nullptr || TSEC_Get(q->security, TSEC_KIND_USER, &u) != 0) {
    TSL_PushStatus(15300010, -1, 0, "User %s not found!", caller->user);
    return -1;
  }
  // The record was read for its mask alone, so the password that came with it is wiped from the
  // stack before returning.
  explicit_bzero(u.password, sizeof u.password);
  caller->mask = u.mask;
  return 0;
}

// The fixed wording takes 29 of the 127 characters, which leaves 98 for the command. Masking runs
// on the whole text before the cut. A null command is shown as an empty one.
int TQOR_UnknownCommand(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply) {
  // The answer may be traced or shown: a password in the text does not go back in clear.
  std::string text = "*** Unknown Command Entered: " + MaskForLog(command != nullptr ? command : "");
  if (text.size() > 127) text.resize(127);
  if (TQOR_PrepareStatus(q, s, msg, reply, -1, text.c_str()) != 0) {
    TSL_PushStatus(15230010, -1, 0, "Error allocating return msg!");
    return -1;
  }
  return 0;
}

// Dispatch takes two passes over the code: the first hands language texts on and checks the
// administrator's commands, the second calls the handler. A new command for administrators needs
// its code in both switches, since the second one checks nothing.
int TQOR_DispatchCommand(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply) {
  if (q == nullptr || s == nullptr || msg == nullptr) return -1;
  TMSG_HEADER h{};
  const std::string text = CommandText(msg, &h);
  // This pointer refers to the local string and is valid only until this function returns, so a
  // handler that needs the text later must copy it.
  const char* c = text.c_str();
  const int code = TQOR_ClassifyCommand(c);
  switch (code) {
    case TQOR_CMD_LANGUAGE:
      // The language checks each statement against its caller as it parses the text.
      return TQOR_DispatchCmd(q, s, c, msg, reply);
    case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20: case 21:
    case 23: case 24:
      // Agents, QORs and heartbeat subscriptions are the administrator's.
      if (TQOR_RequestIsAdmin(q, s, msg) != 1) {
        TSL_PushStatus(15300030, -1, 0, "Capability lacking for user %s to use command",
                       std::string(s->name, strnlen(s->name, sizeof s->name)));
        return Refuse(q, s, msg, reply);
      }
      break;
    default:
      break;
  }
  switch (code) {
    case 12: return TQOR_CmdCreateQor(q, s, c, msg, reply);
    case 13: return TQOR_CmdAlterQor(q, s, c, msg, reply);
    case 14: return TQOR_CmdDeleteQor(q, s, c, msg, reply);
    case 15: return TQOR_CmdStartAgent(q, s, c, msg, reply);
    case 16: return TQOR_CmdStopAgent(q, s, c, msg, reply);
    case 17: return TQOR_CmdCreateAgent(q, s, c, msg, reply);
    case 18: return TQOR_CmdAlterAgent(q, s, c, msg, reply);
    case 19: return TQOR_CmdDeleteAgent(q, s, c, msg, reply);
    case 20: return TQOR_CmdStartQor(q, s, c, msg, reply);
    case 21: return TQOR_CmdStopQor(q, s, c, msg, reply);
    case 4: return TQOR_CmdList(q, s, c, msg, reply);
    case 6: return TQOR_CmdAttach(q, s, c, msg, reply);
    case 7: return TQOR_CmdDetach(q, s, c, msg, reply);
    case 8: return TQOR_CmdSet(q, s, c, msg, reply);
    case 10: return TQOR_CmdVLoginTo(q, s, c, msg, reply);
    case 11: return TQOR_CmdPingQor(q, s, c, msg, reply);
    case 23: return TQOR_CmdSubscribe(q, s, c, msg, reply);
    case 24: return TQOR_CmdUnsubscribe(q, s, c, msg, reply);
    case 25: return TQOR_CmdListPartners(q, s, c, msg, reply, 1);
    case 26: return TQOR_CmdListPartners(q, s, c, msg, reply, 2);
    // These two return without touching the reply, so the sender gets no answer.
    case 27: case 28: return 0;
    case 30: return TQOR_CmdGetVersions(q, s, c, msg, reply);
    case 31: return TQOR_CmdGetQorVersion(q, s, c, msg, reply);
    // Codes without a case here, such as 1, 2, 3 and 5, continue below and are answered as unknown
    // commands, just like TQOR_CMD_UNKNOWN.
    default: break;
  }
  // The RELEASE notices of sessions that went reach the server as commands.
  if (strcasecmp(c, "release") == 0) return 0;
  const int r = TQOR_UnknownCommand(q, s, c, msg, reply);
  TSL_LogWrite(q->log, 2, "Unknown Command %s! received!", MaskForLog(text));
  return r;
}

std::string TQOR_MaskCommandText(const std::string& text) { return MaskForLog(text); }

// Turns a listing of "<cell>" fields into binary form: a 4-byte length, the dictionary, the result
// header, one block header, then the rows. Rows are counted by newlines, so the last row must end
// in one, and columns by the "<" of the first line. Two lines of two cells give rows of 64 bytes
// and 128 bytes of cell data.
std::string TQOR_ListingToResultDict(const std::string& text) {
  const size_t firstNl = text.find('\n');
  long rows = 0;
  for (char ch : text)
    if (ch == '\n') ++rows;
  long cols = 0;
  for (size_t i = 0; i < text.size() && i < firstNl; ++i)
    if (text[i] == '<') ++cols;
  std::vector<const char*> names;
  // The column names depend on the type named in the listing. With an unlisted type, or none, the
  // names stay empty and the columns are still created, each with an empty name.
  const size_t t = text.find("TYPE=");
  if (t != std::string::npos) {
    size_t e = t + 5;
    while (e < text.size() && text[e] != ' ' && text[e] != '\n' && text[e] != '<' && text[e] != '>') ++e;
    const std::string type = text.substr(t + 5, e - t - 5);
    if (type == "USER") names = {"UserName", "Group", "CapMask"};
    else if (type == "GROUP") names = {"GroupName", "CapMask"};
    else if (type == "CAP") names = {"Capability", "BitNumber"};
  }
  constexpr long kCell = 32;
  TDICT* dict = nullptr;
  unsigned dictSize = 0;
  if (TSL_CreateDict(&dict, &dictSize, cols, 0, 0) != 0) return {};
  long count = 0;
  long offset = 0;
  for (long c = 0; c < cols; ++c) {
    const char* n = static_cast<size_t>(c) < names.size() ? names[static_cast<size_t>(c)] : "";
    TSL_AddDictCol(dict, &count, &offset, n, TSL_TYPE_STRING, kCell, 16);
  }
  // The cells: what each "<" ... ">" pair holds, in row order. An empty pair is an empty
  // cell (a user without a group), so every row reads back with its columns in place.
  const size_t rowLength = static_cast<size_t>(cols * kCell);
  // The buffer starts as zeros, so a short or empty cell is already padded and ended by a NUL.
  std::string rowsData(rowLength * static_cast<size_t>(rows), '\0');
  size_t cell = 0;
  const size_t cells = static_cast<size_t>(rows * cols);
  // The bound on cell keeps the copy inside rowsData even when the lines hold more cells than rows
  // times columns.
  for (size_t i = text.find('<'); i != std::string::npos && cell < cells; i = text.find('<', i)) {
    // A cell ends at ">" or at the end of its line, so a missing ">" cannot swallow the following
    // row.
    const size_t j = text.find_first_of(">\n", i + 1);
    const size_t end = j == std::string::npos ? text.size() : j;
    // At most 31 characters are copied into the 32 bytes of a cell, which leaves the last one as
    // the NUL.
    const std::string w = text.substr(i + 1, std::min<size_t>(end - i - 1, kCell - 1));
    std::memcpy(&rowsData[cell * kCell], w.data(), w.size());
    ++cell;
    i = end;
  }
  std::string out(4, '\0');
  out.append(reinterpret_cast<const char*>(dict), dictSize);
  std::free(dict);
  // The result: one block of all rows.
  std::string result(tsl::kResultHeaderSize + tsl::kBlockHeaderSize, '\0');
  Put32(result, 0, 1);
  Put32(result, 4, static_cast<int32_t>(std::time(nullptr)));
  tsl::SetBlockHeader(reinterpret_cast<TDATABLOCK*>(&result[tsl::kResultHeaderSize]), 0, rows,
                      static_cast<long>(rowLength), static_cast<long>(std::time(nullptr)), 0);
  result += rowsData;
  // The length has to be written before the result is appended, because it covers only itself and
  // the dictionary: a dictionary of 100 bytes gives 104, which is also the offset where the result
  // begins.
  Put32(out, 0, static_cast<int32_t>(out.size()));
  out += result;
  return out;
}

// Runs a language text as the requesting user and builds one of two replies: a text beginning with
// "<" is a listing and goes back as a result dictionary, any other text goes back as a status. A
// refusal, by lookup or by the parser, ends in Refuse and returns 0; -1 means that no reply could
// be built.
int TQOR_DispatchCmd(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply) {
  TQOR_CALLER caller;
  if (TQOR_RequestCaller(q, s, msg, &caller) != 0) return Refuse(q, s, msg, reply);
  TQOR_ANSWER answer;
  if (TQOR_ParseCommandAs(q->security, command, &caller, &answer) == TQOR_PARSE_REFUSED) {
    TSL_LogWrite(q->log, 1, "Command of %s %s refused: %s", TQOR_KindWord(s->kind), caller.user, MaskForLog(command));
    return Refuse(q, s, msg, reply);
  }
  // Starts as failed, so an empty conversion, an unreadable header or a message that could not be
  // built each end in the error below.
  int built = -1;
  if (!answer.text.empty() && answer.text[0] == '<') {
    const std::string data = TQOR_ListingToResultDict(answer.text);
    TMSG_HEADER h{};
    TMSG* m = TMSG_GetHeader(msg);
    if (!data.empty() && m != nullptr && TMSG_ReadHeader(m, &h) == 0) {
      const TMSG_TRIPLE from{{static_cast<int32_t>(q->qorId), 0, 0}};
      // The reply carries the cmdId of the request and is addressed to the request's sender, with
      // this server's qorId as its origin.
      TMSG* r = TMSG_BuildMessage(TMSG_TYPE_RESULTDICT, &h.cmdId, nullptr, &from, 1, &h.sender,
                                  static_cast<long>(data.size()), data.data());
      if (r != nullptr) {
        // Ownership of the message passes to the caller through reply. Without a place to put it,
        // the message is freed here and the command still counts as done.
        if (reply != nullptr) *reply = r;
        else TMSG_Free(r);
        built = 0;
      }
    }
  } else {
    // A refused or failed command answers a non-zero status; its text tells why.
    std::string text = answer.text;
    if (text.size() > 127) text.resize(127);
    built = TQOR_PrepareStatus(q, s, msg, reply, answer.failed ? -1 : 0, text.c_str());
  }
  if (built != 0) {
    TSL_PushStatus(15110010, -1, 0, "Error allocating return msg for Dispatch Cmd!");
    TSL_PrintStatusToLog(q->log, 1, 1);
    return -1;
  }
  return 0;
}
