#include "tsl/recorder.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tsl/locks.h"
#include "tsl/status.h"

namespace fs = std::filesystem;

namespace {

TSL_SAMPLE Sample(const char* text, int32_t result, int32_t elapsed = 0) {
  TSL_SAMPLE s{};
  std::snprintf(s.text, sizeof s.text, "%s", text);
  s.result = result;
  s.elapsedMs = elapsed;
  return s;
}

// Runs a command and returns what it printed.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return "<popen failed>";
  char buf[512];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  pclose(p);
  return out;
}

class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_InitLocks();
    TSL_ResetStatus(1);
    dir_ = fs::temp_directory_path() /
           ("tsl_recorder_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "trecord.trc").string();
  }
  void TearDown() override {
    fs::remove_all(dir_);
    TSL_ResetStatus(1);
  }

  // The header and the named fields of every slot, decoded by Python's struct module.
  std::string Dump() {
    const std::string script =
        "import struct,sys\n"
        "d=open(sys.argv[1],'rb').read()\n"
        "n,o,c,cap,u=struct.unpack_from('<5i',d,0)\n"
        "print('size',len(d),'next',n,'oldest',o,'capacity',cap,'unit',u)\n"
        "for i in range(cap):\n"
        "  b=20+i*812\n"
        "  if b+812>len(d): break\n"
        "  seq,first,level,clk,wall,rep,el,res,err=struct.unpack_from('<9i',d,b)\n"
        "  text=d[b+36:b+104].split(b'\\0')[0].decode()\n"
        "  al,=struct.unpack_from('<i',d,b+104); dl,=struct.unpack_from('<i',d,b+208)\n"
        "  print(i,seq,first,level,rep,res,text,al,dl)\n";
    const fs::path py = dir_ / "dump.py";
    FILE* f = std::fopen(py.c_str(), "w");
    std::fputs(script.c_str(), f);
    std::fclose(f);
    return RunCommand("python3 " + py.string() + " " + path_);
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(RecorderTest, RingKeepsTheNewestSamples) {
  TSL_RECORDER rec;
  ASSERT_EQ(TSL_RecorderOpen(&rec, path_.c_str(), 4), &rec);
  for (int i = 1; i <= 5; ++i) {
    const TSL_SAMPLE s = Sample(("time(" + std::to_string(i) + ")").c_str(), i);
    ASSERT_EQ(TSL_RecorderAddSample(&rec, &s), 0);
  }
  ASSERT_EQ(TSL_RecorderClose(&rec), 0);
  EXPECT_EQ(Dump(),
            "size 3268 next 6 oldest 2 capacity 4 unit 1000\n"
            "0 5 0 0 1 5 time(5) 0 0\n"
            "1 2 0 0 1 2 time(2) 0 0\n"
            "2 3 0 0 1 3 time(3) 0 0\n"
            "3 4 0 0 1 4 time(4) 0 0\n");

  TSL_PLAYER player;
  ASSERT_EQ(TSL_PlayerOpen(&player, path_.c_str()), &player);
  for (int i = 2; i <= 5; ++i) {
    ASSERT_EQ(TSL_PlayerHasMore(&player), 1);
    TSL_SAMPLE s;
    ASSERT_EQ(TSL_PlayerGetSample(&player, &s), 0);
    EXPECT_EQ(s.result, i);
  }
  EXPECT_EQ(TSL_PlayerHasMore(&player), 0);
  EXPECT_EQ(TSL_PlayerClose(&player), 0);
}

TEST_F(RecorderTest, ReopenedFileKeepsItsRingAndCapacity) {
  TSL_RECORDER rec;
  ASSERT_NE(TSL_RecorderOpen(&rec, path_.c_str(), 4), nullptr);
  TSL_SAMPLE s = Sample("time(a)", 1);
  TSL_RecorderAddSample(&rec, &s);
  TSL_RecorderAddSample(&rec, &s);
  TSL_RecorderClose(&rec);

  ASSERT_NE(TSL_RecorderOpen(&rec, path_.c_str(), 100), nullptr);
  EXPECT_EQ(TSL_RecorderRaiseLevel(&rec), 1);
  s = Sample("time(b)", 2);
  TSL_RecorderAddSample(&rec, &s);
  EXPECT_EQ(TSL_RecorderLowerLevel(&rec), 0);
  EXPECT_EQ(TSL_RecorderLowerLevel(&rec), 0);
  TSL_RecorderClose(&rec);
  EXPECT_EQ(TSL_RecorderRaiseLevel(nullptr), -1);
  EXPECT_EQ(Dump(),
            "size 2456 next 4 oldest 1 capacity 4 unit 1000\n"
            "0 1 1 0 1 1 time(a) 0 0\n"
            "1 2 0 0 1 1 time(a) 0 0\n"
            "2 3 1 1 1 2 time(b) 0 0\n");
}

TEST_F(RecorderTest, RefusedSamples) {
  TSL_RECORDER rec;
  ASSERT_NE(TSL_RecorderOpen(&rec, path_.c_str(), 8), nullptr);
  auto with = [](void (*change)(TSL_SAMPLE&)) {
    TSL_SAMPLE s = Sample("time(x)", 0);
    change(s);
    return s;
  };
  const TSL_SAMPLE bad[] = {
      with([](TSL_SAMPLE& s) { s.elapsedMs = -1; }),
      with([](TSL_SAMPLE& s) { s.addrLen = -1; }),
      with([](TSL_SAMPLE& s) { s.addrLen = TSL_SAMPLE_ADDR_MAX + 1; }),
      with([](TSL_SAMPLE& s) { s.dataLen = -1; }),
      with([](TSL_SAMPLE& s) { s.dataLen = TSL_SAMPLE_DATA_MAX + 1; }),
      with([](TSL_SAMPLE& s) { std::memset(s.text, 'x', sizeof s.text); }),
  };
  for (const TSL_SAMPLE& s : bad) EXPECT_EQ(TSL_RecorderWriteSample(&rec, &s, 1, 0, 0), -1);
  const TSL_SAMPLE good = Sample(std::string(64, 't').c_str(), 0);
  EXPECT_EQ(TSL_RecorderWriteSample(&rec, &good, 0, 0, 0), -1);  // a repeat count of 0
  EXPECT_EQ(TSL_RecorderWriteSample(&rec, &good, 1, 0, 0), 0);
  TSL_RecorderClose(&rec);
  EXPECT_EQ(Dump().substr(0, 46), "size 832 next 2 oldest 1 capacity 8 unit 1000\n");
}

TEST_F(RecorderTest, IdenticalSelectsShareASlot) {
  TSL_COMBO combo;
  TSL_ComboInit(&combo);
  ASSERT_EQ(TSL_ComboOpenRecorder(&combo, path_.c_str(), 16), 0);
  const TSL_SAMPLE sel = Sample("select(4)", 0);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(TSL_RecorderAddSample(&combo.recorder, &sel), 0);
  const TSL_SAMPLE t = Sample("time(0x1)", 1234);
  ASSERT_EQ(TSL_RecorderAddSample(&combo.recorder, &t), 0);
  ASSERT_EQ(TSL_ComboClose(&combo), 0);
  const std::string dump = Dump();
  EXPECT_EQ(dump.substr(dump.find('\n') + 1, 47), "0 1 1 0 10 0 select(4) 0 0\n1 2 0 0 1 1234 time(") << dump;

  ASSERT_EQ(TSL_ComboOpenPlayer(&combo, path_.c_str()), 0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(SelectSkt(4, nullptr, nullptr, nullptr, nullptr, 1, &combo), 0);
  // The next sample is time()'s: select() refuses it.
  testing::internal::CaptureStderr();
  EXPECT_EQ(SelectSkt(4, nullptr, nullptr, nullptr, nullptr, 1, &combo), -1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(", ERROR: Player sample for select() has name time(0x1).\n"), std::string::npos) << err;
  EXPECT_EQ(TSL_PlayerHasMore(&combo.player), 0);
  // Past the last sample the process ends.
  EXPECT_EXIT(TSL_RecTime(nullptr, 1, &combo), ::testing::ExitedWithCode(1), "DONE: No more playback data.  Exiting.");
  TSL_ComboClose(&combo);
}

TEST_F(RecorderTest, ComboOpenFailures) {
  TSL_COMBO combo;
  TSL_ComboInit(&combo);
  EXPECT_EQ(TSL_ComboOpenRecorder(&combo, path_.c_str(), 0), -1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(TSL_ComboOpenPlayer(&combo, (dir_ / "missing.trc").c_str()), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Could not open player tool of combo.\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(TSL_ComboOpenRecorder(&combo, (dir_ / "no" / "such" / "dir.trc").c_str(), 4), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Could not open recorder tool of combo.\n");
  EXPECT_EQ(combo.mode, TSL_COMBO_NONE);
}

// Two UDP sockets on loopback.
struct Pair {
  int receiver = -1, sender = -1;
  sockaddr_in to{};
  Pair() {
    receiver = socket(AF_INET, SOCK_DGRAM, 0);
    sender = socket(AF_INET, SOCK_DGRAM, 0);
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(receiver, reinterpret_cast<sockaddr*>(&to), sizeof to);
    socklen_t len = sizeof to;
    getsockname(receiver, reinterpret_cast<sockaddr*>(&to), &len);
    sockaddr_in from = to;
    from.sin_port = 0;
    bind(sender, reinterpret_cast<sockaddr*>(&from), sizeof from);
  }
  ~Pair() {
    close(receiver);
    close(sender);
  }
  void Send(const std::string& payload) const {
    sendto(sender, payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
  int SenderPort() const {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(sender, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
  }
};

TEST_F(RecorderTest, LongDatagramKeepsItsFirst600Bytes) {
  Pair pair;
  std::string payload(1000, '\0');
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = char('a' + i % 26);
  TSL_COMBO combo;
  TSL_ComboInit(&combo);
  ASSERT_EQ(TSL_ComboOpenRecorder(&combo, path_.c_str(), 8), 0);
  pair.Send(payload);
  char buf[2048];
  sockaddr_in from{};
  socklen_t fromLen = sizeof from;
  ASSERT_EQ(RecvFromSkt(pair.receiver, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen, 1, &combo), 1000);
  TSL_ComboClose(&combo);

  ASSERT_EQ(TSL_ComboOpenPlayer(&combo, path_.c_str()), 0);
  std::memset(buf, 'X', sizeof buf);
  sockaddr_in played{};
  socklen_t playedLen = sizeof played;
  EXPECT_EQ(RecvFromSkt(-1, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&played), &playedLen, 1, &combo), 1000);
  EXPECT_EQ(std::string(buf, 600), payload.substr(0, 600));
  EXPECT_EQ(std::string(buf + 600, 400), std::string(400, '\0'));
  EXPECT_EQ(buf[1000], 'X');
  EXPECT_EQ(playedLen, fromLen);
  EXPECT_EQ(std::memcmp(&played, &from, sizeof from), 0);
  TSL_ComboClose(&combo);
  const std::string dump = Dump();
  EXPECT_NE(dump.find(" recvfrom(127.0.0.1," + std::to_string(pair.SenderPort()) + ") 16 600\n"),
            std::string::npos)
      << dump;
}

// The receive loop of a small datagram server, logging every answer it gets. Recorded on
// real sockets, then played back with no network at all.
std::vector<std::string> ServeThree(int fd, TSL_COMBO* combo) {
  std::vector<std::string> log;
  int datagrams = 0;
  while (datagrams < 3) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timeval wait{2, 0};
    const int n = SelectSkt(fd + 1, &readable, nullptr, nullptr, &wait, 1, combo);
    log.push_back("select " + std::to_string(n));
    if (n <= 0) break;
    char buf[256];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const long got = RecvFromSkt(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len, 1, combo);
    char host[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &from.sin_addr, host, sizeof host);
    log.push_back("recvfrom " + std::to_string(got) + " " + std::string(buf, size_t(std::max(got, 0L))) +
                  " from " + host + ":" + std::to_string(ntohs(from.sin_port)));
    long now = 0;
    const long t = TSL_RecTime(&now, 1, combo);
    int32_t tv[2] = {};
    const int rc = TSL_RecGetTimeOfDay(tv, 1, combo);
    log.push_back("time " + std::to_string(t) + " " + std::to_string(now) + " gettimeofday " +
                  std::to_string(rc) + " " + std::to_string(tv[0]) + "." + std::to_string(tv[1]));
    ++datagrams;
  }
  // Nothing more is waiting: two polls that find nothing.
  for (int i = 0; i < 2; ++i) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timeval none{0, 0};
    log.push_back("poll " + std::to_string(SelectSkt(fd + 1, &readable, nullptr, nullptr, &none, 1, combo)));
  }
  // A receive that fails, and the error it reports.
  errno = 0;
  char buf[8];
  const long bad = RecvFromSkt(fd, buf, sizeof buf, MSG_DONTWAIT, nullptr, nullptr, 1, combo);
  log.push_back("recvfrom " + std::to_string(bad) + " errno " + std::to_string(errno));
  return log;
}

TEST_F(RecorderTest, LoopbackExchangeRecordedAndPlayedBack) {
  std::vector<std::string> recorded;
  int fd = -1;
  {
    Pair pair;
    fd = pair.receiver;
    for (const char* text : {"alpha", "beta", "gamma"}) pair.Send(text);
    TSL_COMBO combo;
    TSL_ComboInit(&combo);
    ASSERT_EQ(TSL_ComboOpenRecorder(&combo, path_.c_str(), 4096), 0);
    recorded = ServeThree(fd, &combo);
    ASSERT_EQ(TSL_ComboClose(&combo), 0);
  }
  ASSERT_EQ(recorded.size(), 12u);
  EXPECT_EQ(recorded[1].substr(0, 21), "recvfrom 5 alpha from");
  EXPECT_EQ(recorded[10], "poll 0");
  EXPECT_EQ(recorded[11], "recvfrom -1 errno " + std::to_string(EAGAIN));
  // 3 × 4 calls, the two empty polls (one slot when their times agree), the failed receive.
  const std::string dump = Dump();
  const std::string header = dump.substr(0, dump.find('\n'));
  EXPECT_TRUE(header == "size " + std::to_string(20 + 14 * 812) + " next 15 oldest 1 capacity 4096 unit 1000" ||
              header == "size " + std::to_string(20 + 15 * 812) + " next 16 oldest 1 capacity 4096 unit 1000")
      << header;

  TSL_COMBO combo;
  TSL_ComboInit(&combo);
  ASSERT_EQ(TSL_ComboOpenPlayer(&combo, path_.c_str()), 0);
  EXPECT_EQ(ServeThree(fd, &combo), recorded);  // the sockets are closed now
  EXPECT_EQ(TSL_PlayerHasMore(&combo.player), 0);
  TSL_ComboClose(&combo);
}

TEST_F(RecorderTest, UnusedLayerPassesCallsThrough) {
  TSL_COMBO combo;
  TSL_ComboInit(&combo);
  ASSERT_EQ(TSL_ComboOpenRecorder(&combo, path_.c_str(), 4), 0);
  long now = 0;
  const long before = long(time(nullptr));
  const long t = TSL_RecTime(&now, 0, &combo);
  EXPECT_EQ(t, now);
  EXPECT_GE(t, before);
  int32_t tv[2];
  EXPECT_EQ(TSL_RecGetTimeOfDay(tv, 0, &combo), 0);
  EXPECT_GE(tv[0], before);
  EXPECT_LT(tv[1], 1000000);
  timeval none{0, 0};
  EXPECT_EQ(SelectSkt(0, nullptr, nullptr, nullptr, &none, 0, &combo), 0);
  EXPECT_EQ(SelectSkt(0, nullptr, nullptr, nullptr, &none, 1, nullptr), 0);
  EXPECT_EQ(SelectSkt(FD_SETSIZE + 1, nullptr, nullptr, nullptr, &none, 0, nullptr), -1);
  EXPECT_EQ(errno, EINVAL);
  TSL_ComboClose(&combo);
  EXPECT_EQ(Dump(), "size 20 next 1 oldest 1 capacity 4 unit 1000\n");
}

}  // namespace
