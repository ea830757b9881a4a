#pragma once
// A data source over a real result: a scripted collection of the test agent through the
// real server, its dictionary bound and its first round loaded.
#include <gtest/gtest.h>

#include "testkit/collection_tree.h"
#include "vzkmon/data_src.h"

namespace grid_test {

class SourceTree : public ::testing::Test {
 protected:
  void Load(const std::string& script) {
    t.Script("BG", script);
    ASSERT_TRUE(t.Start()) << t.tree.Log("QOR");
    h_ = t.Open("BG");
    ASSERT_NE(h_, nullptr);
    src.SetName("BG");
    ASSERT_TRUE(src.BuildColumns(TDATA_GetDictionary(h_), TDATA_GetDictionaryLength(h_)));
    ASSERT_TRUE(src.LoadRows(h_));
  }

  testkit::CollectionTree t;
  CTarnDataSrc src;
  HTDATA h_ = nullptr;
};

}  // namespace grid_test
