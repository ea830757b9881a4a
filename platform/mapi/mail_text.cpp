/*
 * Turns a message into the text that goes to an SMTP server, and checks the addresses used in it.
 * ComposeMessage writes the headers, looks through the whole body to choose one transfer encoding,
 * and then writes the lines. Non-ASCII text takes one of two paths: header values and display
 * names become base64 words through EncodedWords, while body lines go through QuotedPrintableLine.
 * FormatAddress copies the address part as it stands, so ParseAddress should have accepted it
 * first. No state is kept between calls.
 */
#include "vzk/mapi/mail_text.h"

#include <sys/random.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace vzk::mapi {

namespace {

constexpr size_t kMaxLine = 998;       // RFC 5322, without the CRLF
constexpr size_t kFoldAt = 76;          // where folded and encoded lines are kept
constexpr size_t kMaxAddress = 254;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

bool PrintableAscii(std::string_view s) {
  for (unsigned char c : s)
    if ((c < 0x20 && c != '\t') || c >= 0x7F) return false;
  return true;
}

// Works on text that is already trimmed. A domain needs no dot, so "user@localhost" passes, but
// "user@a..b" does not.
bool CheckAddress(std::string_view a, std::string* why) {
  auto fail = [&](const std::string& w) {
    if (why != nullptr) *why = w;
    return false;
  };
  if (a.empty()) return fail("no address");
  if (a.size() > kMaxAddress) return fail("the address is longer than 254 characters");
  for (unsigned char c : a) {
    if (c == '\r' || c == '\n') return fail("the address holds a line break");
    // This also refuses a zero byte, which strchr below would otherwise match against the end of
    // its own list.
    if (c < 0x21 || c >= 0x7F) return fail("the address holds a blank, a control character or a character that is not ASCII");
    if (std::strchr("<>()[],;:\\\"", c) != nullptr) return fail(std::string("the address holds \"") + char(c) + "\"");
  }
  const size_t at = a.find('@');
  if (at == std::string_view::npos) return fail("the address has no \"@\"");
  if (a.find('@', at + 1) != std::string_view::npos) return fail("the address has more than one \"@\"");
  if (at == 0) return fail("the address has nothing before \"@\"");
  if (at + 1 == a.size()) return fail("the address has no domain");
  const std::string_view domain = a.substr(at + 1);
  // The domain has at least one character here, as the test above ensures; front() and back()
  // depend on that.
  if (domain.front() == '.' || domain.back() == '.' || domain.find("..") != std::string_view::npos)
    return fail("the domain is not a domain name");
  return true;
}

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(std::string_view in) {
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    // The casts to uint8_t keep a byte of 0x80 or more from being sign-extended into the
    // neighbouring bits.
    const uint32_t v = (uint32_t(uint8_t(in[i])) << 16) | (uint32_t(uint8_t(in[i + 1])) << 8) | uint8_t(in[i + 2]);
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  // One byte left over gives two characters and "==", two give three and "=": "M" becomes "TQ==".
  if (i < in.size()) {
    uint32_t v = uint32_t(uint8_t(in[i])) << 16;
    if (i + 1 < in.size()) v |= uint32_t(uint8_t(in[i + 1])) << 8;
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += i + 1 < in.size() ? kBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// The length of the UTF-8 sequence that starts with c (1 for a stray byte).
size_t SequenceLength(unsigned char c) {
  if (c >= 0xF0 && c < 0xF8) return 4;
  if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
  if (c >= 0xC0) return 2;
  return 1;
}

// RFC 2047 "B" words of at most 75 characters, never splitting a character.
std::vector<std::string> EncodedWords(std::string_view text) {
  constexpr size_t kMaxBytes = 45;  // 60 characters of base64 in a word of 72
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = i;
    while (end < text.size()) {
      // The length is cut to what remains, so a sequence broken off at the end of the text is not
      // read past it.
      const size_t n = std::min(SequenceLength(static_cast<unsigned char>(text[end])), text.size() - end);
      // With 44 ASCII bytes taken, a two-byte character would make 46, so the word ends at 44 and
      // the character opens the next one.
      if (end + n - i > kMaxBytes) break;
      end += n;
    }
    if (end == i) end = i + 1;
    words.push_back("=?UTF-8?B?" + Base64(text.substr(i, end - i)) + "?=");
    i = end;
  }
  return words;
}

std::string QuoteName(std::string_view name) {
  if (!IsAscii(name) || !PrintableAscii(name)) {
    std::string out;
    for (const auto& w : EncodedWords(name)) out += (out.empty() ? "" : " ") + w;
    return out;
  }
  bool plain = !name.empty();
  // Other characters, the dot among them, need quotes: J. Smith is written as "J. Smith" in double
  // quotes, with any quote or backslash inside escaped.
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || std::strchr(" !#$%&'*+-/=?^_`{|}~", c) != nullptr)) plain = false;
  if (plain && name.find("=?") == std::string_view::npos) return std::string(name);
  std::string out = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

bool ParseAddress(std::string_view text, MailAddress* out, std::string* why) {
  std::string_view t = Trim(text);
  // Trim takes off only spaces and tabs, so a line break at either end is refused here and not
  // dropped.
  for (char c : t) {
    if (c == '\r' || c == '\n') {
      if (why != nullptr) *why = "a line break";
      return false;
    }
  }
  MailAddress a;
  const size_t open = t.find('<');
  if (open == std::string_view::npos) {
    if (t.find('>') != std::string_view::npos) {
      if (why != nullptr) *why = "\">\" without \"<\"";
      return false;
    }
    if (!CheckAddress(t, why)) return false;
    a.address = std::string(t);
  } else {
    // The only ">" must be the last character. Brackets inside a quoted name are refused too,
    // because quotes are not considered here.
    if (t.back() != '>' || t.find('<', open + 1) != std::string_view::npos ||
        t.find('>') != t.size() - 1) {
      if (why != nullptr) *why = "angle brackets that do not pair up";
      return false;
    }
    std::string_view name = Trim(t.substr(0, open));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    for (unsigned char c : name) {
      if (c < 0x20 && c != '\t') {
        if (why != nullptr) *why = "a control character in the name";
        return false;
      }
    }
    // The length leaves out both brackets: in "A <b@c>" the size is 7 and open is 2, which gives 3
    // characters, "b@c".
    const std::string_view addr = Trim(t.substr(open + 1, t.size() - open - 2));
    if (!CheckAddress(addr, why)) return false;
    a.name = std::string(name);
    a.address = std::string(addr);
  }
  // Written only on success, so a refused text leaves the caller's address as it was; a null out
  // just checks the text.
  if (out != nullptr) *out = std::move(a);
  return true;
}

std::string FormatAddress(const MailAddress& a) {
  if (a.name.empty()) return a.address;
  return QuoteName(a.name) + " <" + a.address + ">";
}

// Line breaks are dropped, not replaced by a blank: "a\r\nb" becomes "ab". This keeps a value from
// starting a header line of its own.
std::string OneLine(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

std::string HeaderLine(std::string_view name, std::string_view value) {
  const std::string v = OneLine(value);
  const std::string head = std::string(name) + ": ";
  // "=?" in plain text would read back as the start of an encoded word.
  if (PrintableAscii(v) && head.size() + v.size() <= kMaxLine && v.find("=?") == std::string::npos)
    return head + v + "\r\n";
  std::string out = head;
  size_t lineLength = out.size();
  bool first = true;
  for (const auto& w : EncodedWords(v)) {
    if (!first && lineLength + 1 + w.size() > kFoldAt) {
      out += "\r\n";
      lineLength = 0;
    }
    // A folded line must begin with a blank to count as a continuation of the header. Readers
    // ignore blanks between adjacent encoded words, so none of them shows up in the value.
    if (!first || lineLength == 0) {
      out += ' ';
      ++lineLength;
    }
    out += w;
    lineLength += w.size();
    first = false;
  }
  return out + "\r\n";
}

std::string QuotedPrintableLine(std::string_view line) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out, cur;
  for (size_t i = 0; i < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    const bool last = i + 1 == line.size();
    std::string token;
    // A blank at the end of the line is encoded, since mail transport may strip it: "a=b " becomes
    // "a=3Db=20".
    if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last)) {
      token = std::string(1, static_cast<char>(c));
    } else {
      token = {'=', kHex[c >> 4], kHex[c & 15]};
    }
    // A soft break keeps every line at 76 characters with its "=".
    if (cur.size() + token.size() > kFoldAt - 1) {
      out += cur + "=\r\n";
      cur.clear();
    }
    // Tokens are added whole, so an escape is never split: with 73 characters in the line, "=3D"
    // would make 76, over the limit of 75, and moves to the next line.
    cur += token;
  }
  return out + cur;
}

