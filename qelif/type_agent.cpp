// The request path to agents shared by the entity, database and collection exports.
#include "type_agent.h"

#include <cctype>
#include <cstring>

#include "handle_table.h"
#include "last_status.h"
#include "trace.h"

namespace qelif {

// Runs through the format once, so braces inside a status text or path that it puts in are not
// expanded again. An unknown letter, or a brace with no match two characters on, is copied as it
// stands.
std::string Expand(const char* format, const TextArgs& a) {
  std::string out;
  for (const char* p = format; *p != '\0'; ++p) {
    if (p[0] == '{' && p[1] != '\0' && p[2] == '}') {
      switch (p[1]) {
        // The jump of two lands on the closing brace and the loop's own step passes it: with
        // number -2, "rc {n}." becomes "rc -2.".
        case 'n': out += std::to_string(a.number); p += 2; continue;
        case 'y': out += std::to_string(a.type); p += 2; continue;
        case 'c': out += a.command; p += 2; continue;
        case 't': out += a.text; p += 2; continue;
        case 'p': out += a.path; p += 2; continue;
        case 'm': out += a.names; p += 2; continue;
        default: break;
      }
    }
    out += *p;
  }
  return out;
}

namespace {

void Record(long number, const char* format, const TextArgs& a) {
  // The finished text goes in through "%s", as a percent sign from a status text would otherwise
  // be read as a format.
  TQEL_SetError(number, "%s", Expand(format, a).c_str());
}

}  // namespace

// Sets *out on Found and leaves it null otherwise. The kind is checked before the record, because
// the cast below holds only for a connection handle.
Lookup FindConnection(int32_t connection, QEL_CONNSTRUCT** out) {
  void* record = nullptr;
  int32_t type = 0;
  *out = nullptr;
  if (LookupHandle(connection, &record, &type) != 0) return Lookup::NotFound;
  if (type != QEL_HANDLE_CONNECTION) return Lookup::WrongKind;
  if (IsBadPointer(record)) return Lookup::BadRecord;
  *out = static_cast<QEL_CONNSTRUCT*>(record);
  return Lookup::Found;
}

void WriteErrorText(char* errorText, const std::string& text) {
  if (IsBadPointer(errorText)) return;
  const size_t n = std::min(text.size(), kErrorTextBytes - 1);
  std::memcpy(errorText, text.data(), n);
  errorText[n] = '\0';
}

TextArgs SessionFailure(bool timedOut) {
  TextArgs a;
  const TSL_STATUS e = NewestStatusEntry();
  a.text = StatusEntryText(e);
  a.number = e.rc;
  // A failure must not leave with number 0, which stands for success. With no text either, the
  // fallback supplies both; with a text alone, the text is kept and just the number becomes -2 or
  // -1.
  if (a.number == 0 && a.text.empty()) {
    a.number = timedOut ? -2 : -1;
    a.text = timedOut ? "Timed out" : "Failed";
  } else if (a.number == 0) {
    a.number = timedOut ? -2 : -1;
  }
  return a;
}

int32_t ResolveObject(QEL_CONNSTRUCT* c, const std::string& path, const RequestTexts& t, TMSG_TRIPLE* agent,
                      TMSG_CMDID* usedId) {
  // The send and the wait each get the full time: a timeout of 20 seconds gives 20000 ms twice, so
  // the call can take about 40 seconds.
  const long ms = static_cast<long>(c->timeoutSec) * 1000;
  TMSG_CMDID id{};
  TMSG_TRIPLE qor{};
  TSESS_CopyOwnAddress(c->session, &qor);
  // The resolve goes to the own QOR, which knows every agent's object path.
  const TMSG_TRIPLE to{{qor.w[0], 0, 0}};
  const long sent = TSESS_SendMessage(c->session, TMSG_TYPE_RESOLVE, &id, nullptr, 1, &to,
                                      static_cast<long>(path.size() + 1), path.c_str(), ms);
  if (usedId != nullptr) *usedId = id;
  // A send result of 0 counts as a time-out and a negative one as a failure; either way the caller
  // gets -1, while the recorded number may be a different one.
  if (sent <= 0) {
    TextArgs a = SessionFailure(sent == 0);
    a.path = path;
    Record(a.number, t.resolveSend, a);
    return -1;
  }
  Message reply;
  const WaitResult w = WaitById(c->session, id, ms, &reply);
  if (w != WaitResult::Message) {
    TextArgs a = SessionFailure(w == WaitResult::TimedOut);
    a.path = path;
    Record(a.number, t.resolveWait, a);
    return -1;
  }
  MessageView v;
  View(reply.get(), &v);
  const long type = v.header.type;
  if (type == TMSG_TYPE_RESOLVERTN) {
    *agent = v.header.sender;
    return 0;
  }
  TextArgs a;
  a.path = path;
  a.type = type;
  StatusRecord s;
  if (type == TMSG_TYPE_STATUS && ReadStatus(reply.get(), &s)) {
    a.number = s.rc;
    a.text = s.text;
    Record(s.rc, t.resolveStatus, a);
    // A status in place of the address is a failure even with code 0, so 0 becomes -1; the caller
    // takes 0 to mean that *agent is filled.
    return s.rc != 0 ? s.rc : -1;
  }
  if (type == TMSG_TYPE_STATUSARRAY && ReadStatusArray(reply.get(), &s, true)) {
    a.number = s.rc;
    a.text = s.text;
    Record(s.rc, t.resolveArray, a);
    return s.rc != 0 ? s.rc : -1;
  }
  Record(-1, t.resolveOther, a);
  return -1;
}

int32_t SendCommand(QEL_CONNSTRUCT* c, const TMSG_TRIPLE& to, const std::string& command, const RequestTexts& t,
                    const TextArgs& args, long sendMs, long waitMs, TMSG_CMDID* id, Message* reply) {
  const long sent = TSESS_SendMessage(c->session, TMSG_TYPE_COMMAND, id, nullptr, 1, &to,
                                      static_cast<long>(command.size() + 1), command.c_str(), sendMs);
  if (sent <= 0) {
    TextArgs a = SessionFailure(sent == 0);
    a.command = args.command;
    a.names = args.names;
    Record(a.number, t.commandSend, a);
    return -1;
  }
  // The reply is matched by *id, which goes back to the caller because ReadListReply needs it to
  // wait for the second message of a list.
  const WaitResult w = WaitById(c->session, *id, waitMs, reply);
  if (w != WaitResult::Message) {
    TextArgs a = SessionFailure(w == WaitResult::TimedOut);
    a.command = args.command;
    a.names = args.names;
    Record(a.number, w == WaitResult::TimedOut ? t.replyTimedOut : t.replyFailed, a);
    return -1;
  }
  return 0;
}

namespace {

// Checks and reads the result of a list (320 data, or the result part of a 310).
bool TakeResult(const unsigned char* data, long length, ListReply* out) {
  std::string why;
  if (ReadResult(data, length, out->dictionary, &out->result, &why)) return true;
  TQEL_SetError(-1, "Result refused: %s", why.c_str());
  return false;
}

}  // namespace

int32_t ReadListReply(QEL_CONNSTRUCT* c, Message reply, const TMSG_CMDID& id, const RequestTexts& t,
                      const TextArgs& args, bool with310, long waitMs, ListReply* out) {
  TextArgs a = args;
  const long type = TypeOf(reply.get());
  a.type = type;
  StatusRecord s;
  if (type == TMSG_TYPE_STATUS || type == TMSG_TYPE_STATUSARRAY) {
    const bool isArray = type == TMSG_TYPE_STATUSARRAY;
    if (!(isArray ? ReadStatusArray(reply.get(), &s, true) : ReadStatus(reply.get(), &s))) {
      TQEL_SetError(-1, "Status reply of message type %ld does not hold its record", type);
      return -1;
    }
    // A single status of 0 is an empty list, and a positive one goes back unrecorded. An array
    // differs for positive codes: 5 in a plain status returns 5 silently, 5 in an array is
    // recorded and then returned.
    if (s.rc == 0 && !isArray) {
      out->empty = true;
      return 0;
    }
    if (s.rc > 0 && !isArray) return s.rc;
    if (s.rc == 0) {
      // An array with status 0 carries no list either: an empty one.
      out->empty = true;
      return 0;
    }
    a.number = s.rc;
    a.text = s.text;
    Record(s.rc, t.replyStatus, a);
    return s.rc;
  }
  std::string why;
  MessageView v;
  if (type == TMSG_TYPE_RESULTDICT && with310) {
    if (TSESS_ConvertMessage(reply.get(), nullptr, 0) != 0 || !View(reply.get(), &v) || v.length < 4) {
      TQEL_SetError(-1, "Result with dictionary refused: it does not fit its message");
      return -1;
    }
    const int64_t r = tsl::Load32(v.data, 0);
    // The first four bytes hold the result's offset, counted from the start of the data. With
    // v.length 100 and r 40, the dictionary is the 36 bytes from 4 and the result the 60 bytes
    // from 40; an r of 3 or 101 is refused before either is read.
    if (r < 4 || r > v.length || !DictionaryFits(v.data + 4, static_cast<long>(r - 4), &why)) {
      TQEL_SetError(-1, "Result with dictionary refused: %s",
                    why.empty() ? ("result offset " + std::to_string(r) + " outside the data").c_str() : why.c_str());
      return -1;
    }
    out->dictionary = reinterpret_cast<const TDICT*>(v.data + 4);
    if (!TakeResult(v.data + r, static_cast<long>(v.length - r), out)) return -1;
    // out->dictionary points into this message, so the message moves into out to live as long as
    // the pointer does.
    out->resultMessage = std::move(reply);
    return 0;
  }
  if (type != TMSG_TYPE_DICT) {
    Record(-1, t.replyOther, a);
    return -1;
  }
  if (TSESS_ConvertMessage(reply.get(), nullptr, 0) != 0 || !View(reply.get(), &v) ||
      !DictionaryFits(v.data, v.length, &why)) {
    TQEL_SetError(-1, "Dictionary refused: %s", why.empty() ? "it does not fit its message" : why.c_str());
    return -1;
  }
  out->dictionary = reinterpret_cast<const TDICT*>(v.data);
  // Kept apart because v is filled again from the result message, while the conversion still needs
  // the dictionary's length.
  const long dictLength = v.length;
  out->dictionaryMessage = std::move(reply);
  Message result;
  const WaitResult w = WaitById(c->session, id, waitMs, &result);
  if (w != WaitResult::Message) {
    TextArgs f = SessionFailure(w == WaitResult::TimedOut);
    f.command = args.command;
    Record(f.number, t.resultWait, f);
    a.type = -1;
    Record(-1, t.resultType, a);
    return -1;
  }
  a.type = TypeOf(result.get());
  if (a.type != TMSG_TYPE_RESULT) {
    Record(-1, t.resultType, a);
    return -1;
  }
  if (TSESS_ConvertMessage(result.get(), out->dictionary, dictLength) != 0 || !View(result.get(), &v)) {
    TQEL_SetError(-1, "Result refused: it could not be converted with its dictionary");
    return -1;
  }
  if (!TakeResult(v.data, v.length, out)) return -1;
  out->resultMessage = std::move(result);
  return 0;
}

int32_t BuildValueList(const ListReply& list, int32_t column, std::string* out) {
  out->clear();
  int32_t count = 0;
  int32_t leftOut = 0;
  const int32_t rows = list.empty ? 0 : list.result.rowCount;
  for (int32_t r = 0; r < rows; ++r) {
    const std::string value = CellText(list.dictionary, list.result, r, column);
    // The 2 is this value's NUL and the closing one: with 1000 bytes in the list, a value of 22
    // just fits and one of 23 does not. After the first that does not fit, shorter ones are
    // dropped too, so the list is an unbroken run from the first row.
    if (leftOut > 0 || out->size() + value.size() + 2 > kValueListBytes) {
      ++leftOut;
      continue;
    }
    out->append(value);
    out->push_back('\0');
    ++count;
  }
  out->push_back('\0');
  if (leftOut > 0) Trace("%ld value(s) left out of a list of %zu bytes", static_cast<long>(leftOut), kValueListBytes);
  return count;
}

bool IsPlainName(const char* name, size_t maxLength) {
  if (IsBadPointer(name)) return false;
  const size_t n = strnlen(name, maxLength + 1);
  if (n == 0 || n > maxLength) return false;
  for (size_t i = 0; i < n; ++i) {
    const auto ch = static_cast<unsigned char>(name[i]);
    if (std::isalnum(ch) || ch == '_' || ch == '-' || ch == '$' || ch == '#' || ch == '@') continue;
    return false;
  }
  return true;
}

bool IsEntityName(const char* name) {
  if (IsPlainName(name, 63)) return true;
  if (IsBadPointer(name)) return false;
  // Two valid halves make 31 + 1 + 63 = 95 characters at most, so cutting at 128 cannot turn a
  // longer name into a valid one. The split is at the first dot; a second dot fails in the right
  // half, as IsPlainName takes none.
  const std::string n(name, strnlen(name, 128));
  const size_t dot = n.find('.');
  return dot != std::string::npos && IsPlainName(n.substr(0, dot).c_str(), 31) &&
         IsPlainName(n.substr(dot + 1).c_str(), 63);
}

}  // namespace qelif
