// The QOR name of /IP: the enumeration answer of the QOR at that very address and port (a
// real server on loopback), else the host name of a reverse look-up, cut to its first label;
// neither gives the failure message. The look-ups run in a private mount namespace whose
// /etc/hosts names addresses of 127.0.0.0/8 and whose host look-up reads only that file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include "testkit/run_program.h"
#include "wizard_fixture.h"

namespace {

using namespace dbfinder_test;

std::string Unshare() {
  for (const char* p : {"/usr/bin/unshare", "/bin/unshare"})
    if (access(p, X_OK) == 0) return p;
  return "unshare";
}

class DbfinderQorName : public WithStandinQor {
 protected:
  void SetUp() override {
    ASSERT_EQ(geteuid(), 0u) << "the mount namespace needs root";
    // Ours first (a reverse look-up takes the first line of an address), then the host's own
    // lines, which its name needs.
    std::ofstream(dir_.path() + "/hosts") << "127.0.0.1 otherhost.x.y\n127.77.0.5 dbhost.a.b\n127.77.0.6 plainhost\n"
                                          << Slurp("/etc/hosts");
    std::ofstream(dir_.path() + "/nsswitch.conf") << "hosts: files\n";
  }
  // The wizard state's lines for a command line, looked up in the namespace.
  std::map<std::string, std::string> State(const std::string& ip) {
    const std::string script =
        "mount --bind \"$1\" /etc/hosts && mount --bind \"$2\" /etc/nsswitch.conf && shift 2 && exec \"$@\"";
    const testkit::ProgramResult r = testkit::RunProgram(
        {Unshare(), "-m", "/bin/sh", "-c", script, "sh", dir_.path() + "/hosts", dir_.path() + "/nsswitch.conf",
         testkit::TestProgram("dbfinder_state_probe"), "/IP", ip},
        60000);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::map<std::string, std::string> out;
    for (const std::string& l : Lines(r.out)) {
      const size_t eq = l.find('=');
      if (eq != std::string::npos) out[l.substr(0, eq)] += l.substr(eq + 1);
    }
    return out;
  }
  TempDir dir_;
};

TEST_F(DbfinderQorName, TheQorAnsweringAtTheAddressNamesItBeforeTheHostName) {
  auto s = State(qor_->address());
  EXPECT_EQ(s["qorName"], "QOR1") << s["answers"] << "\n" << s["answer"];
  EXPECT_EQ(s["box"], "");
  // The QOR beside it answers the request too, for its own port: that is not the one asked.
  const int port = std::stoi(qor_->address().substr(10));
  s = State("127.0.0.1," + std::to_string(port - 1));
  EXPECT_EQ(s["qorName"], "OTHERHOST");
}

TEST_F(DbfinderQorName, WithoutAnAnswerTheHostsFirstLabelUpperCased) {
  const std::string dead = std::to_string(DeadPort());
  struct Case {
    std::string ip, name;
  };
  const Case cases[] = {
      {"127.77.0.5," + dead, "DBHOST"},
      {"127.77.0.6," + dead, "PLAINHOST"},  // no dots: the whole name
      {"127.77.0.5", "DBHOST"},             // no port: the default one is asked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ip);
    auto s = State(c.ip);
    EXPECT_EQ(s["qorName"], c.name);
    EXPECT_EQ(s["qorAddress"], c.ip);  // kept as given
    EXPECT_EQ(s["box"], "");
  }
}

TEST_F(DbfinderQorName, NeitherGivesTheFailureMessageAndAnEmptyName) {
  auto s = State("127.77.0.7," + std::to_string(DeadPort()));
  EXPECT_EQ(s["qorName"], "");
  EXPECT_EQ(s["box"], "Entity Setup|FAILED TO GET THE HOST WITH PROVIDED IP ADDRESS|16");
  EXPECT_EQ(s["noAddress"], "0");
}

}  // namespace
