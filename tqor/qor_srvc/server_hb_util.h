#pragma once
// Small helpers shared by the heartbeat sources.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tqor/server_state.h"

namespace tqor::hb {

int32_t Now();
// The text of a fixed field, up to its size.
std::string Bounded(const char* s, size_t size);
// The words of at most the first `size` bytes of text, split at any of delims.
std::vector<std::string> Words(const char* text, size_t size, const char* delims);
// All of s a decimal number within 32 bits.
bool ParseLong(const std::string& s, long* out);
// The n-th (1-based) comma-separated field of a connect string, blanks trimmed.
std::string ConnectField(const std::string& cs, int n);
// Host (fourth field) and port (fifth field, a number below 65535) of a connect string.
bool HostAndPort(const std::string& cs, std::string* host, long* port);
// The known-QOR entry in use with that id, or NULL.
const TQOR_QORENTRY* KnownQor(HTQOR q, long qorId);
// Texts that a line of the monitor file can hold.
bool SafeText(const std::string& s);
// Both name the same IPv4 address (dotted or resolved).
bool SameHost(const std::string& a, const std::string& b);
std::vector<TQOR_HBPARTNER>& List(HTQOR q, long list);

}  // namespace tqor::hb
