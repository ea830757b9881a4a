// Ending a connection: TQEL_CloseSession and TQEL_Disconnect.
#include <chrono>
#include <memory>
#include <thread>

#include "bad_pointer.h"
#include "connections.h"
#include "export_frame.h"
#include "handle_table.h"
#include "qelif.h"

namespace {

constexpr auto kDrainWait = std::chrono::milliseconds(500);

bool IsCode(const TIPC_MSG* m, intptr_t code) { return reinterpret_cast<intptr_t>(m) == code; }

// Takes and frees what is still queued, until no message comes for half a second; new
// data is read from the connection only while it is sound.
void DrainMessages(QEL_CONNSTRUCT* c) {
  const int refresh = c->status == 0 ? 1 : 0;
  auto quietSince = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - quietSince < kDrainWait) {
    TIPC_MSG* m = TSESS_GetMessage(c->session, TMSGQ_OLDEST, nullptr, 1, refresh, 0);
    if (IsCode(m, -1) || IsCode(m, -2)) return;
    if (m != nullptr) {
      TSESS_FreeMessage(m);
      quietSince = std::chrono::steady_clock::now();
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

int32_t TQEL_CloseSession(QEL_CONNSTRUCT* c) {
  qelif::ResetStatus();
  if (qelif::IsBadPointer(c)) {
    TQEL_SetError(-1, "Invalid connect structure pointer");
    return -1;
  }
  if (c->session == nullptr) return 0;
  for (QEL_COLLSTRUCT*& slot : c->collections) {
    if (slot == nullptr) continue;
    const int32_t handle = qelif::FindHandleNumber(slot);
    if (handle > 0) TQEL_DetachCollection(handle);
    slot = nullptr;
  }
  DrainMessages(c);
  if (c->status == 0) TSESS_Logoff(c->session, static_cast<long>(c->timeoutSec) * 1000);
  TSESS_Free(c->session);
  c->session = nullptr;
  return 0;
}

int32_t TQEL_Disconnect(int32_t connection) {
  qelif::ExportFrame frame("TQEL_Disconnect");
  qelif::Trace("TQEL_Disconnect In - Handle=%ld", static_cast<long>(connection));
  return frame.Out(qelif::Guarded(frame.name(), int32_t{-1}, [&]() -> int32_t {
    QEL_CONNSTRUCT* c = qelif::LookupConnection(connection, "Connect handle", "Invalid connect structure pointer");
    if (c == nullptr) return -1;
    const int32_t rc = TQEL_CloseSession(c);
    qelif::RemoveHandle(connection);
    std::unique_ptr<QEL_CONNSTRUCT> owned(c);
    return rc;
  }));
}
