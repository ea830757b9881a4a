#pragma once
// The SMTP client of the mail layer, for every sender of mail in the system: one message per
// connection (EHLO, STARTTLS and AUTH when an account is named, MAIL FROM, RCPT TO for each
// recipient, DATA with CRLF line ends and dot-stuffing, QUIT). Every step waits at most the
// time-out; any refusal ends the transaction before DATA, so no recipient gets a part of it.
#include <cstdint>
#include <string>
#include <vector>

namespace vzk::mapi {

struct SmtpServer {
  std::string host;
  long port = 25;
  long timeoutMs = 30000;  // for the connect and for each read and write
  std::string account;     // not empty: STARTTLS, then AUTH (PLAIN or LOGIN) with password
  std::string password;
  std::string caFile;      // the certificates STARTTLS trusts; empty: the system's store
  std::string heloName;    // empty: this host's name
};

// A VZKMAPI_ code (vzk/mapi/mapi.h): VZKMAPI_OK when the server took the message for every
// recipient. Otherwise *why (when given) says which step failed and what the server
// answered; it never holds the password.
int32_t SmtpSend(const SmtpServer& server, const std::string& mailFrom, const std::vector<std::string>& rcptTo,
                 const std::string& data, std::string* why = nullptr);
// Only the session part: connect, EHLO, STARTTLS and AUTH when an account is named, QUIT.
int32_t SmtpCheckLogon(const SmtpServer& server, std::string* why = nullptr);
// The DATA lines of a message: every line end made CRLF, a line that begins with "." gets
// another one in front, and the whole ends with CRLF (the "." that ends DATA is not added).
std::string DotStuff(const std::string& data);

}  // namespace vzk::mapi
