#pragma once
// COLLDATA over the real driver (colldata_fixture.h) with a session logged in to the fake
// QOR on loopback, whose log shows every message a run delivers; helpers to read the
// delivered dictionaries and results and the attachments' result blocks.
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "colldata_fixture.h"
#include "nuv/execution.h"
#include "testkit/fake_qor_process.h"
#include "testkit/session_fixture.h"
#include "tmsg/session.h"

namespace nuvtest {

// One message of the fake QOR's log.
struct Delivered {
  long type = 0;
  int32_t cmd[2] = {};
  int32_t from[3] = {};
  int32_t to[3] = {};
  std::vector<unsigned char> data;
};

inline bool ParseDelivered(const std::string& line, Delivered& m) {
  long len = 0;
  if (std::sscanf(line.c_str(), "type=%ld cmd=%d,%d from=%d.%d.%d to=%d.%d.%d len=%ld", &m.type, &m.cmd[0], &m.cmd[1],
                  &m.from[0], &m.from[1], &m.from[2], &m.to[0], &m.to[1], &m.to[2], &len) != 10)
    return false;
  m.data = testkit::DataOf(line);
  return static_cast<long>(m.data.size()) == len;  // a line still being written is not taken
}

// The blocks of a result message's data: {block count, value}, then the blocks whole.
struct ResultData {
  int32_t blockCount = 0, value = 0;
  std::vector<std::vector<unsigned char>> blocks;
};
inline ResultData ParseResult(const std::vector<unsigned char>& d) {
  ResultData r;
  if (d.size() < 8) return r;
  r.blockCount = tsl::Load32(d.data(), 0);
  r.value = tsl::Load32(d.data(), 4);
  size_t at = 8;
  for (int32_t b = 0; b < r.blockCount && at + 20 <= d.size(); ++b) {
    const size_t n = 20 + static_cast<size_t>(tsl::Load32(d.data() + at, 4)) * static_cast<size_t>(tsl::Load32(d.data() + at, 8));
    if (at + n > d.size()) break;
    r.blocks.emplace_back(d.begin() + static_cast<long>(at), d.begin() + static_cast<long>(at + n));
    at += n;
  }
  return r;
}

inline const TDATABLOCK* AsBlock(const std::vector<unsigned char>& b) { return reinterpret_cast<const TDATABLOCK*>(b.data()); }
inline const TDICT* AsDict(const std::vector<unsigned char>& b) { return reinterpret_cast<const TDICT*>(b.data()); }

// A field of row i of a block: a LONG, a DOUBLE or a text of size bytes.
inline int32_t RowLong(const std::vector<unsigned char>& b, long i, size_t offset) {
  return tsl::Load32(tsl::BlockRows(AsBlock(b)) + static_cast<size_t>(i) * static_cast<size_t>(tsl::BlockRowLength(AsBlock(b))), offset);
}
inline double RowDouble(const std::vector<unsigned char>& b, long i, size_t offset) {
  double d;
  std::memcpy(&d, tsl::BlockRows(AsBlock(b)) + static_cast<size_t>(i) * static_cast<size_t>(tsl::BlockRowLength(AsBlock(b))) + offset, 8);
  return d;
}
inline std::string RowText(const std::vector<unsigned char>& b, long i, size_t offset, size_t size) {
  const auto* p = reinterpret_cast<const char*>(tsl::BlockRows(AsBlock(b)) +
                                               static_cast<size_t>(i) * static_cast<size_t>(tsl::BlockRowLength(AsBlock(b))) + offset);
  return std::string(p, strnlen(p, size));
}

class RunFixture : public CollDataFixture {
 protected:
  void SetUp() override {
    CollDataFixture::SetUp();
    if (HasFatalFailure()) return;
    setenv("VZK_MAININI", (dir_.path() + "/VZKMAIN.INI").c_str(), 1);
    ASSERT_TRUE(qor_.Start(std::string(VZK_TEST_BIN_DIR) + "/fake_qor"));
    session_ = TSESS_Allocate();
    const TSESS_LOGIN login = testkit::MakeLogin("nuv", "pw", "agent");
    ASSERT_EQ(TSESS_Login(session_, qor_.ConnectString().c_str(), &login, TSESS_LOGIN_CLIENT, 20000), 0)
        << Texts();
    TSESS_CopyOwnAddress(session_, &self_);
  }
  void TearDown() override {
    if (session_ != nullptr) TSESS_Free(session_);
    CollDataFixture::TearDown();
    unsetenv("VZK_MAININI");
  }

  // A script in the test's folder.
  std::string Script(const std::string& name, const std::string& body) const {
    const std::string p = dir_.path() + "/" + name;
    std::ofstream(p) << "#!/bin/sh\n" << body;
    ::chmod(p.c_str(), 0755);
    return p;
  }

  // A pass: the pass time moves on, the attachment runs and delivers.
  int Pass(long a, int32_t passTime) {
    data_->passTime = passTime;
    return TNUV_RunAttachment(data_, session_, a);
  }

  // The delivered messages to the address, once count of them are in the log.
  // (Or, with untilMark, all of them before the marker.)
  std::vector<Delivered> DeliveredTo(const int32_t to[3], size_t count, bool untilMark = false) const {
    std::vector<Delivered> out;
    testkit::WaitFor(
        [&] {
          out.clear();
          for (const std::string& l : qor_.Received()) {
            Delivered m;
            if (!ParseDelivered(l, m) || (m.type != TMSG_TYPE_DICT && m.type != TMSG_TYPE_RESULT) ||
                std::memcmp(m.to, to, sizeof m.to) != 0)
              continue;
            if (untilMark && m.type == TMSG_TYPE_RESULT && m.data.size() == 8 && tsl::Load32(m.data.data(), 4) == kMark)
              return true;
            out.push_back(std::move(m));
          }
          return !untilMark && out.size() >= count;
        },
        30000);
    return out;
  }

  // Everything delivered to the address so far: a marker message sent after it shows that
  // all before it has arrived.
  std::vector<Delivered> AllDeliveredTo(const int32_t to[3]) {
    const TMSG_TRIPLE t = {{to[0], to[1], to[2]}};
    TMSG_CMDID id{};
    EXPECT_GT(TSESS_SendResult(session_, &id, nullptr, 1, &t, 0, nullptr, 0, kMark, -1), 0);
    std::vector<Delivered> got = DeliveredTo(to, 0, true);
    return got;
  }

  // The fake QOR's log without the data, for a failure's message.
  std::string ReceivedLog() const {
    std::string out;
    for (const std::string& l : qor_.Received()) out += l.substr(0, l.find(" data=")) + "\n";
    return out;
  }

  static constexpr int32_t kMark = 0x4B52414D;
  testkit::FakeQorProcess qor_;
  HTSESS session_ = nullptr;
  TMSG_TRIPLE self_{};
};

}  // namespace nuvtest
