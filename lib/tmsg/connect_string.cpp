// Connect-string fields and the words of classes, subclasses and roles.
#include <strings.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "ipc_internal.h"

namespace {

struct Word {
  const char* name;
  long code;
};

constexpr Word kClasses[] = {{"SOCKET", 1}, {"PIPE", 2}, {"SHMEM", 3}};
constexpr Word kSubClasses[] = {
    {"STREAM", 1}, {"DGRAM", 2}, {"INPUT", 3}, {"OUTPUT", 4}, {"DUPLEX", 5}};
// ENUM reads as 1 but 1 writes back as SERVER, so a role name need not survive the round trip.
constexpr Word kRoles[] = {{"SERVER", 1}, {"CLIENT", 2}, {"PEER", 3}, {"ENUM", 1}};

// Ignores case. A null or unknown name gives -1, which no table uses as a code.
template <size_t N>
long FromName(const Word (&table)[N], const char* name) {
  if (name == nullptr) return -1;
  for (const Word& w : table) {
    if (strcasecmp(w.name, name) == 0) return w.code;
  }
  return -1;
}

template <size_t N>
int ToName(const Word (&table)[N], long code, char* buf, long size) {
  for (const Word& w : table) {
    if (w.code != code) continue;
    const size_t len = std::strlen(w.name);
    // The terminator needs a byte too: SOCKET is 6 long, so size must be at least 7. A smaller
    // buffer is left unwritten.
    if (buf == nullptr || size <= static_cast<long>(len)) return -1;
    std::memcpy(buf, w.name, len + 1);
    return 0;
  }
  return -1;
}

bool IsDelimiter(char c) { return c == ',' || c == '\t' || c == ' '; }

}  // namespace

long TIPC_ClassFromName(const char* name) { return FromName(kClasses, name); }
long TIPC_SubClassFromName(const char* name) { return FromName(kSubClasses, name); }
long TIPC_RoleFromName(const char* name) { return FromName(kRoles, name); }
int TIPC_ClassToName(long code, char* buf, long size) { return ToName(kClasses, code, buf, size); }
int TIPC_SubClassToName(long code, char* buf, long size) {
  return ToName(kSubClasses, code, buf, size);
}
int TIPC_RoleToName(long code, char* buf, long size) {
  // ENUM shares code 1 with SERVER; the table finds SERVER first.
  if (code < 1 || code > 3) return -1;
  return ToName(kRoles, code, buf, size);
}

namespace tmsg {

// Counts fields from 1 and takes a run of delimiters as one, so no field is empty: in "a,, b"
// field 2 is "b". A null string or a field past the last gives an empty result, and keep cuts a
// longer field.
std::string ConnectField(const char* s, int field, size_t keep) {
  if (s == nullptr || field < 1) return {};
  int index = 0;
  const char* p = s;
  while (*p != '\0') {
    while (*p != '\0' && IsDelimiter(*p)) ++p;
    // Delimiters at the end of the string do not start another field.
    if (*p == '\0') break;
    const char* start = p;
    while (*p != '\0' && !IsDelimiter(*p)) ++p;
    if (++index == field) {
      return std::string(start, std::min<size_t>(static_cast<size_t>(p - start), keep));
    }
  }
  return {};
}

// Maps errno values to the numbers Winsock gives the matching errors, for example ECONNREFUSED to
// 10061. A value not listed passes through unchanged, so a caller can still see a plain errno.
int WsaCode(int err) {
  switch (err) {
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
    case EAGAIN: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EMSGSIZE: return 10040;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case ENOBUFS: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case EPIPE: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTUNREACH: return 10065;
    default: return err;
  }
}

}  // namespace tmsg
