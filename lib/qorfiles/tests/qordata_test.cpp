/*
 * Exercises the QOR data file through its C functions and compares the result with file text built
 * by hand, byte for byte. Records move through three marks: an update marks the old line U,
 * appends a P line and then turns the U into D, and a pack later drops what is superseded. Tests
 * write files stopped between these steps and check that readers and pack still agree on one line
 * per name. Others use a second process to hold the lock, to wait during a pack, or to be killed
 * in the middle of its work.
 */
#include "qorfiles/qordata.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lock_holder.h"
#include "qorfiles/qordata_internal.h"
#include "testkit/thread_state.h"
#include "tsl/locks.h"
#include "tsl/status.h"
#include "tsl/tfile.h"

namespace {

// A new file holds exactly this text. Most tests compare the whole file, so a change of a single
// blank in the header written by the library shows up here.
const std::string kHeader =
    "#\n"
    "#  This file contains one line for each known QOR.\n"
    "#  syntax:  \"<status>\",\"<name>\",\"<domain>\",\"<id>\",\"<connect string>\"\n"
    "#  where <status> = P for permanent, D for deleted, or U (internal use only)\n"
    "#\n";

const std::string kBlanks(30, ' ');

// Builds a record line just as the library writes it: Rec('P', "A", "D", 1, "X") gives
// "P","A","D","1","X", 30 blanks and a line end. The status is the character at index 1, which the
// pack test relies on.
std::string Rec(char st, const std::string& name, const std::string& domain, long id,
                const std::string& cs) {
  return std::string("\"") + st + "\",\"" + name + "\",\"" + domain + "\",\"" + std::to_string(id) +
         "\",\"" + cs + "\"" + kBlanks + "\n";
}

// Binary mode keeps line ends as they are in the file. A file that cannot be opened gives an empty
// string and no error.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const std::string& path, const std::string& text) {
  // The temporary stream is destroyed at the end of the statement, so the text is flushed and the
  // file closed before the caller goes on.
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Statuses() {
  std::vector<std::string> out;
  for (const TSL_STATUS& s : tsl::StatusEntries()) out.push_back(s.text);
  return out;
}

// Looks through all entries for an exact match, so a message left by an earlier step would count
// as well. Tests that expect the same message again call TSL_ResetStatus first.
bool HasStatus(const std::string& text) {
  for (const std::string& s : Statuses()) {
    if (s == text) return true;
  }
  return false;
}

// A plain copy of an info object, so results can outlive the library's objects and be compared as
// whole lists.
struct Qor {
  long id;
  std::string name, domain, cs;
  bool operator==(const Qor&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Qor& q) {
  return o << q.id << "/" << q.name << "/" << q.domain << "/" << q.cs;
}

// Takes over the vector and destroys it. A null vector gives an empty list, so a failed read looks
// like a file without QORs; tests that care also check the status texts.
std::vector<Qor> Qors(TVECTOR* v) {
  std::vector<Qor> out;
  if (!v) return out;
  for (TVECTORITER *it = TVECTOR_begin(v), *end = TVECTOR_end(v);; it->next(it)) {
    // The comparison with the end comes before get, so an empty vector is never read. Both
    // iterators are objects of their own and must be destroyed, here before the vector they belong
    // to.
    if (it->equals(it, end)) {
      it->destroy(it);
      end->destroy(end);
      break;
    }
    auto* info = static_cast<TQORINFO*>(it->get(it));
    // The texts are copied into strings here, before the vector is destroyed below.
    out.push_back({TQORINFO_getID(info), TQORINFO_getName(info), TQORINFO_getDomain(info),
                   TQORINFO_getConnectString(info)});
  }
  TVECTOR_destroy(v);
  return out;
}

class QorDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_InitLocks();
    // Clears messages left by an earlier test, which HasStatus would otherwise find.
    TSL_ResetStatus(1);
    char templ[] = "/tmp/tqor_qordata_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    path_ = dir_ + "/qordata.txt";
    // The timeout is set for the whole process and not per TQORDATA, so it is put back both here
    // and in TearDown; a test that shortens it would otherwise affect later ones.
    tqor::SetQorDataLockTimeout(TQORDATA_LOCK_TIMEOUT);
  }
  void TearDown() override {
    if (data_) TQORDATA_destroy(data_);
    tqor::SetQorDataLockTimeout(TQORDATA_LOCK_TIMEOUT);
    std::filesystem::remove_all(dir_);
  }

