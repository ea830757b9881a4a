// The console's command line, read from texts and from argument vectors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vzkmon/command_line.h"

namespace {

struct Case {
  const char* name;
  std::string text;
  std::string workspace;
  bool hasServer;
  std::string server;
  int port;
  std::string portText;
  std::string user;
  std::string password;
};

const std::string kLong300(300, 'f');

TEST(CommandLine, ParsedValues) {
  const std::vector<Case> cases = {
      {"empty", "", "", false, "", 0, "", "", ""},
      {"blanks only", "   ", "", false, "", 0, "", "", ""},
      {"single word", "one", "one", false, "", 0, "", "", ""},
      {"file name with blanks taken whole", "my monitor.qxm -A x,1", "my monitor.qxm -A x,1", false, "", 0, "", "", ""},
      {"install auto is letter i, ignored", "-install auto", "", false, "", 0, "", "", ""},
      {"-A with a comma", "-Ahost1,3000", "", true, "host1", 3000, "3000", "", ""},
      {"-A without a comma", "-Ahost1", "", false, "", 0, "", "", ""},
      {"blank after the letter", "-A host1,3000", "", true, "host1", 3000, "3000", "", ""},
      {"lower-case letters", "-ahost1,12 -ubob -pxyz", "", true, "host1", 12, "12", "bob", "xyz"},
      {"port as atoi reads it", "-Ahost1, 77abc", "", true, "host1", 77, " 77abc", "", ""},
      {"port not a number", "-Ahost1,abc", "", true, "host1", 0, "abc", "", ""},
      {"all options", "-A h,1 -U  bob  -P pw -W work.qxw -S 5", "work.qxw", true, "h", 1, "1", "bob", "pw", },
      {"doubled dash is a dash", "-P a--b -U u--", "", false, "", 0, "", "u-", "a-b"},
      {"dash in a value ends it", "-Uone-two", "", false, "", 0, "", "one", ""},
      {"last of a letter wins", "-U a -U b", "", false, "", 0, "", "b", ""},
      {"options beyond the seventh unseen", "-S -S -S -S -S -S -U seen -P unseen", "", false, "", 0, "", "seen", ""},
      {"long file name cut to 255", kLong300, std::string(255, 'f'), false, "", 0, "", "", ""},
      {"value cut to 127", "-U " + std::string(200, 'u'), "", false, "", 0, "", std::string(127, 'u'), ""},
      {"comma first: an empty server", "-A,5", "", true, "", 5, "5", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConsoleCommandLine l = ParseConsoleCommandLine(c.text.c_str());
    EXPECT_EQ(l.workspace, c.workspace);
    EXPECT_EQ(l.hasServer, c.hasServer);
    EXPECT_EQ(l.server, c.server);
    EXPECT_EQ(l.port, c.port);
    EXPECT_EQ(l.portText, c.portText);
    EXPECT_EQ(l.user, c.user);
    EXPECT_EQ(l.password, c.password);
  }
  EXPECT_EQ(ParseConsoleCommandLine(nullptr).workspace, "");
}

// Argument memory as the kernel lays it out: the strings one after another.
struct Args {
  explicit Args(const std::vector<std::string>& words) {
    for (const auto& w : words) {
      memory.insert(memory.end(), w.begin(), w.end());
      memory.push_back('\0');
    }
    size_t at = 0;
    for (const auto& w : words) {
      argv.push_back(memory.data() + at);
      at += w.size() + 1;
    }
    argv.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(argv.size()) - 1; }
  std::string Memory() const { return std::string(memory.begin(), memory.end()); }
  std::vector<char> memory;
  std::vector<char*> argv;
};

TEST(CommandLine, PasswordBlankedInArgumentMemory) {
  struct Blank {
    const char* name;
    std::vector<std::string> words;
    std::string password;  // as parsed
    std::string memory;    // the argument memory afterwards ('|' for the NULs)
  };
  const std::vector<Blank> cases = {
      {"separate word", {"vzkmon", "-Ahost,1", "-U", "bob", "-P", "s3cret", "-W", "w"}, "s3cret",
       "vzkmon|-Ahost,1|-U|bob|-P|      |-W|w|"},
      {"joined to the letter", {"vzkmon", "-Psecret"}, "secret", "vzkmon|-P      |"},
      {"over several words, dashes doubled", {"vzkmon", "-p", "two", "wo--rds", "-U", "u"}, "two wo-rds",
       "vzkmon|-p|   |       |-U|u|"},
      {"no password", {"vzkmon", "-U", "bob"}, "", "vzkmon|-U|bob|"},
      {"a file name is left alone", {"vzkmon", "report-Pname.qxm"}, "", "vzkmon|report-Pname.qxm|"},
  };
  for (const Blank& c : cases) {
    SCOPED_TRACE(c.name);
    Args a(c.words);
    const ConsoleCommandLine l = ReadConsoleCommandLine(a.argc(), a.argv.data());
    std::string mem = a.Memory();
    for (char& ch : mem)
      if (ch == '\0') ch = '|';
    EXPECT_EQ(mem, c.memory);
    EXPECT_EQ(l.password, c.password);
  }
}

}  // namespace