std::string MakeMessageId(const MailAddress& from, int64_t now) {
  unsigned char r[8] = {};
  // Without a full eight random bytes, the time, process id and processor clock are mixed to fill
  // the same space.
  if (getrandom(r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) {
    const uint64_t v = static_cast<uint64_t>(now) ^ (static_cast<uint64_t>(getpid()) << 32) ^
                       static_cast<uint64_t>(std::clock());
    std::memcpy(r, &v, sizeof r);
  }
  char hex[17] = {};
  // Each call writes two digits and a terminator that the next call overwrites; the last
  // terminator lands in hex[16].
  for (int i = 0; i < 8; ++i) std::snprintf(hex + 2 * i, 3, "%02x", r[i]);
  const size_t at = from.address.find('@');
  const std::string domain = at == std::string::npos ? "localhost" : from.address.substr(at + 1);
  return std::to_string(now) + "." + hex + "@" + domain;
}

std::string DateText(int64_t t) {
  // Fixed English names, because strftime would take them from the current locale.
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const time_t tt = static_cast<time_t>(t);
  tm local{};
  localtime_r(&tt, &local);
  const long off = local.tm_gmtoff / 60;
  // The sign is split off so that the division and the remainder are both positive: an offset of
  // -210 minutes prints as "-0330".
  const long a = off < 0 ? -off : off;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[local.tm_wday % 7],
                local.tm_mday, kMonths[local.tm_mon % 12], local.tm_year + 1900, local.tm_hour, local.tm_min,
                local.tm_sec, off < 0 ? '-' : '+', a / 60, a % 60);
  return buf;
}

