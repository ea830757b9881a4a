/*
 * Checks the byte form that Archive writes and reads back: counted strings, little-endian numbers,
 * failure on damaged input, and files on disk. In the format tests the expected bytes are spelled
 * out by hand and serve both as the writer's expected result and as the reader's input, so a
 * matching mistake on both sides would still show.
 */
#include "vzk/ui/archive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using vzk::ui::Archive;
using Bytes = std::vector<uint8_t>;

// The counted form written out by hand: the prefix, then n bytes of 'x'.
Bytes Counted(Bytes prefix, size_t n) {
  prefix.insert(prefix.end(), n, 'x');
  return prefix;
}

struct StringCase {
  size_t length;
  Bytes prefix;
};

// A length up to 254 takes one byte; 255 takes 0xFF and then 16 bits, low byte first. 65534 in
// that form would read FF FE FF, the wide-character marker tested below, so the 32-bit form starts
// there and not at 65536: FF FF FF, then FE FF 00 00.
TEST(Archive, StringsTakeTheirLengthFormAtEachBoundary) {
  const StringCase cases[] = {
      {0, {0x00}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {65533, {0xFF, 0xFD, 0xFF}},
      {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
  };
  for (const StringCase& c : cases) {
    SCOPED_TRACE(c.length);
    const Bytes expected = Counted(c.prefix, c.length);
    Archive out;
    out.WriteString(std::string(c.length, 'x'));
    EXPECT_EQ(out.bytes(), expected);

    Archive in(expected);
    std::string s;
    ASSERT_TRUE(in.ReadString(s)) << in.error();
    EXPECT_EQ(s, std::string(c.length, 'x'));
    EXPECT_TRUE(in.AtEnd());
  }
}

TEST(Archive, IntegersAndDoublesAreLittleEndian) {
  Archive out;
  out.WriteInt32(-2);
  out.WriteInt32(0x01020304);
  out.WriteUInt16(0xABCD);
  out.WriteDouble(1.0);
  // -2 is FE FF FF FF in two's complement; 1.0 is 0x3FF0000000000000, so its F0 3F come last.
  const Bytes expected = {0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 0xCD, 0xAB,
                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F};
  EXPECT_EQ(out.bytes(), expected);

  Archive in(expected);
  int32_t a = 0, b = 0;
  uint16_t w = 0;
  double d = 0;
  EXPECT_TRUE(in.ReadInt32(a) && in.ReadInt32(b) && in.ReadUInt16(w) && in.ReadDouble(d));
  EXPECT_EQ(a, -2);
  EXPECT_EQ(b, 0x01020304);
  EXPECT_EQ(w, 0xABCD);
  EXPECT_EQ(d, 1.0);
  EXPECT_TRUE(in.ok());
}

TEST(Archive, TruncatedAndLyingDataFailWithAReasonAndStayFailed) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* reasonPart;
  };
  const Case cases[] = {
      {"integer cut short", {0x01, 0x02}, "ends inside a 32-bit integer"},
      {"string length past the end", {0x05, 'a', 'b'}, "claims 5 bytes but only 2 follow"},
      {"16-bit length cut short", {0xFF, 0x10}, "ends inside a 16-bit integer"},
      // A 32-bit length of almost 4 GB in a file of a few bytes: refused before any allocation.
      {"huge 32-bit length", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'x'}, "claims 4294967295 bytes"},
      {"wide-character marker", {0xFF, 0xFE, 0xFF, 0x02, 'a', 0, 'b', 0}, "wide-character string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Archive in(c.bytes);
    std::string s;
    // Starts at 7 so that the closing check for 0 proves a failed read clears its output rather
    // than leaving it alone.
    int32_t v = 7;
    // Only the integer case begins with 0x01; the others are read as strings.
    const bool first = c.bytes[0] == 0x01 ? in.ReadInt32(v) : in.ReadString(s);
    EXPECT_FALSE(first);
    EXPECT_FALSE(in.ok());
    EXPECT_NE(in.error().find(c.reasonPart), std::string::npos) << in.error();
    EXPECT_TRUE(s.empty());
    // Every later read fails too and yields nothing.
    EXPECT_FALSE(in.ReadInt32(v));
    EXPECT_EQ(v, 0);
  }
}

TEST(Archive, FilesRoundTripAndAMissingFileIsAnError) {
  // The process id keeps test runs side by side out of each other's folder.
  const std::string dir = std::filesystem::temp_directory_path() / ("ui_archive_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/w.qxw";
  Archive out;
  out.WriteString("QXW Workspace File");
  out.WriteInt32(3);
  std::string error;
  ASSERT_TRUE(out.SaveFile(path, &error)) << error;

  Archive in = Archive::LoadFile(path);
  std::string sig;
  int32_t version = 0;
  EXPECT_TRUE(in.ReadString(sig) && in.ReadInt32(version)) << in.error();
  EXPECT_EQ(sig, "QXW Workspace File");
  EXPECT_EQ(version, 3);
  // A finished save must leave no .tmp file beside the real one.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  // A failed load still returns an Archive: ok() is false and error() names the file.
  Archive missing = Archive::LoadFile(dir + "/none.qxw");
  EXPECT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("none.qxw"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
