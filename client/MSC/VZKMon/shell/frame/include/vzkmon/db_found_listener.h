#pragma once
// Where a find-databases helper reports that it registered new databases. A helper cannot
// post a window message to the console, so the console listens on a Unix datagram socket
// "vzkmon-<process id>.sock" in its runtime folder (XDG_RUNTIME_DIR, which must be a folder of
// the console's user that no one else may enter) and hands the helper its process id. Each
// datagram holds a database kind in decimal (1 SYBASE, 2 ORACLE, 3 MSSQL), optionally ended by
// a line feed; it is taken only from a process of the console's own user (the kernel's
// credentials of the sender) and becomes WM_TARN_DBFOUND with that kind, posted to the target
// window. Anything else is dropped with a log line. The socket is watched on the thread that
// creates the listener (the console's UI thread); it is removed when the listener goes.
#include <sys/types.h>

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

class CTarnDbFoundListener {
 public:
  using LogFn = std::function<void(const std::string& line)>;

  // target: the window that gets WM_TARN_DBFOUND. log: where dropped notices and failures
  // are told (standard error when empty).
  explicit CTarnDbFoundListener(QObject* target, LogFn log = {});
  ~CTarnDbFoundListener();
  CTarnDbFoundListener(const CTarnDbFoundListener&) = delete;
  CTarnDbFoundListener& operator=(const CTarnDbFoundListener&) = delete;

  // "<runtimeDir>/vzkmon-<id>.sock".
  static std::string SocketPath(const std::string& runtimeDir, long id);

  // Makes and watches the socket of id in runtimeDir (XDG_RUNTIME_DIR when empty). False,
  // with a log line, when there is no such folder, it is not the user's own with mode 0700,
  // or the socket cannot be made.
  bool Listen(long id, const std::string& runtimeDir = "");
  bool IsListening() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }

 private:
  void Close();
  void OnReadable();
  void Log(const std::string& line) const;

  QPointer<QObject> target_;
  LogFn log_;
  int fd_ = -1;
  std::string path_;
  std::unique_ptr<QSocketNotifier> notifier_;
};
