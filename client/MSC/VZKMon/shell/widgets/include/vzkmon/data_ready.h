#pragma once
// Data-ready notices posted to their window. A window opens its data objects with notify
// mode 1 through its DataReadyTarget; each notice of a data object (dictionary ready, new
// data, filter changed, status, released) is posted to the window as the session's notify
// message (the console sets 1324, kDataReadyMessage) with the handle as wParam and the event
// as lParam, and the window's handler runs from the event loop: never inside the tick that
// took the agent's message, and never inside another notice handler (a notice that arrives
// while one runs, say in a modal dialog the handler opened, waits until it returned).
//
// Notices to one window keep their order. A notice for a handle closed (through Close) after
// it was posted, or for a window that is gone, is dropped. The handler reads the data
// object's state when it runs.
//
// The target holds only a weak registration of its window (vzk/ui/message.h), so the data
// objects' C context never points at a window that is gone. UI thread only.
#include <QObject>
#include <deque>
#include <functional>

#include "tmsg/data_object.h"

namespace vzkmon {

inline constexpr long kDataReadyMessage = 1324;  // WM_USER + 300

class DataReadyTarget : public QObject {
 public:
  using Handler = std::function<void(HTDATA handle, long event)>;

  // A child of window (it goes with it) that delivers the window's notices to handler. The
  // session's notify message must be message (TDATA_SetNotifyMessage).
  DataReadyTarget(QObject* window, Handler handler, long message = kDataReadyMessage);
  ~DataReadyTarget() override;

  // The window target for TDATA_Open with TDATA_NOTIFY_WINDOW.
  TDATA_TARGET Target() const;
  // TDATA_Open with this target in notify mode 1.
  HTDATA Open(HTSESS s, const char* path, long kind, const char* parms);
  // Drops the notices of h still queued, then TDATA_Close.
  long Close(HTDATA h);

  // Notices queued for the window and not yet handled.
  size_t Pending() const { return queue_.size(); }

 private:
  struct Notice {
    HTDATA handle;
    long event;
  };
  static void Notify(void* context, long message, HTDATA handle, long event);
  void Post(HTDATA handle, long event);
  void Deliver();

  QObject* window_;
  Handler handler_;
  long message_;
  uintptr_t registration_ = 0;
  std::deque<Notice> queue_;  // one posted message for each, in order
  HTDATA closing_ = nullptr;  // notices of a handle being closed are not posted
  int deferred_ = 0;          // messages that came while another handler ran
};

}  // namespace vzkmon
