#pragma once
// The requests that the entity, database and collection exports make of an agent: the
// connection look-up, the resolve of the agent's object path, the command and its reply,
// and the list reply turned into a value list. Every failure text comes from the export's
// own table of texts, in which {n} stands for a number, {y} a message type, {c} the command,
// {t} a status text, {p} the object path and {m} the names of a ping.
#include <cstdint>
#include <string>

#include "records.h"
#include "replies.h"

namespace qelif {

inline constexpr size_t kValueListBytes = 1024;
inline constexpr size_t kErrorTextBytes = 303;

struct TextArgs {
  long number = -1;
  long type = -1;
  std::string command;
  std::string text;
  std::string path;
  std::string names;
};
std::string Expand(const char* format, const TextArgs& a);

struct RequestTexts {
  const char* resolveSend;
  const char* resolveWait;
  const char* resolveStatus;
  const char* resolveArray;
  const char* resolveOther;
  const char* commandSend;
  const char* replyTimedOut;
  const char* replyFailed;
  const char* resultWait;
  const char* resultType;
  const char* replyStatus;
  const char* replyOther;
  const char* noColumn;
};

// How a connection handle looked up.
enum class Lookup { Found, NotFound, WrongKind, BadRecord };
Lookup FindConnection(int32_t connection, QEL_CONNSTRUCT** out);

// Copies text into a caller's error-text buffer (at most kErrorTextBytes with the NUL).
void WriteErrorText(char* errorText, const std::string& text);

// The number and text of the session layer's newest status entry; a time-out without one
// is -2 "Timed out".
TextArgs SessionFailure(bool timedOut);

// The agent's address for path: 0, or the export's result with the failure recorded.
// A status reply returns its return code; the command id used is written to id.
int32_t ResolveObject(QEL_CONNSTRUCT* c, const std::string& path, const RequestTexts& t, TMSG_TRIPLE* agent,
                      TMSG_CMDID* id = nullptr);

// Sends command as 501 to `to` (a new command id unless *id is set) and waits for the
// reply by that id: 0 with the reply, or -1 with the failure recorded.
int32_t SendCommand(QEL_CONNSTRUCT* c, const TMSG_TRIPLE& to, const std::string& command, const RequestTexts& t,
                    const TextArgs& args, long sendMs, long waitMs, TMSG_CMDID* id, Message* reply);

// A list reply read into its dictionary and result.
struct ListReply {
  Message dictionaryMessage;
  Message resultMessage;
  const TDICT* dictionary = nullptr;
  ResultView result;
  bool empty = false;  // a status 0 came in place of the list
};
// 0 with the list; a positive status unchanged; otherwise the failure recorded and its
// result. with310 also takes a result with its dictionary.
int32_t ReadListReply(QEL_CONNSTRUCT* c, Message reply, const TMSG_CMDID& id, const RequestTexts& t,
                      const TextArgs& args, bool with310, long waitMs, ListReply* out);

// The values of column over the result's rows, each with its NUL, then one more NUL, in at
// most kValueListBytes; values that do not fit are left out. The number of values in the
// list.
int32_t BuildValueList(const ListReply& list, int32_t column, std::string* out);

// A name that goes into an object path or a command: letters, digits and the punctuation
// of names, nothing that separates a path, an option or a value.
bool IsPlainName(const char* name, size_t maxLength);
// A plain name, or "<QOR>.<name>" of two plain names.
bool IsEntityName(const char* name);

}  // namespace qelif