  // Opens on first use, so a test can write its own file beforehand; the library then finds an
  // existing file and leaves its content alone.
  TQORDATA* Open() {
    if (!data_) data_ = TQORDATA_create(path_.c_str());
    return data_;
  }

  // The caller keeps ownership of the info object after the put and destroys it here whatever the
  // result.
  int Put(long id, const char* name, const char* domain, const char* cs) {
    TQORINFO* info = TQORINFO_create(id, name, domain, cs);
    EXPECT_NE(info, nullptr);
    int rc = TQORDATA_putQorInfo(Open(), info);
    TQORINFO_destroy(info);
    return rc;
  }

  // An empty result means either that the name is unknown or that the read failed, for instance on
  // a lock timeout; the status texts tell which.
  std::optional<Qor> Get(const char* name) {
    TQORINFO* info = TQORDATA_getQorInfo(Open(), name);
    if (!info) return std::nullopt;
    Qor q{TQORINFO_getID(info), TQORINFO_getName(info), TQORINFO_getDomain(info),
          TQORINFO_getConnectString(info)};
    TQORINFO_destroy(info);
    return q;
  }

  // TQORDATA_pack works on a handle that already holds the write lock on the whole file, so the
  // lock is taken first. A failed open or lock gives -1, and the file is not packed.
  int Pack() {
    TFILE* f = TFILE_open_for_locking(path_.c_str(), TFILE_FLAG_TEXT, 1);
    if (!f) return -1;
    int rc = TFILE_write_lock(f, 0, 0) == 0 ? TQORDATA_pack(f, path_.c_str()) : -1;
    TFILE_close(f);
    return rc;
  }

  std::string dir_, path_;
  TQORDATA* data_ = nullptr;
};

TEST_F(QorDataTest, CreateWritesHeaderOnceAndConvertsSlashes) {
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(ReadText(path_), kHeader);
  WriteText(path_, kHeader + Rec('P', "A", "D", 1, "X"));
  // The backslash must lead to the same file as the slash. The record written above proves that
  // opening an existing file does not reset it to the bare header.
  TQORDATA* again = TQORDATA_create((dir_ + "\\qordata.txt").c_str());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(ReadText(path_), kHeader + Rec('P', "A", "D", 1, "X"));
  TQORDATA_destroy(again);
  EXPECT_EQ(TQORDATA_create((dir_ + "/missing/qordata.txt").c_str()), nullptr);
  EXPECT_TRUE(HasStatus("Could not create QOR data file."));
}

TEST_F(QorDataTest, PutAddsUpdatesOrLeavesAlone) {
  const std::string cs1 = "SOCKET,STREAM,CLIENT,HOST1,12204";
  ASSERT_EQ(Put(7, "qor1", "dom", "socket,stream,client,host1,12204"), 0);
  EXPECT_EQ(ReadText(path_), kHeader + Rec('P', "QOR1", "DOM", 7, cs1));

  ASSERT_EQ(Put(7, "QOR1", "DOM", cs1.c_str()), 0);
  EXPECT_EQ(ReadText(path_), kHeader + Rec('P', "QOR1", "DOM", 7, cs1)) << "same values: nothing written";

  // A changed value is not written over the old line: that line stays in place marked D, and the
  // new one is appended. The file grows until a pack.
  ASSERT_EQ(Put(7, "QOR1", "DOM", "SOCKET,STREAM,CLIENT,HOST2,12204"), 0);
  EXPECT_EQ(ReadText(path_), kHeader + Rec('D', "QOR1", "DOM", 7, cs1) +
                                 Rec('P', "QOR1", "DOM", 7, "SOCKET,STREAM,CLIENT,HOST2,12204"));

  // The name alone identifies a QOR: a put in another domain replaces its line.
  ASSERT_EQ(Put(8, "QOR1", "OTHER", "C"), 0);
  // The id and domain also come from the new line, and the list below holds one entry, so the line
  // in DOM no longer counts.
  EXPECT_EQ(Get("qor1"), (Qor{8, "QOR1", "OTHER", "C"}));
  EXPECT_EQ(Qors(TQORDATA_getQorInfoList(Open())), (std::vector<Qor>{{8, "QOR1", "OTHER", "C"}}));
}

