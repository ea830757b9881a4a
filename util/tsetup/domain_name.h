#pragma once
// The domain or workgroup this host belongs to, the default domain of a new server.
#include <cstddef>
#include <cstdint>

namespace tsetup {

// Writes the host's domain into buffer (at most size bytes, ended by a zero) and returns
// the bytes written with the zero; -1, with the buffer unchanged, when the host belongs to
// no domain.
int32_t T_GetDomainName(char* buffer, size_t size);

}  // namespace tsetup
