// Whoever raises an event chooses the values of the placeholders that an external action's
// command line takes from the event's keys (the keys are bound first, on purpose), but never
// an option of the program: a value of the event that begins an argument with "-" and is not
// a number is refused for that action, with the reason in the log. Events come from the
// network, as alert datagrams made here and as alertsend sends them, to the real alerter
// under the real server.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "alert_servers.h"
#include "talert/alert_message.h"
#include "talert/alert_proxy.h"
#include "testkit/run_program.h"

namespace fs = std::filesystem;

namespace {

class EventOptionValues : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = srv_.tree.root() + "/work";
    fs::create_directories(work_);
    // The program writes the argument it was given into a file named by the incident.
    const std::string script = srv_.tree.root() + "/args.sh";
    std::ofstream(script) << "printf '%s\\n' \"$2\" > '" << work_ << "/args.'\"$1\".new\nmv '" << work_
                          << "/args.'\"$1\".new '" << work_ << "/args.'\"$1\"\n";
    const std::string type = "ALERTER/ACTIONTYPES/ARGS";
    srv_.tree.Long(type, "INTERFACE", 3);
    srv_.tree.String(type, "CMDLINE", script + " @INC_ID@ @FILE@");
    srv_.tree.Long(type, "IPC", 2);
    srv_.tree.Long(type, "MULTIPLE", 1);
    srv_.Handler("*.*.ARG", "ARGS", "{FILE={/legit}}");
    srv_.tree.String("ALERTER/EVENTACTIONS/*.*.ARG/ACTIONS/1", "FORMAT", "m");
    ASSERT_TRUE(srv_.Start()) << srv_.tree.Log("QOR") << srv_.Log();
  }
  void Datagram(const std::string& object, const std::string& keys) {
    std::unique_ptr<TALERTMESSAGE, int (*)(TALERTMESSAGE*)> m(
        TALERTMESSAGE_create("raised", object.c_str(), "ARG", 2, static_cast<long>(std::time(nullptr)), keys.c_str(), ""),
        TALERTMESSAGE_destroy);
    ASSERT_TRUE(m);
    std::unique_ptr<TALERTPROXY, int (*)(TALERTPROXY*)> p(TALERTPROXY_createByAddress("127.0.0.1", srv_.port),
                                                          TALERTPROXY_destroy);
    ASSERT_TRUE(p);
    ASSERT_EQ(TALERTPROXY_send(p.get(), m.get()), 0);
  }
  void Alertsend(const std::string& object, const std::string& keys) {
    std::vector<std::string> argv = {testkit::RootProgram("alertsend"), "-host", "127.0.0.1", "-port",
                                     std::to_string(srv_.port), "-text", "raised", "-obj", object, "-id", "ARG",
                                     "-type", "SET"};
    if (!keys.empty()) argv.insert(argv.end(), {"-keys", keys});
    const auto sent = testkit::RunProgram(argv, 60000);
    ASSERT_EQ(sent.status, 0) << sent.err;
  }

  alerttest::AlertServer srv_{"QORT", 7, false};
  std::string work_;
};

TEST_F(EventOptionValues, AnEventsValueMayFillAnArgumentButNeverMakeItAnOption) {
  const struct {
    std::string keys;
    std::string argument;  // what the program gets; "" the action is refused
  } cases[] = {
      {"", "/legit"},            // the definition's own value
      {"FILE=/evil", "/evil"},   // the event's key comes first: whoever raises it chooses
      {"FILE=-5", "-5"},         // a negative number is no option
      {"FILE=-0.25", "-0.25"},
      {"FILE=-rf", ""},
      {"FILE=--help", ""},
      {"FILE=-", ""},
      {"FILE=-5x", ""},
  };
  int incident = 0;
  for (const bool byAlertsend : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE((byAlertsend ? "alertsend " : "datagram ") + c.keys);
      const std::string id = std::to_string(++incident);
      const std::string object = "S" + id + ".DB1";
      if (byAlertsend) {
        Alertsend(object, c.keys);
      } else {
        Datagram(object, c.keys);
      }
      if (!c.argument.empty()) {
        const std::string file = work_ + "/args." + id;
        ASSERT_TRUE(testkit::Eventually([&] { return fs::exists(file); }, 60000)) << srv_.Log();
        EXPECT_EQ(alerttest::ReadAll(file), c.argument + "\n");
        continue;
      }
      const std::string value = c.keys.substr(c.keys.find('=') + 1);
      ASSERT_TRUE(srv_.tree.WaitForLog("ALERTER",
                                       "Action " + id +
                                           " not run: an argument from the event begins with \"-\" and is not a "
                                           "number: " + value,
                                       60000))
          << srv_.Log();
      ASSERT_TRUE(srv_.tree.WaitForLog("ALERTER", "Incident " + id + " closed", 60000)) << srv_.Log();
      EXPECT_FALSE(fs::exists(work_ + "/args." + id));
    }
  }
  EXPECT_EQ(srv_.Count(": process "), 8u) << srv_.Log();
}

}  // namespace
