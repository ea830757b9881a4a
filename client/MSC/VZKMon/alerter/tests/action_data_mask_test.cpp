// The action data as the console shows it: the values of the secret keys masked, whatever
// they hold, and nothing else changed.
#include <gtest/gtest.h>

#include "action_records.h"
#include "vzkmon/action_data.h"
#include "vzkmon/action_data_mask.h"

namespace {

TEST(ActionDataMask, SecretValuesShowAsOneStar) {
  const struct {
    const char* data;
    const char* shown;
  } cases[] = {
      {"{PAGETYPE=ALPHA;PAGERID=77123;PAGERPW={s3cr;et,1};PHONE={555}}",
       "{PAGETYPE=ALPHA;PAGERID=77123;PAGERPW=*;PHONE={555}}"},
      {"{PAGERPW=plain;PHONE={5}}", "{PAGERPW=*;PHONE={5}}"},
      {"{SMTPPASSWORD={a {b} c};SERVER={m}}", "{SMTPPASSWORD=*;SERVER={m}}"},
      {"{ PAGERPW=x}", "{ PAGERPW=*}"},
      {"{pagerpw=x;userPassword={y}}", "{pagerpw=*;userPassword=*}"},
      // Empty stays empty; a key without a value holds nothing.
      {"{PAGERPW=;PHONE={5}}", "{PAGERPW=;PHONE={5}}"},
      {"{PW=1;KEYPW;MSG={PAGERPW=x}}", "{PW=*;KEYPW;MSG={PAGERPW=*}}"},
      {"{PASSWORD={a;b};PHONE=1}", "{PASSWORD=*;PHONE=1}"},
      // A value that merely mentions a key is left alone.
      {"{MSG={see PAGERPW=x}}", "{MSG={see PAGERPW=x}}"},
      {"OBJECTNAME=QORT.WATCHER", "OBJECTNAME=QORT.WATCHER"},
      {"{PAGERPW={never closed", "{PAGERPW=*"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TarnMaskActionData(c.data), c.shown) << c.data;
}

// Every kind's data as its editor writes it: only the alphanumeric page holds a secret.
TEST(ActionDataMask, OnlyThePagersPasswordOfTheSamplesIsMasked) {
  for (const actiontest::Sample& s : actiontest::Samples()) {
    std::string data, format;
    ASSERT_EQ(FormatActionData(s.kind.c_str(), s.external.get(), s.record.get(), &data, &format), 0) << s.name;
    const std::string shown = TarnMaskActionData(data);
    if (s.name == "alphanumeric page") {
      EXPECT_EQ(shown.find("s3cr"), std::string::npos) << shown;
      EXPECT_NE(shown.find("PAGERPW=*;"), std::string::npos) << shown;
    } else {
      EXPECT_EQ(shown, data) << s.name;
    }
  }
}

}  // namespace
