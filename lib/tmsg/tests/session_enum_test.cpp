// Server enumeration against stand-in enumeration listeners on loopback UDP ports.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testkit/free_ports.h"
#include "tmsg/enum.h"
#include "tsl/bytes.h"
#include "tsl/status.h"

namespace {

std::vector<unsigned char> Frame(const std::string& payload, bool withNul = true) {
  const uint32_t n = static_cast<uint32_t>(payload.size() + (withNul ? 1 : 0));
  std::vector<unsigned char> f = {0x20, 0x71, 0xD9, 0xB3, 0, 0, 0, 0};
  tsl::StoreBE32(f.data(), 4, static_cast<int32_t>(n));
  f.insert(f.end(), payload.begin(), payload.end());
  if (withNul) f.push_back(0);
  return f;
}

// UDP sockets on loopback ports that answer each request with their reply datagrams.
class Responders {
 public:
  // Binds one socket per offset from a base port (all of them free), or fails. The base's
  // window, the offsets and the ports an enumeration asks, is claimed from the test kit, so
  // that no other test's server answers in it or is kept from its own port.
  bool Bind(const std::vector<int>& offsets, bool anyAddress = false) {
    for (int attempt = 0; attempt < 50; ++attempt) {
      const int first = testkit::FreePortRun(2 * kReach + 1);
      if (first == 0) return false;
      base_ = first + kReach;
      bool ok = true;
      for (int off : offsets) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(base_ + off));
        a.sin_addr.s_addr = htonl(anyAddress ? INADDR_ANY : INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
          ::close(fd);
          ok = false;
          break;
        }
        fds_.push_back(fd);
      }
      if (ok) return true;
      for (int fd : fds_) ::close(fd);
      fds_.clear();
    }
    return false;
  }
  int base() const { return base_; }
  // replies[i]: the datagrams socket i answers with.
  void Start(std::vector<std::vector<std::vector<unsigned char>>> replies) {
    replies_ = std::move(replies);
    replies_.resize(fds_.size());
    thread_ = std::thread([this] { Run(); });
  }
  ~Responders() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (int fd : fds_) ::close(fd);
  }
  std::vector<int> hits() {
    std::lock_guard<std::mutex> l(mu_);
    return hits_;
  }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> l(mu_);
    return requests_;
  }

 private:
  void Run() {
    {
      std::lock_guard<std::mutex> l(mu_);
      hits_.assign(fds_.size(), 0);
    }
    std::vector<pollfd> p;
    for (int fd : fds_) p.push_back({fd, POLLIN, 0});
    while (!stop_) {
      if (::poll(p.data(), p.size(), 20) <= 0) continue;
      for (size_t i = 0; i < p.size(); ++i) {
        if ((p[i].revents & POLLIN) == 0) continue;
        unsigned char buf[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(fds_[i], buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n <= 0) continue;
        {
          std::lock_guard<std::mutex> l(mu_);
          ++hits_[i];
          requests_.emplace_back(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
        }
        for (const auto& r : replies_[i])
          ::sendto(fds_[i], r.data(), r.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
      }
    }
  }
  static constexpr int kReach = 12;  // the farthest offset a case binds, and one more
  int base_ = 0;
  std::vector<int> fds_;
  std::vector<std::vector<std::vector<unsigned char>>> replies_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<int> hits_;
  std::vector<std::string> requests_;
};

std::string Text(const TRESULT* r, long row, long offset, long width) {
  const TDATABLOCK* b = CONST_TRESULT_getBlockBySlot(r, 0);
  const char* p = reinterpret_cast<const char*>(tsl::BlockRows(b) + row * TSESS_QORINFO_ROW + offset);
  return std::string(p, strnlen(p, static_cast<size_t>(width)));
}
int32_t Local(const TRESULT* r, long row) {
  const TDATABLOCK* b = CONST_TRESULT_getBlockBySlot(r, 0);
  return tsl::Load32(tsl::BlockRows(b), static_cast<size_t>(row * TSESS_QORINFO_ROW));
}

std::string Reply(int local, const std::string& name, const std::string& domain, long id, const std::string& cs) {
  char idText[16];
  std::snprintf(idText, sizeof idText, "%9ld", id);
  return "TSESS_QOR_REPLY," + std::to_string(local) + "," + name + "," + domain + "," + idText + "," + cs;
}

class Enum : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    s_ = TSESS_Allocate();
    ASSERT_FALSE(TIPC_IsBadPointer(s_));
  }
  void TearDown() override {
    TRESULT_destroy(result_);
    std::free(dict_);
    TSESS_Free(s_);
  }
  HTSESS s_ = nullptr;
  TRESULT* result_ = nullptr;
  TDICT* dict_ = nullptr;
};

