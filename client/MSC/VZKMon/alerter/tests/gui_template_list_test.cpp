// The sorted list of templates: byte order of the names, a repeated name after the first,
// look-ups by exact name, unlinking, and filling a list box.
#include <gtest/gtest.h>

#include <QListWidget>
#include <memory>
#include <string>
#include <vector>

#include "vzkmon/alert_event_action_template_list.h"

namespace {

std::unique_ptr<CTarnAlertEventActionTemplate> Make(const std::string& name, const std::string& data) {
  auto t = std::make_unique<CTarnAlertEventActionTemplate>();
  t->SetName(name);
  t->SetSourceData(data);
  return t;
}

std::vector<std::string> Order(const CTarnAlertEventActionTemplateList& l) {
  std::vector<std::string> out;
  for (int i = 0; i < l.GetCount(); ++i) out.push_back(l.GetAt(i)->GetName() + ":" + l.GetAt(i)->GetSourceData());
  return out;
}

TEST(TemplateList, NamesAreKeptInByteOrderWithARepeatedNameAfterTheFirst) {
  CTarnAlertEventActionTemplateList list(1);
  // Names are upper-cased as stored; "_" (0x5F) sorts after the letters, a two-byte
  // character after every one-byte one.
  for (const auto& [name, data] : std::vector<std::pair<std::string, std::string>>{
           {"b", "1"}, {"A_2", "2"}, {"\xC3\x89T", "3"}, {"A2", "4"}, {"b", "5"}, {"A", "6"}})
    EXPECT_EQ(list.AddSorted(Make(name, data)), 1);
  EXPECT_EQ(Order(list), (std::vector<std::string>{"A:6", "A2:4", "A_2:2", "B:1", "B:5", "\xC3\x89T:3"}));
  EXPECT_EQ(list.CountByName("B"), 2);
  EXPECT_EQ(list.CountByName("b"), 0);
  ASSERT_NE(list.FindByName("B"), nullptr);
  EXPECT_EQ(list.FindByName("B")->GetSourceData(), "1");
  EXPECT_EQ(list.FindByName("A_"), nullptr);

  CTarnAlertEventActionTemplate key;
  key.SetName("B");
  std::unique_ptr<CTarnAlertEventActionTemplate> out = list.RemoveByName(key);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->GetSourceData(), "1");
  EXPECT_EQ(list.FindByName("B")->GetSourceData(), "5");
  key.SetName("NONE");
  EXPECT_EQ(list.RemoveByName(key), nullptr);

  QListWidget box;
  box.addItem("OLD");
  EXPECT_EQ(list.FillListBox(&box), 5);
  ASSERT_EQ(box.count(), 5);
  EXPECT_EQ(box.item(0)->text().toStdString(), "A");
  list.DeleteAll();
  EXPECT_EQ(list.GetCount(), 0);
  // An empty list leaves the box as it was.
  EXPECT_EQ(list.FillListBox(&box), 0);
  EXPECT_EQ(box.count(), 5);
}

}  // namespace
