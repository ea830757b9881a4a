#pragma once
// The socket-call recorder and player: the outcomes of select(), recvfrom(), time() and
// gettimeofday() are recorded into a ring of samples in a file and answered from it in a
// later run, so that the run repeats exactly.
//
// File: a 20-byte header {next sequence, oldest sequence, creation time, capacity, 1000}
// and capacity slots of 812 bytes, all numbers 32-bit little-endian. The sample with
// sequence s lies in slot (s - 1) mod capacity.
#include <sys/select.h>
#include <sys/socket.h>

#include <cstdint>

struct TFILE;

inline constexpr int TSL_SAMPLE_TEXT_MAX = 64;
inline constexpr int TSL_SAMPLE_ADDR_MAX = 100;
inline constexpr int TSL_SAMPLE_DATA_MAX = 600;
inline constexpr int TSL_RECORDER_PATH_MAX = 1024;
inline constexpr long TSL_RECORDER_HEADER_SIZE = 20;
inline constexpr long TSL_RECORDER_SLOT_SIZE = 812;

struct TSL_SAMPLE {
  int32_t elapsedMs;
  int32_t result;
  int32_t errorNo;
  char text[TSL_SAMPLE_TEXT_MAX + 1];
  int32_t addrLen;
  unsigned char addr[TSL_SAMPLE_ADDR_MAX];
  int32_t dataLen;
  unsigned char data[TSL_SAMPLE_DATA_MAX];
};

struct TSL_RECORDER {
  TFILE* file;
  char path[TSL_RECORDER_PATH_MAX + 1];
  long level;
  int firstSample;  // 1 until a sample was written since the open
  int pending;      // a run of identical select() samples waits to be written
  TSL_SAMPLE run;
  long runCount;
  long runClock;
  long runWall;
};

struct TSL_RECORDER_HEADER {
  int32_t nextSequence;
  int32_t oldestSequence;
  int32_t created;
  int32_t capacity;
  int32_t timeUnit;  // 1000: times are in milliseconds
};

struct TSL_PLAYER {
  TFILE* file;
  char path[TSL_RECORDER_PATH_MAX + 1];
  TSL_RECORDER_HEADER header;
  int32_t current;  // sequence number of the next slot to play
  long played;      // how often that slot was played already
};

inline constexpr int TSL_COMBO_NONE = 0;
inline constexpr int TSL_COMBO_RECORDING = 1;
inline constexpr int TSL_COMBO_PLAYING = 2;

struct TSL_COMBO {
  int mode;
  TSL_RECORDER recorder;
  TSL_PLAYER player;
};

void TSL_ComboInit(TSL_COMBO* combo);
int TSL_ComboOpenRecorder(TSL_COMBO* combo, const char* path, long capacity);
int TSL_ComboOpenPlayer(TSL_COMBO* combo, const char* path);
int TSL_ComboCloseTool(TSL_COMBO* combo);
int TSL_ComboClose(TSL_COMBO* combo);

// Opens an existing file as it is (its capacity wins), or creates it with capacity slots.
TSL_RECORDER* TSL_RecorderOpen(TSL_RECORDER* recorder, const char* path, long capacity);
int TSL_RecorderClose(TSL_RECORDER* recorder);
int TSL_RecorderAddSample(TSL_RECORDER* recorder, const TSL_SAMPLE* sample);
int TSL_RecorderWriteSample(TSL_RECORDER* recorder, const TSL_SAMPLE* sample, long repeatCount,
                            long clockMs, long wallSeconds);
long TSL_RecorderRaiseLevel(TSL_RECORDER* recorder);
long TSL_RecorderLowerLevel(TSL_RECORDER* recorder);

void TSL_SampleClockStart(TSL_SAMPLE* sample);
void TSL_SampleClockStop(TSL_SAMPLE* sample);

TSL_PLAYER* TSL_PlayerOpen(TSL_PLAYER* player, const char* path);
int TSL_PlayerClose(TSL_PLAYER* player);
int TSL_PlayerHasMore(const TSL_PLAYER* player);
// The next sample; past the last one the process ends with exit code 1.
int TSL_PlayerGetSample(TSL_PLAYER* player, TSL_SAMPLE* sample);

// The wrapped calls: with use 0, or a combo in mode 0, they are the system calls.
int SelectSkt(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, struct timeval* timeout,
              int use, TSL_COMBO* combo);
long RecvFromSkt(int socket, void* buffer, long length, int flags, struct sockaddr* from,
                 socklen_t* fromLength, int use, TSL_COMBO* combo);
// time(): the seconds since 1970, also stored in *result when it is given.
long TSL_RecTime(long* result, int use, TSL_COMBO* combo);
// gettimeofday(): seconds and microseconds since 1970 into the two words; 0 or -1.
int TSL_RecGetTimeOfDay(int32_t* secondsAndMicros, int use, TSL_COMBO* combo);