TEST_F(Enum, FindsEveryQorOnceWithTheReplyFieldsAndTheColumnLayout) {
  Responders r;
  // Three enumeration ports near the client port p (= base), and two just outside the range.
  ASSERT_TRUE(r.Bind({1, 4, 7, -11, 10}));
  const std::string csA = "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(r.base());
  const std::string csB = "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(r.base() + 3);
  const std::string csC = "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(r.base() + 6);
  std::string upper = csB;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  r.Start({
      {Frame(Reply(0, "QORA", "SALES", 1, csA)), Frame("SOMETHING_ELSE,1,X,Y,1,SOCKET")},
      // The same QOR again, its connect string in other letter case: one row.
      {Frame(Reply(0, "QORB", "SALES", 22, csB)), Frame(Reply(0, "QORB", "SALES", 22, "socket,stream,client,127.0.0.1," +
                                                                                        std::to_string(r.base() + 3)))},
      // Tabs and blanks between fields are read too; a reply without its NUL still counts.
      {Frame("TSESS_QOR_REPLY 1\tQORC\tOPS\t333\t" + csC, false)},
      {Frame(Reply(0, "OUTSIDE1", "X", 4, "SOCKET,STREAM,CLIENT,127.0.0.9,1"))},
      {Frame(Reply(0, "OUTSIDE2", "X", 5, "SOCKET,STREAM,CLIENT,127.0.0.9,2"))},
  });
  const std::string target = "127.0.0.1," + std::to_string(r.base());
  ASSERT_EQ(TSESS_SendQorRequest(s_, TIPC_CLASS_SOCKET, target.c_str()), 0);
  ASSERT_EQ(TSESS_EnumQors(s_, &result_, &dict_, 500), 3);
  EXPECT_EQ(r.hits(), (std::vector<int>{1, 1, 1, 0, 0}));
  for (const auto& req : r.requests()) {
    ASSERT_EQ(req.size(), 8u + 256u);
    EXPECT_EQ(std::string(req.c_str() + 8), "TSESS_QOR_REQUEST");
    EXPECT_EQ(req.find_first_not_of('\0', 8 + 17), std::string::npos);
  }
  ASSERT_EQ(tsl::DictColumnCount(dict_), 5);
  struct {
    const char* name;
    int type, size, width, offset;
  } const cols[] = {{"Local", 3, 4, 6, 0},
                    {"QorName", 11, 32, 16, 4},
                    {"DomainName", 11, 32, 16, 36},
                    {"Serial#", 11, 16, 11, 68},
                    {"ConnectString", 11, 64, 40, 84}};
  for (int i = 0; i < 5; ++i) {
    const TDICTCOL* c = tsl::DictColumn(dict_, i);
    EXPECT_EQ(tsl::ColName(c), cols[i].name);
    EXPECT_EQ(tsl::ColType(c), cols[i].type) << cols[i].name;
    EXPECT_EQ(tsl::ColSize(c), cols[i].size) << cols[i].name;
    EXPECT_EQ(tsl::ColWidth(c), cols[i].width) << cols[i].name;
    EXPECT_EQ(tsl::ColOffset(c), cols[i].offset) << cols[i].name;
  }
  ASSERT_EQ(TRESULT_getBlockCount(result_), 1);
  EXPECT_EQ(tsl::BlockRowLength(CONST_TRESULT_getBlockBySlot(result_, 0)), 148);
  std::vector<std::string> names;
  for (long i = 0; i < 3; ++i) {
    const std::string name = Text(result_, i, TSESS_QORINFO_NAME, 32);
    names.push_back(name);
    if (name == "QORB") {
      EXPECT_EQ(Text(result_, i, TSESS_QORINFO_SERIAL, 16), "22");  // the blanks of "%9ld" separate
      EXPECT_EQ(Text(result_, i, TSESS_QORINFO_CONNECT, 64), csB);
      EXPECT_EQ(Text(result_, i, TSESS_QORINFO_DOMAIN, 32), "SALES");
    }
    if (name == "QORC") {
      EXPECT_EQ(Local(result_, i), 1);
      EXPECT_EQ(Text(result_, i, TSESS_QORINFO_CONNECT, 64), csC);
      EXPECT_EQ(Text(result_, i, TSESS_QORINFO_DOMAIN, 32), "OPS");
    }
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"QORA", "QORB", "QORC"}));
}

