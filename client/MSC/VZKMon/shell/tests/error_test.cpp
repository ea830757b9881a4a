// Error objects: their archive form, and error arrays written into a real log file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "shell_fixture.h"
#include "vzkmon/error.h"
#include "vzkmon/program_path.h"

namespace {

using vzkmon_test::TempFolder;

// A newline at the end of the text adds no empty last line, but a blank line inside it is kept, so
// Texts() reports it as malformed.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The texts of log lines "YYYY/MM/DD HH:MM:SS,<name>,1,<text>" (with a check of the head).
std::vector<std::string> Texts(const std::string& log) {
  std::vector<std::string> out;
  for (const std::string& l : Lines(log)) {
    // The date, time and first comma fill indexes 0 to 19, so the name starts at 20. The first
    // comma from there must also begin ",1,", which rules out a name containing a comma.
    const size_t level = l.find(",1,", 20);
    const bool headOk = l.size() > 20 && l[4] == '/' && l[7] == '/' && l[10] == ' ' && l[13] == ':' && l[19] == ',' &&
                        level != std::string::npos && l.find(',', 20) == level;
    EXPECT_TRUE(headOk) << l;
    // A malformed line is kept whole, so the indexes of later lines don't shift.
    out.push_back(headOk ? l.substr(level + 3) : l);
  }
  return out;
}

// The caller gets sole ownership, which passes on to the array when the result is handed to Add or
// SetAtGrow.
std::unique_ptr<CTarnCError> Error(const std::string& location, const std::string& message) {
  auto e = std::make_unique<CTarnCError>();
  EXPECT_EQ(e->Set(location, message), 1);
  return e;
}

TEST(ConsoleError, FieldsAndArchiveForm) {
  CTarnCError e;
  EXPECT_EQ(e.GetLocation(), "");
  EXPECT_EQ(e.GetMessage(), "");
  EXPECT_EQ(e.GetThis(), &e);
  ASSERT_EQ(e.Set("Bind", "no column"), 1);
  vzk::ui::Archive out;
  e.Serialize(out);
  // Each string is a length byte and its characters, without a terminator: 1 + 4 for the location,
  // then 1 + 9 for the message, 15 bytes in all.
  EXPECT_EQ(out.bytes(), (std::vector<uint8_t>{4, 'B', 'i', 'n', 'd', 9, 'n', 'o', ' ', 'c', 'o', 'l', 'u', 'm', 'n'}));
  CTarnCError back;
  vzk::ui::Archive in(out.bytes());
  back.Serialize(in);
  EXPECT_EQ(back.GetMessage(), "no column");
  CTarnCError cut;
  cut.Set("a", "b");
  // Without the last byte, the message still announces 9 characters but only 8 follow. The
  // location could be read in full, yet the failed load must leave the old "a" in place.
  vzk::ui::Archive part(std::vector<uint8_t>(out.bytes().begin(), out.bytes().end() - 1));
  cut.Serialize(part);
  EXPECT_FALSE(part.ok());
  EXPECT_EQ(cut.GetLocation(), "a");
}

class ConsoleErrorLog : public TempFolder {};

TEST_F(ConsoleErrorLog, HeaderAndOneLinePerErrorAppended) {
  const std::string log = Path("vzkmon.log");
  CTarnCErrorArray errors;
  EXPECT_EQ(errors.GetWindowID(), "");
  errors.Add(Error("CTarnCColDefArray::BindColDefArray", "Unable to bind CPU"));
  errors.Add(nullptr);  // an empty slot is skipped
  // The two Add calls fill slots 0 and 1, so growing to index 3 leaves slot 2 empty as well. The
  // count is 4, but only two errors are written.
  errors.SetAtGrow(3, Error("CTarnCWndDef::Load", "Window definition missing"));
  ASSERT_EQ(errors.GetCount(), 4);
  ASSERT_EQ(errors.WriteToLog(log), 1);
  EXPECT_EQ(Texts(ReadFile(log)), (std::vector<std::string>{"Errors - VZKMON",
                                                            "CTarnCColDefArray::BindColDefArray - Unable to bind CPU",
                                                            "CTarnCWndDef::Load - Window definition missing"}));
  // Any header text names window, entity and control; the log is appended to.
  errors.SetEntity("ORA1");
  errors.SetWindowID("CPU");
  errors.SetCtlID("GRID1");
  ASSERT_EQ(errors.WriteToLog(log), 1);
  // Removing the errors leaves the header texts set.
  errors.RemoveAll();
  EXPECT_EQ(errors.GetCount(), 0);
  EXPECT_EQ(errors.GetEntity(), "ORA1");
  CTarnCErrorArray only;
  only.SetCtlID("EDIT2");
  ASSERT_EQ(only.WriteToLog(log), 1);  // no errors: the header alone
  const std::vector<std::string> texts = Texts(ReadFile(log));
  // Three lines from each of the first two writes and one from the last make 7, so the later
  // headers are at indexes 3 and 6.
  ASSERT_EQ(texts.size(), 7u);
  EXPECT_EQ(texts[3], "Errors - CPU <ORA1> - GRID1");
  // Once one header text is set, the empty ones still leave their separators and brackets.
  EXPECT_EQ(texts[6], "Errors -  <> - EDIT2");
  // A log that cannot be opened.
  EXPECT_EQ(errors.WriteToLog(Path("no/such/folder/x.log")), 0);
}

TEST_F(ConsoleErrorLog, RelativeNamesAreTakenFromTheProgramFolder) {
  // The test program lives in tests/ of the build: "..\tests\<name>" is beside it.
  const std::string name = "vzkmon_error_" + std::to_string(getpid()) + ".log";
  // The process id in the name keeps test runs going on at the same time out of each other's log.
  const std::string expected = CTarnProgramFolder() + "/" + name;
  CTarnCErrorArray errors;
  errors.Add(Error("here", "there"));
  ASSERT_EQ(errors.WriteToLog("..\\tests\\" + name), 1);
  const std::string text = ReadFile(expected);
  // Deleted before the comparison, so a mismatch leaves no log in the program folder.
  std::filesystem::remove(expected);
  EXPECT_EQ(Texts(text), (std::vector<std::string>{"Errors - VZKMON", "here - there"}));
}

TEST(ConsoleProgramPath, ResolvesAgainstTheProgramFolder) {
  const std::string folder = CTarnProgramFolder();
  // The folder must come without a trailing slash: for "/b/tests" the last slash is at 2, which is
  // 8 - 6.
  ASSERT_EQ(folder.rfind('/'), folder.size() - std::string("/tests").size()) << folder;
  const std::string build = folder.substr(0, folder.rfind('/'));
  EXPECT_EQ(CTarnResolvePath("..\\cfg\\vzkccom.cfg"), build + "/cfg/vzkccom.cfg");
  EXPECT_EQ(CTarnResolvePath("../log/vzkmon.log"), build + "/log/vzkmon.log");
  // An absolute path is not joined to the program folder, but its ".." is still folded.
  EXPECT_EQ(CTarnResolvePath("/var/x/../y.cfg"), "/var/y.cfg");
  EXPECT_EQ(CTarnResolvePath(""), "");
}

}  // namespace
