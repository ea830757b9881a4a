// SNMPTRAP actions of an alerter to a real snmptrapd on a loopback port: every variable type,
// the defaults, event text bound into the value, and the failures before any socket.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alerter_state_fixture.h"
#include "testkit/snmptrapd.h"

namespace {

using alerter_state::StatusTexts;

class TrapActions : public alerter_state::AlerterFixture {
 protected:
  void SetUp() override {
    AlerterFixture::SetUp();
    ASSERT_TRUE(trapd_.Start()) << trapd_.error();
    Long("Agents/ALERTER", "SnmpTrapPort", trapd_.port());
  }
  std::string Data(int32_t varType, const std::string& value, const std::string& community = "ops",
                   const std::string& dest = "127.0.0.1", const std::string& varOid = "1.3.6.1.4.1.4242.7") {
    return "{VARCOUNT=1;DEST_IPADDR={" + dest + "};COMMUNITY={" + community +
           "};OBJECTID={1.3.6.1.4.1.4242};TRAPTYPE=6;TRAPSPECIFIC=42;VAROBJECTID={" + varOid +
           "};VARTYPE=" + std::to_string(varType) + ";VARVALUE={" + value + "}}";
  }
  testkit::Snmptrapd trapd_;
};

TEST_F(TrapActions, EveryVariableTypeReachesSnmptrapd) {
  struct Case {
    int32_t type;
    std::string value, shown;
  } cases[] = {
      {2, "-7", "INTEGER: -7"},
      {4, "disk full", "Hex-STRING: 64 69 73 6B 20 66 75 6C 6C"},
      {5, "x", "NULL"},
      {6, "1.3.6.1.2.1.1.5.0", "OID: .1.3.6.1.2.1.1.5.0"},
      {64, "10.1.2.3", "IpAddress: 10.1.2.3"},
      {65, "4294967295", "Counter32: 4294967295"},
      {66, "2147483648", "Gauge32: 2147483648"},
      {67, "1d 2:3:4.5", "Timeticks: (9378405)"},
      {71, "3000000000", "3000000000"},
  };
  size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string seq = std::to_string(c.type);
    Action("1", "SNMPTRAP", Data(c.type, c.value));
    const int64_t before = TSL_ClockNow();
    ASSERT_EQ(Event("K=" + seq), 0) << StatusTexts();
    ASSERT_TRUE(DispatchUntil([&] {
      for (const auto& e : Queue())
        if (e.status != TALERTER_COMPLETE) return false;
      return true;
    })) << StatusTexts() << Log();
    ASSERT_TRUE(trapd_.WaitForTraps(++seen)) << testkit::ReadFile(trapd_.Log());
    const std::string trap = trapd_.Traps()[seen - 1];
    EXPECT_NE(trap.find("e=.1.3.6.1.4.1.4242 g=6 s=.42 "), std::string::npos) << trap;
    EXPECT_NE(trap.find("c=TRAP, SNMP v1, community ops"), std::string::npos) << trap;
    EXPECT_NE(trap.find(".1.3.6.1.4.1.4242.7 = " + c.shown), std::string::npos) << trap;
    EXPECT_EQ(trap.find("a=0.0.0.0"), std::string::npos) << trap;
    // The time stamp: the alerter's uptime in hundredths of a second.
    const size_t t = trap.find(" t=");
    ASSERT_NE(t, std::string::npos);
    const int64_t stamp = std::stoll(trap.substr(t + 3));
    EXPECT_GE(stamp, before * 100 - alert_->startedHundredths) << trap;
    EXPECT_LE(stamp, TSL_ClockNow() * 100 - alert_->startedHundredths) << trap;
  }
}

TEST_F(TrapActions, EmptyTextsTakeTheDefaults) {
  Action("1", "SNMPTRAP", "{DEST_IPADDR={127.0.0.1};TRAPTYPE=2;TRAPSPECIFIC=0;VARTYPE=4;VARVALUE={v}}");
  ASSERT_EQ(Event(), 0) << StatusTexts();
  ASSERT_TRUE(DispatchUntilStatus(TALERTER_COMPLETE)) << StatusTexts() << Log();
  ASSERT_TRUE(trapd_.WaitForTraps(1));
  const std::string trap = trapd_.Traps()[0];
  EXPECT_NE(trap.find("e=.1.3.6.1.4.1.1 g=2 "), std::string::npos) << trap;
  EXPECT_NE(trap.find("community public"), std::string::npos) << trap;
  EXPECT_NE(trap.find(".1.3.6.1.4.1 = Hex-STRING: 76"), std::string::npos) << trap;
}