TEST_F(Enum, RangeEndsAndManyRowsGrowTheResult) {
  Responders r;
  ASSERT_TRUE(r.Bind({-10, 9}));
  // 30 distinct replies from one listener: the room grows past its first steps.
  std::vector<std::vector<unsigned char>> many;
  for (int i = 0; i < 30; ++i)
    many.push_back(Frame(Reply(0, "Q" + std::to_string(i), "D", i, "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(100 + i))));
  r.Start({many, {Frame(Reply(0, "LAST", "D", 99, "SOCKET,STREAM,CLIENT,127.0.0.1,99"))}});
  const std::string target = "127.0.0.1 " + std::to_string(r.base());
  ASSERT_EQ(TSESS_SendQorRequest(s_, TIPC_CLASS_SOCKET, target.c_str()), 0);
  ASSERT_EQ(TSESS_EnumQors(s_, &result_, &dict_, 500), 31);
  EXPECT_EQ(r.hits(), (std::vector<int>{1, 1}));
  EXPECT_EQ(TRESULT_getRowCount(result_), 31);
}

TEST_F(Enum, HostZeroAsksEveryLocalAddressAndTheBroadcastAddress) {
  unsigned char* list = nullptr;
  ASSERT_EQ(TIPC_GetHostAddressList(nullptr, &list), 0);
  int32_t locals = 0;
  if (list != nullptr) std::memcpy(&locals, list, 4);
  std::free(list);
  Responders r;
  ASSERT_TRUE(r.Bind({-10, 0, 9, 10}, true));
  r.Start({{}, {Frame(Reply(0, "QORA", "D", 1, "SOCKET,STREAM,CLIENT,127.0.0.1,1"))}, {}, {}});
  const std::string target = "0," + std::to_string(r.base());
  const int sent = TSESS_SendQorRequest(s_, TIPC_CLASS_SOCKET, target.c_str());
  if (sent != 0) GTEST_SKIP() << "no route for broadcasts here";
  // Every request for the same QOR is answered; the answers make one row.
  EXPECT_EQ(TSESS_EnumQors(s_, &result_, &dict_, 500), 1);
  const int each = locals + 1;
  EXPECT_EQ(r.hits(), (std::vector<int>{each, each, each, 0}));
}

TEST_F(Enum, NoReplyGivesZeroAndNoOutputs) {
  Responders r;
  ASSERT_TRUE(r.Bind({1}));
  r.Start({{}});
  const std::string target = "127.0.0.1," + std::to_string(r.base());
  ASSERT_EQ(TSESS_SendQorRequest(s_, TIPC_CLASS_SOCKET, target.c_str()), 0);
  EXPECT_EQ(TSESS_EnumQors(s_, &result_, &dict_, 200), 0);
  EXPECT_EQ(result_, nullptr);
  EXPECT_EQ(dict_, nullptr);
  EXPECT_EQ(r.hits(), (std::vector<int>{1}));
}

TEST_F(Enum, BadArgumentsAreRefusedWithTheirTexts) {
  TSL_STATUS st{};
  EXPECT_EQ(TSESS_SendQorRequest(s_, TIPC_CLASS_PIPE, nullptr), -1);
  TSL_GetLastStatus(&st);
  EXPECT_STREQ(st.text, "Unknown or invalid IPCType!");
  EXPECT_EQ(TSESS_SendQorRequest(nullptr, 1, nullptr), -1);
  TSL_GetLastStatus(&st);
  EXPECT_STREQ(st.text, "Invalid HTSESS passed!");
  // A session without a connection has nothing to read replies from.
  EXPECT_EQ(TSESS_EnumQors(s_, &result_, &dict_, 10), -1);
  TSL_GetLastStatus(&st);
  EXPECT_STREQ(st.text, "Invalid IPC in HTSESS passed!");
}

}  // namespace
