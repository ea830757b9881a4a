#pragma once
// Watched worker threads and lists of thread handles to wait for.
//
// A watched worker runs with a watchdog thread that ends it when it overruns its time-out.
// Linux cannot end one thread safely from outside, so the watchdog cancels the worker
// (pthread_cancel, deferred): a worker ends at its next cancellation point, such as a
// blocking read, write, poll or sleep, and its stack is unwound (a catch (...) in it must
// rethrow). A worker that spins without reaching one is left to run after six tries,
// 100 ms apart, and is not counted as ended.

// A worker routine; its result is the thread's exit code.
using TSL_THREAD_PROC = long (*)(void* argument);

// A waitable thread handle; each handle is closed once with TSL_CloseThread.
struct TSL_THREAD;
using TSL_HTHREAD = TSL_THREAD*;

struct TSL_THREADLIST;

// Thread stacks are never smaller than this (an 8 KB stack is below what Linux threads
// need, and far below what a sanitizer build needs).
inline constexpr long TSL_THREAD_MIN_STACK = 256 * 1024;

// Initialises the library locks; 0, or -1 when memory runs out.
long TSL_InitThreads();
// Deletes the library locks; 0.
long TSL_TermThreads();

// Starts worker(argument) and a watchdog that ends it after milliseconds (negative: never).
// handleOut, when not NULL, receives the watchdog's handle, which is signalled once the
// worker has ended by itself or been ended. 0, or -1 when either thread cannot be started
// (a worker already started is then left to run).
long TSL_CreateThreadWithTimeout(TSL_THREAD_PROC worker, void* argument, long milliseconds,
                                 TSL_HTHREAD* handleOut);

// Waits up to milliseconds (negative: without limit) for the thread to end: 0 when it has
// ended, 1 on time-out, -1 for a NULL handle.
long TSL_WaitThread(TSL_HTHREAD handle, long milliseconds);
// 1 when the thread has ended, 0 while it runs, -1 for a NULL handle.
long TSL_ThreadHasEnded(TSL_HTHREAD handle);
// Releases the handle; the thread itself runs on. -1 for a NULL handle, else 0.
long TSL_CloseThread(TSL_HTHREAD handle);

// How many workers the watchdogs have ended since the process started.
long TSL_GetEndedThreadCount();

TSL_THREADLIST* TSL_CreateThreadList();
// Stores handle in the slot of a thread that has ended (closing that slot's old handle) or
// in a new slot at the end; the list owns the handle from then on. 0, or -1.
long TSL_AddThreadToList(TSL_THREADLIST* list, TSL_HTHREAD handle);
// How many handles the list holds.
long TSL_GetThreadListCount(const TSL_THREADLIST* list);
// Waits for each listed thread in turn, up to seconds each. 0, -1 for a NULL list, or -2
// when a thread was still running after its wait.
long TSL_WaitThreadList(TSL_THREADLIST* list, long seconds);
// Closes every listed handle, frees the list and clears *list. -1 when it is NULL.
long TSL_FreeThreadList(TSL_THREADLIST** list);
