// The real alerter under the real server keeps what the codec writes: each kind's texts,
// sent by an administrator in "create actiondef", come back unchanged from "list actiondefs"
// and read back into the record they were written from.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "action_records.h"
#include "alert_servers.h"
#include "vzkmon/action_data.h"

namespace {

TEST(ActionDataOnTheAlerter, EveryKindsTextsComeBackUnchangedFromTheList) {
  alerttest::AlertServer srv("QORT", 7, false);
  ASSERT_TRUE(srv.Start()) << srv.tree.Log("QOR") << srv.Log();
  const TMSG_TRIPLE alerter = srv.alerter();
  struct Sent {
    std::string kind, data, format;
    const actiontest::Sample* sample;
  };
  const std::vector<actiontest::Sample> samples = actiontest::Samples();
  std::map<std::string, Sent> sent;
  for (const actiontest::Sample& s : samples) {
    SCOPED_TRACE(s.name);
    std::string data, format;
    ASSERT_EQ(FormatActionData(s.kind.c_str(), s.external.get(), s.record.get(), &data, &format), 0);
    ASSERT_LE(data.size(), kAlerterTextMax);
    const std::string name = "DEF" + std::to_string(sent.size() + 1);
    const testkit::Reply r = srv.admin.Command(
        "create actiondef " + name + ";type=" + s.kind + ";data={" + data + "};format={" + format + "}", &alerter);
    ASSERT_EQ(r.type, TMSG_TYPE_STATUS);
    ASSERT_EQ(r.rc, 0) << r.text;
    sent[name] = {s.kind, data, format, &s};
  }

  // The list: a dictionary (300), then the rows (320) of name, type, data and format.
  const TMSG_CMDID id = srv.admin.SendCommand("list actiondefs", &alerter);
  const testkit::Reply dict = srv.admin.Wait(id);
  ASSERT_EQ(dict.type, TMSG_TYPE_DICT) << dict.text;
  const testkit::Reply result = srv.admin.Wait(id);
  ASSERT_EQ(result.type, TMSG_TYPE_RESULT);
  const int32_t count = testkit::Word(result.data, 12), length = testkit::Word(result.data, 16);
  ASSERT_EQ(count, static_cast<int32_t>(sent.size()));
  ASSERT_GE(length, 1088 + 1024);
  ASSERT_GE(result.data.size(), 28 + static_cast<size_t>(count) * static_cast<size_t>(length));
  auto field = [&](int32_t row, size_t at, size_t width) {
    const char* p = result.data.data() + 28 + static_cast<size_t>(row) * static_cast<size_t>(length) + at;
    return std::string(p, strnlen(p, width));
  };
  for (int32_t i = 0; i < count; ++i) {
    const std::vector<std::string> row = {field(i, 0, 32), field(i, 32, 32), field(i, 64, 1024), field(i, 1088, 1024)};
    const auto it = sent.find(row[0]);
    ASSERT_NE(it, sent.end()) << row[0];
    const Sent& s = it->second;
    SCOPED_TRACE(s.sample->name);
    EXPECT_EQ(row[1], s.kind);
    EXPECT_EQ(row[2], s.data);
    EXPECT_EQ(row[3], s.format);
    auto x = actiontest::New<TACTEXTERNAL>();
    void* place = nullptr;
    ASSERT_EQ(ParseActionData(row[1].c_str(), row[2].c_str(), row[3].c_str(), x.get(), &place), 0);
    actiontest::RecordPtr back(place);
    if (s.sample->record != nullptr) {
      EXPECT_EQ(std::memcmp(place, s.sample->record.get(), s.sample->recordSize), 0) << row[2] << "\n" << row[3];
    } else {
      EXPECT_EQ(std::memcmp(x.get(), s.sample->external.get(), sizeof(TACTEXTERNAL)), 0) << row[2];
    }
  }
}

}  // namespace
