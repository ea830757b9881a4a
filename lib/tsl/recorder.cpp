#include "tsl/recorder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "tsl/bytes.h"
#include "tsl/tfile.h"

namespace {

constexpr long kLockTimeout = 30;  // seconds
constexpr int32_t kTimeUnit = 1000;
constexpr const char* kNoErrorText = "No error text available";

long ClockMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return long(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int WallSeconds() { return static_cast<int>(std::time(nullptr)); }

// Slot layout.
constexpr size_t kSeq = 0, kFirst = 4, kLevel = 8, kClock = 12, kWall = 16, kRepeat = 20,
                 kElapsed = 24, kResult = 28, kErrno = 32, kText = 36, kTextWidth = 68,
                 kAddrLen = 104, kAddr = 108, kDataLen = 208, kData = 212;

void EncodeHeader(const TSL_RECORDER_HEADER& h, unsigned char* b) {
  tsl::StoreLE32(b, 0, h.nextSequence);
  tsl::StoreLE32(b, 4, h.oldestSequence);
  tsl::StoreLE32(b, 8, h.created);
  tsl::StoreLE32(b, 12, h.capacity);
  tsl::StoreLE32(b, 16, h.timeUnit);
}

TSL_RECORDER_HEADER DecodeHeader(const unsigned char* b) {
  return {tsl::LoadLE32(b), tsl::LoadLE32(b, 4), tsl::LoadLE32(b, 8), tsl::LoadLE32(b, 12), tsl::LoadLE32(b, 16)};
}

bool SampleFits(const TSL_SAMPLE& s) {
  return s.elapsedMs >= 0 && s.addrLen >= 0 && s.addrLen <= TSL_SAMPLE_ADDR_MAX && s.dataLen >= 0 &&
         s.dataLen <= TSL_SAMPLE_DATA_MAX && strnlen(s.text, sizeof s.text) <= size_t(TSL_SAMPLE_TEXT_MAX);
}

void EncodeSlot(unsigned char* b, int32_t seq, int32_t first, int32_t level, int32_t clock,
                int32_t wall, int32_t repeat, const TSL_SAMPLE& s) {
  std::memset(b, 0, TSL_RECORDER_SLOT_SIZE);
  tsl::StoreLE32(b, kSeq, seq);
  tsl::StoreLE32(b, kFirst, first);
  tsl::StoreLE32(b, kLevel, level);
  tsl::StoreLE32(b, kClock, clock);
  tsl::StoreLE32(b, kWall, wall);
  tsl::StoreLE32(b, kRepeat, repeat);
  tsl::StoreLE32(b, kElapsed, s.elapsedMs);
  tsl::StoreLE32(b, kResult, s.result);
  tsl::StoreLE32(b, kErrno, s.errorNo);
  std::memcpy(b + kText, s.text, strnlen(s.text, TSL_SAMPLE_TEXT_MAX));
  tsl::StoreLE32(b, kAddrLen, s.addrLen);
  std::memcpy(b + kAddr, s.addr, size_t(s.addrLen));
  tsl::StoreLE32(b, kDataLen, s.dataLen);
  std::memcpy(b + kData, s.data, size_t(s.dataLen));
}

// False for a slot whose lengths do not fit its fields (a damaged file).
bool DecodeSlot(const unsigned char* b, int32_t& seq, int32_t& repeat, TSL_SAMPLE& s) {
  s = TSL_SAMPLE{};
  seq = tsl::LoadLE32(b, kSeq);
  repeat = tsl::LoadLE32(b, kRepeat);
  s.elapsedMs = tsl::LoadLE32(b, kElapsed);
  s.result = tsl::LoadLE32(b, kResult);
  s.errorNo = tsl::LoadLE32(b, kErrno);
  const size_t textLen = strnlen(reinterpret_cast<const char*>(b + kText), kTextWidth);
  s.addrLen = tsl::LoadLE32(b, kAddrLen);
  s.dataLen = tsl::LoadLE32(b, kDataLen);
  if (textLen > size_t(TSL_SAMPLE_TEXT_MAX) || s.addrLen < 0 || s.addrLen > TSL_SAMPLE_ADDR_MAX ||
      s.dataLen < 0 || s.dataLen > TSL_SAMPLE_DATA_MAX || s.elapsedMs < 0)
    return false;
  std::memcpy(s.text, b + kText, textLen);
  std::memcpy(s.addr, b + kAddr, size_t(s.addrLen));
  std::memcpy(s.data, b + kData, size_t(s.dataLen));
  return true;
}

long SlotOffset(int32_t seq, int32_t capacity) {
  return TSL_RECORDER_HEADER_SIZE + long((int64_t(seq) - 1) % capacity) * TSL_RECORDER_SLOT_SIZE;
}

bool ReadAt(TFILE* f, long offset, void* buf, size_t n) {
  return TFILE_seek(f, offset, 0) == 0 && TFILE_read(f, buf, 1, n) == n;
}

bool WriteAt(TFILE* f, long offset, const void* buf, size_t n) {
  return TFILE_seek(f, offset, 0) == 0 && TFILE_write(f, buf, 1, n) == n;
}

bool SameSample(const TSL_SAMPLE& a, const TSL_SAMPLE& b) {
  return a.elapsedMs == b.elapsedMs && a.result == b.result && a.errorNo == b.errorNo &&
         std::strncmp(a.text, b.text, sizeof a.text) == 0 && a.addrLen == b.addrLen &&
         std::memcmp(a.addr, b.addr, size_t(std::clamp<int32_t>(a.addrLen, 0, TSL_SAMPLE_ADDR_MAX))) == 0 &&
         a.dataLen == b.dataLen &&
         std::memcmp(a.data, b.data, size_t(std::clamp<int32_t>(a.dataLen, 0, TSL_SAMPLE_DATA_MAX))) == 0;
}

void SetData(TSL_SAMPLE& s, const void* data, size_t n) {
  n = std::min(n, size_t(TSL_SAMPLE_DATA_MAX));
  std::memcpy(s.data, data, n);
  s.dataLen = static_cast<int32_t>(n);
}

void SetText(TSL_SAMPLE& s, const char* text) { SetData(s, text, std::strlen(text)); }

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

int Mode(int use, const TSL_COMBO* combo) { return (use && combo) ? combo->mode : TSL_COMBO_NONE; }

void Wait(int32_t ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void Record(TSL_COMBO* combo, const TSL_SAMPLE& s, const char* call) {
  if (TSL_RecorderAddSample(&combo->recorder, &s) != 0)
    std::fprintf(stderr, "%d, ERROR: Could not add recorder sample for %s().\n", WallSeconds(), call);
}

// The next sample, checked to be for the call named; false after saying why.
bool Play(TSL_COMBO* combo, TSL_SAMPLE& s, const char* call, const char* message) {
  if (TSL_PlayerGetSample(&combo->player, &s) != 0) {
    std::fprintf(stderr, "%d, ERROR: Could not get player sample for %s().\n", WallSeconds(), message);
    return false;
  }
  if (!StartsWith(s.text, call)) {
    std::fprintf(stderr, "%d, ERROR: Player sample for %s() has name %s.\n", WallSeconds(), message, s.text);
    return false;
  }
  return true;
}

void FormatSender(const sockaddr_storage& from, char* out, size_t size) {
  char host[INET6_ADDRSTRLEN] = "0.0.0.0";
  int port = 0;
  if (from.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(from);
    inet_ntop(AF_INET, &in.sin_addr, host, sizeof host);
    port = ntohs(in.sin_port);
  } else if (from.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(from);
    inet_ntop(AF_INET6, &in6.sin6_addr, host, sizeof host);
    port = ntohs(in6.sin6_port);
  }
  std::snprintf(out, size, "recvfrom(%s,%d)", host, port);
}

}  // namespace

// Recorder.

TSL_RECORDER* TSL_RecorderOpen(TSL_RECORDER* rec, const char* path, long capacity) {
  if (!rec || !path || capacity <= 0 || capacity > INT32_MAX ||
      strnlen(path, TSL_RECORDER_PATH_MAX + 1) > size_t(TSL_RECORDER_PATH_MAX))
    return nullptr;
  *rec = TSL_RECORDER{};
  std::strcpy(rec->path, path);
  if (TFILE_exists(path)) {
    rec->file = TFILE_open_for_locking(path, TFILE_FLAG_BINARY, kLockTimeout);
    if (!rec->file) return nullptr;
  } else {
    rec->file = TFILE_create_locked(path, TFILE_FLAG_BINARY, kLockTimeout);
    if (!rec->file) return nullptr;
    unsigned char h[TSL_RECORDER_HEADER_SIZE];
    EncodeHeader({1, 1, WallSeconds(), static_cast<int32_t>(capacity), kTimeUnit}, h);
    const bool ok = WriteAt(rec->file, 0, h, sizeof h) && TFILE_flush(rec->file) == 0;
    TFILE_write_unlock(rec->file, 0, 0);
    if (!ok) {
      TFILE_close(rec->file);
      TFILE_remove(path);
      rec->file = nullptr;
      return nullptr;
    }
  }
  rec->firstSample = 1;
  return rec;
}

int TSL_RecorderClose(TSL_RECORDER* rec) {
  if (!rec || !rec->file) return -1;
  int rc = 0;
  if (rec->pending && TSL_RecorderWriteSample(rec, &rec->run, rec->runCount, rec->runClock, rec->runWall) != 0)
    rc = -1;
  rec->pending = 0;
  if (TFILE_close(rec->file) != 0) rc = -1;
  rec->file = nullptr;
  return rc;
}

int TSL_RecorderWriteSample(TSL_RECORDER* rec, const TSL_SAMPLE* sample, long repeatCount,
                            long clockMs, long wallSeconds) {
  if (!rec || !rec->file || !sample || !SampleFits(*sample) || repeatCount <= 0 || repeatCount > INT32_MAX)
    return -1;
  TFILE* f = rec->file;
  if (TFILE_write_lock(f, 0, TSL_RECORDER_HEADER_SIZE) != 0) return -1;
  bool ok = false;
  unsigned char h[TSL_RECORDER_HEADER_SIZE];
  if (ReadAt(f, 0, h, sizeof h)) {
    TSL_RECORDER_HEADER header = DecodeHeader(h);
    if (header.nextSequence > 0 && header.capacity > 0 && header.nextSequence < INT32_MAX) {
      unsigned char slot[TSL_RECORDER_SLOT_SIZE];
      EncodeSlot(slot, header.nextSequence, rec->firstSample ? 1 : 0, static_cast<int32_t>(rec->level),
                 static_cast<int32_t>(clockMs), static_cast<int32_t>(wallSeconds),
                 static_cast<int32_t>(repeatCount), *sample);
      const long offset = SlotOffset(header.nextSequence, header.capacity);
      if (TFILE_write_lock(f, offset, TSL_RECORDER_SLOT_SIZE) == 0) {
        const bool wrote = WriteAt(f, offset, slot, sizeof slot) && TFILE_flush(f) == 0;
        TFILE_write_unlock(f, offset, TSL_RECORDER_SLOT_SIZE);
        if (wrote) {
          if (header.nextSequence > header.capacity) ++header.oldestSequence;
          ++header.nextSequence;
          EncodeHeader(header, h);
          ok = WriteAt(f, 0, h, sizeof h) && TFILE_flush(f) == 0;
          rec->firstSample = 0;
        }
      }
    }
  }
  TFILE_write_unlock(f, 0, TSL_RECORDER_HEADER_SIZE);
  return ok ? 0 : -1;
}

int TSL_RecorderAddSample(TSL_RECORDER* rec, const TSL_SAMPLE* sample) {
  if (!rec || !rec->file || !sample) return -1;
  int rc = 0;
  if (!StartsWith(sample->text, "select")) {
    if (rec->pending && TSL_RecorderWriteSample(rec, &rec->run, rec->runCount, rec->runClock, rec->runWall) != 0)
      rc = -1;
    rec->pending = 0;
    if (TSL_RecorderWriteSample(rec, sample, 1, ClockMs(), WallSeconds()) != 0) rc = -1;
    return rc;
  }
  // Consecutive identical select() outcomes take one slot.
  if (rec->pending && SameSample(rec->run, *sample)) {
    ++rec->runCount;
    return 0;
  }
  if (rec->pending && TSL_RecorderWriteSample(rec, &rec->run, rec->runCount, rec->runClock, rec->runWall) != 0)
    rc = -1;
  rec->pending = 1;
  rec->run = *sample;
  rec->runCount = 1;
  rec->runClock = ClockMs();
  rec->runWall = WallSeconds();
  return rc;
}

long TSL_RecorderRaiseLevel(TSL_RECORDER* rec) {
  if (!rec) return -1;
  return ++rec->level;
}

long TSL_RecorderLowerLevel(TSL_RECORDER* rec) {
  if (!rec) return -1;
  if (rec->level > 0) --rec->level;
  return rec->level;
}

void TSL_SampleClockStart(TSL_SAMPLE* sample) {
  if (sample) sample->elapsedMs = static_cast<int32_t>(ClockMs());
}

void TSL_SampleClockStop(TSL_SAMPLE* sample) {
  if (!sample) return;
  // In unsigned arithmetic, so that a clock that wrapped still gives the right difference.
  const uint32_t now = static_cast<uint32_t>(ClockMs());
  const auto elapsed = static_cast<int32_t>(now - static_cast<uint32_t>(sample->elapsedMs));
  sample->elapsedMs = std::max<int32_t>(0, elapsed);
}

// Player.

TSL_PLAYER* TSL_PlayerOpen(TSL_PLAYER* player, const char* path) {
  if (!player || !path || strnlen(path, TSL_RECORDER_PATH_MAX + 1) > size_t(TSL_RECORDER_PATH_MAX))
    return nullptr;
  *player = TSL_PLAYER{};
  std::strcpy(player->path, path);
  player->file = TFILE_open_for_locking(path, TFILE_FLAG_BINARY, kLockTimeout);
  if (!player->file) return nullptr;
  unsigned char h[TSL_RECORDER_HEADER_SIZE];
  bool ok = TFILE_read_lock(player->file, 0, 0) == 0;
  if (ok) {
    ok = ReadAt(player->file, 0, h, sizeof h);
    const TSL_RECORDER_HEADER header = DecodeHeader(h);
    // A header that does not describe a ring of its capacity is not played.
    ok = ok && header.capacity > 0 && header.oldestSequence >= 1 &&
         header.oldestSequence <= header.nextSequence &&
         int64_t(header.nextSequence) - header.oldestSequence <= header.capacity;
    if (!ok) TFILE_read_unlock(player->file, 0, 0);
    player->header = header;
  }
  if (!ok) {
    TFILE_close(player->file);
    player->file = nullptr;
    return nullptr;
  }
  player->current = player->header.oldestSequence;
  return player;
}

int TSL_PlayerClose(TSL_PLAYER* player) {
  if (!player || !player->file) return -1;
  TFILE_read_unlock(player->file, 0, 0);
  const int rc = TFILE_close(player->file) == 0 ? 0 : -1;
  player->file = nullptr;
  return rc;
}

int TSL_PlayerHasMore(const TSL_PLAYER* player) {
  if (!player || !player->file) return -1;
  return player->current != player->header.nextSequence ? 1 : 0;
}

int TSL_PlayerGetSample(TSL_PLAYER* player, TSL_SAMPLE* sample) {
  if (!player || !player->file || !sample) return -1;
  if (player->current == player->header.nextSequence) {
    std::fputs("DONE: No more playback data.  Exiting.\n", stderr);
    std::exit(1);
  }
  unsigned char slot[TSL_RECORDER_SLOT_SIZE];
  if (!ReadAt(player->file, SlotOffset(player->current, player->header.capacity), slot, sizeof slot))
    return -1;
  int32_t seq = 0, repeat = 0;
  if (!DecodeSlot(slot, seq, repeat, *sample) || seq != player->current) return -1;
  if (++player->played >= std::max<int32_t>(repeat, 1)) {
    player->played = 0;
    ++player->current;
  }
  return 0;
}

// Combo.

void TSL_ComboInit(TSL_COMBO* combo) {
  if (combo) *combo = TSL_COMBO{};
}

int TSL_ComboCloseTool(TSL_COMBO* combo) {
  if (!combo) return -1;
  int rc = 0;
  if (combo->mode == TSL_COMBO_RECORDING) rc = TSL_RecorderClose(&combo->recorder);
  if (combo->mode == TSL_COMBO_PLAYING) rc = TSL_PlayerClose(&combo->player);
  combo->mode = TSL_COMBO_NONE;
  return rc;
}

int TSL_ComboClose(TSL_COMBO* combo) { return TSL_ComboCloseTool(combo); }

int TSL_ComboOpenRecorder(TSL_COMBO* combo, const char* path, long capacity) {
  if (!combo || !path || capacity <= 0) return -1;
  TSL_ComboCloseTool(combo);
  if (!TSL_RecorderOpen(&combo->recorder, path, capacity)) {
    std::fputs("ERROR: Could not open recorder tool of combo.\n", stderr);
    return -1;
  }
  combo->mode = TSL_COMBO_RECORDING;
  return 0;
}

int TSL_ComboOpenPlayer(TSL_COMBO* combo, const char* path) {
  if (!combo || !path) return -1;
  TSL_ComboCloseTool(combo);
  if (!TSL_PlayerOpen(&combo->player, path)) {
    std::fputs("ERROR: Could not open player tool of combo.\n", stderr);
    return -1;
  }
  combo->mode = TSL_COMBO_PLAYING;
  return 0;
}

// Wrapped calls.

int SelectSkt(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, struct timeval* timeout,
              int use, TSL_COMBO* combo) {
  const int mode = Mode(use, combo);
  if (mode == TSL_COMBO_PLAYING) {
    TSL_SAMPLE s;
    if (!Play(combo, s, "select", "select")) return -1;
    Wait(s.elapsedMs);
    if (s.result < 0) errno = s.errorNo;
    return s.result;
  }
  if (nfds < 0 || nfds > FD_SETSIZE) {  // fd_set holds no more
    errno = EINVAL;
    return -1;
  }
  if (mode != TSL_COMBO_RECORDING) return select(nfds, readfds, writefds, exceptfds, timeout);
  TSL_SAMPLE s{};
  TSL_SampleClockStart(&s);
  const int rc = select(nfds, readfds, writefds, exceptfds, timeout);
  const int err = errno;
  TSL_SampleClockStop(&s);
  std::snprintf(s.text, sizeof s.text, "select(%d)", nfds);
  s.result = rc;
  if (rc < 0) {
    s.errorNo = err;
    SetText(s, kNoErrorText);
  }
  Record(combo, s, "select");
  errno = err;
  return rc;
}

long RecvFromSkt(int socket, void* buffer, long length, int flags, struct sockaddr* from,
                 socklen_t* fromLength, int use, TSL_COMBO* combo) {
  if (length < 0 || (length > 0 && !buffer)) {
    errno = EINVAL;
    return -1;
  }
  const int mode = Mode(use, combo);
  if (mode == TSL_COMBO_PLAYING) {
    TSL_SAMPLE s;
    if (!Play(combo, s, "recvfrom", "recvfrom")) return -1;
    Wait(s.elapsedMs);
    if (s.result < 0) {
      errno = s.errorNo;
      return s.result;
    }
    // Never more than the caller's buffer holds; bytes past the 600 kept are zeros.
    const long result = std::min<long>(s.result, length);
    const long kept = std::min<long>(s.dataLen, result);
    if (result > 0) {
      std::memcpy(buffer, s.data, size_t(kept));
      std::memset(static_cast<char*>(buffer) + kept, 0, size_t(result - kept));
    }
    if (from && fromLength) {
      std::memcpy(from, s.addr, std::min<size_t>(size_t(s.addrLen), *fromLength));
      *fromLength = static_cast<socklen_t>(s.addrLen);
    }
    return result;
  }
  if (mode != TSL_COMBO_RECORDING) return recvfrom(socket, buffer, size_t(length), flags, from, fromLength);

  TSL_SAMPLE s{};
  sockaddr_storage sender{};
  socklen_t senderLength = sizeof sender;
  TSL_SampleClockStart(&s);
  const ssize_t rc = recvfrom(socket, buffer, size_t(length), flags, reinterpret_cast<sockaddr*>(&sender),
                              &senderLength);
  const int err = errno;
  TSL_SampleClockStop(&s);
  s.result = static_cast<int32_t>(rc);
  if (rc < 0) {
    s.errorNo = err;
    SetText(s, kNoErrorText);
    sender = sockaddr_storage{};
  } else {
    SetData(s, buffer, size_t(rc));
    s.addrLen = static_cast<int32_t>(std::min<size_t>(senderLength, TSL_SAMPLE_ADDR_MAX));
    std::memcpy(s.addr, &sender, size_t(s.addrLen));
    if (from && fromLength) {
      std::memcpy(from, &sender, std::min<size_t>(senderLength, *fromLength));
      *fromLength = senderLength;
    }
  }
  FormatSender(sender, s.text, sizeof s.text);
  Record(combo, s, "recvfrom");
  errno = err;
  return rc;
}

long TSL_RecTime(long* result, int use, TSL_COMBO* combo) {
  const int mode = Mode(use, combo);
  if (mode == TSL_COMBO_PLAYING) {
    TSL_SAMPLE s;
    if (!Play(combo, s, "time", "time")) return -1;
    if (s.result == -1) {
      errno = s.errorNo;
    } else if (result && s.dataLen == 4) {
      *result = tsl::LoadLE32(s.data);
    }
    return s.result;
  }
  if (mode != TSL_COMBO_RECORDING) {
    const long now = long(std::time(nullptr));
    if (result) *result = now;
    return now;
  }
  TSL_SAMPLE s{};
  TSL_SampleClockStart(&s);
  const long now = long(std::time(nullptr));
  const int err = errno;
  TSL_SampleClockStop(&s);
  std::snprintf(s.text, sizeof s.text, "time(%p)", static_cast<void*>(result));
  s.result = static_cast<int32_t>(now);
  if (now == -1) {
    s.errorNo = err;
    SetText(s, std::strerror(err));
  } else if (result) {
    *result = now;
    unsigned char word[4];
    tsl::StoreLE32(word, 0, static_cast<int32_t>(now));
    SetData(s, word, 4);
  }
  Record(combo, s, "time");
  errno = err;
  return now;
}

int TSL_RecGetTimeOfDay(int32_t* secondsAndMicros, int use, TSL_COMBO* combo) {
  if (!secondsAndMicros) {
    errno = EINVAL;
    return -1;
  }
  const int mode = Mode(use, combo);
  if (mode == TSL_COMBO_PLAYING) {
    TSL_SAMPLE s;
    if (!Play(combo, s, "gettimeofday", "time")) return -1;
    if (s.result == -1) {
      errno = s.errorNo;
    } else if (s.dataLen == 8) {
      secondsAndMicros[0] = tsl::LoadLE32(s.data);
      secondsAndMicros[1] = tsl::LoadLE32(s.data, 4);
    }
    return s.result;
  }
  TSL_SAMPLE s{};
  TSL_SampleClockStart(&s);
  timeval tv{};
  const int rc = gettimeofday(&tv, nullptr);
  const int err = errno;
  TSL_SampleClockStop(&s);
  if (rc == 0) {
    secondsAndMicros[0] = static_cast<int32_t>(tv.tv_sec);
    secondsAndMicros[1] = static_cast<int32_t>(tv.tv_usec);
  }
  if (mode != TSL_COMBO_RECORDING) return rc;
  std::snprintf(s.text, sizeof s.text, "gettimeofday(%p)", static_cast<void*>(secondsAndMicros));
  s.result = rc;
  if (rc != 0) {
    s.errorNo = err;
    SetText(s, std::strerror(err));
  } else {
    unsigned char words[8];
    tsl::StoreLE32(words, 0, secondsAndMicros[0]);
    tsl::StoreLE32(words, 4, secondsAndMicros[1]);
    SetData(s, words, 8);
  }
  Record(combo, s, "time");
  errno = err;
  return rc;
}
