#pragma once
// What the NUV message handler and its commands share: the request being answered and its
// replies.
#include <cstdint>
#include <string>

#include "nuv/collector.h"
#include "tmsg/message.h"
#include "tmsg/session.h"

namespace tnuv {

struct Request {
  HTSESS session = nullptr;
  TIPC_MSG* msg = nullptr;
  COLLDATA* data = nullptr;
  TMSG_HEADER header{};
  TMSG_TRIPLE to{};    // the first destination: {QOR, agent, object id or 0}
  TMSG_TRIPLE own{};   // the agent's own address
  std::string text;    // the command text or operand
  std::string operand; // the text after the command word
  long command = 0;    // the command's number (TSL_ParseCommandID) or the message type

  const int32_t* Sender() const { return header.sender.w; }
  // The agent's own address with the object id as third word.
  TMSG_TRIPLE OwnWith(int32_t objectId) const {
    TMSG_TRIPLE t = own;
    t.w[2] = objectId;
    return t;
  }
};

// Replies to the request's sender under its command id. A status "OK" with the location;
// the status stack as an error status array, then written to the log and cleared. Both 1
// (handled), as the handler answers after them.
int ReplyOk(const Request& r, long location, const TMSG_TRIPLE& from);
int ReplyError(const Request& r, const TMSG_TRIPLE& from);
// A message of its own to the sender under the request's command id; false after a failed send.
bool ReplyMessage(const Request& r, long type, const TMSG_TRIPLE& from, const void* data, long length);

// Whether the sender may run a command that needs capability: the agent's own server
// always may; anyone else is resolved through its QOR. On false an error reply was sent.
bool SenderMay(const Request& r, int capability, std::string* who);

// The command operations; each answers as TNUV_HandleMessage does.
int Attach(Request& r, bool resolve);
int Detach(Request& r, long release);
int Set(Request& r);
int Schedule(Request& r);
int Maintain(Request& r);
int Execute(Request& r);
int Version(Request& r);
int Shutdown(Request& r);
int NotAvailable(Request& r, const std::string& what);

// Words of a text: the first one delimited by any of delims (leading delimiters skipped), and
// the text after it with the delimiters that follow it skipped.
std::string FirstWord(const std::string& text, const char* delims, size_t max, std::string* rest);
// Whether word is a prefix of full, at least minimum characters long, without regard to case.
bool PrefixOf(const std::string& word, const char* full, size_t minimum);

}  // namespace tnuv
