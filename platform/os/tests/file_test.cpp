/*
 * Exercises the file layer against real files: reading and writing at offsets, changing the
 * length, the mode of new files, and the share modes that decide whether two handles may be open
 * at once. Each test gets a fresh folder under /tmp from the fixture and makes its one file
 * through Make. The share tests compare the layer with a small model, WindowsGrants, then check
 * what a close releases, that another process is bound too, and that callers' own range locks stay
 * separate.
 */
#include "vzk/os/file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "vzk/os/file_lock.h"

namespace {

using vzk::os::FileAccess;
using vzk::os::FileOpenSpec;
using vzk::os::ShareMode;

class OsFileTest : public ::testing::Test {
 protected:
  // A folder of its own for each test keeps parallel runs from meeting on the same file. The file
  // itself is not made here, so a test can check creation.
  void SetUp() override {
    char tmpl[] = "/tmp/vzk_file_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/f.dat";
  }
  // rmdir removes only an empty folder, so the file goes first; the unlink simply fails when the
  // test has already deleted it.
  void TearDown() override {
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }
  // Uses EXPECT because a function that returns a value cannot use ASSERT. On failure fd is
  // expected to be still -1, which the callers catch with ASSERT_GE.
  int Make() {
    int fd = -1;
    FileOpenSpec s;
    EXPECT_EQ(vzk::os::CreateFileNew(path_.c_str(), s, &fd), 0);
    return fd;
  }
  std::string dir_, path_;
};

TEST_F(OsFileTest, CreateReadWriteSizeSyncTruncate) {
  int fd = Make();
  ASSERT_GE(fd, 0);
  int again = -1;
  // Creating never opens a file that is already there, and the failed call leaves the caller's
  // descriptor variable alone.
  EXPECT_EQ(vzk::os::CreateFileNew(path_.c_str(), FileOpenSpec{}, &again), EEXIST);
  EXPECT_EQ(again, -1);

  const char text[] = "0123456789";
  ASSERT_EQ(vzk::os::WriteAt(fd, text, 10, 100), 0);
  off_t size = 0;
  ASSERT_EQ(vzk::os::FileSize(fd, &size), 0);
  // Ten bytes written at offset 100 end at 110, although nothing was written before them.
  EXPECT_EQ(size, 110);
  char buf[16] = {};
  size_t got = 0;
  ASSERT_EQ(vzk::os::ReadAt(fd, buf, 5, 102, &got), 0);
  EXPECT_EQ(got, 5u);
  // Offset 102 is two bytes into the text, so the read starts at '2'.
  EXPECT_EQ(std::string(buf, 5), "23456");
  // Past the end: a short count, not an error.
  ASSERT_EQ(vzk::os::ReadAt(fd, buf, 16, 105, &got), 0);
  // From 105 only the bytes up to 109 exist: 5 of the 16 asked for.
  EXPECT_EQ(got, 5u);
  ASSERT_EQ(vzk::os::ReadAt(fd, buf, 16, 5000, &got), 0);
  EXPECT_EQ(got, 0u);
  // The hole before offset 100 reads as zeros.
  ASSERT_EQ(vzk::os::ReadAt(fd, buf, 4, 0, &got), 0);
  EXPECT_EQ(std::string(buf, 4), std::string(4, '\0'));
  EXPECT_EQ(vzk::os::SyncFile(fd), 0);
  EXPECT_EQ(vzk::os::TruncateFile(fd, 50), 0);
  ASSERT_EQ(vzk::os::FileSize(fd, &size), 0);
  EXPECT_EQ(size, 50);
  EXPECT_EQ(vzk::os::CloseFile(fd), 0);
  // Nothing is opened between the two closes, so the number cannot have been given to another file
  // and the second close must fail.
  EXPECT_EQ(vzk::os::CloseFile(fd), EBADF);

  EXPECT_TRUE(vzk::os::FileExists(path_.c_str()));
  EXPECT_EQ(vzk::os::DeleteFile(path_.c_str()), 0);
  EXPECT_FALSE(vzk::os::FileExists(path_.c_str()));
  EXPECT_EQ(vzk::os::OpenFileExisting(path_.c_str(), FileOpenSpec{}, &fd), ENOENT);
}

TEST_F(OsFileTest, RoomAndGrowth) {
  int fd = Make();
  ASSERT_GE(fd, 0);
  const std::string junk(100, 'J');
  ASSERT_EQ(vzk::os::WriteAt(fd, junk.data(), junk.size(), 0), 0);
  off_t size = 0;
  // Zeroed room: over the file's own bytes and on past its end.
  ASSERT_EQ(vzk::os::ReserveZeroed(fd, 40, 200), 0);
  ASSERT_EQ(vzk::os::FileSize(fd, &size), 0);
  // The zeroed range starts at 40 and is 200 long, so it ends at 240: it overwrites the last 60 of
  // the 100 J's and adds 140 bytes.
  EXPECT_EQ(size, 240);
  char buf[240];
  size_t got = 0;
  ASSERT_EQ(vzk::os::ReadAt(fd, buf, sizeof buf, 0, &got), 0);
  ASSERT_EQ(got, sizeof buf);
  EXPECT_EQ(std::string(buf, 40), std::string(40, 'J'));
  EXPECT_EQ(std::string(buf + 40, 200), std::string(200, '\0'));
  // Room alone leaves the length; growing never shortens.
  int rc = vzk::os::ReserveRoom(fd, 240, 1 << 20);
  // Reserving room depends on the file system, so a plain "not supported" passes as well; the
  // length must be unchanged either way.
  EXPECT_TRUE(rc == 0 || rc == EOPNOTSUPP) << rc;
  ASSERT_EQ(vzk::os::FileSize(fd, &size), 0);
  EXPECT_EQ(size, 240);
  EXPECT_EQ(vzk::os::GrowFile(fd, 5000), 0);
  // 100 is below the present 5000, so this must succeed without doing anything.
  EXPECT_EQ(vzk::os::GrowFile(fd, 100), 0);
  ASSERT_EQ(vzk::os::FileSize(fd, &size), 0);
  EXPECT_EQ(size, 5000);
  ASSERT_EQ(vzk::os::ReadAt(fd, buf, 16, 4000, &got), 0);
  // The string is built from got, so a short read fails here too and not only wrong bytes.
  EXPECT_EQ(std::string(buf, got), std::string(16, '\0'));
  EXPECT_EQ(vzk::os::CloseFile(fd), 0);
}

TEST_F(OsFileTest, CreatedWithPrivateMode) {
  int fd = Make();
  ASSERT_GE(fd, 0);
  struct stat st;
  ASSERT_EQ(fstat(fd, &st), 0);
  // The mask drops the file type bits that st_mode also holds and leaves the permissions: read and
  // write for the owner, nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  vzk::os::CloseFile(fd);
}

// What the system whose share modes we keep grants: a second open succeeds when its
// access is among what the first shares and the first's access is among what it shares.
bool WindowsGrants(const FileOpenSpec& a, const FileOpenSpec& b) {
  // Whether a holder with share mode m lets others read, or with write set, lets them write.
  auto shares = [](ShareMode m, bool write) {
    if (m == ShareMode::Exclusive) return false;
    if (m == ShareMode::SharedReadOnly) return !write;
    return true;
  };
  // Every opener reads, and a ReadWrite one writes as well, so the holder must share both. A
  // SharedReadOnly holder therefore turns away a ReadWrite opener but admits a Read one.
  auto fits = [&](const FileOpenSpec& opener, const FileOpenSpec& holder) {
    bool w = opener.access == FileAccess::ReadWrite;
    return shares(holder.share, false) && (!w || shares(holder.share, true));
  };
  // Both directions count. With a ReadWrite and Shared, and b Read and SharedReadOnly, b fits a,
  // but a's writing is not shared by b, so the pair is refused.
  return fits(b, a) && fits(a, b);
}

TEST_F(OsFileTest, ShareModesOfTwoHandlesInOneProcess) {
  vzk::os::CloseFile(Make());
  const ShareMode modes[] = {ShareMode::Exclusive, ShareMode::Shared, ShareMode::SharedReadOnly};
  const FileAccess accesses[] = {FileAccess::Read, FileAccess::ReadWrite};
  // Three modes by two accesses for each handle give 36 ordered pairs; the order matters because
  // the layer sees the second open only after the first holds its share.
  for (ShareMode m1 : modes)
    for (FileAccess a1 : accesses)
      for (ShareMode m2 : modes)
        for (FileAccess a2 : accesses) {
          FileOpenSpec s1{a1, m1}, s2{a2, m2};
          SCOPED_TRACE(std::string("first ") + char(m1) + std::to_string(int(a1)) + " second " +
                       char(m2) + std::to_string(int(a2)));
          int f1 = -1, f2 = -1;
          ASSERT_EQ(vzk::os::OpenFileExisting(path_.c_str(), s1, &f1), 0);
          int rc = vzk::os::OpenFileExisting(path_.c_str(), s2, &f2);
          EXPECT_EQ(rc, WindowsGrants(s1, s2) ? 0 : EBUSY);
          // The descriptor must be set exactly when the open succeeds, so a refused open leaves
          // nothing to close.
          EXPECT_EQ(rc == 0, f2 >= 0);
          if (f2 >= 0) vzk::os::CloseFile(f2);
          // Both handles must be gone before the next round, or its first open would be refused by
          // a leftover share.
          vzk::os::CloseFile(f1);
        }
}

// Traditional POSIX record locks of a process are all dropped when it closes any descriptor of the
// file. This test makes sure that a share does not vanish that way.
TEST_F(OsFileTest, CloseReleasesShareAndOtherHandleKeepsIt) {
  vzk::os::CloseFile(Make());
  FileOpenSpec shared{FileAccess::ReadWrite, ShareMode::Shared};
  FileOpenSpec excl{FileAccess::ReadWrite, ShareMode::Exclusive};
  int a = -1, b = -1, c = -1;
  ASSERT_EQ(vzk::os::OpenFileExisting(path_.c_str(), shared, &a), 0);
  ASSERT_EQ(vzk::os::OpenFileExisting(path_.c_str(), shared, &b), 0);
  vzk::os::CloseFile(a);
  // b still holds its share bytes although another descriptor of the file closed.
  EXPECT_EQ(vzk::os::OpenFileExisting(path_.c_str(), excl, &c), EBUSY);
  vzk::os::CloseFile(b);
  // With the last shared handle closed, the same exclusive open that was just refused must
  // succeed.
  EXPECT_EQ(vzk::os::OpenFileExisting(path_.c_str(), excl, &c), 0);
  vzk::os::CloseFile(c);
}

TEST_F(OsFileTest, ShareModesAcrossProcesses) {
  vzk::os::CloseFile(Make());
  int fd = -1;
  ASSERT_EQ(vzk::os::OpenFileExisting(path_.c_str(), {FileAccess::ReadWrite, ShareMode::SharedReadOnly}, &fd), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The child makes its own opens and reports through its exit code, since a failed expectation
  // there would not reach the parent's results. _exit keeps it from running the exit handlers
  // copied from the test program.
  if (pid == 0) {
    int r = -1, w = -1;
    int rr = vzk::os::OpenFileExisting(path_.c_str(), {FileAccess::Read, ShareMode::Shared}, &r);
    // r shares everything, so it does not stand in the way; the refusal comes from the parent's
    // handle, which shares reading only.
    int rw = vzk::os::OpenFileExisting(path_.c_str(), {FileAccess::ReadWrite, ShareMode::Shared}, &w);
    _exit(rr == 0 && rw == EBUSY ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  vzk::os::CloseFile(fd);
}

TEST_F(OsFileTest, ShareBytesAreApartFromCallersLocks) {
  vzk::os::CloseFile(Make());
  FileOpenSpec s{FileAccess::ReadWrite, ShareMode::Shared, 981};
  int a = -1, b = -1;
  ASSERT_EQ(vzk::os::OpenFileExisting(path_.c_str(), s, &a), 0);
  ASSERT_EQ(vzk::os::OpenFileExisting(path_.c_str(), s, &b), 0);
  // A caller's exclusive lock on a byte outside the share area is untouched by them.
  EXPECT_EQ(vzk::os::TryLockRange(a, vzk::os::LockKind::Write, 771, 1), 0);
  // Both handles belong to this process, yet the second is refused: the lock belongs to the
  // handle, not to the process.
  EXPECT_EQ(vzk::os::TryLockRange(b, vzk::os::LockKind::Write, 771, 1), EAGAIN);
  vzk::os::CloseFile(a);
  vzk::os::CloseFile(b);
}

}  // namespace
