// EMAIL_USING_SMTP actions through the mail layer's SMTP client: to Debian's aiosmtpd as a
// sink (envelope, headers, body), and to scripted servers for the protocol's corners.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "alerter/notify_actions.h"
#include "alerter_state_fixture.h"
#include "testkit/opensmtpd.h"
#include "testkit/run_program.h"
#include "testkit/scripted_smtp.h"
#include "testkit/smtp_sink.h"

namespace {

using alerter_state::Set;
using alerter_state::StatusTexts;

// The fields of a delivered message as Python's email package reads them.
std::string Parsed(const std::string& file) {
  // X-MailFrom and X-RcptTo are the envelope addresses, which the sink stores as headers, so
  // envelope and headers can be checked in one text. Each occurrence of a header prints its own
  // line and an absent one prints none, which is what the checks for a missing Bcc rely on. The
  // body is printed with %r, so a line end in it shows as the two characters \n and the expected
  // strings spell it "\\n".
  static constexpr const char* kReader = R"PY(
import sys, email, email.policy
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
for h in ('X-MailFrom', 'X-RcptTo', 'From', 'To', 'Subject', 'Comment', 'X-Mailer', 'Bcc'):
    for v in m.get_all(h) or []:
        print('%s: %s' % (h, v))
print('Date-parsed: %s' % (m['Date'].datetime is not None))
print('Body: %r' % m.get_content())
)PY";
  // A reader that fails is reported here with its error output, but the test goes on with whatever
  // was printed.
  const testkit::ProgramResult r = testkit::RunProgram({testkit::kDebianPython, "-c", kReader, file});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// A complete record that the client accepts; a test then spoils or changes a single field, so a
// failure can come from that field alone. These records go straight to TALERTER_SendMail, past the
// action queue and its retries.
TALERTER_SMTPDATA Record(int port, const std::string& to = "ops@example.org") {
  TALERTER_SMTPDATA d{};
  Set(d.from, "Varnosk Alerts <alerts@example.org>");
  Set(d.to, to);
  Set(d.subject, "Disk full");
  Set(d.message, "Disk C is 95% full.");
  Set(d.server, "127.0.0.1");
  d.port = port;
  return d;
}

class SmtpActions : public alerter_state::AlerterFixture {};

TEST_F(SmtpActions, TheActionMailsTheSinkWithEnvelopeHeadersAndBody) {
  testkit::SmtpSink sink;
  ASSERT_TRUE(sink.Start()) << sink.error();
  // The values sit in braces because they hold spaces and angle brackets. PORT is appended at run
  // time, since the sink's port is known only once it has started.
  Action("1", "EMAIL_USING_SMTP",
         "{FROM={Varnosk Alerts <alerts@example.org>};TO={Ops Desk <ops@example.org>};SUBJECT={@EVENT_ID@ on "
         "@EVENT_OBJECT@};MESSAGE={@EVENT_TEXT@};SERVER={127.0.0.1};PORT=" +
             std::to_string(sink.port()) + "}");
  // A result of 0 says nothing yet about the mail: the sending happens while the queue is
  // dispatched, and its outcome is the action's status.
  ASSERT_EQ(Event("K=1", "Disk C is 95% full."), 0) << StatusTexts();
  ASSERT_TRUE(DispatchUntilStatus(TALERTER_COMPLETE)) << StatusTexts() << Log();
  ASSERT_TRUE(sink.WaitForMessages(1));
  const std::string m = Parsed(sink.Messages()[0]);
  // The envelope carries the bare address, while the From header below keeps the display name with
  // it.
  EXPECT_NE(m.find("X-MailFrom: alerts@example.org\n"), std::string::npos) << m;
  EXPECT_NE(m.find("X-RcptTo: ops@example.org\n"), std::string::npos) << m;
  EXPECT_NE(m.find("From: Varnosk Alerts <alerts@example.org>\n"), std::string::npos) << m;
  EXPECT_NE(m.find("To: Ops Desk <ops@example.org>\n"), std::string::npos) << m;
  EXPECT_NE(m.find("Subject: NOTIFY on S1.DB1.X\n"), std::string::npos) << m;
  EXPECT_NE(m.find("Comment: Unauthenticated sender\n"), std::string::npos) << m;
  EXPECT_NE(m.find("X-Mailer: Zelko Varnosk SMTP\n"), std::string::npos) << m;
  EXPECT_NE(m.find("Date-parsed: True\n"), std::string::npos) << m;
  // The event text has no line end of its own; the mail's body ends with one all the same.
  EXPECT_NE(m.find("Body: 'Disk C is 95% full.\\n'"), std::string::npos) << m;
}

// OpenSMTPD refuses "MAIL FROM: address" without angle brackets; the client's form passes.
TEST_F(SmtpActions, OpenSmtpdDeliversTheActionsMail) {
  testkit::OpenSmtpd smtpd;
  ASSERT_TRUE(smtpd.Start()) << smtpd.error();
  Action("1", "EMAIL_USING_SMTP",
         "{FROM={Varnosk Alerts <alerts@example.org>};TO={ops@example.org};SUBJECT={@EVENT_ID@};MESSAGE={@EVENT_TEXT@};"
         "SERVER={127.0.0.1};PORT=" + std::to_string(smtpd.port()) + "}");
  ASSERT_EQ(Event("K=1", "Disk C is 95% full."), 0) << StatusTexts();
  ASSERT_TRUE(DispatchUntilStatus(TALERTER_COMPLETE)) << StatusTexts() << Log() << smtpd.Output();
  ASSERT_TRUE(smtpd.WaitForMessages(1)) << smtpd.Output();
  const std::string raw = testkit::ReadFile(smtpd.Messages()[0]);
  // The comparison is anchored at offset 0: these two lines are the server's own and stand before
  // the headers that the client sent. They show the envelope as the server understood it.
  EXPECT_EQ(raw.rfind("Return-Path: <alerts@example.org>\nDelivered-To: ops@example.org\n", 0), 0u) << raw;
  const std::string m = Parsed(smtpd.Messages()[0]);
  EXPECT_NE(m.find("From: Varnosk Alerts <alerts@example.org>\n"), std::string::npos) << m;
  EXPECT_NE(m.find("To: ops@example.org\n"), std::string::npos) << m;
  EXPECT_NE(m.find("Subject: NOTIFY\n"), std::string::npos) << m;
  EXPECT_NE(m.find("X-Mailer: Zelko Varnosk SMTP\n"), std::string::npos) << m;
  EXPECT_NE(m.find("Body: 'Disk C is 95% full.\\n'"), std::string::npos) << m;
  // The message's own Date, not one the server had to add.
  size_t dates = 0;
  // The leading line feed limits the count to lines that begin with the header name, and the
  // search resumes one character after each hit.
  for (size_t at = raw.find("\nDate: "); at != std::string::npos; at = raw.find("\nDate: ", at + 1)) ++dates;
  EXPECT_EQ(dates, 1u) << raw;
}

TEST_F(SmtpActions, HeaderFieldsStayOneLineAndADotLineStaysInTheBody) {
  testkit::SmtpSink sink;
  ASSERT_TRUE(sink.Start()) << sink.error();
  TALERTER_SMTPDATA d = Record(sink.port());
  Set(d.subject, "Disk full\r\nBcc: thief@example.net");
  Set(d.message, "first\n.\n..two\nlast");
  ASSERT_EQ(TALERTER_SendMail(&d, 30), 0) << StatusTexts();
  ASSERT_TRUE(sink.WaitForMessages(1));
  const std::string m = Parsed(sink.Messages()[0]);
  EXPECT_NE(m.find("Subject: Disk fullBcc: thief@example.net\n"), std::string::npos) << m;
  EXPECT_EQ(m.find("X-RcptTo: thief"), std::string::npos) << m;
  EXPECT_EQ(m.find("\nBcc:"), std::string::npos) << m;
  // The receiver takes off the dot that the sender put before each line starting with one. A lone
  // "." and "..two" must therefore come back exactly as they were set.
  EXPECT_NE(m.find("Body: 'first\\n.\\n..two\\nlast\\n'"), std::string::npos) << m;

  // On the wire the dot lines are doubled and every line ends with CRLF.
  testkit::ScriptedSmtp smtp([](const std::string& c) -> std::optional<std::string> {
    // DATA needs the intermediate reply 354 before the client may send the message. The end of the
    // data is answered by the 250 below, like the other commands.
    if (c.rfind("DATA", 0) == 0) return "354 go on";
    return "250 ok";
  });
  d = Record(smtp.port());
  Set(d.message, "first\n.\nlast");
  ASSERT_EQ(TALERTER_SendMail(&d, 30), 0) << StatusTexts();
  std::string message;
  for (const auto& l : smtp.received())
    if (l.rfind("<message>", 0) == 0) message = l;
  // The empty line ends the headers, so the match starts at the body: "." was set in the record
  // and ".." was received.
  EXPECT_NE(message.find("\n\nfirst\n..\nlast\n"), std::string::npos) << message;
}

TEST_F(SmtpActions, EventTextBoundIntoSubjectAndMessageStaysData) {
  testkit::SmtpSink sink;
  ASSERT_TRUE(sink.Start()) << sink.error();
  Action("1", "EMAIL_USING_SMTP",
         "{FROM={alerts@example.org};TO={ops@example.org};SUBJECT={@EVENT_TEXT@};MESSAGE={@EVENT_TEXT@};"
         "SERVER={127.0.0.1};PORT=" + std::to_string(sink.port()) + "}");
  ASSERT_EQ(Event("K=1", "Disk full\r\nBcc: thief@example.net\r\n.\r\nend"), 0) << StatusTexts();
  ASSERT_TRUE(DispatchUntilStatus(TALERTER_COMPLETE)) << StatusTexts() << Log();
  ASSERT_TRUE(sink.WaitForMessages(1));
  const std::string m = Parsed(sink.Messages()[0]);
  EXPECT_NE(m.find("Subject: Disk fullBcc: thief@example.net.end\n"), std::string::npos) << m;
  EXPECT_NE(m.find("X-RcptTo: ops@example.org\n"), std::string::npos) << m;
  EXPECT_EQ(m.find("thief@example.net\nX-RcptTo"), std::string::npos) << m;
  EXPECT_EQ(m.find("X-RcptTo: thief"), std::string::npos) << m;
  EXPECT_EQ(m.find("\nBcc: "), std::string::npos) << m;
  EXPECT_NE(m.find("Body: 'Disk full\\nBcc: thief@example.net\\n.\\nend\\n'"), std::string::npos) << m;
}

TEST_F(SmtpActions, MultiLineRepliesAndRepliesSplitAcrossReads) {
  // The replies here carry their own line ends, because the test depends on exactly where each
  // piece stops.
  testkit::ScriptedSmtp smtp(
      [](const std::string& c) -> std::optional<std::string> {
        // A hyphen after the code announces another line and a space marks the last one. A client
        // that took the first line for the whole reply would read the remaining lines as answers
        // to its later commands.
        if (c.rfind("EHLO", 0) == 0) return "250-scripted.test\r\n250-SIZE 1000000\r\n250 8BITMIME\r\n";
        // A reply line and the start of the next in one piece: the rest comes with the next
        // answer.
        if (c.rfind("MAIL FROM", 0) == 0) return "250 sender ok\r\n250 recip";
        // Together with the piece sent before, this makes "250 recipient ok". The client has to
        // keep the unfinished "250 recip" after using the sender's reply, or it would find a line
        // without a code here.
        if (c.rfind("RCPT TO", 0) == 0) return "ient ok\r\n";
        if (c == "DATA") return "354 go on\r\n";
        if (c == "<end of data>") return "250-queued\r\n250 as 1\r\n";
        return "221 bye\r\n";
      },
      std::string("220-scripted.test first line\r\n220-second line\r\n220 ready\r\n"));
  smtp.SetRaw(true);
  TALERTER_SMTPDATA d = Record(smtp.port());
  ASSERT_EQ(TALERTER_SendMail(&d, 30), 0) << StatusTexts();
  const auto got = smtp.received();
  // One command precedes MAIL FROM, so the envelope is at indexes 1 and 2. The size is asserted
  // first to keep that indexing within bounds.
  ASSERT_GE(got.size(), 5u);
  EXPECT_EQ(got[1], "MAIL FROM:<alerts@example.org>");
  EXPECT_EQ(got[2], "RCPT TO:<ops@example.org>");
  EXPECT_EQ(got.back(), "QUIT");
}

TEST_F(SmtpActions, ARefusedRecipientStillEndsWithQuitAndIsRetried) {
  testkit::ScriptedSmtp smtp([](const std::string& c) -> std::optional<std::string> {
    // Only the recipient is refused; the greeting and the sender pass, so the failure falls
    // between the envelope and DATA.
    if (c.rfind("RCPT TO", 0) == 0) return "550 no such user";
    return "250 ok";
  });
  Action("1", "EMAIL_USING_SMTP",
         "{FROM={alerts@example.org};TO={nobody@example.org};SUBJECT={s};MESSAGE={m};SERVER={127.0.0.1};PORT=" +
             std::to_string(smtp.port()) + "}",
         "", 2);
  ASSERT_EQ(Event(), 0) << StatusTexts();
  ASSERT_TRUE(DispatchUntilStatus(TALERTER_PENDINGRETRY)) << StatusTexts() << Log();
  const auto got = smtp.received();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), "QUIT");
  // With its one recipient refused there is nobody to deliver to, so the client must go to QUIT
  // without offering the message.
  for (const auto& l : got) EXPECT_NE(l, "DATA");
  const std::string log = Log();
  EXPECT_NE(log.find("550 no such user"), std::string::npos) << log;
  EXPECT_NE(log.find("Could not send SMTP message."), std::string::npos) << log;
  EXPECT_NE(log.find("Could not send SMTP e-mail."), std::string::npos) << log;
  // Its two retries fail too: the action is cancelled, and the rows a console attached to
  // the actions gets show it with its tries.
  for (int retry = 1; retry <= 2; ++retry) {
    // The retry becomes due a minute after the failed try; moving the clock by 61 seconds passes
    // that point without waiting for it.
    TSL_ClockSetOffset(TSL_ClockOffset() + 61);
    ASSERT_TRUE(DispatchUntil([&] {
      const auto q = Queue();
      // The retry count tells this try from the one before, which may have left the same status.
      // Excluding DISPATCHED and PENDING waits until the try has ended.
      return q.size() == 1 && q[0].retries == retry && q[0].status != TALERTER_DISPATCHED &&
             q[0].status != TALERTER_PENDING;
    })) << Log();
  }
  ASSERT_EQ(OnlyStatus(), TALERTER_CANCELLED) << Log();
  EXPECT_NE(Log().find("Too many retries on action id"), std::string::npos) << Log();
  unsigned char* rows = nullptr;
  long length = 0;
  ASSERT_EQ(TALERTER_MakeActionListRows(alert_, 0, &rows, &length), 0) << StatusTexts();
  // The rows are copied before the buffer is freed; the caller owns that buffer and releases it
  // with free().
  const std::string bytes(reinterpret_cast<const char*>(rows), static_cast<size_t>(length));
  std::free(rows);
  // One row of 1380 bytes is expected, with 28 bytes before it and 4 after it, hence 32 in
  // addition to the row.
  ASSERT_EQ(bytes.size(), 32u + 1380u);
  const std::string row = bytes.substr(28, 1380);  // behind the result's and block's headers
  int32_t attempts = 0, retries = 0;
  std::memcpy(&attempts, row.data() + 1348, 4);
  std::memcpy(&retries, row.data() + 1356, 4);
  // Attempts count the first try as well, so two retries make three attempts.
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(retries, 2);
  EXPECT_STREQ(row.c_str() + 1360, "CANCELLED");
}