TEST_F(QorDataTest, ListsFilterByDomainWithoutCase) {
  ASSERT_EQ(Put(1, "A", "EAST", "C1"), 0);
  ASSERT_EQ(Put(2, "B", "WEST", "C2"), 0);
  ASSERT_EQ(Put(3, "C", "EAST", "C3"), 0);
  EXPECT_EQ(Qors(TQORDATA_getQorInfoListByDomain(Open(), "east")),
            (std::vector<Qor>{{1, "A", "EAST", "C1"}, {3, "C", "EAST", "C3"}}));
  EXPECT_TRUE(Qors(TQORDATA_getQorInfoListByDomain(Open(), "NORTH")).empty());
  EXPECT_EQ(Qors(TQORDATA_getQorInfoList(Open())).size(), 3u);
  EXPECT_FALSE(Get("Z").has_value());
  EXPECT_TRUE(HasStatus("Could not get QOR Info object with name Z."));
}

TEST_F(QorDataTest, UpdateStoppedAfterTheUMarkKeepsTheQor) {
  // A U line with no P line of the same name means that the update stopped before the new line was
  // written, so the old values still hold.
  WriteText(path_, kHeader + Rec('U', "A", "D", 1, "OLD") + Rec('P', "B", "D", 2, "CB"));
  EXPECT_EQ(Get("A"), (Qor{1, "A", "D", "OLD"}));
  EXPECT_EQ(Qors(TQORDATA_getQorInfoList(Open())),
            (std::vector<Qor>{{1, "A", "D", "OLD"}, {2, "B", "D", "CB"}}));
  ASSERT_EQ(TQORDATA_deleteQorInfo(Open(), "B"), 0);  // packs
  // The pack done by the delete also finishes the interrupted update: the U line becomes P again,
  // and the deleted B is gone.
  EXPECT_EQ(ReadText(path_), kHeader + Rec('P', "A", "D", 1, "OLD"));
}

// Once the P line exists it wins over the U line of the same name, wherever the two stand. The QOR
// then appears at the place of its new line, so B is listed before A.
TEST_F(QorDataTest, UpdateStoppedBeforeTheDMarkReadsTheNewLine) {
  WriteText(path_, kHeader + Rec('U', "A", "D", 1, "OLD") + Rec('P', "B", "D", 2, "CB") +
                       Rec('P', "A", "D", 1, "NEW"));
  EXPECT_EQ(Get("A"), (Qor{1, "A", "D", "NEW"}));
  EXPECT_EQ(Qors(TQORDATA_getQorInfoList(Open())),
            (std::vector<Qor>{{2, "B", "D", "CB"}, {1, "A", "D", "NEW"}}));
  ASSERT_EQ(Pack(), 0);
  EXPECT_EQ(ReadText(path_), kHeader + Rec('P', "B", "D", 2, "CB") + Rec('P', "A", "D", 1, "NEW"));
}

TEST_F(QorDataTest, StoppedUpdateThatChangedTheDomainKeepsOnlyTheNewLine) {
  WriteText(path_, kHeader + Rec('U', "A", "OLDDOM", 1, "C") + Rec('P', "A", "NEWDOM", 1, "C"));
  // The U line must not show up here even though its own domain matches: the P line that replaces
  // it is in another domain, so the search for it cannot be limited to the domain asked for.
  EXPECT_TRUE(Qors(TQORDATA_getQorInfoListByDomain(Open(), "OLDDOM")).empty());
  EXPECT_EQ(Qors(TQORDATA_getQorInfoList(Open())), (std::vector<Qor>{{1, "A", "NEWDOM", "C"}}));
  ASSERT_EQ(Pack(), 0);
  EXPECT_EQ(ReadText(path_), kHeader + Rec('P', "A", "NEWDOM", 1, "C"));
}

