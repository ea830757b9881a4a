#pragma once
// The clean-up file "VZKCLNUP.DAT" in the current folder: files that the alerter made or
// expects for its external actions and that must not outlive it, as 256-byte records, each
// one path padded with NULs; a record whose first byte is 0 is free.
// Status locations: module 12, function 480.

inline constexpr const char* TALERTER_CLEANUP_FILE = "VZKCLNUP.DAT";
inline constexpr long TALERTER_CLEANUP_RECORD = 256;

// Deletes every listed file that exists, then the clean-up file. 0, also when there is no
// clean-up file; -1 when it exists but cannot be opened ("Error opening %s").
int TALERTER_PurgeCleanupList();