TEST_F(SmtpActions, ASilentServerFailsAfterTheTimeOutAndIsRetried) {
  // The server accepts the connection but sends no greeting and no replies, so only the client's
  // own time limit can end the try.
  testkit::ScriptedSmtp silent([](const std::string&) -> std::optional<std::string> { return std::nullopt; },
                               std::nullopt);
  // Shortens the limit from its default of 30 seconds, and the log text checked below must name
  // this value.
  Long("Agents/ALERTER", "SmtpTimeoutSeconds", 1);
  Action("1", "EMAIL_USING_SMTP",
         "{FROM={alerts@example.org};TO={ops@example.org};SUBJECT={s};MESSAGE={m};SERVER={127.0.0.1};PORT=" +
             std::to_string(silent.port()) + "}",
         "", 2);
  ASSERT_EQ(Event(), 0) << StatusTexts();
  ASSERT_TRUE(DispatchUntilStatus(TALERTER_PENDINGRETRY)) << StatusTexts() << Log();
  EXPECT_EQ(silent.connections(), 1);
  const std::string log = Log();
  EXPECT_NE(log.find("within 1 s"), std::string::npos) << log;
  // The retry runs again a minute later.
  TSL_ClockSetOffset(TSL_ClockOffset() + 61);
  // Both conditions are needed: the status is already PENDINGRETRY from the first try, and the
  // second connection is counted while the retry is still waiting for its greeting.
  ASSERT_TRUE(DispatchUntil([&] { return silent.connections() == 2 && OnlyStatus() == TALERTER_PENDINGRETRY; }))
      << Log();
}

