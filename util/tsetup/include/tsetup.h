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

/* ---- Programs and installation services. A command line is split into an argument
 * vector (blanks and tabs separate, double quotes group and are removed) and started
 * without a shell; a program name without "/" is looked up in PATH. A program that is
 * waited for is killed and reaped when it has not ended within
 * $VZK_SETUP_PROGRAM_TIMEOUT_SEC seconds (default 3600). A program that is not waited for
 * is reaped by the library once it ends (while the library stays loaded). -------------- */

/* 12: starts the first *count tokens of commandLine (1 to 4; below 1 counts as 1): the
 * first is the program, the others its arguments, and waits for it. 1 once it has ended
 * (whatever its exit status); the errno when it could not be started; ETIMEDOUT when it was
 * killed after the time-out; -1 for a count above 4, a NULL argument or an empty line
 * (nothing started). */
TSETUP_API int32_t T_WaitOnProcess(void* unused, const int32_t* count, const char* commandLine);

/* 13: starts commandLine without waiting. 32 when it was started; otherwise 2 no such file,
 * 3 no such folder, 11 not executable, 0 out of resources or another failure. */
TSETUP_API int32_t T_NoWaitOnProcess(void* unused1, void* unused2, const char* commandLine);

/* 14: registers the control module at path (a name without "/" is a file of the current
 * folder) through its registration entry point. 0; -1 for an empty path (no box), or with a
 * box over owner (title "TSETUP.DLL", information icon) when the module cannot be loaded
 * ("LoadLibrary failed for '%s':\n'%s'" with the loader's text), has no registration entry
 * point ("GetProcAddress 'DllRegisterServer' failed for '%s'\n") or its registration
 * fails ("DLLRegisterServer() failed for '%s'"). */
TSETUP_API int32_t T_RegisterOCX(void* owner, void* unused, const char* path);

/* 15: the same with the module's unregistration entry point: 0; -1 for an empty path (no
 * box), or with a box over owner: "LoadLibrary failed for '%s'", or the path alone when the
 * entry point is missing or fails. */
TSETUP_API int32_t T_UnregisterOCX(void* owner, void* unused, const char* path);

/* 16: raises window (a QWidget*) and makes it the active window. 0; a NULL window shows
 * "Error %ld on SetForegroundWindow" (title "T_SetFocus") with EINVAL. */
TSETUP_API int32_t T_SetForegroundWindow(void* window, void* unused1, void* unused2);

/* 17: starts commandLine detached (a session of its own, standard input, output and error
 * on /dev/null) without waiting. 1; 0 with the box "CreateProcess '%s' Failed: %ld." (title
 * "T_CreateProcess") over owner with the errno. */
TSETUP_API int32_t T_CreateProcess(void* owner, void* unused, const char* commandLine);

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

/* 40: the total size in bytes of the files of folder (not following symbolic links); with
 * subfolders non-zero also of every subfolder whose name does not begin with "." and of
 * those below it. 0 with *total; -1 the folder cannot be listed (or a NULL argument), -2 a
 * subfolder cannot be listed, -3 the listing ended with an error, -4 it cannot be closed. */
TSETUP_API int32_t T_GetDirSize(const char* folder, int32_t subfolders, uint64_t* total);

/* ---- Helpers -------------------------------------------------------------------------- */

/* 41: the host's domain (its NIS or DNS domain) into buffer (at most size bytes, at most
 * 128), which also becomes the identity page's domain. The number of bytes written with the
 * ending zero; -1 when the host has no domain or an argument is missing. */
TSETUP_API int32_t T_GetDomainNameLP(char* buffer, int32_t size);

/* 42: list holds library names separated by "," (a buffer of 256 bytes); the first that
 * the loader can load replaces the list with its full path. 0 when it has the ten entry
 * points of the database client (oclose, odefin, odescr, oerhms, oexec, oexfet, ologof,
 * oopen, oparse, orlon); -1 when it lacks one (the library stays loaded) or none loads (the
 * list unchanged). */
TSETUP_API int32_t T_VerifyOracleDLLs(char* list, void* unused);