std::string HexOf(const std::string& text) {
  std::string hex;
  char buf[4];
  for (unsigned char c : text) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    hex += buf;
  }
  return hex;
}

TEST_F(TrapActions, BoundEventTextStaysTheValue) {
  struct Case {
    std::string text, arrives;
  } cases[] = {
      // Paired quotes, ";", "=", balanced braces and bytes above 127 arrive unchanged.
      {"a \"b;c\" DEST_IPADDR={10.9.9.9};COMMUNITY={x}=\xE9\xFF", "a \"b;c\" DEST_IPADDR={10.9.9.9};COMMUNITY={x}=\xE9\xFF"},
      // A lone quote or brace could end the value early: the binding turns its braces and
      // quotes into ( ) '; line ends stay; the station and community stay.
      {"a\"b};COMMUNITY={x}\r\nz", "a'b);COMMUNITY=(x)\r\nz"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arrives);
    Action("1", "SNMPTRAP", Data(4, "@EVENT_TEXT@"));
    ASSERT_EQ(Event("K=" + std::to_string(++n), c.text), 0) << StatusTexts();
    ASSERT_TRUE(DispatchUntil([&] { return Queue().size() == static_cast<size_t>(n) && Queue().back().status == TALERTER_COMPLETE; }))
        << StatusTexts() << Log();
    ASSERT_TRUE(trapd_.WaitForTraps(static_cast<size_t>(n)));
    const std::string trap = trapd_.Traps().back();
    EXPECT_NE(trap.find(".1.3.6.1.4.1.4242.7 = Hex-STRING: " + HexOf(c.arrives)), std::string::npos) << trap;
    EXPECT_NE(trap.find("community ops v="), std::string::npos) << trap;
  }
  EXPECT_EQ(trapd_.Traps().size(), 2u);
}

TEST_F(TrapActions, BadTypesFailBeforeAnySocketAndAnUnknownStationIsNotRetried) {
  Action("1", "SNMPTRAP", "{DEST_IPADDR={127.0.0.1};TRAPTYPE=7;VARTYPE=4;VARVALUE={v}}", "", 3);
  Action("2", "SNMPTRAP", "{DEST_IPADDR={127.0.0.1};TRAPTYPE=1;VARTYPE=3;VARVALUE={v}}", "", 3);
  Action("3", "SNMPTRAP", "{DEST_IPADDR={no-such-host.invalid};TRAPTYPE=1;VARTYPE=4;VARVALUE={v}}", "", 3);
  // Type 1 passes the executor's check and fails in the encoder: a failed send, retried.
  Action("4", "SNMPTRAP", "{DEST_IPADDR={127.0.0.1};TRAPTYPE=1;VARTYPE=1;VARVALUE={v}}", "", 3);
  ASSERT_EQ(Event(), 0) << StatusTexts();
  ASSERT_TRUE(DispatchUntil([&] {
    const auto q = Queue();
    return q.size() == 4 && q[0].status == TALERTER_CANCELLED && q[1].status == TALERTER_CANCELLED &&
           q[2].status == TALERTER_CANCELLED && q[3].status == TALERTER_PENDINGRETRY;
  })) << StatusTexts() << Log();
  const std::string log = Log();
  EXPECT_NE(log.find("Invalid SNMP trap type 7"), std::string::npos) << log;
  EXPECT_NE(log.find("Invalid SNMP trap variable type 3"), std::string::npos) << log;
  EXPECT_NE(log.find("Could not connect IPC for SNMP trap."), std::string::npos) << log;
  EXPECT_NE(log.find("Unknown variable type!"), std::string::npos) << log;
  EXPECT_NE(log.find("Could not send SNMP trap"), std::string::npos) << log;
  TSL_ResetStatus(0);
  EXPECT_TRUE(trapd_.Traps().empty());
}

}  // namespace
