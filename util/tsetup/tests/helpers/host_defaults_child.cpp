// Run by the page's test in a UTS namespace of its own, whose host and NIS domain names
// the test set: the page's defaults and the domain look-up on such a host. The expected
// values come in the environment.
#include <ctime>
#include <string>

#include "server_page_fixture.h"

namespace {

using namespace tsetup_test;

TEST(TsetupHostDefaults, Child) {
  const char* db = getenv("TSETUP_CHILD_DB");
  ASSERT_NE(db, nullptr) << "run by TheHostsNameAndDomainAreTheDefaults";
  const std::string name = getenv("TSETUP_CHILD_NAME"), domain = getenv("TSETUP_CHILD_DOMAIN"),
                    found = getenv("TSETUP_CHILD_FOUND");
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  Outs o;
  // An empty database: the host's name, the time as serial, the host's domain, 12203.
  const long before = static_cast<long>(std::time(nullptr));
  driver.Dialog(kPage)
      .Do([&](Dialog& d) {
        EXPECT_EQ(d.ItemText(tsetup::kFieldName), name);
        const long serial = std::stol(d.ItemText(tsetup::kFieldSerial));
        EXPECT_GE(serial, before);
        EXPECT_LE(serial, static_cast<long>(std::time(nullptr)));
        EXPECT_EQ(d.ItemText(tsetup::kFieldDomain), domain);
        EXPECT_EQ(d.ItemText(tsetup::kFieldPort), "12203");
      })
      .Press(tsetup::kCmdCancel);
  EXPECT_EQ(ShowPage(nullptr, db, o), TSETUP_PAGE_CANCEL);

  // The look-up export: the domain as found, cut to the caller's buffer.
  struct {
    char text[8];
    char guard[8];
  } small;
  std::memset(&small, 'G', sizeof small);
  if (found.empty()) {
    EXPECT_EQ(T_GetDomainNameLP(small.text, sizeof small.text), -1);
  } else {
    EXPECT_EQ(T_GetDomainNameLP(small.text, sizeof small.text), static_cast<int32_t>(found.size() + 1));
    EXPECT_EQ(std::string(small.text), found.substr(0, 7));
    EXPECT_EQ(std::string(small.guard, 8), std::string(8, 'G'));
    // ... and it became the page's domain, as found.
    driver.Dialog(kPage)
        .Do([&](Dialog& d) { EXPECT_EQ(d.ItemText(tsetup::kFieldDomain), found); })
        .Press(tsetup::kCmdCancel);
    EXPECT_EQ(ShowPage(nullptr, db, o, 0), TSETUP_PAGE_CANCEL);
  }
  EXPECT_EQ(T_GetDomainNameLP(nullptr, 8), -1);
  EXPECT_EQ(T_GetDomainNameLP(small.text, 0), -1);
  EXPECT_TRUE(driver.Finished());
}

}  // namespace
