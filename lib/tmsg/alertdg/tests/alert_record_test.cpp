// Alert records without a display: decoding with every text bounded by the data, the list
// line and the details in local time, and records from a sender of the other byte order.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <ctime>

#include "testkit/alert_data.h"

namespace alertdg_test = testkit::alerts;
#include "tmsg/alert_record.h"
#include "tmsg/message.h"
#include "tmsg/payload.h"
#include "tmsg/session.h"
#include "tsl/bytes.h"

namespace {

using alertdg_test::AlertData;
using alertdg_test::kTime;
using talertdg::AlertRecord;

class AlertRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
  static bool Decode(const std::string& d, AlertRecord* r) {
    return talertdg::DecodeAlert(reinterpret_cast<const unsigned char*>(d.data()), static_cast<long>(d.size()), r);
  }
};

TEST_F(AlertRecordTest, RecordsAndTheirTexts) {
  AlertRecord r;
  ASSERT_TRUE(Decode(AlertData(42, 2, kTime, "TA1.DISK", "DISKWATCH", "Disk C is full"), &r));
  EXPECT_EQ(r.incident, 42);
  EXPECT_EQ(r.priority, 2);
  EXPECT_EQ(r.time, kTime);
  EXPECT_EQ(r.eventObject, "TA1.DISK");
  EXPECT_EQ(r.alertObject, "DISKWATCH");
  EXPECT_EQ(r.message, "Disk C is full");
  std::string line;
  ASSERT_TRUE(talertdg::LineText(r, &line));
  EXPECT_EQ(line, "22:13:20\tTA1.DISK\tDisk C is full\t ");
  std::array<std::string, 6> details;
  ASSERT_TRUE(talertdg::DetailTexts(r, &details));
  EXPECT_EQ(details, (std::array<std::string, 6>{"42", "2", "11/14/23 22:13:20", "TA1.DISK", "DISKWATCH",
                                                  "Disk C is full"}));

  // A text left out has offset 0 and reads as empty; so do all three of a bare record.
  ASSERT_TRUE(Decode(AlertData(43, -5, 0, "", "DISKWATCH", "No event object"), &r));
  EXPECT_EQ(r.eventObject, "");
  EXPECT_EQ(r.priority, -5);
  ASSERT_TRUE(talertdg::LineText(r, &line));
  EXPECT_EQ(line, "00:00:00\t\tNo event object\t ");
  ASSERT_TRUE(Decode(std::string(24, '\0'), &r));
  EXPECT_EQ(r.message, "");
}

TEST_F(AlertRecordTest, OffsetsAndTextsOutsideTheDataAreRefused) {
  const std::string good = AlertData(1, 1, kTime, "EO", "AO", "MSG");
  const struct {
    const char* name;
    size_t word;   // offset word to change (12, 16, 20), or 0 to cut the data
    int32_t offset;
    size_t cut;    // bytes to keep when word is 0
  } cases[] = {
      {"into the words", 12, 4, 0},
      {"just before the texts", 16, 23, 0},
      {"at the end", 20, static_cast<int32_t>(good.size()), 0},
      {"past the end", 12, 100000, 0},
      {"negative", 16, -8, 0},
      {"message runs off the end", 0, 0, good.size() - 1},
      {"shorter than its words", 0, 0, 23},
      {"no data", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string d = good;
    if (c.word != 0) tsl::Store32(d.data(), c.word, c.offset);
    else d.resize(c.cut);
    AlertRecord r;
    r.message = "untouched";
    EXPECT_FALSE(Decode(d, &r));
    EXPECT_EQ(r.message, "untouched");
  }
  AlertRecord r;
  EXPECT_FALSE(talertdg::DecodeAlert(nullptr, 24, &r));
}

TEST_F(AlertRecordTest, MessagesOfEitherByteOrderAndOtherTypes) {
  // A sender of the other byte order: its words swapped, the header saying so.
  std::string d = AlertData(42, 2, kTime, "TA1.DISK", "", "Disk C is full");
  for (size_t w = 0; w < 24; w += 4) tsl::Store32(d.data(), w, TIPC_SwapLong(tsl::Load32(d.data(), w)));
  TIPC_MSG* m = alertdg_test::LocalMessage(TMSG_TYPE_ALERT, d);
  ASSERT_FALSE(TIPC_IsBadPointer(m));
  const int32_t otherOrder = std::endian::native == std::endian::little ? 1 : 0;  // 1: big-endian
  tsl::Store32(TMSG_GetHeader(m), 24, otherOrder);
  AlertRecord r;
  ASSERT_TRUE(talertdg::ReadAlertMessage(m, &r));
  EXPECT_EQ(r.incident, 42);
  EXPECT_EQ(r.time, kTime);
  EXPECT_EQ(r.message, "Disk C is full");
  ASSERT_TRUE(talertdg::ReadAlertMessage(m, &r));  // already in host order: the same
  EXPECT_EQ(r.eventObject, "TA1.DISK");
  TMSG_FreeMessage(m);

  TIPC_MSG* event = alertdg_test::LocalMessage(TMSG_TYPE_EVENT, AlertData(1, 1, kTime, "A", "B", "C"));
  EXPECT_FALSE(talertdg::ReadAlertMessage(event, &r));
  TMSG_FreeMessage(event);
  EXPECT_FALSE(talertdg::ReadAlertMessage(nullptr, &r));
}

}  // namespace