TEST_F(QorDataTest, DeleteRemovesEveryLineOfTheName) {
  ASSERT_EQ(Put(1, "A", "D", "C1"), 0);
  ASSERT_EQ(Put(2, "B", "D", "C2"), 0);
  ASSERT_EQ(Put(1, "A", "D", "C1B"), 0);  // leaves a D line
  ASSERT_EQ(Put(3, "C", "D", "C3"), 0);
  // At this point A has a D line with C1 and a P line with C1B. Both go, and the lower-case name
  // finds them.
  ASSERT_EQ(TQORDATA_deleteQorInfo(Open(), "a"), 0);
  EXPECT_EQ(ReadText(path_), kHeader + Rec('P', "B", "D", 2, "C2") + Rec('P', "C", "D", 3, "C3"));

  TSL_ResetStatus(1);
  EXPECT_EQ(TQORDATA_deleteQorInfo(Open(), "A"), -1);
  EXPECT_TRUE(HasStatus("Cannot delete entry for QOR A in QOR Data, because it does not exist."));
}

TEST_F(QorDataTest, BadLineIsReportedSkippedAndCommentedOutByPack) {
  const std::string bad = "\"P\",\"X\",\"D\",\"9\"";
  WriteText(path_, kHeader + Rec('P', "A", "D", 1, "C") + bad + "\n" + Rec('P', "B", "D", 2, "C"));
  EXPECT_EQ(Qors(TQORDATA_getQorInfoList(Open())),
            (std::vector<Qor>{{1, "A", "D", "C"}, {2, "B", "D", "C"}}));
  EXPECT_TRUE(HasStatus("Insufficient number of tokens (should be 5 fields)."));
  EXPECT_TRUE(HasStatus("Error reading QOR info on line 7 in QOR Data file."));
  ASSERT_EQ(Pack(), 0);
  const std::string text = ReadText(path_);
  const std::string kept = kHeader + Rec('P', "A", "D", 1, "C") + Rec('P', "B", "D", 2, "C");
  // The readable records come first and the bad line follows them as a comment, so its text is not
  // lost. The part in parentheses is not compared.
  ASSERT_EQ(text.substr(0, kept.size()), kept);
  const std::string comment = text.substr(kept.size());
  EXPECT_EQ(comment.rfind("# (", 0), 0u) << comment;
  EXPECT_NE(comment.find(") invalid line: " + bad + "\n"), std::string::npos) << comment;
  EXPECT_EQ(comment.back(), '\n');
  EXPECT_EQ(comment.find('\n'), comment.size() - 1) << "one comment line";
}

TEST_F(QorDataTest, ParseLineReportsEachFault) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"\"P\",\"A\",\"D\",\"1\"", "Insufficient number of tokens (should be 5 fields)."},
      {"\"X\",\"A\",\"D\",\"1\",\"C\"", "Invalid QOR entry type in field #1."},
      {"\"P\",\"A\",\"D\",\"-1\",\"C\"", "Invalid QOR ID in field #2."},
      {"\"P\",\"A\",\"D\",\"99999999999\",\"C\"", "Invalid QOR ID in field #2."},
      {"\"P\",\"\",\"D\",\"1\",\"C\"", "Invalid QOR name in field #3."},
      {"\"P\",\"A\",\"\",\"1\",\"C\"", "Invalid QOR domain in field #4."},
      {"\"P\",\"A\",\"D\",\"1\",\"\"", "Invalid connect string in field #5."},
      {"P,\"A\",\"D\",\"1\",\"C\"", "Missing begin quote on token."},
      {"\"P\",\"A\",\"D\",\"1\",\"C", "Missing end quote on token."},
      {"\"P\" \"A\",\"D\",\"1\",\"C\"", "No delimiter after token."},
  };
  // Each line differs from a good one in a single point. The ids -1 and 99999999999, which does
  // not fit in 32 bits, get the same message.
  for (const Case& c : cases) {
    TSL_ResetStatus(1);
    long st = -1;
    EXPECT_EQ(TQORDATA_parseLine(c.line, &st), nullptr) << c.line;
    EXPECT_TRUE(HasStatus(c.message)) << c.line;
  }
  long st = -1;
  // Blanks around fields and the line end are ignored, and names are raised to upper case. A line
  // marked D still gives an info object; it is the caller who must look at the status.
  TQORINFO* info = TQORDATA_parseLine("  \"D\" , \"a\\\"b\",\"d\", \"12\" ,\"c\"   \r\n", &st);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(st, TQORDATA_STATUS_D);
  EXPECT_STREQ(TQORINFO_getName(info), "A\\\"B") << "a backslash-quote pair stays in the text";
  EXPECT_EQ(TQORINFO_getID(info), 12);
  TQORINFO_destroy(info);
}

