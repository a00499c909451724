#pragma once

#include <cstddef>

/** Counts the heap allocations and deallocations the current thread makes while it is alive, so
    a test can show that audio-thread code touches no heap. Linking this file replaces the global
    operator new and delete (every standard form) with counting versions that keep one tally per
    thread: work on other threads never shows up in a counter.

    Thread: create, read and destroy it on the thread whose heap use is measured. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;

    std::size_t getNumAllocations() const noexcept;
    std::size_t getNumDeallocations() const noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

private:
    std::size_t allocationsAtStart;
    std::size_t deallocationsAtStart;
};
