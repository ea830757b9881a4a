// The program's handling of what the setup library answers, with a stand-in library in the
// bin folder: each export it lacks, each negative page result, the failed readings of the
// stored settings, and the ways of the mail set-up's state machine as the calls it makes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "main_frame.h"
#include "setup_ids.h"
#include "testkit/host_tools.h"
#include "testkit/ui_recorder.h"

namespace {

namespace fs = std::filesystem;

std::string Stub(const std::string& omit) {
  return std::string(VZK_TEST_BIN_DIR) + "/vzksetup_stubs/libvzksetup_stub_" + omit + ".so";
}

class VzkSetupStub : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_.path() + "/bin");
    fs::create_directories(dir_.path() + "/cfg");
    log_ = dir_.path() + "/calls";
    setenv("VZKSETUP_STUB_LOG", log_.c_str(), 1);
  }
  void TearDown() override {
    for (const char* v : {"VZKSETUP_STUB_LOG", "VZKSETUP_STUB", "VZKSETUP_STUB_ENABLED"}) unsetenv(v);
  }
  // Runs the command with the stand-in lacking `omit` (NONE: whole); the boxes shown.
  std::vector<std::string> Run(uint32_t command, const std::string& omit = "NONE") {
    const std::string lib = dir_.path() + "/bin/libtsetup.so";
    fs::remove(lib);
    fs::remove(log_);
    fs::create_symlink(Stub(omit), lib);
    vzksetup::CTarnSetupApp app;
    EXPECT_TRUE(app.InitInstance(dir_.path() + "/bin"));
    testkit::UiRecorder ui;
    EXPECT_TRUE(app.Frame()->RouteCommand(command));
    app.Frame()->close();
    std::vector<std::string> texts;
    for (const auto& b : ui.boxes) texts.push_back(b.text);
    return texts;
  }
  // The exports called, in order, as one line.
  std::string Calls() {
    std::istringstream in(testkit::ReadWholeFile(log_));
    std::string out, line;
    while (std::getline(in, line)) out += (out.empty() ? "" : " ") + line.substr(2);
    return out;
  }
  testkit::TempDir dir_{"vzksetup_stub"};
  std::string log_;
};

