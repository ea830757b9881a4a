// A script file read into the entry that the dialog lists: its text as a text-mode read gives
// it, and what the entry says when the script cannot run.
#include "script_entry.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using clisc::ReadOutcome;
using clisc::ScriptEntry;

class ScriptFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vzk_clisc_entry_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  ScriptEntry Read(const std::string& text) {
    std::ofstream(dir_ / "a.script.sc", std::ios::binary) << text;
    ScriptEntry e;
    EXPECT_EQ(clisc::ParseScriptFile((dir_ / "a.script.sc").string(), "a.script.sc", e, nullptr), ReadOutcome::kRead);
    EXPECT_EQ(e.path, (dir_ / "a.script.sc").string());
    EXPECT_EQ(e.fileName, "a.script.sc");
    return e;
  }
  fs::path dir_;
};

TEST_F(ScriptFile, TheEntrySaysWhatRunsOrWhyNothingCan) {
  const std::string tag = "KESTRAVON_SCRIPT\r\n";
  struct {
    const char* what;
    std::string text;
    bool valid;
    std::string display, command, arguments;
  } cases[] = {
      // CR LF as a text-mode read gives it: the line value keeps no carriage return.
      {"lines ended by CR LF", tag + "COMMAND = run\r\nARGS = -x\r\n", true, "run", "run", "-x"},
      {"a lone CR is a blank of the value", tag + "COMMAND = run\r\r\n", true, "run\r", "run\r", ""},
      {"the description is shown", tag + "DESCRIPTION = Backup\nCOMMAND = run\n", true, "Backup", "run", ""},
      {"no tag", "COMMAND = run\n", false, "Not an application script!", "", ""},
      {"a syntax error", tag + "COMMAND run\n", false, "Syntax Error(Unexpected 'r'): Near 'run\n'.", "", ""},
      {"no command", tag + "CLOSEWINDOW\n", false, "No Command found in script!", "", ""},
      // Cut to the entry's 255 characters, these would name another program or argument.
      {"a command too long", tag + "COMMAND = " + std::string(256, 'c') + "\n", false,
       "COMMAND is longer than 255 characters!", "", ""},
      {"arguments too long", tag + "COMMAND = x\nARGS = " + std::string(256, 'a') + "\n", false,
       "ARGS is longer than 255 characters!", "", ""},
      {"a working folder too long", tag + "COMMAND = x\nWORKINGDIR = /" + std::string(255, 'w') + "\n", false,
       "WORKINGDIR is longer than 255 characters!", "", ""},
      {"a long description is cut for the list", tag + "DESCRIPTION = " + std::string(300, 'd') + "\nCOMMAND = x\n",
       true, std::string(255, 'd'), "x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ScriptEntry e = Read(c.text);
    EXPECT_EQ(e.valid, c.valid);
    EXPECT_EQ(e.display, c.display);
    EXPECT_EQ(e.command, c.command);
    EXPECT_EQ(e.arguments, c.arguments);
  }
  EXPECT_EQ(clisc::ScriptName("a.script.sc"), "a.script");
  EXPECT_EQ(clisc::ScriptName("plain"), "plain");
}

TEST_F(ScriptFile, WhatCannotBeOpenedIsNoScript) {
  ScriptEntry e;
  e.display = "kept";
  int error = 0;
  EXPECT_EQ(clisc::ParseScriptFile((dir_ / "missing.sc").string(), "missing.sc", e, &error), ReadOutcome::kNotOpened);
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(e.display, "kept");
  fs::create_directories(dir_ / "folder.sc");
  EXPECT_EQ(clisc::ParseScriptFile((dir_ / "folder.sc").string(), "folder.sc", e, &error), ReadOutcome::kNotOpened);
  EXPECT_EQ(error, EISDIR);
}

}  // namespace
