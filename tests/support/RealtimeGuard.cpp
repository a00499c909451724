/*
 * Replaces the C library's allocation and blocking-lock functions with versions that first add to
 * a per-thread counter and then do the real work. A guard object holds no data: its constructor
 * and destructor move the thread's nesting depth, and its getters read the thread's counters.
 * Calls made while the depth is zero pass through uncounted.
 */
#include "RealtimeGuard.h"

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

#include <cerrno>
#include <cstdlib>

// glibc's own entry points, so the interposers below can forward without looking anything up.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);
extern "C" void __libc_free (void*);

namespace
{
// Plain zero-initialised thread locals: safe to touch from inside malloc.
thread_local int guardDepth = 0;
thread_local std::size_t heapCalls = 0;
thread_local std::size_t lockCalls = 0;

void countHeapCall() noexcept
{
    // The depth belongs to the calling thread, so work on other threads never shows up in a
    // guard's figures.
    if (guardDepth > 0)
        ++heapCalls;
}

void countLockCall() noexcept
{
    if (guardDepth > 0)
        ++lockCalls;
}

template <typename Function>
Function next (const char* name) noexcept
{
    // RTLD_NEXT searches the objects after this one; a plain lookup by name could return the
    // interposer itself, which would then call itself without end.
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

ScopedRealtimeGuard::ScopedRealtimeGuard() noexcept
{
    // Only the outermost guard clears the counters. If it has seen 3 heap calls when a nested
    // guard opens, the nested one starts reading at 3, not 0.
    if (guardDepth++ == 0)
        heapCalls = lockCalls = 0;
}

ScopedRealtimeGuard::~ScopedRealtimeGuard() { --guardDepth; }

std::size_t ScopedRealtimeGuard::getNumHeapCalls() const noexcept { return heapCalls; }
std::size_t ScopedRealtimeGuard::getNumLockCalls() const noexcept { return lockCalls; }

extern "C"
{
void* malloc (std::size_t size)
{
    countHeapCall();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    countHeapCall();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, std::size_t size)
{
    countHeapCall();
    return __libc_realloc (pointer, size);
}

void free (void* pointer)
{
    // Freeing null touches no heap memory, so it isn't counted.
    if (pointer != nullptr)
        countHeapCall();
    __libc_free (pointer);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    countHeapCall();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    countHeapCall();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    countHeapCall();
    // Rejects an alignment that is not a multiple of the pointer size or not a power of two,
    // leaving *result untouched. With 8-byte pointers, 4 fails the first test and 24 the second
    // (24 & 23 is 16). The call has been counted by then.
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    *result = __libc_memalign (alignment, size);
    // The error is the return value, as POSIX has it; null for a request of zero bytes still
    // counts as success.
    return *result != nullptr || size == 0 ? 0 : ENOMEM;
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    countLockCall();
    // Looked up once, on the first call, and kept for later ones.
    static const auto real = next<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
    return real (mutex);
}

int pthread_mutex_timedlock (pthread_mutex_t* mutex, const timespec* deadline)
{
    countLockCall();
    static const auto real = next<int (*) (pthread_mutex_t*, const timespec*)> ("pthread_mutex_timedlock");
    return real (mutex, deadline);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
{
    countLockCall();
    static const auto real = next<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_rdlock");
    return real (lock);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
{
    countLockCall();
    static const auto real = next<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_wrlock");
    return real (lock);
}

int sem_wait (sem_t* semaphore)
{
    countLockCall();
    static const auto real = next<int (*) (sem_t*)> ("sem_wait");
    return real (semaphore);
}
}
