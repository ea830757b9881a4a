#pragma once
// Helpers shared by the files of the message layer.
#include <cstdint>

#include "tmsg/message.h"

namespace tmsg {

inline unsigned char* Bytes(TMSG* m) { return reinterpret_cast<unsigned char*>(m); }
inline const unsigned char* Bytes(const TMSG* m) { return reinterpret_cast<const unsigned char*>(m); }

// Header word i in host order.
int32_t HeaderWord(const TMSG* m, int i);
void SetHeaderWord(TMSG* m, int i, int32_t v);

// Header byte order, bounded by the message's size: only whole words inside it are touched.
void HeaderToNetwork(unsigned char* msg, long size);
void HeaderToHost(unsigned char* msg, long size);

// Layout checks of a message's data by type, reading words in the data's order. False with
// a status entry when a count, offset or length lies outside the data.
bool ValidateData(long type, const unsigned char* data, long length, bool bigEndian);

// The queue's connection, or NULL.
HTIPC QueueConnection(HTMSGQ q);

}  // namespace tmsg