TEST_F(QorDataTest, PutRefusesBadCharactersAndMissingTexts) {
  ASSERT_NE(Open(), nullptr);
  const char* bad[] = {"A\"B", "A\\B", "A\nB", "A\rB"};
  for (const char* b : bad) {
    // Puts each of the four characters in the name, the domain and the connect string in turn, 12
    // puts in all. A quote or line end inside a value would break the line format.
    for (int field = 0; field < 3; ++field) {
      TSL_ResetStatus(1);
      EXPECT_EQ(Put(1, field == 0 ? b : "N", field == 1 ? b : "D", field == 2 ? b : "C"), -1);
      EXPECT_TRUE(HasStatus("One or more QOR Info attributes contain bad characters."));
    }
  }
  TSL_ResetStatus(1);
  EXPECT_EQ(Put(1, "", "D", "C"), -1);
  EXPECT_TRUE(HasStatus("Could not get one or more attributes of QOR Info object."));
  // None of the refused puts left anything behind, not even part of a line.
  EXPECT_EQ(ReadText(path_), kHeader);
}

TEST_F(QorDataTest, FormatCheckLooksAtTheFirstLine) {
  ASSERT_NE(Open(), nullptr);
  int current = -1;
  ASSERT_EQ(TQORDATA_isCurrentFormat(path_.c_str(), &current), 0);
  EXPECT_EQ(current, 1);
  const std::string old = dir_ + "/plain.txt";
  // The record stands on the first line with no header above it, which is what makes the file
  // count as not current.
  WriteText(old, Rec('P', "A", "D", 1, "C"));
  ASSERT_EQ(TQORDATA_isCurrentFormat(old.c_str(), &current), 0);
  EXPECT_EQ(current, 0);
  EXPECT_EQ(TQORDATA_isCurrentFormat((dir_ + "/none").c_str(), &current), -1);
  EXPECT_TRUE(HasStatus("Could not open QOR Data file for version check."));
}

// The old binary file is made by Python's struct module, as a tool outside this code
// would lay it out: "=i32s32s64s3i" is 144 bytes in host byte order.
TEST_F(QorDataTest, ConvertsOldBinaryFile) {
  const std::string old = dir_ + "/QorData";
  const std::string script =
      "import struct,sys\n"
      "f=open(sys.argv[1],'wb')\n"
      "r=lambda i,n,d,c: f.write(struct.pack('=i32s32s64s3i',i,n,d,c,1,2,3))\n"
      "r(5,b'qor5',b'east',b'socket,stream,client,h5,12204')\n"
      "r(-1,b'gone',b'east',b'x')\n"
      "r(6,b'N'*32,b'D'*32,b'C'*64)\n"
      "f.write(b'partial')\n";
  const std::string scriptPath = dir_ + "/make.py";
  WriteText(scriptPath, script);
  // python3 is one of the packages of scripts/setup.sh: a script that does not run is a failure.
  ASSERT_EQ(std::system(("python3 " + scriptPath + " " + old).c_str()), 0) << "the script that writes the old file failed";
  // One record takes 4 + 32 + 32 + 64 + 12 = 144 bytes, and the 7 bytes of "partial" make an
  // incomplete fourth.
  ASSERT_EQ(std::filesystem::file_size(old), 3 * 144 + 7u);

  ASSERT_EQ(TQORDATA_convertOldFile(old.c_str(), path_.c_str()), 0);
  // The record with id -1 and the incomplete tail are left out. The fields of record 6 fill their
  // width with no NUL, so the conversion must stop at 32, 32 and 64 characters and not run into
  // the next field.
  EXPECT_EQ(ReadText(path_), kHeader + Rec('P', "QOR5", "EAST", 5, "SOCKET,STREAM,CLIENT,H5,12204") +
                                 Rec('P', std::string(32, 'N'), std::string(32, 'D'), 6, std::string(64, 'C')));
  EXPECT_EQ(TQORDATA_convertOldFile((dir_ + "/none").c_str(), path_.c_str()), -1);
  EXPECT_TRUE(HasStatus("Could not open old QOR Data file for conversion."));
}

