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

/* ---- Carrying configuration over from an older installation. "source" is the older
 * database, "target" the newer one; values are copied whole, nothing is converted. The rule
 * copies ask their Yes/No questions (title "Setup") over owner: Yes skips the damaged
 * entry, No stops with what was copied so far kept. label must be a non-empty text and is
 * not otherwise used. ------------------------------------------------------------------ */

/* 22: moves the rules applied to entities from the source's ANALYZER/ENTITIES/ENTITY0n
 * (with their Name) to the target's ENTITIES/<entity>/RULES/<rule> (Active, Declare); the
 * entity is the one of the source's ENTITIES that the Name is, or ends in after one or more
 * of its "."-separated parts. 0; -1 no label, -2 / -3 no source / target path, -4 / -5 the
 * source / target cannot be opened, -6 / -7 / -11 a name list cannot be read, -8 the source
 * lists no ENTITIES, -9 stopped at a missing Name, -10 stopped at an unknown entity, -12 a
 * rule's Active or Declare cannot be read, -13 a rule cannot be written (a rule whose
 * Declare failed is removed again). */
TSETUP_API int32_t T_PutAnalyzerRulesUnderEntity(void* owner, const char* label, const char* source,
                                                 const char* target);

/* 23: copies the user-defined rules (Editable not 0) of the rule library ANALYZER/RULES
 * whose EntType begins the given entity type (ORACLE takes ORACLE8, an empty EntType every
 * type). 0; -1 no label, -2 / -3 no source / target path, -4 no entity type, -5 / -6 the
 * source / target cannot be opened, -7 the list cannot be read, -8 stopped at a rule without
 * EntType, -9 a value of a chosen rule cannot be read, -10 a value cannot be written (the
 * rule is removed again when one of its texts failed). */
TSETUP_API int32_t T_CopyUserDefinedAnalyzerRules(void* owner, const char* label, const char* source,
                                                  const char* target, const char* entityType);

/* ---- Mail set-up. The settings record below Alerter/ActionInfo/Email of the server's
 * database, which the alerter reads: whether mail is enabled, the account that sends it with
 * its password, and the mail profile of that account with its password (the passwords
 * scrambled; their privacy is the database's permissions). Texts of the pages are up to 127
 * characters in buffers of TSETUP_MAIL_SIZE bytes. The pages follow the conventions above;
 * load 0 takes the values from the arguments, otherwise from cfg. --------------------------- */

#define TSETUP_MAIL_SIZE 128

/* 24: *installed = 1: the mail interface (the mail layer, part of the system) is there.
 * 0; -1 for NULL. */
TSETUP_API int32_t T_CfgWindowsMessagingInstalled(int32_t* installed);

/* 25: shows the warning page only when the mail interface is missing (never here); its
 * Next sets *installed and *enabled to 0. The page result (0 when nothing was shown). */
TSETUP_API int32_t T_WindowsMessagingInstalled(void* owner, const char* cfg, int32_t* installed, int32_t* enabled);

/* 26: the dialog procedure of the warning page. */
TSETUP_API intptr_t MailFailDlgProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

/* 27: the stored enabled flag into *enabled, 1 when cfg has no readable mail settings. 0;
 * -1 (with *enabled 0) when cfg cannot be opened. */
TSETUP_API int32_t T_CfgMailEnabled(const char* cfg, int32_t* enabled);

/* 28: the introduction page, opening on "No"; for result 0 *enabled is 1 ("Yes") or 0. */
TSETUP_API int32_t T_MailIntro(void* owner, const char* cfg, int32_t* enabled, int32_t load);

/* 29: the dialog procedure of the introduction page. */
TSETUP_API intptr_t MailIntroDlgProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

/* 30: the stored profile name and password (two empty texts without mail settings or when
 * cfg cannot be opened). 0; -1 for a missing argument. */
TSETUP_API int32_t T_CfgMailProfile(const char* cfg, char* profile, char* password);

/* 31: the profile page: a profile of the administrator's hive (the account of the
 * administrator page) and its password, which must exist for that account. */
TSETUP_API int32_t T_MailProfile(void* owner, const char* cfg, char* profile, char* password, int32_t load);

