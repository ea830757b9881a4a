// Login to a QOR (with the payload method agreement) and logoff; the address book.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string.h>

#include "byte_order.h"
#include "msg_internal.h"
#include "session_internal.h"
#include "tsl/bytes.h"
#include "tsl/profile.h"

using tsess::Bad;
using tsess::Loc;

namespace {

constexpr long kAddressBuffer = 128;

bool Failed(const TIPC_MSG* m, intptr_t code) { return reinterpret_cast<intptr_t>(m) == code; }

std::string ProgramDir() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string p(buf, static_cast<size_t>(n));
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? "." : p.substr(0, slash);
}

// Bounded copy of a login field into its 32 bytes, always terminated.
void CopyField(char* to, const char* from) {
  std::memset(to, 0, TSESS_FIELD);
  std::memcpy(to, from, strnlen(from, TSESS_FIELD - 1));
}

// The connection is given up after a failed step of the login.
int Fail(HTSESS s, int rc) {
  tsess::DropConnection(s);
  return rc;
}

}  // namespace

const char* TSESS_AddressBookFile() {
  static thread_local std::string path;
  const char* env = std::getenv("VZK_MAININI");
  path = env != nullptr && *env != '\0' ? env : ProgramDir() + "/../cfg/VZKMAIN.INI";
  return path.c_str();
}

int TSESS_GetHostAddress(const char* connectName, char** out) {
  if (out == nullptr || connectName == nullptr) {
    TSL_PushStatus(Loc(40, 5), -1, 0, "No Connect name!");
    return -1;
  }
  char value[kAddressBuffer] = {};
  const long got = TSL_GetProfileString("VZK_ADDRESSES", connectName, nullptr, value, kAddressBuffer,
                                        TSESS_AddressBookFile());
  // A name without an entry is the connect string itself, never cut.
  const std::string cs = got > 0 ? std::string(value) : std::string(connectName);
  const size_t size = std::max<size_t>(kAddressBuffer, cs.size() + 1);
  char* buf = static_cast<char*>(std::calloc(1, size));
  if (buf == nullptr) {
    TSL_PushStatus(Loc(40, 10), -1, 0, "Error allocating Address work Buffer!");
    return -1;
  }
  std::memcpy(buf, cs.data(), cs.size());
  *out = buf;
  return 0;
}

int TSESS_Login(HTSESS s, const char* connectName, const TSESS_LOGIN* login, long loginType,
                long timeoutMs) {
  if (Bad(s)) {
    TSL_PushStatus(Loc(20, 10), -1, 0, "Invalid HTSESS handle passed!");
    return -1;
  }
  if (s->loggedIn) {
    TSL_PushStatus(Loc(20, 20), -1, 0, "Still Logged in to %s", s->name.c_str());
    return -1;
  }
  if (connectName == nullptr || *connectName == '\0') {
    TSL_PushStatus(Loc(20, 30), -1, 0, "No Connect name!");
    return -1;
  }
  if (login == nullptr) {
    TSL_PushStatus(Loc(20, 40), -1, 0, "No Security structure passed!");
    return -1;
  }
  if (login->loginId[0] == '\0') {
    TSL_PushStatus(Loc(20, 50), -1, 0, "No LoginID!");
    return -1;
  }
  if (login->password[0] == '\0') {
    TSL_PushStatus(Loc(20, 60), -1, 0, "No Password!");
    return -1;
  }
  const int rc = TSESS_LoginEx(s, connectName, login, loginType, timeoutMs);
  if (rc != 0) TSL_PushStatus(Loc(20, 70), rc, 0, "LoginEx Failed");
  return rc;
}

namespace {

// Agrees the payload method with a QOR on another host; 0 or -1.
int AgreeMethod(HTSESS s, long timeoutMs) {
  char text[128] = {};
  std::snprintf(text, sizeof text, "%ld %ld %s", 1L, static_cast<long>(s->methodRequest),
                s->methodList.c_str());
  TMSG_CMDID id{};
  const TMSG_TRIPLE zero{};
  if (TSESS_SendMessage(s, TMSG_TYPE_CONNECT, &id, &zero, 1, &zero, sizeof text, text, timeoutMs) <= 0) {
    TSL_PushStatus(Loc(25, 55), -1, 0, "Error on SendMessage for E/C!");
    return -1;
  }
  TIPC_MSG* r = TSESS_GetMessage(s, TMSGQ_BY_CMDID, &id, 1, 1, timeoutMs);
  if (r == nullptr || Failed(r, -1) || Failed(r, -2)) {
    TSL_PushStatus(Loc(25, 90), -1, 0, "Did NOT get connect response message!");
    return -1;
  }
  TMSG* m = tsess::Header(r);
  const long type = m != nullptr ? tmsg::HeaderWord(m, 3) : -1;
  if (type != TMSG_TYPE_ENCRYPT) {
    // Any other answer carries no method; reading one from it would pick a method at random.
    TSL_PushStatus(Loc(25, 95), -1, 0, "Received invalid Message type!(%d)", static_cast<int>(type));
    TSESS_FreeMessage(r);
    return -1;
  }
  if (TMSG_ConvertData(m) != 0 || tsess::DataLength(m) < 4) {
    TSL_PushStatus(Loc(25, 95), -1, 0, "Invalid pointer from message!");
    TSESS_FreeMessage(r);
    return -1;
  }
  const int32_t method = tsl::Load32(TMSG_GetDataPtr(m));
  TSESS_FreeMessage(r);
  if (method < 0) {
    TSL_PushStatus(Loc(25, 96), -1, 0, "Qor cannot accomodate encryption pars requested.");
    return -1;
  }
  if (method >= 2) {
    TSL_PushStatus(Loc(25, 96), -1, 0, "EncryptMethodID from qor is too big for me!");
    return -1;
  }
  return TIPC_SetMethod(s->connection, method) == 0 ? 0 : -1;
}

}  // namespace

