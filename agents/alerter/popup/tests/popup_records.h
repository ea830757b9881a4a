#pragma once
// Alert messages as the alerter builds them for its popup (sender and destination its own
// address) and the records that carry them; a pipe pair fed while the popup program serves it.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <chrono>
#include <cstring>
#include <string>

#include "alertpopup/popup_wire.h"
#include "testkit/alert_data.h"
#include "tmsg/message.h"
#include "tmsg/session.h"
#include "tsl/bytes.h"

namespace popuptest {

using testkit::alerts::AlertData;

// The handle of a message of type with data, from and to 7.3.1 (the caller frees it).
inline TIPC_MSG* Message(long type, const std::string& data) {
  const TMSG_TRIPLE own{{7, 3, 1}};
  return TMSG_WrapMessage(
      TMSG_BuildMessage(type, nullptr, nullptr, &own, 1, &own, static_cast<long>(data.size()), data.data()));
}

inline std::string BytesOf(TIPC_MSG* m) {
  const std::string s(reinterpret_cast<const char*>(m->data), static_cast<size_t>(m->size));
  TSESS_FreeMessage(m);
  return s;
}

inline std::string Prefixed(uint32_t length, const std::string& body) {
  std::string r(4, '\0');
  tsl::StoreBE32(r.data(), 0, static_cast<int32_t>(length));
  return r + body;
}

inline std::string Record(long type, const std::string& data) {
  const std::string bytes = BytesOf(Message(type, data));
  return Prefixed(static_cast<uint32_t>(bytes.size()), bytes);
}

using testkit::alerts::kTime;

// The two pipes of a popup program run in this process: records go in at toProgram, the
// answers come out at fromProgram; the program's ends are in and answers.
struct Pipes {
  int in = -1, toProgram = -1, fromProgram = -1, answers = -1;
  Pipes() {
    int a[2], b[2];
    if (pipe2(a, O_CLOEXEC) == 0 && pipe2(b, O_CLOEXEC) == 0) {
      in = a[0];
      toProgram = a[1];
      fromProgram = b[0];
      answers = b[1];
      fcntl(toProgram, F_SETFL, O_NONBLOCK);
      fcntl(fromProgram, F_SETFL, O_NONBLOCK);
    }
  }
  ~Pipes() {
    for (int fd : {in, toProgram, fromProgram, answers})
      if (fd >= 0) close(fd);
  }
  void CloseInput() {
    close(toProgram);
    toProgram = -1;
  }
  // Writes all bytes while the events of the program are served, then takes one answer:
  // the answer byte, or -1 when none came within timeoutMs.
  int Send(const std::string& bytes, long timeoutMs = 30000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t done = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (done < bytes.size()) {
        const ssize_t n = write(toProgram, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += static_cast<size_t>(n);
      }
      QCoreApplication::processEvents();
      unsigned char b = 0;
      if (done == bytes.size() && read(fromProgram, &b, 1) == 1) return b;
      struct pollfd p {fromProgram, POLLIN, 0};
      poll(&p, 1, 5);
    }
    return -1;
  }
  // Serves events until cond holds or timeoutMs passed.
  template <class F>
  bool ServeUntil(F cond, long timeoutMs = 30000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!cond()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      QCoreApplication::processEvents();
      // A window closed by its button is deleted later, which an event loop would do here.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      struct pollfd p {in, POLLIN, 0};
      poll(&p, 1, 5);
    }
    return true;
  }
  int ReadAnswer() {
    unsigned char b = 0;
    return read(fromProgram, &b, 1) == 1 ? b : -1;
  }
};

}  // namespace popuptest
