// The folder browser, the open-file dialog and bringing a window to the front, through the
// user-interface layer's injected dialogs and, without them, Qt's own (offscreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstring>
#include <string>

#include "testkit/eventually.h"
#include "testkit/ui_recorder.h"
#include "tsetup.h"

namespace {

TEST(TsetupBrowseForFolder, AChoiceIsCopiedACancelLeavesTheOutput) {
  testkit::UiRecorder ui;
  ui.folderAnswers = {std::string("/srv/varnosk/data"), std::nullopt, std::string("/srv/varnosk/data")};
  char out[64] = "unchanged";
  EXPECT_EQ(T_BrowseForFolder(nullptr, 1, "Choose the data folder", out, sizeof out), 0);
  EXPECT_STREQ(out, "/srv/varnosk/data");
  std::strcpy(out, "unchanged");
  EXPECT_EQ(T_BrowseForFolder(nullptr, 0, "Choose a file or folder", out, sizeof out), 0);
  EXPECT_STREQ(out, "unchanged");
  char small[8];
  EXPECT_EQ(T_BrowseForFolder(nullptr, 1, "Choose", small, sizeof small), 0);
  EXPECT_STREQ(small, "/srv/va");
  ASSERT_EQ(ui.folderRequests.size(), 3u);
  EXPECT_EQ(ui.folderRequests[0].title, "Choose the data folder");
  EXPECT_FALSE(ui.folderRequests[0].showFiles);
  EXPECT_TRUE(ui.folderRequests[1].showFiles);
}

TEST(TsetupOpenFileDialog, AChoiceFillsPathAndTitleACancelNeither) {
  testkit::UiRecorder ui;
  ui.fileAnswers = {std::string("/srv/varnosk/cfg/vzkscom.cfg"), std::nullopt};
  const char filter[] = "Configuration (*.cfg)\0*.cfg\0All Files (*.*)\0*.*\0";
  char file[64], title[8];
  std::memset(file, 'x', sizeof file);
  std::memset(title, 'x', sizeof title);
  EXPECT_NE(T_OpenFileDialog(nullptr, "/srv/varnosk/cfg", "Open", filter, file, sizeof file, title, sizeof title), 0);
  EXPECT_STREQ(file, "/srv/varnosk/cfg/vzkscom.cfg");
  EXPECT_STREQ(title, "vzkscom");  // cut at its size
  for (size_t i = std::strlen(file); i < sizeof file; ++i) EXPECT_EQ(file[i], '\0');
  ASSERT_EQ(ui.fileRequests.size(), 1u);
  const vzk::ui::FileDialogRequest& r = ui.fileRequests[0];
  EXPECT_EQ(r.title, "Open");
  EXPECT_EQ(r.filter, "Configuration (*.cfg)|*.cfg|All Files (*.*)|*.*||");
  EXPECT_EQ(r.initialFolder, "/srv/varnosk/cfg");
  EXPECT_TRUE(r.mustExist);
  EXPECT_FALSE(r.save);

  std::strcpy(file, "kept");
  std::strcpy(title, "kept");
  EXPECT_EQ(T_OpenFileDialog(nullptr, "/srv", "Open", filter, file, sizeof file, title, sizeof title), 0);
  EXPECT_STREQ(file, "kept");
  EXPECT_STREQ(title, "kept");
}

// What Qt's own dialog was asked for, and the answer given as the user would.
struct SeenDialog {
  QString title, folder;
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  bool dirsOnly = false;
  QStringList filters;
};

void Answer(SeenDialog* seen, const QString& choose) {
  QTimer::singleShot(0, [seen, choose] {
    auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (fd == nullptr) return;
    seen->title = fd->windowTitle();
    seen->folder = fd->directory().absolutePath();
    seen->mode = fd->fileMode();
    seen->dirsOnly = fd->testOption(QFileDialog::ShowDirsOnly);
    seen->filters = fd->nameFilters();
    fd->selectFile(choose);
    static_cast<QDialog*>(fd)->accept();  // as the user's OK would
  });
}

TEST(TsetupDesktopDialogs, QtsDialogsShowWhatWasAskedFor) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("data"));
  const QString notes = dir.filePath("notes.txt");
  {
    QFile f(notes);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("notes\n");
  }
  SeenDialog seen;
  Answer(&seen, notes);
  char file[512] = {}, title[64] = {};
  const char filter[] = "Text (*.txt)\0*.txt\0\0";
  EXPECT_NE(T_OpenFileDialog(nullptr, dir.path().toUtf8().constData(), "Open the notes", filter, file, sizeof file, title,
                             sizeof title),
            0);
  EXPECT_EQ(std::string(file), notes.toStdString());
  EXPECT_STREQ(title, "notes.txt");
  EXPECT_EQ(seen.title, "Open the notes");
  EXPECT_EQ(seen.folder, QDir(dir.path()).absolutePath());
  EXPECT_EQ(seen.mode, QFileDialog::ExistingFile);
  EXPECT_EQ(seen.filters, QStringList{"Text (*.txt)"});

  // Folders only, and with files shown (one may be chosen).
  char out[512] = {};
  SeenDialog folders;
  Answer(&folders, dir.filePath("data"));
  EXPECT_EQ(T_BrowseForFolder(nullptr, 1, "Choose the data folder", out, sizeof out), 0);
  EXPECT_EQ(std::string(out), dir.filePath("data").toStdString());
  EXPECT_EQ(folders.mode, QFileDialog::Directory);
  EXPECT_TRUE(folders.dirsOnly);
  SeenDialog files;
  Answer(&files, notes);
  EXPECT_EQ(T_BrowseForFolder(nullptr, 0, "Choose", out, sizeof out), 0);
  EXPECT_EQ(std::string(out), notes.toStdString());
  EXPECT_FALSE(files.dirsOnly);
}

TEST(TsetupForeground, RaisesAndActivatesTheWindow) {
  QWidget first, second;
  first.setWindowTitle("first");
  second.setWindowTitle("second");
  QWidget* child = new QWidget(&second);
  first.show();
  second.show();
  first.activateWindow();
  ASSERT_TRUE(testkit::Eventually([&] {
    QApplication::processEvents();
    return QApplication::activeWindow() == &first;
  }));
  testkit::UiRecorder ui;
  EXPECT_EQ(T_SetForegroundWindow(child, nullptr, nullptr), 0);  // its window comes to the front
  EXPECT_TRUE(testkit::Eventually([&] {
    QApplication::processEvents();
    return QApplication::activeWindow() == &second;
  }));
  EXPECT_EQ(T_SetForegroundWindow(&first, nullptr, nullptr), 0);
  EXPECT_TRUE(testkit::Eventually([&] {
    QApplication::processEvents();
    return QApplication::activeWindow() == &first;
  }));
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(T_SetForegroundWindow(nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Error 22 on SetForegroundWindow");
  EXPECT_EQ(ui.boxes[0].caption, "T_SetFocus");
}

}  // namespace