TEST_F(QorDataTest, SecondProcessTimesOutOnTheLock) {
  ASSERT_EQ(Put(1, "A", "D", "C"), 0);
  LockHolder holder;
  // The helper holds the lock for 8 seconds against a timeout of 1, so both calls below must give
  // up while it is still held.
  ASSERT_TRUE(holder.Start(path_, 8000));
  tqor::SetQorDataLockTimeout(1);
  TSL_ResetStatus(1);
  EXPECT_FALSE(Get("A").has_value());
  EXPECT_TRUE(HasStatus("Could not lock QOR Data file for reading."));
  TSL_ResetStatus(1);
  EXPECT_EQ(Put(2, "B", "D", "C"), -1);
  EXPECT_TRUE(HasStatus("Could not lock QOR Data file for put."));
  holder.Stop();
  EXPECT_EQ(ReadText(path_), kHeader + Rec('P', "A", "D", 1, "C"));
}

TEST_F(QorDataTest, SecondProcessWaitsForTheLock) {
  ASSERT_EQ(Put(1, "A", "D", "C"), 0);
  LockHolder holder;
  ASSERT_TRUE(holder.Start(path_, 1500));
  tqor::SetQorDataLockTimeout(20);
  EXPECT_EQ(Put(2, "B", "D", "C"), 0);
  // Status 0 shows that the helper let go of the lock by itself after 1.5 seconds, well within the
  // 20 allowed, and was not ended early.
  EXPECT_EQ(holder.Wait(), 0);
  EXPECT_EQ(Get("B"), (Qor{2, "B", "D", "C"}));
}

// Pack against a model of what it must keep: the readers' view does not change, the
// kept lines keep their order, and every D line, blank line and superseded U line goes.
TEST_F(QorDataTest, PackKeepsWhatReadersSee) {
  std::random_device rd;
  const unsigned seed = rd();
  // The seed is printed with a failure, so the same files can be built again by setting it here.
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 gen(seed);
  const char* names[] = {"A", "B", "C", "D", "E"};
  for (int round = 0; round < 40; ++round) {
    std::string text = kHeader, kept = kHeader;
    std::vector<std::pair<char, std::string>> recs;  // status, name per record line
    std::vector<std::string> lines;
    const int count = 1 + static_cast<int>(gen() % 12);
    for (int i = 0; i < count; ++i) {
      // Kinds 0 to 3 are a blank line, a comment, a D line and a U line; 4 to 6 all give a P line,
      // so live records are the most frequent.
      const int kind = static_cast<int>(gen() % 7);
      const std::string name = names[gen() % 5];
      const std::string cs = "C" + std::to_string(gen() % 1000);
      std::string line;
      if (kind == 0) {
        line = "\n";
      } else if (kind == 1) {
        line = "# note " + std::to_string(i) + "\n";
      } else if (kind == 2) {
        line = Rec('D', name, "DOM", 1, cs);
      } else if (kind == 3) {
        line = Rec('U', name, "DOM", 1, cs);
      } else {
        line = Rec('P', name, "DOM", 1, cs);
        // A sound file has one P line per QOR.
        bool dup = false;
        for (auto& r : recs) dup = dup || (r.first == 'P' && r.second == name);
        if (dup) line = Rec('D', name, "DOM", 1, cs);
      }
      lines.push_back(line);
      text += line;
      // The status is taken from the finished line, because a second P line of a name has been
      // turned into D. Blank lines and comments get an empty name, which matches no record.
      recs.push_back({line[0] == '"' ? line[1] : ' ', line[0] == '"' ? name : ""});
    }
    // The model: which lines a pack keeps, and as what.
    for (size_t i = 0; i < lines.size(); ++i) {
      const char st = recs[i].first;
      if (lines[i] == "\n" || st == 'D') continue;
      if (st == 'U') {
        bool superseded = false;
        for (size_t j = 0; j < lines.size(); ++j) {
          if (recs[j].second != recs[i].second) continue;
          // A P line supersedes the U line from either side, but another U line does so only from
          // below. Of two U lines for A with no P line, the second is kept and becomes P.
          if (recs[j].first == 'P' || (recs[j].first == 'U' && j > i)) superseded = true;
        }
        if (superseded) continue;
        std::string p = lines[i];
        p[1] = 'P';
        kept += p;
        continue;
      }
      // Reached by P lines and by comments, which are kept unchanged in their place.
      kept += lines[i];
    }
    WriteText(path_, text);
    // The object of the last round is dropped, so each round reads its new file through a fresh
    // one.
    if (data_) {
      TQORDATA_destroy(data_);
      data_ = nullptr;
    }
    const std::vector<Qor> before = Qors(TQORDATA_getQorInfoList(Open()));
    ASSERT_EQ(Pack(), 0) << text;
    ASSERT_EQ(ReadText(path_), kept) << "from:\n" << text;
    // The views are compared by name and not by position; the order of the lines is already
    // covered by the comparison of the text.
    std::map<std::string, Qor> b, a;
    for (const Qor& q : before) b[q.name] = q;
    for (const Qor& q : Qors(TQORDATA_getQorInfoList(Open()))) a[q.name] = q;
    ASSERT_EQ(a, b) << text;
  }
}

