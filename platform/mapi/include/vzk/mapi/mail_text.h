#pragma once
// Mail addresses and the text of a message as it goes to an SMTP server: headers with their
// values kept on one line (line breaks removed, non-ASCII in RFC 2047 words), a text/plain
// body in UTF-8, quoted-printable where a line is not 7-bit or is longer than 998 bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vzk::mapi {

struct MailAddress {
  std::string name;     // display name, UTF-8; may be empty
  std::string address;  // local@domain, ASCII
};

// "local@domain" or "Name <local@domain>" (the name may be in double quotes), blanks around
// it ignored. False, with the reason in *why, for anything else: no "@", an empty part, a
// blank, a control character (a line break among them) or a character that is not ASCII in
// the address, angle brackets that do not pair up.
bool ParseAddress(std::string_view text, MailAddress* out, std::string* why);
// The header form: the address, or the name (quoted or encoded as needed) and "<address>".
std::string FormatAddress(const MailAddress& a);

// A header value on one line: every carriage return and line feed removed.
std::string OneLine(std::string_view value);
// A header "Name: value" as RFC 5322 wants it: plain when the value is printable ASCII that
// fits the line, else in RFC 2047 encoded words on folded lines. Ends with CRLF.
std::string HeaderLine(std::string_view name, std::string_view value);
// Quoted-printable lines (CRLF-separated) of one line of text.
std::string QuotedPrintableLine(std::string_view line);

struct MailText {
  MailAddress from;
  std::vector<MailAddress> to, cc;  // Bcc recipients are in the envelope only
  std::string subject;
  std::string body;                 // lines separated by "\n"
  int64_t date = 0;                 // seconds since 1970
  std::string messageId;            // without angle brackets
};
// A new message id: time, random bits and the sender's domain.
std::string MakeMessageId(const MailAddress& from, int64_t now);
// "Sun, 27 Dec 2026 03:10:21 +0000" in the local time zone.
std::string DateText(int64_t t);
// Headers and body, every line ended by CRLF (not yet dot-stuffed).
std::string ComposeMessage(const MailText& m);

}  // namespace vzk::mapi