namespace {

// Folds only between addresses, counting the comma with the address before it. The first address
// stays on the header's own line, and one long address is not broken up.
std::string AddressList(std::string_view name, const std::vector<MailAddress>& list) {
  std::string out = std::string(name) + ":";
  size_t lineLength = out.size();
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string a = FormatAddress(list[i]) + (i + 1 < list.size() ? "," : "");
    if (i > 0 && lineLength + 1 + a.size() > kFoldAt) {
      out += "\r\n";
      lineLength = 0;
    }
    out += " " + a;
    lineLength += 1 + a.size();
  }
  return out + "\r\n";
}

// The views point into body, which must outlive them. There is at least one line: an empty body
// gives one empty line, and "a\n" gives "a" and an empty one.
std::vector<std::string_view> Lines(std::string_view body) {
  std::vector<std::string_view> lines;
  size_t at = 0;
  for (;;) {
    const size_t nl = body.find('\n', at);
    if (nl == std::string_view::npos) {
      lines.push_back(body.substr(at));
      return lines;
    }
    lines.push_back(body.substr(at, nl - at));
    at = nl + 1;
  }
}

}  // namespace

std::string ComposeMessage(const MailText& m) {
  std::string out = "From: " + FormatAddress(m.from) + "\r\n";
  if (!m.to.empty()) out += AddressList("To", m.to);
  if (!m.cc.empty()) out += AddressList("Cc", m.cc);
  out += HeaderLine("Subject", m.subject);
  out += "Date: " + DateText(m.date) + "\r\n";
  // An id made here is not handed back; a caller that wants to know it must set messageId itself.
  out += "Message-ID: <" + (m.messageId.empty() ? MakeMessageId(m.from, m.date) : m.messageId) + ">\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += "Content-Type: text/plain; charset=UTF-8\r\n";
  const std::vector<std::string_view> lines = Lines(m.body);
  // A single line that is too long or not plain switches the whole body to quoted-printable, as
  // the header names one encoding for all of it. A "\r" left before a line break does so too and
  // is sent as "=0D".
  bool plain = true;
  for (const auto& l : lines) {
    if (l.size() > kMaxLine) plain = false;
    for (unsigned char c : l)
      if (c >= 0x80 || c == '\r' || c == '\0') plain = false;
  }
  out += plain ? "Content-Transfer-Encoding: 7bit\r\n" : "Content-Transfer-Encoding: quoted-printable\r\n";
  out += "\r\n";
  for (const auto& l : lines) out += (plain ? std::string(l) : QuotedPrintableLine(l)) + "\r\n";
  return out;
}

}  // namespace vzk::mapi