// A process that waited for the lock while a pack replaced the file works on the new
// file: its update finds the QOR's line where the pack put it, and nothing goes to the
// file that the path no longer names.
TEST_F(QorDataTest, PutWaitingDuringAPackWorksOnThePackedFile) {
  // The pack drops the D line and the blank line in front of B, so B's line moves towards the
  // start. An offset found before the pack would then mark the wrong bytes.
  WriteText(path_, kHeader + Rec('D', "OLD", "D", 9, "X") + Rec('P', "A", "D", 1, "CA") + "\n" +
                       Rec('U', "B", "D", 2, "CB"));
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child closes its copy of the write end; otherwise, if the parent ended early, its read
    // would wait for ever and not see the end of the pipe.
    close(go[1]);
    char c = 0;
    if (read(go[0], &c, 1) != 1) _exit(2);  // the parent holds the lock now
    TQORDATA* d = TQORDATA_create(path_.c_str());
    TQORINFO* info = TQORINFO_create(2, "B", "D", "CB2");
    const int rc = d && info ? TQORDATA_putQorInfo(d, info) : -1;
    // _exit leaves without running the destructors and exit handlers of the test program, which
    // belong to the parent.
    _exit(rc == 0 ? 0 : 1);
  }
  close(go[0]);
  TFILE* f = TFILE_open_for_locking(path_.c_str(), TFILE_FLAG_TEXT, 1);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(TFILE_write_lock(f, 0, 0), 0);
  ASSERT_EQ(write(go[1], "x", 1), 1);
  close(go[1]);
  // The pack runs once the child found the file locked and waits to try again.
  EXPECT_TRUE(testkit::WaitUntilInSleepCall(child, child, 30000));
  EXPECT_EQ(TQORDATA_pack(f, path_.c_str()), 0);
  TFILE_close(f);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The pack had turned B's U line into P; the waiting put then marked that line D and appended
  // the new one.
  EXPECT_EQ(ReadText(path_), kHeader + Rec('P', "A", "D", 1, "CA") + Rec('D', "B", "D", 2, "CB") +
                                 Rec('P', "B", "D", 2, "CB2"));
}

