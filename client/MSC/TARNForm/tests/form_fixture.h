#pragma once
// What the form control's tests share: an installation tree whose test agent serves scripted
// collections through the real server, the form module registered in the tree's hive,
// window definitions loaded from a load text, and hosts that start forms as a monitor window
// does. The control the module made is reached as the class the test is built with.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tarnctl/ctl_ids.h"
#include "tarnform_ctrl.h"
#include "testkit/collection_tree.h"
#include "testkit/control_host.h"
#include "testkit/ui_recorder.h"
#include "tsl/cfg.h"
#include "tsl/cfgtext.h"
#include "testkit/register_control_modules.h"

namespace form_test {

inline const char* FormClassId() { return tarnctl::CtlIdentityOf(tarnctl::CtlKind::kForm).classId; }

// A form row of a form F1 over the collection T: its heights and CSTYLE columns
// "ID:METRIC:TYPE:FORMAT:WIDTH".
struct FormRow {
  std::string name;
  long hdg, data;
  std::vector<std::string> columns;
};

inline std::vector<std::string> FormDefs(const std::vector<FormRow>& rows, const std::string& collection = "T") {
  std::vector<std::string> lines = {"Controls/F1,Type,STRING,FORM", "Controls/F1/DataObjects/" + collection + ",Type,STRING,TABLE"};
  for (const FormRow& r : rows) {
    const std::string row = "Controls/F1/Rows/" + r.name;
    lines.push_back(row + ",HdgHeight,LONG," + std::to_string(r.hdg));
    lines.push_back(row + ",DataHeight,LONG," + std::to_string(r.data));
    for (const std::string& c : r.columns) {
      std::vector<std::string> f;
      std::stringstream in(c);
      for (std::string part; std::getline(in, part, ':');) f.push_back(part);
      const std::string col = row + "/Columns/" + f[0];
      lines.push_back(col + ",FormatType,STRING,CSTYLE");
      lines.push_back(col + ",Width,LONG," + f[4]);
      lines.push_back(col + "/Data/Metrics/M1,Metric,STRING," + f[1]);
      lines.push_back(col + "/Data/Metrics/M1,Type,STRING," + f[2]);
      lines.push_back(col + "/Data/Metrics/M1,Format,STRING," + f[3]);
    }
  }
  return lines;
}

class FormTree : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testkit::RegisterControlModules({TARNFORM_MODULE}));
  }

  void Start() {
    ASSERT_TRUE(t.Start()) << t.tree.Log("QOR");
    ASSERT_EQ(TDATA_SetNotifyMessage(t.client.get(), 1324), 0);
  }

  std::string Definitions(const std::vector<std::string>& lines, const std::string& name = "defs.cfg") {
    const std::string cfg = t.tree.root() + "/" + name;
    std::ostringstream text;
    for (const std::string& l : lines) text << "Windows/ORACLE/W1/Versions/1.0/" << l << "\n";
    std::ofstream(cfg + ".txt") << text.str();
    std::filesystem::remove(cfg);
    HCFG h = TSL_CfgOpen(cfg.c_str(), TSL_CFG_READWRITE);
    EXPECT_FALSE(TSL_CfgBadHandle(h));
    EXPECT_EQ(TSL_CfgLoadNoPrintfs(h, (cfg + ".txt").c_str()), 0) << text.str();
    TSL_CfgClose(h);
    return cfg;
  }

  std::unique_ptr<testkit::ControlHost> Host(const std::string& cfg, const std::string& ctlStruct = "") {
    auto h = std::make_unique<testkit::ControlHost>();
    h->context.cfgFile = cfg;
    h->context.entity = CTarnCEntity("QORT", "TA", "SRV1", "DB1", "ORACLE", "1.0", "", "", "MODE=PROD;");
    h->context.window = "W1";
    h->context.control = "F1";
    h->context.ctlStruct = ctlStruct;
    std::string error;
    EXPECT_TRUE(h->Create(FormClassId(), &error)) << error;
    return h;
  }
  static CTARNFormCtrl* Form(testkit::ControlHost& h) { return static_cast<CTARNFormCtrl*>(h.control()); }
  // Waits until the form has bound its rows and loaded at least n data rows.
  static bool HasRows(testkit::ControlHost& h, long n = 1, int ms = 30000) {
    return QTest::qWaitFor(
        [&] {
          CTARNFormCtrl* f = Form(h);
          return f->DataSource() != nullptr && f->HasBuffer() && f->DataSource()->GetRowCount() >= n;
        },
        ms);
  }
  // The texts of a form row's value cells in the first row.
  static std::vector<std::string> Values(testkit::ControlHost& h, size_t range) {
    std::vector<std::string> out;
    CTARNFormCtrl* f = Form(h);
    const CTarnFormViewRange& r = *f->Ranges()[range];
    for (int c = 0; c < r.ColumnCount(); ++c) out.push_back(r.DataCell(c).Text(f->DataSource(), 0));
    return out;
  }

  testkit::CollectionTree t;
  testkit::UiRecorder ui;
};

}  // namespace form_test
