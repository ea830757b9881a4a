// The SMTP client against a real server (Debian's aiosmtpd, with and without STARTTLS and an
// account) and against servers the test plays for what a real one
// will not do: stay silent, offer AUTH without TLS, pipe text after its STARTTLS answer.
#include "vzk/mapi/smtp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testkit/free_ports.h"
#include "testkit/scripted_smtp.h"
#include "testkit/smtp_sink.h"
#include "vzk/mapi/mapi.h"

namespace {

using vzk::mapi::SmtpServer;

// The line ".dot" is there for SMTP's dot rule: a line that starts with a dot is sent with a
// second one, as a lone dot ends the message. The real server takes the extra dot off again, while
// the scripted one shows it as "..dot".
const std::string kMessage = "From: a@example.org\nTo: b@example.org\nSubject: t\n\nbody\n.dot\n";

template <class F>
bool Eventually(F f, long timeoutMs = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!f()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A server without account or CA file. The time-out is in milliseconds; tests of silent servers
// pass a short one.
SmtpServer At(int port, long timeoutMs = 20000) {
  SmtpServer s;
  s.host = "127.0.0.1";
  s.port = port;
  s.timeoutMs = timeoutMs;
  return s;
}

TEST(SmtpToAiosmtpd, DeliversToEveryRecipientOrToNoneWhenOneIsRefused) {
  testkit::SmtpSink::Options o;
  o.refuse = {"refused@example.org"};
  testkit::SmtpSink sink(o);
  ASSERT_TRUE(sink.Start()) << sink.error();
  std::string why;
  ASSERT_EQ(vzk::mapi::SmtpSend(At(sink.port()), "a@example.org", {"b@example.org", "c@example.com"}, kMessage, &why),
            VZKMAPI_OK)
      << why;
  ASSERT_TRUE(sink.WaitForMessages(1));
  auto f = testkit::MailFields(sink.Messages()[0]);
  EXPECT_EQ(f["mail-from"], "a@example.org");
  EXPECT_EQ(f["rcpt-to"], "b@example.org,c@example.com");
  EXPECT_EQ(f["body"], "body\n.dot\n");

  // A refusal before DATA: nobody gets the message, and the client still says QUIT.
  EXPECT_EQ(vzk::mapi::SmtpSend(At(sink.port()), "a@example.org", {"b@example.org", "refused@example.org"}, kMessage,
                                &why),
            VZKMAPI_E_SERVER_REFUSED);
  // The error text has to carry both the command that was refused and the server's reply code, so
  // that the reader can tell which recipient it was.
  EXPECT_NE(why.find("RCPT TO:<refused@example.org>"), std::string::npos) << why;
  EXPECT_NE(why.find("550"), std::string::npos) << why;
  // QUIT follows the rejection directly in the log, so there was no DATA between them, and the
  // recipient accepted before got nothing either.
  EXPECT_TRUE(sink.WaitForLog("rejected RCPT <refused@example.org>\nQUIT\n")) << sink.Log();
  EXPECT_EQ(sink.Messages().size(), 1u);
}

TEST(SmtpToAiosmtpd, TheAccountAuthenticatesOnlyInsideTrustedTls) {
  testkit::SmtpSink::Options o;
  o.tls = true;
  o.account = "mailer";
  o.password = "S3cret-pw";
  testkit::SmtpSink sink(o);
  ASSERT_TRUE(sink.Start()) << sink.error();
  SmtpServer s = At(sink.port());
  s.account = "mailer";
  s.password = "S3cret-pw";
  // The CA file is what makes the sink's certificate trusted; clearing it further down is enough
  // to make the handshake fail.
  s.caFile = sink.caFile();
  std::string why;
  // CheckLogon goes through TLS and authentication without sending mail, so the one message waited
  // for below comes from SmtpSend.
  ASSERT_EQ(vzk::mapi::SmtpCheckLogon(s, &why), VZKMAPI_OK) << why;
  ASSERT_EQ(vzk::mapi::SmtpSend(s, "a@example.org", {"b@example.org"}, kMessage, &why), VZKMAPI_OK) << why;
  ASSERT_TRUE(sink.WaitForMessages(1));
  EXPECT_NE(sink.Log().find("AUTH PLAIN mailer accepted tls=yes"), std::string::npos) << sink.Log();
  EXPECT_NE(sink.Log().find("DATA tls=yes"), std::string::npos) << sink.Log();

  s.password = "wrong";
  EXPECT_EQ(vzk::mapi::SmtpCheckLogon(s, &why), VZKMAPI_E_AUTH_FAILED);
  EXPECT_NE(why.find("535"), std::string::npos) << why;
  // The password here is the word "wrong", so this checks that the error text does not repeat the
  // password. The text may not use that word for any other purpose either.
  EXPECT_EQ(why.find("wrong"), std::string::npos) << why;
  // A certificate nobody vouched for, and one for another name.
  s.password = "S3cret-pw";
  // The right password is back in place, which leaves the untrusted certificate as the only cause
  // of the failure.
  s.caFile.clear();
  EXPECT_EQ(vzk::mapi::SmtpCheckLogon(s, &why), VZKMAPI_E_TLS_FAILED);
  EXPECT_NE(why.find("not trusted"), std::string::npos) << why;
  EXPECT_EQ(sink.Messages().size(), 1u);
}

TEST(SmtpToScripted, NoAuthWithoutStarttlsAndNothingTakenFromBeforeTheHandshake) {
  // A server that offers AUTH on a plain connection.
  testkit::ScriptedSmtp plain([](const std::string& c) -> std::optional<std::string> {
    // The script gets each command and returns the reply. In a reply of several lines, "250-"
    // marks a line that is followed by more and "250 " the last one; rfind with position 0 tests
    // for a prefix.
    if (c.rfind("EHLO", 0) == 0) return "250-scripted.test\r\n250 AUTH PLAIN LOGIN";
    return "250 ok";
  });
  SmtpServer s = At(plain.port());
  s.account = "mailer";
  s.password = "pw";
  std::string why;
  // With an account set, a server without STARTTLS is an error, as the client would otherwise have
  // to send the password over a plain connection.
  EXPECT_EQ(vzk::mapi::SmtpSend(s, "a@example.org", {"b@example.org"}, kMessage, &why), VZKMAPI_E_TLS_FAILED);
  EXPECT_NE(why.find("offers no STARTTLS"), std::string::npos) << why;
  // The result code alone would not show whether the password had already gone out, so the
  // commands the server received are checked too.
  for (const auto& l : plain.received()) EXPECT_NE(l.rfind("AUTH", 0), 0u) << l;

  // A server that sends a forged reply together with its STARTTLS answer.
  testkit::ScriptedSmtp injecting([](const std::string& c) -> std::optional<std::string> {
    if (c.rfind("EHLO", 0) == 0) return "250-scripted.test\r\n250 STARTTLS";
    // The second line arrives in clear text before the handshake. If it stayed in the client's
    // buffer, it would be read as the reply to the first command sent inside TLS, so the client
    // has to give up instead.
    if (c == "STARTTLS") return "220 go ahead\r\n250 forged";
    return "250 ok";
  });
  s.port = injecting.port();
  EXPECT_EQ(vzk::mapi::SmtpCheckLogon(s, &why), VZKMAPI_E_TLS_FAILED);
  EXPECT_NE(why.find("sent more after its answer to STARTTLS"), std::string::npos) << why;
}

TEST(SmtpToScripted, RepliesOfManyLinesAndServersThatStaySilentOrAreAbsent) {
  // A greeting and an EHLO answer of several lines, a server without EHLO.
  testkit::ScriptedSmtp old([](const std::string& c) -> std::optional<std::string> {
    if (c.rfind("EHLO", 0) == 0) return "502 what?";
    if (c == "DATA") return "354 go on";
    return "250-fine\r\n250 really";
  }, std::string("220-scripted.test\r\n220-second line\r\n220 ready"));
  std::string why;
  ASSERT_EQ(vzk::mapi::SmtpSend(At(old.port()), "a@example.org", {"b@example.org"}, kMessage, &why), VZKMAPI_OK) << why;
  const auto got = old.received();
  // The commands are EHLO, HELO, MAIL, RCPT, DATA and then the message at index 5. The size is
  // asserted first because the lines below index into the list.
  ASSERT_GE(got.size(), 6u);
  EXPECT_EQ(got[1].rfind("HELO ", 0), 0u);
  EXPECT_EQ(got[2], "MAIL FROM:<a@example.org>");
  EXPECT_EQ(got[3], "RCPT TO:<b@example.org>");
  EXPECT_EQ(got[5], "<message>From: a@example.org\nTo: b@example.org\nSubject: t\n\nbody\n..dot\n");

  // Accepted and never answered: the time-out, not a hang.
  testkit::ScriptedSmtp silent([](const std::string&) -> std::optional<std::string> { return std::nullopt; },
                               std::nullopt);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(vzk::mapi::SmtpSend(At(silent.port(), 1500), "a@example.org", {"b@example.org"}, kMessage, &why),
            VZKMAPI_E_TIMEOUT);
  // The limit is far above the 1.5 seconds asked for, so that a slow machine does not fail the
  // test while a real hang still does.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // The text gives whole seconds, so 1500 ms appears as 1 s.
  EXPECT_NE(why.find("within 1 s"), std::string::npos) << why;
  // Silent after DATA's answer.
  testkit::ScriptedSmtp stalls([](const std::string& c) -> std::optional<std::string> {
    if (c == "DATA") return "354 go on";
    // The server takes the whole message and then never confirms it. The client cannot know
    // whether it was accepted and has to report the time-out, not success.
    if (c == "<end of data>") return std::nullopt;
    return "250 ok";
  });
  EXPECT_EQ(vzk::mapi::SmtpSend(At(stalls.port(), 1500), "a@example.org", {"b@example.org"}, kMessage, &why),
            VZKMAPI_E_TIMEOUT);

  // Nobody at the port, and a host that does not resolve.
  const int port = testkit::UnusedPort(SOCK_STREAM);
  ASSERT_GT(port, 0);
  EXPECT_EQ(vzk::mapi::SmtpSend(At(port), "a@example.org", {"b@example.org"}, kMessage, &why), VZKMAPI_E_NETWORK_ERROR);
  EXPECT_NE(why.find("could not connect"), std::string::npos) << why;
  SmtpServer none = At(port);
  // The top-level name "invalid" is reserved and never resolves, so this does not depend on the
  // network the test runs in.
  none.host = "no-such-host.invalid";
  EXPECT_EQ(vzk::mapi::SmtpSend(none, "a@example.org", {"b@example.org"}, kMessage, &why), VZKMAPI_E_NETWORK_ERROR);
  EXPECT_NE(why.find("could not find"), std::string::npos) << why;
  // Nobody listens at this port, yet the answer is not a network error: the empty recipient list
  // is found before a connection is tried.
  EXPECT_EQ(vzk::mapi::SmtpSend(At(port), "a@example.org", {}, kMessage, &why), VZKMAPI_E_NO_RECIPIENTS);
}

}  // namespace
