// Metric definitions read from configuration texts and bound to data sources built from
// dictionaries, with the error entries of every binding step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "defs_fixture.h"
#include "vzkmon/data_src.h"
#include "vzkmon/metric_def_array.h"

namespace {

using defs_test::AsDict;
using defs_test::Dictionary;
using defs_test::Entity;
using defs_test::Lines;

// Follows metric definitions from configuration text, through binding to a data source, to their
// archived form. Load lines are built below one control key, written to a configuration and loaded
// singly or as arrays. Binding then matches name, type and format against a four-column source; a
// failed step adds its own entry, followed by one from its caller. Definitions made straight from
// a source's columns are checked as well. The order of error entries is part of what is compared,
// so changing the order of the steps changes the expected lists.
constexpr const char* kControl = "Windows/NUV/W1/Versions/1.0/Controls/T1";

// Load lines "relative path,name,TYPE,value" below the control key.
std::string Under(const std::vector<std::string>& lines) {
  std::string text;
  // The key path and the line join with a slash, so "Metrics/M1,Type,STRING,LONG" sets Type under
  // .../Controls/T1/Metrics/M1.
  for (const std::string& l : lines) text += std::string(kControl) + "/" + l + "\n";
  return text;
}

class MetricDefs : public defs_test::CfgFolder {};

// Column metrics turn the type to upper case before looking up its default format, while control
// metrics look it up as written. That is why "long" without a format loads for a column and fails
// for a control. With a Format given no default is needed, and even an unknown type such as BIGINT
// loads; binding is what rejects it.
TEST_F(MetricDefs, TypeCaseRulesAndDefaultFormatsOfColumnAndControlMetrics) {
  // For a row with loaded 0 the later fields are not compared. The flags are reduced to 0 or 1, so
  // Required 5 reads back as 1.
  struct Case {
    const char* what;
    bool column;  // a column metric (Columns/C1/Data/Metrics/M1), else a control metric (Metrics/M1)
    std::vector<std::string> keys;  // "name,TYPE,value" of the metric
    int loaded;
    const char* type;
    const char* format;
    long blank, required;
  } cases[] = {
      {"column, lower-case type, no format", true, {"Metric,STRING,VALUE", "Type,STRING,long"}, 1, "LONG", "%d", 0, 0},
      {"control, lower-case type, no format", false, {"Metric,STRING,VALUE", "Type,STRING,long"}, 0, "", "", 0, 0},
      {"control, lower-case type with a format", false,
       {"Metric,STRING,VALUE", "Type,STRING,long", "Format,STRING,%ld KB"}, 1, "long", "%ld KB", 0, 0},
      {"column, unknown type, no format", true, {"Metric,STRING,VALUE", "Type,STRING,BIGINT"}, 0, "", "", 0, 0},
      {"column, unknown type with a format", true, {"Metric,STRING,VALUE", "Type,STRING,bigint", "Format,STRING,%d"},
       1, "BIGINT", "%d", 0, 0},
      {"no Metric", true, {"Type,STRING,LONG"}, 0, "", "", 0, 0},
      {"no Type", true, {"Metric,STRING,VALUE"}, 0, "", "", 0, 0},
      {"flags", false, {"Metric,STRING,V", "Type,STRING,SHORT", "BlankWhenZero,LONG,1", "Required,LONG,5"}, 1, "SHORT",
       "%d", 1, 1},
      {"escapes resolved", true, {"Metric,STRING,V", "Type,STRING,DOUBLE", "Format,STRING,%.2lf\\r\\n\\tMB"}, 1,
       "DOUBLE", "%.2lf\r\n\tMB", 0, 0},
      // an entry of another type is neither absent nor an error: it reads as empty or 0
      {"Metric stored as a number", true, {"Metric,LONG,7", "Type,STRING,LONG"}, 1, "LONG", "%d", 0, 0},
      {"Format stored as a number", true, {"Metric,STRING,V", "Type,STRING,LONG", "Format,LONG,1"}, 1, "LONG", "", 0, 0},
      {"Required stored as text", true, {"Metric,STRING,V", "Type,STRING,LONG", "Required,STRING,1"}, 1, "LONG", "%d", 0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string at = c.column ? "Columns/C1/Data/Metrics/M1," : "Metrics/M1,";
    std::vector<std::string> lines;
    for (const std::string& k : c.keys) lines.push_back(at + k);
    const std::string cfg = Cfg(Under(lines));
    CTarnCMetricDef d;
    // Both values are set before the load to show what it resets: the column index returns to -1,
    // but the failure mark stays.
    d.SetColumnIndex(3);
    d.SetBindFailed(1);
    // The column form takes the column's ID between the control and the metric.
    const int rc = c.column ? d.Load(cfg, Entity(), "W1", "1.0", "T1", "C1", "M1") : d.Load(cfg, Entity(), "W1", "1.0", "T1", "M1");
    EXPECT_EQ(rc, c.loaded);
    if (!c.loaded) continue;
    EXPECT_EQ(d.GetID(), "M1");
    EXPECT_EQ(d.GetType(), c.type);
    EXPECT_EQ(d.GetFormat(), c.format);
    EXPECT_EQ(d.GetBlankWhenZero(), c.blank);
    EXPECT_EQ(d.GetRequired(), c.required);
    EXPECT_EQ(d.GetColumnIndex(), -1);
    EXPECT_EQ(d.GetColumnOffset(), -1);
    EXPECT_EQ(d.GetBindFailed(), 1);  // a load never clears it
  }

  // The default Format of every type name.
  const std::pair<const char*, const char*> defaults[] = {
      {"NULL", "Undefined"}, {"SHORT", "%d"},   {"USHORT", "%u"},   {"LONG", "%d"},       {"ULONG", "%u"},
      {"FLOAT", "%.1f"},     {"DOUBLE", "%.1lf"}, {"CHAR", "%c"},    {"UCHAR", "%c"},      {"TIME", "Undefined"},
      {"TIME_T", "%s"},      {"STRING", "%s"},  {"STRFLOAT", "Undefined"}, {"VOID", "Undefined"}};
  // "Undefined" is a default like the others, so types such as TIME and VOID load without a
  // Format.
  for (const auto& [type, format] : defaults) {
    const std::string cfg = Cfg(Under({"Metrics/M1,Metric,STRING,X", std::string("Metrics/M1,Type,STRING,") + type}));
    CTarnCMetricDef d;
    ASSERT_EQ(d.Load(cfg, Entity(), "W1", "1.0", "T1", "M1"), 1) << type;
    EXPECT_EQ(d.GetFormat(), format) << type;
  }
}

TEST_F(MetricDefs, ArraysLoadInListOrderAndStopAtTheFirstFailure) {
  // The columns cover different cases: C1 has a broken entry in the middle, C2 a Metrics key with
  // nothing below it, C3 one format with both line-end characters and one with a line feed only,
  // and C4 the two characters in reverse order.
  const std::string cfg = Cfg(Under({
      "Metrics/A1,Metric,STRING,X", "Metrics/A1,Type,STRING,LONG", "Metrics/A2,Metric,STRING,Y",
      "Metrics/A2,Type,STRING,SHORT", "Metrics/A3,Metric,STRING,Z", "Metrics/A3,Type,STRING,LONG",
      "Columns/C1/Data/Metrics/B1,Metric,STRING,X", "Columns/C1/Data/Metrics/B1,Type,STRING,LONG",
      "Columns/C1/Data/Metrics/B2,Type,STRING,LONG", "Columns/C1/Data/Metrics/B3,Metric,STRING,Z",
      "Columns/C1/Data/Metrics/B3,Type,STRING,LONG", "Columns/C2/Data,Metrics,KEY,",
      "Columns/C3/Data/Metrics/R1,Metric,STRING,A", "Columns/C3/Data/Metrics/R1,Type,STRING,LONG",
      "Columns/C3/Data/Metrics/R1,Format,STRING,%d\\r\\n", "Columns/C3/Data/Metrics/R2,Metric,STRING,B",
      "Columns/C3/Data/Metrics/R2,Type,STRING,LONG", "Columns/C3/Data/Metrics/R2,Format,STRING,%d\\n",
      "Columns/C4/Data/Metrics/N1,Metric,STRING,A", "Columns/C4/Data/Metrics/N1,Type,STRING,LONG",
      "Columns/C4/Data/Metrics/N1,Format,STRING,\\n%d\\r",
  }));
  CTarnCMetricDefArray a;
  EXPECT_EQ(a.Load(cfg, Entity(), "W1", "1.0", "T1"), 3);
  ASSERT_EQ(a.GetCount(), 3);
  EXPECT_EQ(a.GetAt(0)->GetMetric() + a.GetAt(1)->GetMetric() + a.GetAt(2)->GetMetric(), "XYZ");
  EXPECT_EQ(a.HasMultiLineFormat(), 0);
  // B2 has no Metric: B1 stays, B2 and B3 are empty slots.
  EXPECT_EQ(a.Load(cfg, Entity(), "W1", "1.0", "T1", "C1"), 0);
  // A result of 0 does not mean an empty array. The slots for all three listed metrics exist, so
  // code that walks the array after a failed load must expect null entries.
  ASSERT_EQ(a.GetCount(), 3);
  ASSERT_NE(a.GetAt(0), nullptr);
  EXPECT_EQ(a.GetAt(0)->GetID(), "B1");
  EXPECT_EQ(a.GetAt(1), nullptr);
  EXPECT_EQ(a.GetAt(2), nullptr);
  EXPECT_EQ(a.Load(cfg, Entity(), "W1", "1.0", "T1", "C2"), 0);  // none there
  // The load of C2 also drops the three slots left by C1.
  EXPECT_EQ(a.GetCount(), 0);
  // A column that does not exist gives the same 0 as one without metrics.
  EXPECT_EQ(a.Load(cfg, Entity(), "W1", "1.0", "T1", "NOSUCH"), 0);
  // A carriage return and a line feed in one Format make the column multi-line; a line feed
  // alone, or the two the other way round, do not.
  ASSERT_EQ(a.Load(cfg, Entity(), "W1", "1.0", "T1", "C3"), 2);
  // One matching format is enough: R1 has both characters, R2 only the line feed.
  EXPECT_EQ(a.HasMultiLineFormat(), 1);
  ASSERT_EQ(a.Load(cfg, Entity(), "W1", "1.0", "T1", "C4"), 1);
  EXPECT_EQ(a.HasMultiLineFormat(), 0);
}

// A data source named DO1 with four columns.
class MetricBinding : public MetricDefs {
 protected:
  void SetUp() override {
    // The base set-up runs first. A failed assertion below ends the set-up, and GoogleTest then
    // skips the test body.
    MetricDefs::SetUp();
    // Each column gives its name, type code, size and, for Name, a label. The codes 3, 11, 4 and 1
    // come out as LONG, STRING, ULONG and SHORT in the build test below.
    dict = Dictionary({{"VALUE", 3, 4}, {"Name", 11, 16, "Process name"}, {"COUNT", 4, 4}, {"S", 1, 2}}, {1});
    ASSERT_TRUE(src.BuildColumns(AsDict(dict), static_cast<long>(dict.size())));
    // The name is given in lower case, yet "do1.count" and "DO1.Name" both bind and the messages
    // show DO1.
    src.SetName("do1");
  }
  std::vector<unsigned char> dict;
  CTarnDataSrc src;
};

// Makes an unbound definition whose ID equals its metric name. It is optional unless the last
// argument says otherwise.
CTarnCMetricDef Metric(const std::string& metric, const std::string& type, const std::string& format = "%d",
                       long required = 0) {
  CTarnCMetricDef d;
  d.SetID(metric);
  d.SetMetric(metric);
  d.SetType(type);
  d.SetFormat(format);
  d.SetRequired(required);
  return d;
}

// Bind works through name, type and format, and stops at the first step that fails. It returns 0
// for success and 1 for failure, and a failure leaves two entries: the detail from the step and
// the summary from Bind.
TEST_F(MetricBinding, EveryStepRecordsWhereAndWhatFailed) {
  const std::string bind = "CTarnCMetricDef::Bind|";
  // A prefix before the dot must match the data source's name; without one only the column name
  // counts. Types must match exactly, so LONG does not bind to a SHORT column. The index is set by
  // the name step and survives a later failure, which is why the type and format rows expect a
  // real column instead of -1.
  struct Case {
    const char* metric;
    const char* type;
    const char* format;
    long index;                        // the column bound, or -1
    std::vector<std::string> entries;  // in order
  } cases[] = {
      {"VALUE", "LONG", "%ld", 0, {}},
      {"do1.count", "ulong", "%u", 2, {}},
      {"DO1.Name", "STRING", "%-20s", 1, {}},
      {"s", "SHORT", "%hd", 3, {}},
      {"Other.Value", "LONG", "%d", -1,
       {"CTarnCMetricDef::BindName|Data object name for the metric (OTHER.VALUE) and the data source (DO1) do not match!",
        bind + "BindName failed!"}},
      {"Missing", "LONG", "%d", -1,
       {"CTarnCMetricDef::BindName|Metric (Missing) not found in the data source!", bind + "BindName failed!"}},
      {"DO1.Missing", "LONG", "%d", -1,
       {"CTarnCMetricDef::BindName|Metric (DO1.Missing) not found in the data source!", bind + "BindName failed!"}},
      {"count", "Long", "%d", 2,
       {"CTarnCMetricDef::BindType|Metric (count) type (LONG) does not match data source column type (ULONG)!",
        bind + "BindType failed!"}},
      {"VALUE", "bigint", "%d", 0,
       {"CTarnCMetricDef::BindType|Metric (VALUE) type (BIGINT) is invalid!", bind + "BindType failed!"}},
      {"S", "LONG", "%d", 3,
       {"CTarnCMetricDef::BindType|Metric (S) type (LONG) does not match data source column type (SHORT)!",
        bind + "BindType failed!"}},
      {"VALUE", "LONG", "%s", 0,
       {"CTarnCMetricDef::BindFormat|Metric (VALUE) format (%s) does not fit data source column type (LONG)!",
        bind + "BindFormat failed!"}},
      {"VALUE", "LONG", "%d%n", 0,
       {"CTarnCMetricDef::BindFormat|Metric (VALUE) format (%d%n) does not fit data source column type (LONG)!",
        bind + "BindFormat failed!"}},
      {"Name", "STRING", "%d", 1,
       {"CTarnCMetricDef::BindFormat|Metric (Name) format (%d) does not fit data source column type (STRING)!",
        bind + "BindFormat failed!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.metric) + " " + c.type + " " + c.format);
    CTarnCMetricDef d = Metric(c.metric, c.type, c.format);
    CTarnCErrorArray errors;
    // The list is new for each row, so the entries compared below belong to this bind alone.
    EXPECT_EQ(d.Bind(&src, &errors), c.entries.empty() ? 0 : 1);
    EXPECT_EQ(Lines(errors), c.entries);
    EXPECT_EQ(d.GetBindFailed(), c.entries.empty() ? 0 : 1);
    // An index of 0 or more does not prove a successful bind; the failure mark has to be checked
    // as well.
    EXPECT_EQ(d.GetColumnIndex(), c.index);
    // Without a list nothing is recorded and the result is the same.
    CTarnCMetricDef quiet = Metric(c.metric, c.type, c.format);
    EXPECT_EQ(quiet.Bind(&src, nullptr), c.entries.empty() ? 0 : 1);
  }

  // What a bound definition copies from its column; the label falls back to the name.
  CTarnCMetricDef d = Metric("name", "STRING", "%s");
  ASSERT_EQ(d.Bind(&src, nullptr), 0);
  EXPECT_EQ(d.GetLabel(), "Process name");
  // The offset is one pointer size because Name is the second column and each column takes one
  // pointer-sized place in the row.
  EXPECT_EQ((std::vector<long>{d.GetColumnType(), d.GetColumnSize(), d.GetColumnOffset(), d.GetColumnFormat(),
                               d.GetColumnDictAttr8(), d.GetColumnWidth(), d.GetColumnDictAttr20(),
                               d.GetColumnDictAttr24(), d.GetColumnBlock()}),
            (std::vector<long>{11, 16, static_cast<long>(sizeof(void*)), 5, 2, 11, 20, 24, 0}));
  CTarnCMetricDef v = Metric("VALUE", "LONG");
  ASSERT_EQ(v.Bind(&src, nullptr), 0);
  // The VALUE column has no label of its own, so its name stands in.
  EXPECT_EQ(v.GetLabel(), "VALUE");

  // The checks of the column index, called on their own.
  CTarnCErrorArray errors;
  CTarnCMetricDef unbound = Metric("VALUE", "LONG");
  // The steps can be called without Bind, so each has to check the index itself. Here no name step
  // has run and the index is still -1.
  EXPECT_EQ(unbound.BindType(&src, &errors), 1);
  // The source has four columns, 0 to 3, so 4 is the first index past the end.
  unbound.SetColumnIndex(4);
  EXPECT_EQ(unbound.BindOther(&src, &errors), 1);
  EXPECT_EQ(Lines(errors), (std::vector<std::string>{
                               "CTarnCMetricDef::BindType|Metric (VALUE) data source column is -1!",
                               "CTarnCMetricDef::BindOther|Metric (VALUE) data source column (4) is invalid!"}));
  // BindFailed stays once set, also when a later bind succeeds.
  unbound.SetColumnIndex(-1);
  EXPECT_EQ(unbound.Bind(&src, nullptr), 0);
  // The mark comes from the steps called on their own above, as this definition had not failed
  // inside Bind.
  EXPECT_EQ(unbound.GetBindFailed(), 1);
}

TEST_F(MetricBinding, ArraysDropTheOptionalFailuresLastFirstAndStopAtARequiredOne) {
  const std::string where = "CTarnCMetricDefArray::BindMetricDefArray|";
  CTarnCMetricDefArray a;
  // GONE1 and GONE2 sit at positions 1 and 3, between metrics that bind, so removal has to close
  // two separate gaps.
  for (const char* m : {"VALUE", "GONE1", "COUNT", "GONE2", "Name"})
    a.Add(std::make_unique<CTarnCMetricDef>(Metric(m, m == std::string("COUNT") ? "ULONG" : m == std::string("Name") ? "STRING" : "LONG",
                                                   m == std::string("Name") ? "%s" : "%d")));
  CTarnCErrorArray errors;
  // The result is the number of metrics removed. It is 0 when everything binds and -1 when a
  // required metric fails.
  EXPECT_EQ(a.BindMetricDefArray(&src, &errors), 2);
  ASSERT_EQ(a.GetCount(), 3);
  EXPECT_EQ(a.GetAt(0)->GetMetric() + "," + a.GetAt(1)->GetMetric() + "," + a.GetAt(2)->GetMetric(), "VALUE,COUNT,Name");
  // All five are tried before any is removed, so the failures stand in array order and the
  // removals follow. Removing position 3 before position 1 keeps the remaining index valid.
  EXPECT_EQ(Lines(errors), (std::vector<std::string>{
                               "CTarnCMetricDef::BindName|Metric (GONE1) not found in the data source!",
                               "CTarnCMetricDef::Bind|BindName failed!", where + "Bind failed!",
                               "CTarnCMetricDef::BindName|Metric (GONE2) not found in the data source!",
                               "CTarnCMetricDef::Bind|BindName failed!", where + "Bind failed!",
                               where + "Removing optional metric (Name: GONE2) which failed bind!",
                               where + "Removing optional metric (Name: GONE1) which failed bind!"}));

  // A required one that fails ends the bind: nothing is removed, the later ones stay unbound.
  CTarnCMetricDefArray r;
  // Only the second entry is required. The first fails as an optional one and must still be there
  // afterwards, since removal never starts.
  r.Add(std::make_unique<CTarnCMetricDef>(Metric("GONE1", "LONG")));
  r.Add(std::make_unique<CTarnCMetricDef>(Metric("GONE2", "LONG", "%d", 1)));
  r.Add(std::make_unique<CTarnCMetricDef>(Metric("VALUE", "LONG")));
  r.Add(nullptr);
  CTarnCErrorArray rerrors;
  EXPECT_EQ(r.BindMetricDefArray(&src, &rerrors), -1);
  EXPECT_EQ(r.GetCount(), 4);
  // VALUE would bind, but the loop ended at the entry before it.
  EXPECT_EQ(r.GetAt(2)->GetColumnIndex(), -1);
  EXPECT_EQ(Lines(rerrors).back(), where + "Bind failed!");
  // Two failures with three entries each make six, with no removal entries.
  EXPECT_EQ(rerrors.GetCount(), 6);
}

TEST_F(MetricBinding, BuiltFromTheDataSourceOnePerColumn) {
  CTarnCMetricDefArray a;
  // One definition is made for each column, already bound to it, and the result is their number.
  ASSERT_EQ(a.BuildFromDataSource(&src), 4);
  const char* types[] = {"LONG", "STRING", "ULONG", "SHORT"};
  const char* formats[] = {"%d", "%s", "%u", "%d"};
  for (int i = 0; i < 4; ++i) {
    const CTarnCMetricDef* d = a.GetAt(i);
    ASSERT_NE(d, nullptr);
    // Every built definition gets the same ID, so IDs cannot tell them apart; the column index
    // can.
    EXPECT_EQ(d->GetID(), "METRIC_00");
    EXPECT_EQ(d->GetColumnIndex(), i);
    EXPECT_EQ(d->GetType(), types[i]);
    EXPECT_EQ(d->GetFormat(), formats[i]);
    // Offsets advance by one pointer size whatever the column's size, so the 16-byte Name does not
    // push COUNT further along.
    EXPECT_EQ(d->GetColumnOffset(), i * static_cast<long>(sizeof(void*)));
    EXPECT_EQ(d->GetRequired(), 0);
  }
  EXPECT_EQ(a.GetAt(0)->GetLabel(), "");  // the label as it is, even empty
  EXPECT_EQ(a.GetAt(1)->GetLabel(), "Process name");
  CTarnCMetricDef odd;
  CTarnDataSrcCol col("X", "", 14, 4, 0, 0, 0, 0, 0, 0, 0);
  // Type code 14 has no type name, yet the call returns 0 and fills in placeholder texts. The
  // result alone does not show that the type was unknown.
  EXPECT_EQ(odd.BuildFromDataSourceColumn(col, 5), 0);
  EXPECT_EQ(odd.GetType(), "UNDEFINED");
  EXPECT_EQ(odd.GetFormat(), "Undefined");
}

TEST_F(MetricBinding, ArchiveHoldsTheEighteenFields) {
  // A bound definition is archived so that the fields copied from the column hold real values as
  // well.
  CTarnCMetricDef d = Metric("DO1.Name", "STRING", "%s", 1);
  ASSERT_EQ(d.Bind(&src, nullptr), 0);
  d.SetBlankWhenZero(1);
  vzk::ui::Archive out;
  d.Serialize(out);
  vzk::ui::Archive in(out.bytes());
  CTarnCMetricDef back;
  back.Serialize(in);
  // The two checks complement each other: this one catches reading more than was written, the next
  // one bytes left over. A field added to only one direction of Serialize would upset one of them.
  ASSERT_TRUE(in.ok());
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(back.GetMetric(), "DO1.Name");
  EXPECT_EQ(back.GetFormat(), "%s");
  // Column details come from the archive itself, as the restored definition has not been bound.
  EXPECT_EQ(back.GetColumnIndex(), 1);
  EXPECT_EQ(back.GetColumnWidth(), 11);
  EXPECT_EQ(back.GetLabel(), "Process name");
  EXPECT_EQ(back.GetRequired(), 1);
  EXPECT_EQ(back.GetBlankWhenZero(), 1);
}

}  // namespace