TEST_F(SmtpActions, AddressesAndPortsAreCheckedBeforeAnyConnection) {
  EXPECT_EQ(TALERTER_IsValidMailAddress("a.b-c_d@example.org"), 1);
  EXPECT_EQ(TALERTER_IsValidMailAddress("@"), 1);  // either side may be empty
  EXPECT_EQ(TALERTER_IsValidMailAddress("a@b@c"), 0);
  EXPECT_EQ(TALERTER_IsValidMailAddress("a b@c"), 0);
  struct Case {
    // An empty found stands for a null result, meaning that the text holds no valid address. The
    // cases cover a bracketed part that is skipped as invalid, nested brackets where the inner
    // address wins, and a bare address without brackets.
    std::string text, found;
  } cases[] = {
      {"Varnosk Alerts <alerts@example.org>", "alerts@example.org"},
      {"<not valid> <ops@example.org>", "ops@example.org"},
      {"a <x <ops@example.org> y>", "ops@example.org"},
      {"ops@example.org", "ops@example.org"},
      {"Ops Desk", ""},
      {"<ops at example.org>", ""},
  };
  for (const Case& c : cases) {
    char* found = TALERTER_ExtractMailAddress(c.text.c_str());
    EXPECT_EQ(found == nullptr ? std::string() : std::string(found), c.found) << c.text;
    // The result belongs to the caller; free() also accepts the null of the cases without an
    // address.
    std::free(found);
  }

  // This server would accept everything, so each refusal below has to come from the checks made
  // beforehand. The connection count of 0 at the end confirms it for all three records.
  testkit::ScriptedSmtp smtp([](const std::string&) -> std::optional<std::string> { return "250 ok"; });
  TALERTER_SMTPDATA d = Record(smtp.port(), "Ops Desk");
  EXPECT_EQ(TALERTER_SendMail(&d, 30), -1);
  EXPECT_NE(StatusTexts().find("Could not extract valid TO: e-mail address from Ops Desk"), std::string::npos);
  // Port 0 is refused as an argument, before the client object exists, which is why two texts are
  // expected.
  d = Record(0);
  EXPECT_EQ(TALERTER_SendMail(&d, 30), -1);
  std::string why = StatusTexts();
  EXPECT_NE(why.find("Invalid method arguments"), std::string::npos) << why;
  EXPECT_NE(why.find("Could not create TSMTP object"), std::string::npos) << why;
  d = Record(smtp.port());
  Set(d.subject, "");
  EXPECT_EQ(TALERTER_SendMail(&d, 30), -1);
  why = StatusTexts();
  EXPECT_NE(why.find("One or more parts of the SMTP message are invalid"), std::string::npos) << why;
  EXPECT_EQ(smtp.connections(), 0);

  // Through the action: PORT missing fails the send, which goes through the retry rule.
  Action("1", "EMAIL_USING_SMTP", "{FROM={a@b.c};TO={ops@example.org};SUBJECT={s};MESSAGE={m};SERVER={127.0.0.1}}",
         "", 2);
  ASSERT_EQ(Event(), 0) << StatusTexts();
  ASSERT_TRUE(DispatchUntilStatus(TALERTER_PENDINGRETRY)) << Log();
  // An action without PORT ends in the same text as the record with port 0 above, but here it is
  // found in the log and the action is left waiting for its retry.
  EXPECT_NE(Log().find("Invalid method arguments"), std::string::npos);
}

}  // namespace
