#pragma once
// The records behind the two kinds of handle numbers. Callers only ever see the numbers.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "qelif.h"
#include "replies.h"
#include "tmsg/queue.h"
#include "tmsg/session.h"
#include "tsl/result.h"

inline constexpr int32_t QEL_HANDLE_CONNECTION = 1;
inline constexpr int32_t QEL_HANDLE_COLLECTION = 2;
inline constexpr int QEL_MAX_COLLECTIONS = 128;  // collections of one connection

struct QEL_COLLSTRUCT;

// One logged-in connection.
struct QEL_CONNSTRUCT {
  HTSESS session = nullptr;
  int32_t timeoutSec = 0;  // every request's time-out: the caller's value, at least 20
  int32_t status = 0;      // 0 after login; negative: lost or refused
  TQEL_CALLBACK callback = nullptr;
  std::array<QEL_COLLSTRUCT*, QEL_MAX_COLLECTIONS> collections{};
};

// One attached collection.
struct QEL_COLLSTRUCT {
  int32_t connection = 0;     // handle number of the connection that attached it
  int32_t address[3] = {};    // the collection's sender triple
  int32_t commandId[2] = {};  // command id of the attach
  TIPC_MSG* dictionaryMessage = nullptr;
  TDICT* dictionary = nullptr;  // inside dictionaryMessage
  TIPC_MSG* resultMessage = nullptr;
  TMSG* resultHeader = nullptr;
  TRESULT* result = nullptr;  // inside resultMessage
  char entityType[64] = {};
  char entityName[64] = {};
  char collectionName[64] = {};
  int32_t intervalSec = 0;
  int32_t released = 0;
  TQEL_CALLBACK callback = nullptr;
  long dictionaryLength = 0;
  qelif::ResultView view;  // the checked blocks of result
  // First row of each case-folded row id of the result, made by the first look-up.
  std::unordered_map<std::string, int32_t> rowIndex;
  bool rowIndexBuilt = false;
  int32_t rowIndexFault = -1;  // a row whose id does not fit its room
};
