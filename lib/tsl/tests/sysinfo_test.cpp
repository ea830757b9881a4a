#include "tsl/sysinfo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "vzk/os/host.h"

namespace {

std::string ProcLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

TEST(StrGetOpt, Cases) {
  struct Case {
    const char* text;
    int index;
    int size;
    char letter;
    const char* value;
  } cases[] = {
      {"-A12203 -U admin", 0, 64, 'A', "12203"},
      {"-A12203 -U admin", 1, 64, 'U', "admin"},
      {"-A12203 -U admin", 2, 64, 0, ""},
      {"-Xa--b", 0, 64, 'X', "a-b"},
      {"-p", 0, 64, 'p', ""},
      {"-a -b", 0, 64, 'a', ""},
      {"-a -b", 1, 64, 'b', ""},
      {"-", 0, 64, 0, ""},
      {"-a x -", 1, 64, 0, ""},
      {"no options", 0, 64, 0, ""},
      {"x--y -k v", 0, 64, 'k', "v"},  // "--" is not an option
      {"-f  spaced  value  -g", 0, 64, 'f', "spaced  value"},
      {"-n123456", 0, 4, 'n', "123"},
      {"-n   12   -m", 0, 4, 'n', "12"},  // cut to three, then trimmed
      {"-n 5", -1, 64, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " #" + std::to_string(c.index));
    char value[64] = "junk";
    EXPECT_EQ(TSL_StrGetOpt(c.text, c.index, value, c.size), c.letter);
    EXPECT_STREQ(value, c.value);
  }
  char value[8] = "junk";
  EXPECT_EQ(TSL_StrGetOpt(nullptr, 0, value, sizeof value), 0);
  EXPECT_STREQ(value, "");
  EXPECT_EQ(TSL_StrGetOpt("-a 1", 0, nullptr, 8), 0);
}

TEST(CRC16, CheckValues) {
  struct Case {
    std::string data;
    uint16_t crc;
  } cases[] = {{"123456789", 0x6E90}, {"", 0}, {"abc", 0x259E}};
  for (const Case& c : cases) {
    EXPECT_EQ(TSL_CRC16(c.data.data(), static_cast<long>(c.data.size())), c.crc) << c.data;
  }
  EXPECT_EQ(TSL_CRC16(nullptr, 5), 0);
}

// A frame followed by its check sequence (low byte of the unexchanged CRC first) leaves
// the fixed HDLC remainder, whatever the frame.
TEST(CRC16, FrameWithItsCheckSequenceLeavesTheFixedRemainder) {
  const unsigned seed = std::random_device{}();
  std::mt19937 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  for (int i = 0; i < 50; ++i) {
    std::vector<unsigned char> frame(rng() % 300);
    for (auto& b : frame) b = static_cast<unsigned char>(rng());
    uint16_t r = TSL_CRC16(frame.data(), static_cast<long>(frame.size()));
    frame.push_back(static_cast<unsigned char>(r >> 8));
    frame.push_back(static_cast<unsigned char>(r & 0xFF));
    EXPECT_EQ(TSL_CRC16(frame.data(), static_cast<long>(frame.size())), 0x470F);
  }
}

TEST(SystemInfo, HostNameIsTheKernelsAndIsCut) {
  const std::string host = ProcLine("/proc/sys/kernel/hostname");
  char buf[256];
  ASSERT_EQ(TSL_GetSystemName(buf, sizeof buf), 0);
  EXPECT_EQ(buf, host);
  char small[3];
  ASSERT_EQ(TSL_GetSystemName(small, sizeof small), 0);
  EXPECT_EQ(std::string(small), host.substr(0, 2));
  EXPECT_EQ(TSL_GetSystemName(nullptr, 10), -1);
}

TEST(SystemInfo, OsVersionComesFromTheKernelRelease) {
  struct Case {
    const char* release;
    long major, minor;
    const char* patch;
  } cases[] = {
      {"6.1.0-13-amd64", 6, 1, "0"},
      {"4.19.260", 4, 19, "260"},
      {"5.15", 5, 15, ""},
      {"5.15-rc1", 5, 15, ""},
      {"garbage", 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.release);
    vzk::os::OsVersion v;
    vzk::os::ParseOsRelease(c.release, v);
    EXPECT_EQ(v.major, c.major);
    EXPECT_EQ(v.minor, c.minor);
    EXPECT_EQ(v.patch, c.patch);
  }

  vzk::os::OsVersion real;
  vzk::os::ParseOsRelease(ProcLine("/proc/sys/kernel/osrelease"), real);
  const std::string expected =
      std::to_string(real.major) + "." + std::to_string(real.minor) + "." + real.patch;
  char buf[64];
  ASSERT_EQ(TSL_GetSystemOSVer(buf, sizeof buf), 0);
  EXPECT_EQ(buf, expected);
  char small[3];
  ASSERT_EQ(TSL_GetSystemOSVer(small, sizeof small), 0);
  EXPECT_EQ(std::string(small), expected.substr(0, 2));
}

TEST(SystemInfo, RiderHooksDoNothing) {
  int context = 0;
  EXPECT_EQ(TSL_highRider(&context), 0);
  EXPECT_EQ(TSL_getRider(&context), 0);
  EXPECT_EQ(TSL_lowRider(nullptr), 0);
}

}  // namespace
