// Every allocation of a handle's making is made to fail in turn: the call gives its failure
// value with a status entry, and no exception leaves the interface.
#include <gtest/gtest.h>

#include <cstring>

#include "data_object_peer.h"
#include "testkit/failing_new.h"
#include "tmsg/data_object.h"
#include "tmsg/ipc.h"
#include "tmsg/session.h"
#include "tsl/status.h"

namespace {

void NoteCall(HTDATA, long) {}

TEST(HandlesOutOfMemory, IpcHandles) {
  TSL_ResetStatus(1);
  const long points = testkit::WalkAllocationFailures(
      [] { return TIPC_Allocate("SOCKET,STREAM,SERVER,127.0.0.1,0"); },
      [](HTIPC h, bool failed) {
        if (failed) {
          EXPECT_TRUE(TIPC_IsBadPointer(h));
          EXPECT_GT(TSL_GetStatusCount(), 0);
        } else {
          ASSERT_FALSE(TIPC_IsBadPointer(h));
        }
        if (!TIPC_IsBadPointer(h)) TIPC_Free(h);
        TSL_ResetStatus(0);
      });
  EXPECT_GT(points, 1);
}

TEST(HandlesOutOfMemory, DataObjectOpens) {
  TSL_ResetStatus(1);
  dotest::Peer peer;
  HTSESS s = TSESS_Allocate();
  ASSERT_FALSE(TIPC_IsBadPointer(s));
  TSESS_LOGIN l{};
  std::strcpy(l.loginId, "ops1");
  std::strcpy(l.password, "secret");
  ASSERT_EQ(TSESS_Login(s, peer.ConnectString().c_str(), &l, TSESS_LOGIN_CLIENT, 5000), 0);
  TDATA_TARGET t;
  t.callback = NoteCall;
  long opened = 0;
  long n = 1;
  const long points = testkit::WalkAllocationFailures(
      [&] { return TDATA_Open(s, "Q1.AG1.CPU", 2, "REFRESH=5", t, TDATA_NOTIFY_CALLBACK); },
      [&](HTDATA h, bool failed) {
        if (failed) {
          EXPECT_TRUE(TIPC_IsBadPointer(h)) << "point " << n;
          EXPECT_GT(TSL_GetStatusCount(), 0);
        } else {
          ASSERT_FALSE(TIPC_IsBadPointer(h));
        }
        ++n;
        if (!TIPC_IsBadPointer(h)) {
          ++opened;
          TDATA_Close(h);
        }
        TSL_ResetStatus(0);
      });
  EXPECT_GT(points, 1);
  EXPECT_GE(opened, 1);
  TDATA_CloseAll(s);
  TSESS_Free(s);
}

}  // namespace