int TSESS_LoginEx(HTSESS s, const char* connectName, const TSESS_LOGIN* login, long loginType,
                  long timeoutMs) {
  if (Bad(s) || login == nullptr) {
    TSL_PushStatus(Loc(25, 1), -1, 0, "Invalid HTSESS handle passed!");
    return -1;
  }
  char* address = nullptr;
  if (TSESS_GetHostAddress(connectName, &address) != 0) {
    TSL_PushStatus(Loc(25, 10), -1, 0, "Error Getting Qor Address!");
    return -1;
  }
  const std::string connect = address;
  std::free(address);

  // Messages of an earlier connection mean nothing on the new one.
  tsess::DropConnection(s);
  TMSGQ_Reset(s->queue, 1);
  HTIPC h = TIPC_Allocate(connect.c_str());
  if (TIPC_IsBadPointer(h)) {
    TSL_PushStatus(Loc(25, 30), -1, 0, "Error allocating IPC handle!");
    return -1;
  }
  s->connection = h;
  if (TIPC_Open(h) != 0) {
    TSL_PushStatus(Loc(25, 40), -1, 0, "Error opening IPC handle!");
    return Fail(s, -1);
  }
  const int crc = TIPC_Connect(h, nullptr, timeoutMs);
  if (crc != 0) {
    TSL_PushStatus(Loc(25, 50), crc, 0, crc == -2 ? "Connect Timed Out!" : "Error connecting to QOR!");
    return Fail(s, crc);
  }
  s->connectString = connect;
  if (TMSGQ_AttachIPC(s->queue, h) != 0) {
    TSL_PushStatus(Loc(25, 5), -1, 0, "Error attaching message Queue to connection!");
    return Fail(s, -1);
  }
  if (TIPC_IsRemote(h) == 1 && AgreeMethod(s, timeoutMs) != 0) return Fail(s, -1);

  unsigned char record[TMSG_LOGIN_BYTES] = {};
  std::memcpy(record, login->loginId, strnlen(login->loginId, TSESS_FIELD - 1));
  std::memcpy(record + 32, login->password, strnlen(login->password, TSESS_FIELD - 1));
  std::memcpy(record + 64, login->extra, strnlen(login->extra, TSESS_FIELD - 1));
  const long sendType = loginType == TSESS_LOGIN_CLIENT ? long{TMSG_TYPE_LOGIN} : long{TMSG_TYPE_AGENTLOGIN};
  TMSG_CMDID id{};
  const TMSG_TRIPLE zero{};
  const long w = TSESS_SendMessage(s, sendType, &id, &zero, 1, &zero, sizeof record, record, timeoutMs);
  explicit_bzero(record, sizeof record);
  if (w <= 0) {
    TSL_PushStatus(Loc(25, 70), -1, 0, "Error on SendMessage for Login!");
    return Fail(s, -1);
  }

  TIPC_MSG* r = TSESS_GetMessage(s, TMSGQ_BY_CMDID, &id, 1, 1, timeoutMs);
  if (Failed(r, -1)) {
    TSL_PushStatus(Loc(25, 80), -1, 0, "Error on response GetMessage for Login!");
    return Fail(s, -1);
  }
  if (Failed(r, -2)) {
    TSL_PushStatus(Loc(25, 80), -1, 0, "Timeout occurred on response GetMessage for Login!");
    return Fail(s, -1);
  }
  if (r == nullptr) {
    TSL_PushStatus(Loc(25, 90), -2, 0, "Login timed out!");
    return Fail(s, -2);
  }
  TMSG* m = tsess::Header(r);
  TMSG_HEADER hd{};
  TMSG_ReadHeader(m, &hd);
  long expected = -1;  // a login of any other type has no answer to accept
  if (loginType == TSESS_LOGIN_CLIENT) expected = TMSG_TYPE_LOGIN_RTN;
  if (loginType == TSESS_LOGIN_AGENT) expected = TMSG_TYPE_AGENTLOGIN_RTN;
  if (hd.type != expected) {
    TSL_PushStatus(Loc(25, 110), -1, 0, "Received invalid Message type!(%d)", static_cast<int>(hd.type));
    TSESS_FreeMessage(r);
    return Fail(s, -1);
  }
  if (hd.cmdId.session != id.session || hd.cmdId.sequence != id.sequence) {
    TSL_PushStatus(Loc(25, 100), -1, 0, "Invalid cmdID!(%d,%d)(%d,%d)", static_cast<int>(id.session),
                   static_cast<int>(id.sequence), static_cast<int>(hd.cmdId.session),
                   static_cast<int>(hd.cmdId.sequence));
    TSESS_FreeMessage(r);
    return Fail(s, -1);
  }
  if (TMSG_ConvertData(m) != 0 || tsess::DataLength(m) < TMSG_STATUS_BYTES) {
    TSL_PushStatus(Loc(25, 120), -1, 0, "Login was rejected!");
    TSESS_FreeMessage(r);
    return Fail(s, -1);
  }
  const TSL_STATUS entry = tsess::DecodeStatus(TMSG_GetDataPtr(m));
  if (entry.rc != 0) {
    // A QOR that refuses a login for room says why in its answer.
    TSL_PushStatus(Loc(25, 125), -1, 0, "Answer of the QOR: %s", std::string(entry.text, strnlen(entry.text, 127)));
    TSL_PushStatus(Loc(25, 120), -1, 0, "Login was rejected!");
    TSESS_FreeMessage(r);
    return Fail(s, -1);
  }
  TMSG_TRIPLE dest{};
  if (TMSG_GetDestination(m, 0, &dest) == 0) {
    s->own.w[0] = dest.w[0];
    s->own.w[1] = dest.w[1];
  }
  s->own.w[2] = 0;
  s->loggedIn = 1;
  CopyField(s->login.loginId, login->loginId);
  CopyField(s->login.password, login->password);
  CopyField(s->login.extra, login->extra);
  s->loginReply.assign(entry.text, strnlen(entry.text, TSESS_REPLY_MAX));
  s->name.assign(connectName, strnlen(connectName, TSESS_NAME_MAX));
  TSESS_FreeMessage(r);
  return 0;
}

