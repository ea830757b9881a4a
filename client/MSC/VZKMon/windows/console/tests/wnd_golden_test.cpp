// A whole window definition tree, kept as configuration text in the repo, loaded as the
// console loads it and as each control loads its own, and every value compared with the
// reviewed dump beside it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "def_dump.h"
#include "defs_fixture.h"
#include "vzkmon/wnd_def.h"

namespace {

using def_dump::Q;

// A file that cannot be opened gives an empty string and no error here. For the expected dump this
// shows up later as a difference. Binary mode keeps the line ends as they are in the file, so they
// count in the comparison.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class WindowTree : public defs_test::CfgFolder {};

TEST_F(WindowTree, EveryLoadedValueAsReviewed) {
  const std::string data = std::string(VZK_SOURCE_DIR) + "/client/MSC/VZKMon/windows/tests/data/";
  const std::string cfg = Cfg(Read(data + "window_tree.txt"));
  // The entity's version decides which stored version of HOSTVIEW is loaded; the first line of the
  // dump records the one picked.
  const CTarnCEntity host = defs_test::Entity("2.4");
  def_dump::Dump d;

  CTarnCWndDef w;
  ASSERT_EQ(defs_test::Closed(cfg, [&] { return w.Load(cfg, host, "HOSTVIEW"); }), 1);
  d.Line(0, "window " + w.GetWindowName() + " version " + w.GetVersion());
  d.Line(1, "name " + Q(w.GetName()) + " class " + Q(w.GetClass()) + " obsolete " + std::to_string(w.GetObsolete()));
  d.Line(1, "description " + Q(w.GetDescription()));
  d.Line(1, "icon " + Q(w.GetIcon()));
  d.Line(1, "size " + std::to_string(w.GetWindowWidth()) + " x " + std::to_string(w.GetWindowHeight()) + " interval " +
                std::to_string(w.GetInterval()) + " small mode " + std::to_string(w.GetSmallModeAvailable()));
  d.Line(1, "toolbar " + Q(w.GetActivitiesToolbarType()) + " shown " + std::to_string(w.GetActivitiesToolbarVisible()) +
                " status bar " + std::to_string(w.GetStatusbarVisible()) + " save with workspace " +
                std::to_string(w.GetSaveWithWorkspace()));
  d.Line(1, "save settings " + std::to_string(w.GetSaveSettings()) + " key " + Q(w.GetSavedSettingsKey()));
  // Both sets have to exist, since the pointer is used right below; a missing one ends the test
  // with its key in the message.
  for (const char* key : {"DEFAULT", "NARROW"}) {
    const CTarnCSavedSettingsDef* s = w.GetSavedSettingsMap()->GetSavedSettings(key);
    ASSERT_NE(s, nullptr) << key;
    d.Line(2, "saved settings " + s->GetName() + " interval " + std::to_string(s->GetInterval()) + " toolbar " +
                  std::to_string(s->GetActivitiesToolbarVisible()) + " status bar " +
                  std::to_string(s->GetStatusbarVisible()) + " controls " + Q(s->GetListCtlStruct()) + " has " +
                  std::to_string(s->HasListCtlStruct()));
  }
  d.Line(1, "controls, common part (" + std::to_string(w.GetCtlDefArray()->GetCount()) + ")");
  // The window loads its controls with commonOnly 1, so only the fields that all controls share
  // are dumped here.
  for (int i = 0; i < w.GetCtlDefArray()->GetCount(); ++i) d.Common(2, *w.GetCtlDefArray()->GetAt(i));

  CTarnCCtlDefArray typed;
  // The last argument, commonOnly 0, makes each control load in full, with its procedures and
  // actions. This call takes a version instead of picking one, so it is given the window's.
  ASSERT_EQ(defs_test::Closed(cfg, [&] { return typed.Load(cfg, host, "HOSTVIEW", w.GetVersion(), 0); }), 5);
  d.Line(0, "controls, as each loads itself");
  for (int i = 0; i < typed.GetCount(); ++i) d.Typed(1, *typed.GetAt(i));

  const std::string expected = Read(data + "window_tree.expected");
  if (d.Text() != expected) {
    const std::string actual = std::string(VZK_TEST_BIN_DIR) + "/window_tree.actual";
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the failure names it. To accept an intended change, compare this file with the expected one
    // and carry the difference over.
    std::ofstream(actual) << d.Text();
    ADD_FAILURE() << "the dump differs from window_tree.expected; it is in " << actual;
  }
}

}  // namespace
