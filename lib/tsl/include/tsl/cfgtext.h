#pragma once
// Text forms of a configuration database: the load/unload format, the hex BLOB block,
// and the dump and tree print-outs (to standard output).
#include <cstdio>

#include "tsl/cfg.h"

inline constexpr long TSL_CFG_LINE_SIZE = 30001;  // logical line buffer, NUL included
inline constexpr const char* TSL_CFG_DEFAULT_UNLOAD = "CfgUnld.txt";

// blobMode 0: BLOBs into side files BLBnnnnn.BIN; 1: inline hex blocks. key NULL: the
// whole database, else the entries below the key. 0 or -1.
int TSL_CfgUnloadEx(HCFG h, const char* file, long append, long blobMode, long quiet, const char* key);
int TSL_CfgUnload(HCFG h, const char* file);
int TSL_CfgUnloadKey(HCFG h, const char* file, const char* key);
int TSL_CfgUnloadKeyNoPrintfs(HCFG h, const char* file, const char* key);

// Loads a text file (with #include and #delete). 0 at its end, negative when it stopped.
int TSL_CfgLoadEx(HCFG h, const char* file, long quiet);
int TSL_CfgLoad(HCFG h, const char* file);
int TSL_CfgLoadNoPrintfs(HCFG h, const char* file);

// Reads the hex block that follows the current line of file into out (room for
// TSL_CFG_MAXVALUE bytes); lineBuffer holds TSL_CFG_LINE_SIZE bytes. 0 or -1.
int TSL_InputBLOBHex(const char* valueText, long* sizeOut, char* lineBuffer, FILE* file, long quiet,
                     unsigned char* out);
// Writes count bytes as the byte lines of a hex block; 0.
int TSL_OutputBLOBHex(const unsigned char* data, long count, char* lineBuffer, FILE* file, long quiet);

int TSL_CfgDump(HCFG h);
int TSL_CfgTree(HCFG h, const char* path, long depth, long maxDepth);
