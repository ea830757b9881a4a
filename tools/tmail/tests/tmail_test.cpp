// tmail as a user and the alerter run it, against a real SMTP server (Debian's aiosmtpd on a
// loopback port) and against servers the test plays. Each
// message that arrives is read with Python's email package.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testkit/free_ports.h"
#include "testkit/run_program.h"
#include "testkit/scripted_smtp.h"
#include "testkit/smtp_sink.h"
#include "tsl/locks.h"
#include "tsl/scrambler.h"

namespace {

namespace fs = std::filesystem;
using Fields = std::map<std::string, std::string>;

// The whole usage text, compared for equality with standard output. Usage() in tmail.cpp spells
// the same text out on its own and puts kVersion in its first line, so a changed word or version
// there has to be changed here too.
const char* const kUsage =
    "\n"
    "TMail 2.00.08 - MAPI mail program.\n"
    "\n"
    "Syntax:  tmail [-s <subject>] [-f <login name>] [-p <login password>] <to>\n"
    "\n"
    "WHERE\n"
    "\n"
    "<subject>         Subject of the e-mail message, in quotes.\n"
    "<login name>      Name of login to MAPI server.\n"
    "<login password>  Password of login to MAPI server.\n"
    "<to>              E-mail address(es) to send the message to.\n"
    "                  Separate multiple addresses by semicolons (;).\n"
    "\n"
    "NOTES\n"
    "\n"
    "The body of the e-mail is taken from standard input (keyboard.)\n"
    "\n"
    "EXAMPLES\n"
    "\n"
    "tmail -s \"Disk C is full\" -f ALERTS -p secret ops@example.org < body.txt\n"
    "tmail -s \"Nightly backup done\" -f DBA -p s3cret dba@example.org < backup-report.txt\n"
    "\n";

constexpr const char* kAccount = "mailer";
constexpr const char* kPassword = "S3cret-pw";

testkit::ProgramResult RunTmail(std::vector<std::string> args, const std::string& input = "") {
  args.insert(args.begin(), TMAIL_BIN);
  return testkit::RunProgram(args, 120000, input);
}

testkit::ProgramResult Mailprof(std::vector<std::string> args) {
  args.insert(args.begin(), MAILPROF_BIN);
  return testkit::RunProgram(args);
}

// A user hive of the test's own, and profiles in it as docs/tmail.md makes them.
class Tmail : public ::testing::Test {
 protected:
  // The test sets VZK_REGISTRY_USER in its own process and the programs it starts inherit it, so
  // the profile that mailprof writes is the one tmail reads. VZK_TMAIL_P1 is removed because a
  // value left over from the caller's environment would change the cases that expect an empty -p1
  // to fail.
  void SetUp() override {
    TSL_InitLocks();
    // mkdtemp replaces the six X characters in place, so the name has to be a writable array and
    // not a literal.
    char templ[] = "/tmp/tmail_XXXXXX";
    dir_ = mkdtemp(templ);
    setenv("VZK_REGISTRY_USER", (dir_ + "/user.cfg").c_str(), 1);
    unsetenv("VZK_TMAIL_P1");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Call it after the server was started, since the port is known from then on. The options in
  // more go behind the fixed ones. The ASSERT ends this helper and not the calling test: after a
  // failed mailprof the test runs on without the profile, and its later failures follow from that.
  void Profile(const std::string& name, int port, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"add", name, "-host", "127.0.0.1", "-port", std::to_string(port), "-from",
                                     "Alerts <alerts@example.org>"};
    args.insert(args.end(), more.begin(), more.end());
    const auto r = Mailprof(args);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // The fields of message n (from 0) once it arrived.
  static Fields Message(const testkit::SmtpSink& sink, size_t n) {
    // Message n needs n + 1 arrivals. A message that never came gives a map with the one key
    // "error", so a comparison with an expected field fails instead of reading past the end of the
    // list. The number counts all messages the sink took since its start, over several runs of
    // tmail.
    if (!sink.WaitForMessages(n + 1)) return {{"error", "message " + std::to_string(n) + " did not arrive"}};
    return testkit::MailFields(sink.Messages()[n]);
  }
  std::string dir_;
};

TEST_F(Tmail, EveryHeaderAndTheBodyArriveAsTheyWereGiven) {
  testkit::SmtpSink sink;
  ASSERT_TRUE(sink.Start()) << sink.error();
  // The -default switch matters for the second run below, which gives no -f.
  Profile("MAIL1", sink.port(), {"-default"});
  const auto r = RunTmail({"-s", "Überlauf auf Platte C: 95 %", "-f", "MAIL1", "Ops Team <ops@example.org>;b@example.com"},
                       "Cc: cc@example.org\nBcc: hidden@example.org\n\nGrüße aus der Überwachung\nline two\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "Mail successfully sent.\n");
  EXPECT_EQ(r.err, "");
  Fields f = Message(sink, 0);
  EXPECT_EQ(f["mail-from"], "alerts@example.org");
  EXPECT_EQ(f["rcpt-to"], "ops@example.org,b@example.com,cc@example.org,hidden@example.org");
  EXPECT_EQ(f["from"], "Alerts <alerts@example.org>");
  EXPECT_EQ(f["to"], "Ops Team <ops@example.org>, b@example.com");
  EXPECT_EQ(f["cc"], "cc@example.org");
  EXPECT_EQ(f["bcc"], "<none>");
  EXPECT_EQ(f["subject"], "Überlauf auf Platte C: 95 %");
  EXPECT_NE(f["date"], "<none>");
  EXPECT_NE(f["message-id"].find("@example.org>"), std::string::npos);
  EXPECT_EQ(f["content-type"], "text/plain");
  EXPECT_EQ(f["charset"], "utf-8");
  EXPECT_EQ(f["body"], "Grüße aus der Überwachung\nline two\n");

  // A subject that tries to add a header stays one Subject line and adds nobody; without
  // -f the default profile is taken.
  const auto r2 = RunTmail({"-s", "Disk full\r\nBcc: x@example.net", "ops@example.org"}, "b\n");
  ASSERT_EQ(r2.status, 0) << r2.out;
  f = Message(sink, 1);
  // Both characters of the line break are gone and the two halves are joined, so "Disk full" and
  // "Bcc:" stand together without a blank. The count of subject lines and the single envelope
  // recipient show that the rest did not become a header.
  EXPECT_EQ(f["subject"], "Disk fullBcc: x@example.net");
  EXPECT_EQ(f["subject-lines"], "1");
  EXPECT_EQ(f["rcpt-to"], "ops@example.org");
  EXPECT_EQ(f["bcc"], "<none>");
}

// Each case is one run of tmail with -s cmd. An expected subject of "cmd" therefore means that no
// Subject line was taken as a header, and "S1" that the one in the input replaced it.
TEST_F(Tmail, TheInputFormat) {
  testkit::SmtpSink sink;
  ASSERT_TRUE(sink.Start()) << sink.error();
  Profile("MAIL1", sink.port());
  const std::string longLine(5000, 'L');
  struct Case {
    std::string what, to, input;
    std::string out, subject, body, envelope;
  };
  const std::string ok = "Mail successfully sent.\n";
  // The leading 0 is the code that Notice() puts before its text and not an action number, as
  // these runs have no -id. The run goes on after it, which is why cases below expect zero + ok.
  const std::string zero = "0,Found a zero-length recipient.\n";
  const std::vector<Case> cases = {
      {"headers, then the blank line that ends them", "a@example.org", "Subject: S1\n\nb1\nb2\n", ok, "S1", "b1\nb2\n",
       "a@example.org"},
      {"header lines that no empty line ends are body", "a@example.org", "Subject: S1\nnot blank\nb1\n", ok, "cmd",
       "Subject: S1\nnot blank\nb1\n", "a@example.org"},
      // What the alerter writes for an action without an input template: the action's text
      // (one line) and a line end. Whatever an event put there stays body.
      {"an action's text that is a Bcc line", "a@example.org", "Bcc: x@y\r\n", ok, "cmd", "Bcc: x@y\n",
       "a@example.org"},
      {"an action's text that is a To line", "a@example.org", "To: x@example.net\r\n", ok, "cmd",
       "To: x@example.net\n", "a@example.org"},
      {"header lines up to the end of the input", "a@example.org", "Subject: S1\nBcc: x@example.net\nCc: c@example.net",
       ok, "cmd", "Subject: S1\nBcc: x@example.net\nCc: c@example.net\n", "a@example.org"},
      {"header lines up to the point", "a@example.org", "Bcc: x@example.net\n.\n", ok, "cmd", "Bcc: x@example.net\n",
       "a@example.org"},
      {"a Bcc line after the empty line is body", "a@example.org", "Subject: S1\n\nBcc: x@example.net\n", ok, "S1",
       "Bcc: x@example.net\n", "a@example.org"},
      {"a first line that starts the body", "a@example.org", "first\nSubject: S2\nlast\n", ok, "cmd",
       "first\nSubject: S2\nlast\n", "a@example.org"},
      {"a point with trailing blanks ends the message", "a@example.org", "b1  \n. \t \nafter\n", ok, "cmd", "b1\n",
       "a@example.org"},
      {"the end of the input ends it", "a@example.org", "b1\nb2", ok, "cmd", "b1\nb2\n", "a@example.org"},
      {"To: replaces the command line's list", "a@example.org", "To: x@example.org; y@example.org\n\nb\n", ok, "cmd",
       "b\n", "x@example.org,y@example.org"},
      {"From: has no effect", "a@example.org", "From: other@example.net\n\nb\n", ok, "cmd", "b\n", "a@example.org"},
      {"two recipients", "a@example.org;b@example.org", "b\n", ok, "cmd", "b\n", "a@example.org,b@example.org"},
      {"an empty piece between two", "a@example.org;;b@example.org", "b\n", zero + ok, "cmd", "b\n",
       "a@example.org,b@example.org"},
      {"a trailing semicolon", "a@example.org;", "b\n", zero + ok, "cmd", "b\n", "a@example.org"},
      {"a line longer than the read buffer, whole", "a@example.org", "x\n" + longLine + "\ny\n", ok, "cmd",
       "x\n" + longLine + "\ny\n", "a@example.org"},
  };
  // Index of the next message at the sink. It moves on when a run reported success, so a failed
  // case does not shift the messages that the later cases look at.
  size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = RunTmail({"-s", "cmd", "-f", "MAIL1", c.to}, c.input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    if (r.status != 0) continue;
    Fields f = Message(sink, n++);
    // ASSERT and not EXPECT: when a message is missing, the index no longer matches the arrivals,
    // and each later case would be compared with the wrong message.
    ASSERT_EQ(f.count("error"), 0u) << f["error"];
    EXPECT_EQ(f["subject"], c.subject);
    EXPECT_EQ(f["body"], c.body);
    EXPECT_EQ(f["rcpt-to"], c.envelope);
  }
}

// The sink lives through all runs of this test, so the message numbers run on: 0 to 2 from the
// first run, 3 and 4 from the second, then one each for the next three, which makes eight before
// the refused one.
TEST_F(Tmail, ServerModeSendsOneMessagePerBlockUntilTheInputEnds) {
  testkit::SmtpSink::Options o;
  o.refuse = {"refused@example.org"};
  testkit::SmtpSink sink(o);
  ASSERT_TRUE(sink.Start()) << sink.error();
  Profile("MAIL1", sink.port());
  auto r = RunTmail({"-server", "-id", "7", "-f", "MAIL1", "first@example.org"},
                 "To: one@example.org\nSubject: one\n\nbody 1\n.\n"
                 "To: two@example.org\nSubject: two\n\nbody 2\n.\n"
                 "To: three@example.org\n\nbody 3\n.\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "7,Mail successfully sent.\n7,Mail successfully sent.\n7,Mail successfully sent.\n");
  const char* const to[] = {"one@example.org", "two@example.org", "three@example.org"};
  for (size_t i = 0; i < 3; ++i) {
    Fields f = Message(sink, i);
    EXPECT_EQ(f["rcpt-to"], to[i]);
    EXPECT_EQ(f["body"], "body " + std::to_string(i + 1) + "\n");
  }
  EXPECT_EQ(Message(sink, 0)["subject"], "one");
  // The third block has no Subject line and the command line no -s. tmail also clears the message
  // after each sending, so the "two" of the block before does not carry over.
  EXPECT_EQ(Message(sink, 2)["subject"], "");

  // X-ActionID switches the prefix; the command line's recipient is the first message's; a
  // message that the end of the input cuts is still sent.
  r = RunTmail({"-server", "-id", "7", "-f", "MAIL1", "first@example.org"},
            "X-ActionID: 12\nSubject: a\n\nbody a\n.\nX-ActionID: 13\nTo: cut@example.org\n\ncut short");
  EXPECT_EQ(r.status, 0) << r.err;
  // The run starts with -id 7, but the X-ActionID line is read before the first result is printed,
  // so no line carries the 7. The second message ends with the input and without a point line, and
  // still gets its own result line.
  EXPECT_EQ(r.out, "12,Mail successfully sent.\n13,Mail successfully sent.\n");
  EXPECT_EQ(Message(sink, 3)["rcpt-to"], "first@example.org");
  EXPECT_EQ(Message(sink, 4)["body"], "cut short\n");
  // Without -id no prefix, and X-ActionID is a body line.
  r = RunTmail({"-server", "-f", "MAIL1", "first@example.org"}, "X-ActionID: 12\nbody\n.\n");
  EXPECT_EQ(r.out, "Mail successfully sent.\n");
  EXPECT_EQ(Message(sink, 5)["body"], "X-ActionID: 12\nbody\n");
  // An action's one line of text in server mode: neither its prefix nor its recipients
  // come from it.
  r = RunTmail({"-server", "-id", "7", "-f", "MAIL1", "first@example.org"}, "X-ActionID: 99\r\n");
  // No empty line follows the X-ActionID line, so it counts as body and the prefix stays 7 instead
  // of becoming 99.
  EXPECT_EQ(r.out, "7,Mail successfully sent.\n");
  EXPECT_EQ(Message(sink, 6)["body"], "X-ActionID: 99\n");
  r = RunTmail({"-server", "-id", "7", "-f", "MAIL1", "first@example.org"}, "Bcc: x@y\r\n");
  EXPECT_EQ(r.out, "7,Mail successfully sent.\n");
  EXPECT_EQ(Message(sink, 7)["rcpt-to"], "first@example.org");
  EXPECT_EQ(Message(sink, 7)["body"], "Bcc: x@y\n");
  // A refusal ends the run with the prefix, after a log-off.
  r = RunTmail({"-server", "-id", "7", "-f", "MAIL1", "first@example.org"},
            "To: refused@example.org\n\nb\n.\nTo: never@example.org\n\nb\n.\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "7,Error in sending: Could not submit message; rc=0x8004C00D\n");
  EXPECT_TRUE(sink.WaitForMessages(8));
  EXPECT_EQ(sink.Messages().size(), 8u);
}

// Each case is one run with the same one-line body. The expected output is compared whole, so an
// additional line fails a case as well.
TEST_F(Tmail, TheOptionParser) {
  testkit::SmtpSink sink;
  ASSERT_TRUE(sink.Start()) << sink.error();
  Profile("MAIL1", sink.port());
  const std::string version = "\nThe version of tmail: 02.00.08:18\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string subject;  // of the message that arrives (when status 0 and out is the success line)
  };
  const std::string ok = "Mail successfully sent.\n";
  const std::vector<Case> cases = {
      {{"-v"}, 0, version, ""},
      {{"-V", "-server", "ops@example.org"}, 0, version, ""},
      {{}, 1, kUsage, ""},
      {{"-s", "x"}, 1, kUsage, ""},
      // The name after -noflush is its value: there is no recipient.
      {{"-f", "MAIL1", "-noflush", "ops@example.org"}, 1, kUsage, ""},
      {{"-noflush+", "-f", "MAIL1", "-s", "noflush+", "ops@example.org"}, 0, ok, "noflush+"},
      {{"-f", "MAIL1", "-s", "switch at the end", "ops@example.org", "-noflush"}, 0, ok, "switch at the end"},
      {{"/S", "slash", "/F", "MAIL1", "ops@example.org"}, 0, ok, "slash"},
      {{"-f", "MAIL1", "-wait", "-s", "wait", "ops@example.org"}, 0, ok, "wait"},
      {{"-f", "MAIL1", "-use_alt_flush", "-s", "alt flush", "ops@example.org"}, 0, ok, "alt flush"},
      {{"-f", "MAIL1", "-s", "first", "-s", "later", "ops@example.org"}, 0, ok, "later"},
      {{"-server", "-id", "x7", "-f", "MAIL1", "ops@example.org"}, 1,
       "Error on commandline: -id needs a decimal number, not \"x7\".\n", ""},
      {{"-f", "MAIL1", "-p1", "", "ops@example.org"}, 1,
       "Error on commandline: -p1 has no value and VZK_TMAIL_P1 is not set.\n", ""},
      {{"-f", "MAIL1", "ops@example.org", "-p1"}, 1,
       "Error on commandline: -p1 has no value and VZK_TMAIL_P1 is not set.\n", ""},
      {{"-f", "MAIL1", "-p1", "zzz", "ops@example.org"}, 1, "Error on commandline: The -p1 value is no scrambled password.\n",
       ""},
  };
  size_t n = 0;
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    const auto r = RunTmail(c.args, "body\n");
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
    // A status of 0 alone does not mean that mail was sent, since -v also ends with 0. The success
    // line tells the two apart.
    if (c.status == 0 && c.out == ok) {
      EXPECT_EQ(Message(sink, n++)["subject"], c.subject);
    }
  }
  // The sink holds exactly the messages of the successful cases, so neither the usage, the version
  // nor an error on the command line sent anything.
  EXPECT_EQ(sink.Messages().size(), n);
}

// The text before the colon tells the stage: "Error in MAPI session" for the log-on, "Error in
// sending" for everything from opening the store to submitting. The SMTP dialogue behind a code is
// looked for on standard error, so standard output stays one line per outcome.
TEST_F(Tmail, FailuresAreOneLineAndExitCodeOne) {
  testkit::SmtpSink::Options o;
  o.refuse = {"refused@example.org"};
  testkit::SmtpSink sink(o);
  ASSERT_TRUE(sink.Start()) << sink.error();
  Profile("MAIL1", sink.port());
  // A refused recipient: nobody gets the message, the others neither.
  auto r = RunTmail({"-f", "MAIL1", "ops@example.org;refused@example.org"}, "b\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Error in sending: Could not submit message; rc=0x8004C00D\n");
  EXPECT_NE(r.err.find("RCPT TO:<refused@example.org>"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("550"), std::string::npos) << r.err;
  // A recipient that is no address.
  r = RunTmail({"-f", "MAIL1", "operators"}, "b\n");
  EXPECT_EQ(r.out, "Error in sending: Could not resolve names; rc=0x8004C009\n");
  // No recipients left ("To: " alone loses its blank and is a body line).
  r = RunTmail({"-f", "MAIL1", "ops@example.org"}, "To: ;\n\nb\n");
  // The header "To: ;" replaces the command line's list. Its one semicolon splits into two empty
  // pieces, hence two notices, and then no recipient is left at submission.
  EXPECT_EQ(r.out, "0,Found a zero-length recipient.\n0,Found a zero-length recipient.\n"
                   "Error in sending: Could not submit message; rc=0x8004C00A\n");
  // A missing profile fails the logon.
  r = RunTmail({"-f", "NOSUCH", "ops@example.org"}, "b\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Error in MAPI session: Could not log on to MAPI. rc=0x8004C006\n");
  EXPECT_NE(r.err.find("NOSUCH does not exist"), std::string::npos) << r.err;
  EXPECT_TRUE(sink.WaitForMessages(0));
  EXPECT_TRUE(sink.Messages().empty());

  // A server that takes the connection and never answers: the profile's time-out.
  testkit::ScriptedSmtp silent([](const std::string&) -> std::optional<std::string> { return std::nullopt; },
                               std::nullopt);
  Profile("SILENT", silent.port(), {"-timeout", "2"});
  const auto start = std::chrono::steady_clock::now();
  r = RunTmail({"-f", "SILENT", "ops@example.org"}, "b\n");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.out, "Error in sending: Could not submit message; rc=0x8004C00C\n");
  // The profile's -timeout 2 sets the lower bound: a quicker end would mean that tmail gave up for
  // another reason. The upper bound is wide because the measured time also holds the start of the
  // program.
  EXPECT_GE(took, std::chrono::seconds(2));
  EXPECT_LT(took, std::chrono::seconds(30));
  // Nobody at the port.
  const int nobody = testkit::UnusedPort(SOCK_STREAM);
  ASSERT_GT(nobody, 0);
  Profile("NOBODY", nobody);
  r = RunTmail({"-f", "NOBODY", "ops@example.org"}, "b\n");
  // The log-on succeeds although nobody listens, since the error comes from sending. A profile
  // without an account does not need the server before the message is submitted. The code differs
  // from that of the silent server, so a refused connection and a time-out can be told apart.
  EXPECT_EQ(r.out, "Error in sending: Could not submit message; rc=0x8004C00B\n");
}

// The scrambled form takes two characters a byte and a closing zero: the nine characters of
// kPassword need a buffer of 19. EXPECT is used because the ASSERT macros cannot stand in a
// function that returns a value.
std::string Scrambled(const std::string& password) {
  std::vector<char> out(2 * password.size() + 1, '\0');
  EXPECT_GT(TSL_CryptStringAscizEx(password.data(), static_cast<long>(password.size()), out.data(),
                                   TSL_MAIL_PASSWORD_KEY),
            0);
  return out.data();
}

// tmail in server mode with its input on a pipe the test holds, and the extra environment.
struct Running {
  pid_t pid = -1;
  int input = -1;
  std::string outFile;
  // Closing the pipe is what ends tmail: it reads the end of its input, finishes and exits.
  // Waiting before the close would block for good, as each side would wait for the other. The
  // result is the exit code, or -1 when a signal ended the process.
  int Finish(const std::string& text, std::string* out) {
    (void)!write(input, text.data(), text.size());
    close(input);
    int st = 0;
    waitpid(pid, &st, 0);
    std::ifstream in(outFile);
    std::stringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    // (read once the process ended)
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
};

// When the pipe cannot be made, pid stays -1 and the caller's check of pid catches it. The caller
// has to call Finish(), which closes the write end and collects the process.
Running Start(const std::vector<std::string>& args, const std::string& env, const std::string& outFile) {
  Running r;
  r.outFile = outFile;
  int p[2];
  // With O_CLOEXEC the child does not inherit the write end. It would otherwise hold its own input
  // open and never see the end of it. The dup2 onto descriptor 0 below makes a copy without the
  // flag, so the read end does reach the program.
  if (pipe2(p, O_CLOEXEC) != 0) return r;
  std::vector<std::string> a = args;
  a.insert(a.begin(), TMAIL_BIN);
  std::vector<char*> argv;
  // The pointers lead into the strings of a, so they are taken once a has its final size. Growing
  // the vector later could move the strings and leave the pointers dangling. The same holds for
  // envs and envp below.
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> envs;
  for (char** e = environ; *e != nullptr; ++e) envs.push_back(*e);
  envs.push_back(env);
  std::vector<char*> envp;
  for (auto& s : envs) envp.push_back(s.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, p[0], 0);
  posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn(&r.pid, TMAIL_BIN, &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  close(p[0]);
  r.input = p[1];
  return r;
}

// A file that does not exist reads as an empty string, which the waiting loop of the TLS test
// relies on before any output is there. Zero bytes are kept, and they are what separates the
// entries of the /proc files, so a find() reaches past the first entry.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string ProcFile(pid_t pid, const char* name) { return ReadText("/proc/" + std::to_string(pid) + "/" + name); }

TEST_F(Tmail, ThePasswordOfTheAccountTravelsOnlyInsideTls) {
  testkit::SmtpSink::Options o;
  o.tls = true;
  o.account = kAccount;
  o.password = kPassword;
  testkit::SmtpSink sink(o);
  ASSERT_TRUE(sink.Start()) << sink.error();
  Profile("SECURE", sink.port(), {"-account", kAccount, "-cafile", sink.caFile()});
  auto r = RunTmail({"-s", "plain", "-f", "SECURE", "-p", kPassword, "ops@example.org"}, "b\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Message(sink, 0)["subject"], "plain");
  r = RunTmail({"-f", "SECURE", "-p", "wrong-pw", "ops@example.org"}, "b\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Error in MAPI session: Could not log on to MAPI. rc=0x8004C00F\n");
  // The rejected password must not turn up in the diagnostics either.
  EXPECT_EQ(r.err.find("wrong-pw"), std::string::npos) << r.err;
  // The sink's log shows that the refusal came from the server and that the attempt was made
  // inside TLS. Without it, a log-on that failed earlier would look much the same.
  EXPECT_TRUE(sink.WaitForLog("AUTH PLAIN mailer refused tls=yes")) << sink.Log();
  // The scrambled form on the command line.
  const std::string scrambled = Scrambled(kPassword);
  r = RunTmail({"-s", "scrambled", "-f", "SECURE", "-p1", scrambled, "ops@example.org"}, "b\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Message(sink, 1)["subject"], "scrambled");
  // The form the alerter uses: an empty -p1 and the scrambled password in the environment,
  // which neither the argument vector nor the environment shows while tmail runs.
  Running run = Start({"-server", "-id", "3", "-f", "SECURE", "-p1", "", "ops@example.org"},
                      std::string("VZK_TMAIL_P1=") + scrambled, dir_ + "/out.txt");
  ASSERT_GT(run.pid, 0);
  // After the first message tmail waits for the next one: it has read all it takes by then.
  const std::string first = "Subject: from the environment\n\nb\n.\n";
  (void)!write(run.input, first.data(), first.size());
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // tmail flushes each result line, so a non-empty file means that the first message is done while
  // the process still runs.
  while (std::chrono::steady_clock::now() < end && ReadText(dir_ + "/out.txt").empty())
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Both files are read before Finish(), because they are gone once the process has ended and been
  // waited for.
  const std::string cmdline = ProcFile(run.pid, "cmdline");
  const std::string environment = ProcFile(run.pid, "environ");
  std::string out;
  EXPECT_EQ(run.Finish("", &out), 0);
  EXPECT_EQ(out, "3,Mail successfully sent.\n");
  EXPECT_EQ(Message(sink, 2)["subject"], "from the environment");
  // Finding -p1 proves that the argument vector was really read, so that the two searches for the
  // password below mean something.
  EXPECT_NE(cmdline.find("-p1"), std::string::npos);
  EXPECT_EQ(cmdline.find(kPassword), std::string::npos);
  EXPECT_EQ(cmdline.find(scrambled), std::string::npos);
  EXPECT_EQ(environment.find(scrambled), std::string::npos);

  // A server without STARTTLS never sees AUTH, though it offers it.
  testkit::ScriptedSmtp plain([](const std::string& c) -> std::optional<std::string> {
    // The reply to EHLO offers AUTH but no STARTTLS, and every other command gets a 250. A client
    // that went by the AUTH offer alone would send the password here in plain text.
    if (c.rfind("EHLO", 0) == 0) return "250-scripted.test\r\n250 AUTH PLAIN LOGIN";
    return "250 ok";
  });
  Profile("PLAIN", plain.port(), {"-account", kAccount});
  r = RunTmail({"-f", "PLAIN", "-p", kPassword, "ops@example.org"}, "b\n");
  EXPECT_EQ(r.out, "Error in MAPI session: Could not log on to MAPI. rc=0x8004C00E\n");
  // At least one command has to have arrived, otherwise the loop below would pass without having
  // looked at anything.
  ASSERT_FALSE(plain.received().empty());
  for (const auto& l : plain.received()) EXPECT_NE(l.rfind("AUTH", 0), 0u) << l;
  // The same against aiosmtpd offering AUTH without STARTTLS.
  testkit::SmtpSink::Options po;
  po.account = kAccount;
  po.password = kPassword;
  po.authWithoutTls = true;
  testkit::SmtpSink noTls(po);
  ASSERT_TRUE(noTls.Start()) << noTls.error();
  Profile("NOTLS", noTls.port(), {"-account", kAccount});
  r = RunTmail({"-f", "NOTLS", "-p", kPassword, "ops@example.org"}, "b\n");
  EXPECT_EQ(r.out, "Error in MAPI session: Could not log on to MAPI. rc=0x8004C00E\n");
  // Once QUIT is in the log the dialogue is over, so an AUTH that is missing then did not merely
  // arrive late.
  EXPECT_TRUE(noTls.WaitForLog("QUIT")) << noTls.Log();
  EXPECT_EQ(noTls.Log().find("AUTH"), std::string::npos) << noTls.Log();
  EXPECT_TRUE(noTls.Messages().empty());
}

}  // namespace