// A process that puts and deletes (every delete packs) is killed at random moments. Each
// time the file must hold whole lines only, and the readers must see the QORs as they
// were before the operation in flight or after it: no QOR lost, none half-written.
TEST_F(QorDataTest, OperationsKilledAtAnyMomentLeaveAWholeFile) {
  std::random_device rd;
  const unsigned seed = rd();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 gen(seed);
  struct Op {
    bool put;
    std::string name, cs;
  };
  using Model = std::map<std::string, std::string>;  // name -> connect string
  // Does to the model what the operation should do to the file. Erasing a name that is not there
  // changes nothing, as with a refused delete.
  auto apply = [](Model& m, const Op& op) {
    if (op.put) {
      m[op.name] = op.cs;
    } else {
      m.erase(op.name);
    }
  };
  // Besides building the model from the file, this fails when a name is listed twice, which the
  // map alone would hide.
  auto view = [&] {
    Model m;
    for (const Qor& q : Qors(TQORDATA_getQorInfoList(Open()))) {
      EXPECT_EQ(m.count(q.name), 0u) << "two lines of " << q.name;
      m[q.name] = q.cs;
    }
    return m;
  };
  // A pack turns an unreadable line into a comment, so a comment that is not one of the header's
  // lines would betray damage done earlier.
  std::vector<std::string> headerLines;
  for (size_t at = 0; at < kHeader.size();) {
    const size_t nl = kHeader.find('\n', at);
    headerLines.push_back(kHeader.substr(at, nl + 1 - at));
    at = nl + 1;
  }
  ASSERT_NE(Open(), nullptr);
  Model model;
  int inFlightSeen = 0;
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<Op> plan;
    for (int i = 0; i < 2000; ++i) {
      // Just six names are used, so updates and deletes often meet an existing record. The connect
      // string is unique, C3_17 for operation 17 of round 3, so an old value cannot pass for a new
      // one.
      const std::string name = "Q" + std::to_string(gen() % 6);
      plan.push_back({gen() % 2 == 0, name, "C" + std::to_string(round) + "_" + std::to_string(i)});
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The file is carried over from round to round, so a child also has to cope with whatever the
    // previous kill left.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      TQORDATA* d = TQORDATA_create(path_.c_str());
      for (const Op& op : plan) {
        TSL_ResetStatus(1);
        int rc = -1;
        if (op.put) {
          TQORINFO* info = TQORINFO_create(1, op.name.c_str(), "DOM", op.cs.c_str());
          rc = TQORDATA_putQorInfo(d, info);
          TQORINFO_destroy(info);
        } else {
          rc = TQORDATA_deleteQorInfo(d, op.name.c_str());
        }
        // One byte is sent after each finished operation, so the number of bytes tells the parent
        // how far the child got.
        const char report = rc == 0 ? '0' : '1';
        if (write(fds[1], &report, 1) != 1) _exit(2);
      }
      _exit(0);
    }
    // The parent must give up its own write end, or the read loop after the kill would never see
    // the end of the pipe.
    close(fds[1]);
    std::string reports;
    char c = 0;
    // Waits until at least one operation is done, so the kill falls into the work and not into the
    // start of the child.
    if (read(fds[0], &c, 1) == 1) reports += c;  // under way
    std::this_thread::sleep_for(std::chrono::microseconds(gen() % 30000));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    char buf[4096];
    // Reports written before the kill stay in the pipe and can still be read.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) reports.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    // The number of reports is used below as the index of the operation in flight, so it must be
    // less than the size of the plan.
    ASSERT_LT(reports.size(), plan.size()) << "killed too late";

    for (size_t i = 0; i < reports.size(); ++i) {
      const Op& op = plan[i];
      // A put must succeed, while a delete must fail exactly when the model has no such name at
      // that point.
      const bool ok = op.put || model.count(op.name) == 1;
      ASSERT_EQ(reports[i], ok ? '0' : '1') << "operation " << i;
      apply(model, op);
    }
    Model after = model;
    // With 37 reports, operations 0 to 36 are certain and plan[37] may or may not have taken
    // effect; it may even be finished with its report unsent.
    apply(after, plan[reports.size()]);

    const std::string text = ReadText(path_);
    ASSERT_FALSE(text.empty());
    // Also needed by the loop below: without a final line end, find would give npos, nl + 1 would
    // wrap to 0 and the loop would start again for ever.
    ASSERT_EQ(text.back(), '\n') << text;
    for (size_t at = 0; at < text.size();) {
      const size_t nl = text.find('\n', at);
      const std::string line = text.substr(at, nl + 1 - at);
      at = nl + 1;
      if (line[0] == '#') {
        EXPECT_NE(std::find(headerLines.begin(), headerLines.end(), line), headerLines.end()) << line;
        continue;
      }
      long st = 0;
      TQORINFO* info = TQORDATA_parseLine(line.c_str(), &st);
      ASSERT_NE(info, nullptr) << "half-written line: " << line;
      TQORINFO_destroy(info);
    }
    const Model seen = view();
    ASSERT_TRUE(seen == model || seen == after) << text;
    // The operation in flight did take effect, so the model must adopt it, or the next round would
    // start from a wrong state. When it changes nothing, both models are equal and it is not
    // counted.
    if (seen != model) {
      model = after;
      ++inFlightSeen;
    }
  }
  // The file is still in working order.
  ASSERT_EQ(Put(1, "LAST", "DOM", "C"), 0);
  model["LAST"] = "C";
  EXPECT_EQ(view(), model);
  // Printed for information and not checked, since it depends on when the kills happened to fall.
  std::printf("operations in flight that had taken effect: %d of 25\n", inFlightSeen);
}

}  // namespace