/* 43: copies the factory rules (Editable 0 or missing) of the rule library, as 23 does. */
TSETUP_API int32_t T_CopyFactoryAnalyzerRules(void* owner, const char* label, const char* source,
                                              const char* target, const char* entityType);

/* 44: registers the ODBC driver name with unixODBC's installer (libodbcinst.so.2, loaded
 * when first needed) in the system's odbcinst.ini: the keyword list name,
 * Driver=<library>, Setup=<library>, where the library is path made absolute (a name
 * without "/" stays as it is, for the loader's path to find). path is cut after its last
 * "/" and so becomes the folder (empty without "/"). A driver of that name (case ignored)
 * is removed first. The installer's result (1 done, 0 failed); -1 when the installer cannot
 * be loaded or an argument is NULL; 0 with the box "Failed to load InstallDriver or
 * InstallDriverEx!" when it has neither call. */
TSETUP_API int32_t T_InstallODBCDriver(const char* name, char* path);

/* 45: 1 when folder is one of the folders of PATH (case ignored), else 0. */
TSETUP_API int32_t T_DirInPath(const char* folder);

/* 46: whether the server's service ("Zelko Varnosk Module 2.00.08") is recorded in the
 * service table of the system hive and starts automatically: *manager 1 when the table can
 * be used (a hive file not yet made is an empty table), *installed 1 when the service is
 * recorded, *automatic 1 when its start type is automatic (2); each 0 otherwise. 1; 0 for a
 * NULL argument. */
TSETUP_API int32_t T_GetQORServiceInfo(int32_t* manager, int32_t* installed, int32_t* automatic);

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

/* 50: 1 when a process (not a zombie) runs whose program name begins with name, case
 * ignored (the name cut to 63 bytes); 0 otherwise, also for a NULL or empty name. */
TSETUP_API int32_t T_IsProgramRunning(void* unused, const char* name);

/* 51: ends the first process (by process id) whose program name equals name, case
 * ignored, with or without an extension on either side; of the caller's own user unless the
 * caller is root, never the caller itself. SIGTERM, then SIGKILL when it has not ended
 * within $VZK_SETUP_KILL_GRACE_MS milliseconds (default 5000). 0. */
TSETUP_API int32_t T_NTProcessMustDie(void* unused, const char* name);

/* 52: the folder browser titled title (folders only when foldersOnly is non-zero, else
 * files are shown and may be chosen): a choice is copied into out (size bytes, cut). 0, also
 * when cancelled (out unchanged). */
TSETUP_API int32_t T_BrowseForFolder(void* owner, int32_t foldersOnly, const char* title, char* out, int32_t size);

/* 53: the open-file dialog on folder with title and filter (pairs of a text and its
 * patterns, each ended by a zero byte, the list by one more: "Text\0*.txt\0\0"); the file
 * must exist. Non-zero when one was chosen: file gets its full path, fileTitle its name
 * (each cleared to its size, then cut); 0 when cancelled (outputs unchanged). */
TSETUP_API int32_t T_OpenFileDialog(void* owner, const char* folder, const char* title, const char* filter,
                                    char* file, int32_t fileSize, char* fileTitle, int32_t fileTitleSize);

/* 54: the name and extension of path (what follows its last "/") into out, cleared to its
 * size and cut. The length written. */
TSETUP_API int32_t T_FileExtenNameOf(const char* path, char* out, int32_t size);

/* 55: runs commandLine in folder (the current folder when folder is no folder; the caller's
 * own current folder never changes) with standard input at its end and standard error
 * merged into standard output, reads what it prints to its end and waits for it. 1 with
 * the first 4096 bytes (at most size - 1) in out, zero-ended; 0 when it could not be started
 * or was killed after the time-out (what it printed is still in out). */
TSETUP_API int32_t T_StartProcessGetStdout(const char* commandLine, const char* folder, char* out, int32_t size);

/* 56: every carriage return and line feed becomes a blank. -1 for NULL, else 0. */
TSETUP_API int32_t T_StripCRLFFromString(char* text);

/* 57: removes the blanks at both ends; the new length (-1 for NULL). */
TSETUP_API int32_t T_TrimSpaces(char* text);

#ifdef __cplusplus
}
#endif

#endif