int TSESS_Logoff(HTSESS s, long timeoutMs) {
  if (Bad(s)) {
    TSL_PushStatus(Loc(30, 10), -1, 0, "Invalid HTSESS handle passed!");
    return -1;
  }
  if (!s->loggedIn) TSL_PushStatus(Loc(30, 20), -1, 0, "Not Logged In!");
  const int rc = TSESS_LogoffEx(s, timeoutMs);
  if (rc != 0) TSL_PushStatus(Loc(30, 30), rc, 0, "LogoffEx Failed!");
  return rc;
}

int TSESS_LogoffEx(HTSESS s, long timeoutMs) {
  if (Bad(s)) {
    TSL_PushStatus(Loc(35, 1), -1, 0, "Invalid HTSESS handle passed!");
    return -1;
  }
  const TMSG_TRIPLE to{{s->own.w[0], 0, 0}};
  TMSG_CMDID id{};
  if (TSESS_SendMessage(s, TMSG_TYPE_LOGOFF, &id, &s->own, 1, &to, 0, nullptr, timeoutMs) <= 0) {
    TSL_PushStatus(Loc(35, 10), -1, 0, "Error on SendMessage for Logoff!");
    return -1;
  }
  TIPC_MSG* r = TSESS_GetMessage(s, TMSGQ_BY_CMDID, &id, 1, 1, timeoutMs);
  if (Failed(r, -1)) {
    TSL_PushStatus(Loc(35, 20), -1, 0, "Error on GetMessage for Logoff!");
    return -1;
  }
  if (r == nullptr || Failed(r, -2)) {
    TSL_PushStatus(Loc(35, 30), -2, 0, "Logoff timed out!");
    return -2;
  }
  TMSG* m = tsess::Header(r);
  TMSG_HEADER hd{};
  TMSG_ReadHeader(m, &hd);
  if (hd.type != TMSG_TYPE_LOGOFF_RTN) {
    TSL_PushStatus(Loc(35, 50), -1, 0, "Received invalid Message type!(%d)", static_cast<int>(hd.type));
    TSESS_FreeMessage(r);
    return -1;
  }
  if (hd.cmdId.session != id.session || hd.cmdId.sequence != id.sequence) {
    TSL_PushStatus(Loc(35, 40), -1, 0, "Invalid cmdID!(%d,%d)(%d,%d)", static_cast<int>(id.session),
                   static_cast<int>(id.sequence), static_cast<int>(hd.cmdId.session),
                   static_cast<int>(hd.cmdId.sequence));
    TSESS_FreeMessage(r);
    return -1;
  }
  if (TMSG_ConvertData(m) != 0 || tsess::DataLength(m) < TMSG_STATUS_BYTES ||
      tsess::DecodeStatus(TMSG_GetDataPtr(m)).rc != 0) {
    TSL_PushStatus(Loc(35, 60), -1, 0, "Logoff was rejected!");
    TSESS_FreeMessage(r);
    return -1;
  }
  s->loggedIn = 0;
  s->own.w[0] = 0;
  s->own.w[1] = 0;
  TSESS_FreeMessage(r);
  tsess::DropConnection(s);
  return 0;
}
