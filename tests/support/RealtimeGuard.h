#pragma once

#include <cstddef>

/** Watches the current thread for what real-time code must never do: take memory from the heap
    (malloc and its relatives, which operator new uses too) or take a mutex, rwlock or condition
    variable. Linking this file interposes those C library functions with counting versions; they
    count only on a thread while a guard is alive there, and otherwise just forward.

    Thread: create, read and destroy it on the thread under test (the "audio thread" of a test). */
class ScopedRealtimeGuard
{
public:
    ScopedRealtimeGuard() noexcept;
    ~ScopedRealtimeGuard();

    std::size_t getNumHeapCalls() const noexcept;
    std::size_t getNumLockCalls() const noexcept;

    ScopedRealtimeGuard (const ScopedRealtimeGuard&) = delete;
    ScopedRealtimeGuard& operator= (const ScopedRealtimeGuard&) = delete;
};
