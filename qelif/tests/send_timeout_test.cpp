// QelifSendTimeout: TQEL_Execute when its NOW cannot be sent in time. A QOR played by the
// test takes the login, the resolve and the attach, then stops reading; it answers the
// NOW commands still to come by their command ids in advance, so that each Execute gets
// its status at once while the commands pile up in the sockets, until one finds no room.
// In a program of its own: the library reads its socket settings once, at its first socket.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "qelif.h"
#include "testkit/scripted_qor.h"
#include "tsl/bytes.h"
#include "tsl/result.h"

namespace {

// A NOW command as it travels: frame prefix, header, one triple and "NOW".
constexpr int kNowFrameBytes = 8 + 60 + 12 + 4;

std::string Status(int32_t rc, const char* text) {
  std::string d(TMSG_STATUS_BYTES, '\0');
  tsl::Store32(d.data(), 4, rc);
  std::memcpy(d.data() + 12, text, std::strlen(text));
  return d;
}

// One LONG column N, no row-id columns.
std::string Dictionary() {
  std::string d(tsl::DictSize(1), '\0');
  tsl::Store32(d.data(), 0, 1);
  tsl::Store32(d.data(), 12, 1);
  const size_t c = tsl::kDictHeaderSize;
  tsl::Store32(d.data(), c, TSL_TYPE_LONG);
  tsl::Store32(d.data(), c + 12, 4);
  tsl::Store32(d.data(), c + 16, 10);
  d[c + tsl::kColNameOffset] = 'N';
  return d;
}

TEST(QelifSendTimeout, ExecuteWhoseCommandFindsNoRoomGivesMinusTwoAndZero) {
  // One wait of the request time-out per try, and no retries: the shortest time-out there is.
  setenv("VZK_TCPRETRIES", "0", 1);
  testkit::ScriptedQor qor;
  const TMSG_TRIPLE agent{{7, 5, 0}}, collection{{7, 5, 1}};
  std::atomic<bool> stop{false}, attached{false};
  std::thread peer([&] {
    if (!qor.AcceptLogin(30000, true, nullptr, true)) return;
    const testkit::Reply resolve = qor.Next();
    if (resolve.type != TMSG_TYPE_RESOLVE) return;
    qor.Send(TMSG_TYPE_RESOLVERTN, agent, {}, resolve.cmdId);
    const testkit::Reply attach = qor.Next();
    if (attach.type != TMSG_TYPE_COMMAND || attach.data.rfind("ATTACH .DB1.SESSIONS", 0) != 0) return;
    // Marked before the answers go: the library may return from its attach as soon as they
    // arrive, before this thread would have come to mark it.
    attached = true;
    qor.Send(TMSG_TYPE_STATUS, collection, Status(0, "OK"), attach.cmdId);
    qor.Send(TMSG_TYPE_DICT, collection, Dictionary(), attach.cmdId);
    // From here on nothing is read: the statuses of the commands to come, in their order,
    // a little ahead of the commands that wait unread here; when those stop coming (they
    // queue in the library's socket instead), a batch more at a time.
    const int fd = qor.descriptor();
    TMSG_CMDID id = attach.cmdId;
    int32_t arrived = 0, ahead = 256;
    auto lastChange = std::chrono::steady_clock::now();
    while (!stop) {
      int pending = 0;
      ioctl(fd, FIONREAD, &pending);
      const int32_t now = attach.cmdId.sequence + pending / kNowFrameBytes;
      if (now != arrived) {
        arrived = now;
        lastChange = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - lastChange > std::chrono::milliseconds(100)) {
        ahead += 1024;
        lastChange = std::chrono::steady_clock::now();
      }
      // Never a send that waits: a send of ours that timed out would close the connection.
      pollfd out{fd, POLLOUT, 0};
      if (id.sequence >= arrived + ahead || poll(&out, 1, 0) != 1 || (out.revents & POLLOUT) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      ++id.sequence;
      qor.Send(TMSG_TYPE_STATUS, collection, Status(0, "OK"), id);
    }
  });

  // Whatever ends the test, the peer stops first.
  struct Joiner {
    std::atomic<bool>& stop;
    std::thread& peer;
    ~Joiner() {
      stop = true;
      peer.join();
    }
  } joiner{stop, peer};

  int32_t connection = 0, handle = 0;
  char errorText[400] = {};
  ASSERT_EQ(TQEL_ConnectByIP(qor.connect().c_str(), "ADMIN", "pw", 20, nullptr, &connection, errorText), 0)
      << errorText;
  TDICT* d = nullptr;
  ASSERT_EQ(TQEL_AttachCollection(connection, "ORACLE", "DB1", "SESSIONS", nullptr, 0, nullptr, &handle, &d), 0)
      << TQEL_GetLastStatusMsg();
  ASSERT_TRUE(attached);
  int executed = 0;
  for (; executed < 200000; ++executed) {
    ASSERT_EQ(TQEL_Execute(handle), 0) << TQEL_GetLastStatusMsg();
    if (TQEL_GetLastStatusNo() != 0) break;
  }
  EXPECT_GT(executed, 0);
  EXPECT_EQ(TQEL_GetLastStatusNo(), -2) << executed;
  EXPECT_STREQ(TQEL_GetLastStatusMsg(), "Error(-2) on SendMessage COMMAND 'NOW': Timed out");
}

}  // namespace