/* 32: the dialog procedure of the profile page. */
TSETUP_API intptr_t MailProfileDlgProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

/* 33: the stored account and its password, as 30. */
TSETUP_API int32_t T_CfgMailAdmin(const char* cfg, char* user, char* password);

/* 34: the administrator page: an existing account that is an administrator (uid 0 or a
 * member of an administrators' group) and its password. */
TSETUP_API int32_t T_MailAdmin(void* owner, const char* cfg, char* user, char* password, int32_t load);

/* 35: the dialog procedure of the administrator page. */
TSETUP_API intptr_t MailAdminDlgProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

/* 36: writes the settings record. Refused when run as uid 0: the administrator's own account
 * runs the mail set-up. 0; -1 with error box 6 (cfg cannot be opened for writing) or 7. */
TSETUP_API int32_t T_SaveMapiInfo(const char* cfg, const int32_t* enabled, const char* profile,
                                  const char* profilePassword, const char* user, const char* userPassword);

/* 37: binds the account functions the pages use. 0 or -1. */
TSETUP_API int32_t T_MapiInit(void);

/* 38: releases them. 0 or -1. */
TSETUP_API int32_t T_MapiShutdown(void);

/* 39: copies the saved settings of monitor windows between console databases: for every
 * Windows/<type>/<window>/Versions/<version> that the target still defines (its Name) and
 * whose SavedSettings/SaveSettings is not 0, the subtree SavedSettings/MapToSavedSettings.
 * Each copy goes through a temporary file of folder that is created new for the caller
 * alone and removed after its load. 0; -1 for an empty argument, a database that cannot be
 * opened, a list that cannot be read, or a failed copy. */
TSETUP_API int32_t T_CopySavedSettings(const char* source, const char* target, const char* folder);

/* ---- Helpers -------------------------------------------------------------------------- */

/* 41: the host's domain (its NIS or DNS domain) into buffer (at most size bytes, at most
 * 128), which also becomes the identity page's domain. The number of bytes written with the
 * ending zero; -1 when the host has no domain or an argument is missing. */
TSETUP_API int32_t T_GetDomainNameLP(char* buffer, int32_t size);

/* 43: copies the factory rules (Editable 0 or missing) of the rule library, as 23 does. */
TSETUP_API int32_t T_CopyFactoryAnalyzerRules(void* owner, const char* label, const char* source,
                                              const char* target, const char* entityType);

/* 45: 1 when folder is one of the folders of PATH (case ignored), else 0. */
TSETUP_API int32_t T_DirInPath(const char* folder);

/* 47: reads a LONG into *out, def when it is missing. The size read (4), or a negative
 * code of the database layer (-8: the entry has another type); -1 with error box 3. */
TSETUP_API int32_t T_CfgReadLong(const char* cfg, const char* key, const char* name, int32_t def, int32_t* out);

/* 48: deletes key/name; an entry with children only when subtree is 1, with all below it.
 * The number of entries deleted, 0 when kept, -3 when there is none; -1 with error box 5. */
TSETUP_API int32_t T_CfgDeleteKey(const char* cfg, const char* key, const char* name, int32_t subtree);

/* 49: the migration from an installation of the earlier product: finds the valid
 * installations registered in the system registry of both products (the earlier one below
 * SOFTWARE\\Orvalen\\Quelvane, each with "path" ending in /QV/bin; this system below
 * SOFTWARE\\Orvalen\\Zelko Varnosk Module, each with "Base Directory" ending in /Varnosk),
 * lets the user choose one of each on the migration page and, on Next, stops both servers,
 * runs the target's migration utility vral with the two installation roots and starts the
 * target's server again. 0 when either product has no valid installation (no page is
 * shown), else 1 once the page has closed. */
TSETUP_API int32_t T_DoMigration(void* owner, void* unused);

/* 56: every carriage return and line feed becomes a blank. -1 for NULL, else 0. */
TSETUP_API int32_t T_StripCRLFFromString(char* text);

/* 57: removes the blanks at both ends; the new length (-1 for NULL). */
TSETUP_API int32_t T_TrimSpaces(char* text);

#ifdef __cplusplus
}
#endif

#endif
