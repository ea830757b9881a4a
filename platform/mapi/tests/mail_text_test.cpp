// Addresses and the message text: the rules as a table, and composed messages read back by
// Python's email package, which knows RFC 2047 words and quoted-printable independently.
#include "vzk/mapi/mail_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "testkit/smtp_sink.h"
#include "vzk/mapi/smtp.h"

namespace {

using vzk::mapi::MailAddress;

TEST(MailAddresses, WhatResolvesAndWhatIsRefused) {
  struct Case {
    const char* text;
    const char* name;     // nullptr: refused
    const char* address;
  };
  // An empty name marks a row that is accepted without a display name. The row with a line break
  // matters because an address is put into SMTP commands, where the break would start a second
  // command.
  const Case cases[] = {
      {"ops@example.org", "", "ops@example.org"},
      {"  ops@example.org\t", "", "ops@example.org"},
      {"Ops Team <ops@example.org>", "Ops Team", "ops@example.org"},
      {"\"Smith, Jo\" <jo@example.org>", "Smith, Jo", "jo@example.org"},
      {"<jo@example.org>", "", "jo@example.org"},
      {"Jörg <j@example.org>", "Jörg", "j@example.org"},
      {"a@[127.0.0.1]", nullptr, nullptr},
      {"", nullptr, nullptr},
      {"ops", nullptr, nullptr},
      {"@example.org", nullptr, nullptr},
      {"ops@", nullptr, nullptr},
      {"a@b@c", nullptr, nullptr},
      {"a b@example.org", nullptr, nullptr},
      {"ops@example.org\r\nRCPT TO:<x@y>", nullptr, nullptr},
      {"Ops <ops@example.org", nullptr, nullptr},
      {"Ops ops@example.org>", nullptr, nullptr},
      {"Ops <a@x> <b@y>", nullptr, nullptr},
      {"jörg@example.org", nullptr, nullptr},
      {"a@exa..mple.org", nullptr, nullptr},
      {"a;b@example.org", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    MailAddress a;
    std::string why;
    const bool ok = vzk::mapi::ParseAddress(c.text, &a, &why);
    EXPECT_EQ(ok, c.name != nullptr) << c.text << " " << why;
    // The second test guards the comparison below: a row that should be refused but parses has a
    // null name, which must not be compared with a string.
    if (ok && c.name != nullptr) {
      EXPECT_EQ(a.name, c.name) << c.text;
      EXPECT_EQ(a.address, c.address) << c.text;
    } else if (!ok) {
      EXPECT_FALSE(why.empty()) << c.text;
    }
  }
}

TEST(MailAddresses, DotStuffingAndLineEnds) {
  // One string covers the cases together: a lone LF becomes CRLF, each leading dot gains another
  // one, and "end" receives the line end it lacks.
  EXPECT_EQ(vzk::mapi::DotStuff("a\n.b\n..c\r\n.\nend"), "a\r\n..b\r\n...c\r\n..\r\nend\r\n");
  EXPECT_EQ(vzk::mapi::DotStuff(".\r\n"), "..\r\n");
  // No line end is made up for empty data.
  EXPECT_EQ(vzk::mapi::DotStuff(""), "");
}

// Writes a composed message to a temporary file and returns the fields that an independent parser
// finds in it.
class ComposedMessage : public ::testing::Test {
 protected:
  std::map<std::string, std::string> Read(const vzk::mapi::MailText& m) {
    char templ[] = "/tmp/mailtext_XXXXXX";
    const int fd = mkstemp(templ);
    close(fd);
    // As a maildir keeps it: with the line ends of this system.
    std::string text = vzk::mapi::ComposeMessage(m);
    // Erases only a CR that stands before an LF; a lone CR stays. After the erase, at points to
    // the LF, so the search moves on.
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
    { std::ofstream(templ, std::ios::binary) << text; }
    // The braces around the stream above close the file, so its text is on disk before it is
    // parsed.
    auto f = testkit::MailFields(templ);
    std::remove(templ);
    return f;
  }
};

TEST_F(ComposedMessage, PythonReadsBackEveryHeaderAndTheBody) {
  struct Case {
    std::string subject, body, cte;
  };
  // Both are longer than the 998 characters that a mail line may have: 1200 for the body line and
  // 18 + 1000 = 1018 for the subject.
  const std::string longLine(1200, 'x');
  const std::string longSubject = "Disk usage report " + std::string(1000, 'y');
  // cte is the transfer encoding each body must get. Non-ASCII text, an overlong line, or a bare
  // CR calls for quoted-printable; trailing blanks, tabs and equals signs do not. The subject that
  // looks like an encoded word must come back as typed, not decoded.
  const Case cases[] = {
      {"Disk C is full", "line one\nline two", "7bit"},
      {"", "", "7bit"},
      {"Überlauf der Platte C: 95 % – bitte prüfen", "Grüße\naus der Überwachung", "quoted-printable"},
      {"=?UTF-8?B?eA==?= looks encoded", "a line\n.starting with a dot\n", "7bit"},
      {longSubject, longLine + "\nshort", "quoted-printable"},
      {"tab\tin it", "trailing blank \nand =equals= and \t tab", "7bit"},
      {"control\x01" "char", "bare\rreturn", "quoted-printable"},
  };
  for (const Case& c : cases) {
    vzk::mapi::MailText m;
    m.from = {"Alert Sender", "alerts@example.org"};
    m.to = {{"", "ops@example.org"}, {"Smith, Jo", "jo@example.org"}, {"Jörg Müller", "jm@example.org"}};
    m.cc = {{"", "cc@example.org"}};
    m.subject = c.subject;
    m.body = c.body;
    // A fixed date makes the start of the message ID predictable, which is checked below.
    m.date = 1798342568;
    const auto f = Read(m);
    SCOPED_TRACE(c.subject.substr(0, 40));
    // Stops the test here, since the lookups below need a parsed message. The text after << is
    // evaluated only on failure, so at() does not throw when there is no error entry.
    ASSERT_EQ(f.count("error"), 0u) << f.at("error");
    EXPECT_EQ(f.at("from"), "Alert Sender <alerts@example.org>");
    // The comma makes quotes necessary around "Smith, Jo"; without them the name would split into
    // two recipients.
    EXPECT_EQ(f.at("to"), "ops@example.org, \"Smith, Jo\" <jo@example.org>, Jörg Müller <jm@example.org>");
    EXPECT_EQ(f.at("cc"), "cc@example.org");
    EXPECT_EQ(f.at("subject"), c.subject);
    EXPECT_EQ(f.at("subject-lines"), "1");
    EXPECT_EQ(f.at("content-type"), "text/plain");
    EXPECT_EQ(f.at("charset"), "utf-8");
    EXPECT_EQ(f.at("content-transfer-encoding"), c.cte);
    // The body ends with the line end of its last line.
    const std::string expected = c.body.find('\r') == std::string::npos ? c.body + "\n" : "bare\rreturn\n";
    // An empty body therefore reads back as a single line end, and a body that already ends in one
    // gains a second.
    EXPECT_EQ(f.at("body"), expected);
    EXPECT_EQ(f.at("message-id").rfind("<1798342568.", 0), 0u) << f.at("message-id");
    EXPECT_NE(f.at("message-id").find("@example.org>"), std::string::npos);
    EXPECT_NE(f.at("date"), "<none>");
  }
}

// A line break kept in the subject would turn the rest into a header of its own, here a hidden
// recipient. The break is dropped without a blank in its place, so both parts join as "Disk
// fullBcc".
TEST_F(ComposedMessage, HeaderValuesStayOnOneLine) {
  vzk::mapi::MailText m;
  m.from = {"", "alerts@example.org"};
  m.to = {{"", "ops@example.org"}};
  m.subject = "Disk full\r\nBcc: x@y";
  m.body = "b";
  const auto f = Read(m);
  EXPECT_EQ(f.at("subject"), "Disk fullBcc: x@y");
  EXPECT_EQ(f.at("bcc"), "<none>");
  EXPECT_EQ(f.at("subject-lines"), "1");
  // HeaderLine does this on its own, also for a lone LF, and adds the one CRLF that ends the
  // header.
  EXPECT_EQ(vzk::mapi::HeaderLine("Subject", "a\nb"), "Subject: ab\r\n");
}

}  // namespace