TEST_F(VzkSetupStub, EachMissingExportIsNamedAndNothingElseRuns) {
  struct Case {
    const char* omit;
    uint32_t command;
    const char* what;
  };
  const std::vector<Case> cases = {
      {"T_GetQorInfo", vzksetup::kIdConfigureServer, "server"},
      {"T_SetQorInfo", vzksetup::kIdConfigureServer, "server"},
      {"T_MapiInit", vzksetup::kIdConfigureMail, "mail"},
      {"T_WindowsMessagingInstalled", vzksetup::kIdConfigureMail, "mail"},
      {"T_MailIntro", vzksetup::kIdConfigureMail, "mail"},
      {"T_MailProfile", vzksetup::kIdConfigureMail, "mail"},
      {"T_MailAdmin", vzksetup::kIdConfigureMail, "mail"},
      {"T_SaveMapiInfo", vzksetup::kIdConfigureMail, "mail"},
      {"T_CfgMailEnabled", vzksetup::kIdConfigureMail, "mail"},
      {"T_CfgMailProfile", vzksetup::kIdConfigureMail, "mail"},
      {"T_CfgMailAdmin", vzksetup::kIdConfigureMail, "mail"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> boxes = Run(c.command, c.omit);
    ASSERT_EQ(boxes.size(), 1u) << c.omit;
    EXPECT_EQ(boxes[0], std::string("Unable to configure ") + c.what + " ...\nerror retrieving address for " + c.omit +
                            "!");
    EXPECT_EQ(Calls(), "") << c.omit;
  }
}

TEST_F(VzkSetupStub, NegativeResultsEndTheCommandWithTheirMessages) {
  struct Case {
    const char* spec;
    uint32_t command;
    std::vector<std::string> boxes;
    const char* calls;
  };
  const std::string mail = "Unable to configure mail ...\nerror within ";
  const std::vector<Case> cases = {
      {"T_SetQorInfo=-1", vzksetup::kIdConfigureServer, {"Unable to configure server ...\nerror within T_SetQorInfo!"},
       "GetQorInfo SetQorInfo"},
      {"T_GetQorInfo=2", vzksetup::kIdConfigureServer, {}, "GetQorInfo"},
      {"T_GetQorInfo=12", vzksetup::kIdConfigureServer, {}, "GetQorInfo"},
      {"T_MapiInit=-1", vzksetup::kIdConfigureMail, {mail + "T_MapiInit!"}, "MapiInit"},
      {"T_WindowsMessagingInstalled=-1", vzksetup::kIdConfigureMail, {mail + "T_WindowsMessagingInstalled!"},
       "MapiInit CfgMailEnabled CfgMailProfile CfgMailAdmin WindowsMessagingInstalled"},
      {"T_MailIntro=-1", vzksetup::kIdConfigureMail, {mail + "T_MailIntro!"},
       "MapiInit CfgMailEnabled CfgMailProfile CfgMailAdmin WindowsMessagingInstalled MailIntro"},
      {"T_MailAdmin=-1", vzksetup::kIdConfigureMail, {mail + "T_MailAdmin!"},
       "MapiInit CfgMailEnabled CfgMailProfile CfgMailAdmin WindowsMessagingInstalled MailIntro MailAdmin"},
      {"T_MailProfile=-1", vzksetup::kIdConfigureMail, {mail + "T_MailProfile!"},
       "MapiInit CfgMailEnabled CfgMailProfile CfgMailAdmin WindowsMessagingInstalled MailIntro MailAdmin "
       "MailProfile"},
      {"T_SaveMapiInfo=-1", vzksetup::kIdConfigureMail, {mail + "T_SaveMapiInfo!"},
       "MapiInit CfgMailEnabled CfgMailProfile CfgMailAdmin WindowsMessagingInstalled MailIntro MailAdmin "
       "MailProfile SaveMapiInfo"},
      // Failed readings are reported and the pages still run.
      {"T_CfgMailEnabled=-1;T_CfgMailProfile=-1;T_CfgMailAdmin=-1;T_MailIntro=2", vzksetup::kIdConfigureMail,
       {"Error retrieving 'Enabled' ... initializing to 'Not Enabled'!",
        "Error retrieving 'Profile / Password' ... initializing to NULL!",
        "Error retrieving 'Admin / Password' ... initializing to NULL!"},
       "MapiInit CfgMailEnabled CfgMailProfile CfgMailAdmin WindowsMessagingInstalled MailIntro"},
  };
  setenv("VZKSETUP_STUB_ENABLED", "1", 1);
  for (const Case& c : cases) {
    setenv("VZKSETUP_STUB", c.spec, 1);
    EXPECT_EQ(Run(c.command), c.boxes) << c.spec;
    EXPECT_EQ(Calls(), c.calls) << c.spec;
  }
}

TEST_F(VzkSetupStub, TheStateMachineGoesBackAndOnThroughThePages) {
  struct Case {
    const char* spec;
    bool enabled;
    const char* pages;  // the calls after the readings
  };
  const std::vector<Case> cases = {
      // Back on the introduction page ends without saving; Cancel too.
      {"T_MailIntro=12", true, "WindowsMessagingInstalled MailIntro"},
      {"T_WindowsMessagingInstalled=12", true, "WindowsMessagingInstalled"},
      // "No" saves at once.
      {"T_MailIntro=0", false, "WindowsMessagingInstalled MailIntro SaveMapiInfo"},
      // Yes, Back on the administrator page to the introduction page, Back there.
      {"T_MailIntro=0,12;T_MailAdmin=12", true, "WindowsMessagingInstalled MailIntro MailAdmin MailIntro"},
      // Back on the profile page to the administrator page, then on to saving.
      {"T_MailAdmin=0;T_MailProfile=12,0", true,
       "WindowsMessagingInstalled MailIntro MailAdmin MailProfile MailAdmin MailProfile SaveMapiInfo"},
      {"T_MailProfile=2", true, "WindowsMessagingInstalled MailIntro MailAdmin MailProfile"},
  };
  for (const Case& c : cases) {
    setenv("VZKSETUP_STUB", c.spec, 1);
    setenv("VZKSETUP_STUB_ENABLED", c.enabled ? "1" : "0", 1);
    EXPECT_TRUE(Run(vzksetup::kIdConfigureMail).empty()) << c.spec;
    EXPECT_EQ(Calls(), std::string("MapiInit CfgMailEnabled CfgMailProfile CfgMailAdmin ") + c.pages) << c.spec;
  }
}

}  // namespace
