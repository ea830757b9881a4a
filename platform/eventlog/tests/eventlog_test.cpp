/*
 * Checks the event log through both of its outlets: the file that one environment variable
 * selects, and a real syslog daemon on the Unix socket that another one names. The variables
 * belong to the whole process, so each test sets what it needs before reporting and unsets it at
 * its end.
 */
#include "vzk/eventlog/eventlog.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "testkit/rsyslogd.h"

TEST(EventLog, EventsOfOneSourceAreOneLineEachInTheFile) {
  char templ[] = "/tmp/vzkevt_XXXXXX";
  const std::string dir = mkdtemp(templ);
  const std::string file = dir + "/events.txt";
  setenv("VZK_EVENTLOG_FILE", file.c_str(), 1);
  EXPECT_EQ(VZKEVT_RegisterEventSource(""), nullptr);
  VZKEVT_SOURCE* src = VZKEVT_RegisterEventSource("My Service 1.0");
  ASSERT_NE(src, nullptr);
  // The second string holds two line breaks and a "|"; each comes out as one space, so "log | now"
  // turns into "log", three spaces and "now", and the event stays one line.
  const char* strings[] = {"My Service 1.0 error: 2", " Server Error:\n\nsee the log | now"};
  EXPECT_EQ(VZKEVT_ReportEvent(src, VZKEVT_ERROR_TYPE, 0, 0, 2, strings), 1);
  EXPECT_EQ(VZKEVT_ReportEvent(src, VZKEVT_WARNING_TYPE, 3, 9, 1, strings), 1);
  // A count of 1 without an array fails and, as the comparison below shows, adds no line.
  EXPECT_EQ(VZKEVT_ReportEvent(src, VZKEVT_ERROR_TYPE, 0, 0, 1, nullptr), 0);
  VZKEVT_DeregisterEventSource(src);
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(),
            "My Service 1.0|1|0|0|My Service 1.0 error: 2| Server Error:  see the log   now\n"
            "My Service 1.0|2|3|9|My Service 1.0 error: 2\n");
  unsetenv("VZK_EVENTLOG_FILE");
  unlink(file.c_str());
  rmdir(dir.c_str());
}

TEST(EventLog, EventsReachARealLogDaemonTaggedWithTheirSource) {
  testkit::Rsyslogd daemon;
  ASSERT_TRUE(daemon.Start());
  unsetenv("VZK_EVENTLOG_FILE");
  setenv("VZK_EVENTLOG_SOCKET", daemon.socket().c_str(), 1);
  EXPECT_STREQ(VZKEVT_SocketPath(), daemon.socket().c_str());
  VZKEVT_SOURCE* src = VZKEVT_RegisterEventSource("My Service 1.0");
  ASSERT_NE(src, nullptr);
  // The process id sets this run's line apart from those of other runs.
  const std::string marker = "disk full " + std::to_string(getpid());
  const char* strings[] = {marker.c_str(), "second|part"};
  EXPECT_EQ(VZKEVT_ReportEvent(src, VZKEVT_WARNING_TYPE, 0, 7, 2, strings), 1);
  const std::string line = daemon.WaitForLine(marker);
  EXPECT_NE(line.find("My_Service_1.0[" + std::to_string(getpid()) + "]: " + marker + "|second part"),
            std::string::npos)
      << line;

  // Without a daemon nothing takes the event, and the caller learns it.
  daemon.Stop();
  EXPECT_EQ(VZKEVT_ReportEvent(src, VZKEVT_ERROR_TYPE, 0, 0, 1, strings), 0);
  unsetenv("VZK_EVENTLOG_SOCKET");
  EXPECT_STREQ(VZKEVT_SocketPath(), "/dev/log");
  VZKEVT_DeregisterEventSource(src);
}
