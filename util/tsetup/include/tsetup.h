/*
 * tsetup: the setup support library, libtsetup.so. Plain C functions that the server setup
 * program loads at run time and that installation scripts bind by name: wizard pages,
 * server identity, and configuration-database wrappers that report failures in message
 * boxes (title "TSETUP.DLL") instead of the status stack.
 *
 * The functions are declared in the order of the library's export table; the number in
 * each comment is the function's place in that table. Every number of this interface is a
 * 32-bit signed integer (int32_t) whatever the width of "long" on the host.
 *
 * Windows are the host toolkit's widgets: an owner window is a QWidget* of the Qt
 * application running in the calling process, or NULL. A page called by a program without
 * a Qt application runs one for as long as the page is shown.
 *
 * Page results: 0 the user pressed "&Next >" and the values were accepted, 2 "Cancel",
 * 12 "< &Back"; -1 a missing argument, or the page could not be shown. Only for 0 are the
 * caller's out arguments written.
 *
 * The library keeps process-wide state (the page buffers, the last page result and the
 * last configuration path given to it); it is used by one thread at a time.
 */
#ifndef TSETUP_H
#define TSETUP_H

#include <stdint.h>

#if defined(__GNUC__)
#define TSETUP_API __attribute__((visibility("default")))
#else
#define TSETUP_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Page results. */
#define TSETUP_PAGE_NEXT 0
#define TSETUP_PAGE_CANCEL 2
#define TSETUP_PAGE_BACK 12

/* Sizes of the server identity values: name, serial and port texts 32 bytes, the domain
 * up to 128. */
#define TSETUP_QORINFO_SIZE 32
#define TSETUP_DOMAIN_SIZE 128

/* Messages of the exported dialog procedures: the dialog was built (initialise it), and a
 * command (wParam is the whole command value: the button id). */
#define TSETUP_WM_INITDIALOG 0x0110u
#define TSETUP_WM_COMMAND 0x0111u

/* A dialog procedure: (window, message, wParam, lParam) -> non-zero when handled. The
 * window is a dialog of the platform's user-interface layer that has the page's controls
 * by their ids. */
typedef intptr_t (*TSETUP_DLGPROC)(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

/* ---- Configuration databases. "cfg" is the path of a database file (used as given).
 * A NULL or empty path, file name or out pointer gives -1 and touches nothing. ---------- */

/* 2: writes the entries below key into outFile (overwritten, BLOBs inline in hexadecimal,
 * progress on standard output). 0; -1 with error box 1 when cfg cannot be opened
 * exclusively. */
TSETUP_API int32_t T_CfgUnloadKey(const char* cfg, const char* key, const char* outFile);

/* 3: 0 when cfg is a database of this system: it has VERSION_INFO/Version or
 * QOR_INFO/QORNAME, or at least one entry below Toolbars/Bitmaps; else -1 (no box). A path
 * that names no file is created empty and fails. */
TSETUP_API int32_t T_CfgReadTest(const char* cfg);

/* 4: the server identity of a server database into four 32-byte buffers: QOR_INFO/QORNAME,
 * QOR_INFO/QORID as "%ld" (empty when not above 0), QOR_INFO/DOMAINNAME and the port of
 * LISTENERS/CONN01 ("12203" when none). 0; -1 with all four emptied when cfg cannot be
 * opened. */
TSETUP_API int32_t T_CfgGetQorInfo(const char* cfg, char* name, char* serial, char* domain, char* port);

/* 5: loads a text file of entries (the unload format) into cfg, at transaction level 0.
 * 0 (also when the text had errors: they are printed); -1 with error box 2. */
TSETUP_API int32_t T_CfgLoad(const char* cfg, const char* inFile);

/* 6: writes a LONG. 0; -1 with error box 3. */
TSETUP_API int32_t T_CfgWriteLong(const char* cfg, const char* key, const char* name, int32_t value);

/* 7: writes text as a STRING without its ending zero (an empty text: a STRING of size 0).
 * 0; -1 with error box 4. */
TSETUP_API int32_t T_CfgWriteString(const char* cfg, const char* key, const char* name, const char* text);

/* 8: 1 when cfg can be opened exclusively now, else 0 (no box). */
TSETUP_API int32_t T_CfgOpenExcl(const char* cfg);

/* ---- Server identity ------------------------------------------------------------------ */

/* 9: the server identity page over cfg (loaded first when load is non-zero). For result 0
 * writes the name, serial and port (32 bytes each) and the domain (up to 128 bytes). */
TSETUP_API int32_t T_GetQorInfo(void* owner, const char* cfg, char* name, char* serial, char* domain, char* port,
                                int32_t load);

/* 10: writes the identity and the two listeners on all addresses: the client listener on
 * port (12203 when it is no number) and the enumeration listener on port + 1. 0; -1 when
 * cfg cannot be opened for writing. */
TSETUP_API int32_t T_SetQorInfo(const char* cfg, const char* name, const char* serial, const char* domain,
                                const char* port);

/* 11: the dialog procedure of the server identity page. */
TSETUP_API intptr_t GetServerSetupDlgProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

/* ---- Product versions: the base library's product records, unchanged ------------------ */

/* 18: the STRING "Version" below product into buffer. 0; -1 empty cfg, -2 empty product,
 * -3 no buffer, -4 size 0 or less, -5 cfg cannot be opened, -6 no version. */
TSETUP_API int32_t T_GetProductVersion(const char* cfg, const char* product, char* buffer, int32_t size);

/* 19: deletes product with everything below it. 0; -1 / -2 empty arguments, -5 open
 * failure, -6 nothing deleted. */
TSETUP_API int32_t T_DeleteProduct(const char* cfg, const char* product);

/* 20: writes product/Version. 0; -1 / -2 / -3 empty arguments, -5 open failure, -7 write
 * failure. */
TSETUP_API int32_t T_WriteProductVersion(const char* cfg, const char* product, const char* version);

/* 21: compares two version texts ignoring case: -1, 0 or 1 (0 also when one is NULL). */
TSETUP_API int32_t T_CompareProductVersion(const char* a, const char* b);

/* ---- Helpers -------------------------------------------------------------------------- */

/* 41: the host's domain (its NIS or DNS domain) into buffer (at most size bytes, at most
 * 128), which also becomes the identity page's domain. The number of bytes written with the
 * ending zero; -1 when the host has no domain or an argument is missing. */
TSETUP_API int32_t T_GetDomainNameLP(char* buffer, int32_t size);

/* 45: 1 when folder is one of the folders of PATH (case ignored), else 0. */
TSETUP_API int32_t T_DirInPath(const char* folder);

/* 47: reads a LONG into *out, def when it is missing. The size read (4), or a negative
 * code of the database layer (-8: the entry has another type); -1 with error box 3. */
TSETUP_API int32_t T_CfgReadLong(const char* cfg, const char* key, const char* name, int32_t def, int32_t* out);

/* 48: deletes key/name; an entry with children only when subtree is 1, with all below it.
 * The number of entries deleted, 0 when kept, -3 when there is none; -1 with error box 5. */
TSETUP_API int32_t T_CfgDeleteKey(const char* cfg, const char* key, const char* name, int32_t subtree);

/* 56: every carriage return and line feed becomes a blank. -1 for NULL, else 0. */
TSETUP_API int32_t T_StripCRLFFromString(char* text);

/* 57: removes the blanks at both ends; the new length (-1 for NULL). */
TSETUP_API int32_t T_TrimSpaces(char* text);

#ifdef __cplusplus
}
#endif

#endif
