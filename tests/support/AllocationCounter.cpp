/*
 * Replaces the global operator new and delete so that heap use through them is tallied per thread.
 * The new forms end in allocate and the delete forms in release, with the alignment handed along
 * so that both pick matching C functions. A ScopedAllocationCounter copies the two tallies when
 * built and reports how far they have moved since. Nothing resets the tallies, so counters can
 * overlap. Direct calls to malloc or free are not counted.
 */
#include "AllocationCounter.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#if defined(_WIN32)
 #include <malloc.h>
#endif

namespace
{
// Every thread keeps its own tally, so a counter only ever sees its own thread's heap use.
thread_local std::size_t allocations = 0;
thread_local std::size_t deallocations = 0;

// Marks requests from the forms without an alignment argument. Zero cannot clash with a real
// alignment, which is a power of two.
constexpr std::size_t unaligned = 0;

// Makes one attempt and returns null on failure; retrying and throwing are left to allocate.
void* tryAllocate (std::size_t size, std::size_t alignment) noexcept
{
#if defined(_WIN32)
    // Memory from _aligned_malloc must go back through _aligned_free, so release makes this same
    // choice from the same alignment.
    return alignment == unaligned ? std::malloc (size) : _aligned_malloc (size, alignment);
#else
    // Only aligned requests are rounded up: 20 bytes at alignment 16 give 35 / 16 = 2 whole units,
    // so 32 bytes.
    if (alignment == unaligned)
        return std::malloc (size);

    // aligned_alloc wants a size that is a whole number of alignments.
    return std::aligned_alloc (alignment, (size + alignment - 1) / alignment * alignment);
#endif
}

void* allocate (std::size_t size, std::size_t alignment)
{
    // Counted once per request and before the attempt, so retries add nothing and a request that
    // ends in bad_alloc still counts.
    ++allocations;

    // Each new must return a distinct pointer, even for zero bytes.
    size = std::max<std::size_t> (size, 1);

    // Ends when memory is found, when no handler is installed, or when the handler throws.
    for (;;)
    {
        if (auto* memory = tryAllocate (size, alignment))
            return memory;

        // Fetched again in each round, because a handler may install another one or remove itself.
        auto* handler = std::get_new_handler();

        if (handler == nullptr)
            throw std::bad_alloc();

        handler();
    }
}

// Runs the same loop, handler and tally included, and turns only bad_alloc into null. Any other
// exception from a handler would hit noexcept and end the program.
void* allocateOrNull (std::size_t size, std::size_t alignment) noexcept
{
    try
    {
        return allocate (size, alignment);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void release (void* memory, [[maybe_unused]] std::size_t alignment) noexcept
{
    // Deleting null is legal and frees nothing, so it leaves before the tally.
    if (memory == nullptr)
        return;

    ++deallocations;

#if defined(_WIN32)
    if (alignment == unaligned)
        std::free (memory);
    else
        _aligned_free (memory);
#else
    // Here free takes back memory from both malloc and aligned_alloc, so the alignment is not
    // needed.
    std::free (memory);
#endif
}

std::size_t alignmentOf (std::align_val_t alignment)
{
    return static_cast<std::size_t> (alignment);
}
} // namespace

ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : allocationsAtStart (allocations),
      deallocationsAtStart (deallocations)
{
}

std::size_t ScopedAllocationCounter::getNumAllocations() const noexcept
{
    return allocations - allocationsAtStart;
}

// Includes blocks allocated before the counter was built, so this number can exceed the
// allocations.
std::size_t ScopedAllocationCounter::getNumDeallocations() const noexcept
{
    return deallocations - deallocationsAtStart;
}

void* operator new (std::size_t size) { return allocate (size, unaligned); }
void* operator new[] (std::size_t size) { return allocate (size, unaligned); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocate (size, alignmentOf (alignment)); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocate (size, alignmentOf (alignment)); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size, unaligned); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size, unaligned); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size, alignmentOf (alignment));
}
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size, alignmentOf (alignment));
}

void operator delete (void* memory) noexcept { release (memory, unaligned); }
void operator delete[] (void* memory) noexcept { release (memory, unaligned); }
void operator delete (void* memory, std::size_t) noexcept { release (memory, unaligned); }
void operator delete[] (void* memory, std::size_t) noexcept { release (memory, unaligned); }
// The nothrow deletes are what the language calls when a constructor throws after a nothrow new.
void operator delete (void* memory, const std::nothrow_t&) noexcept { release (memory, unaligned); }
void operator delete[] (void* memory, const std::nothrow_t&) noexcept { release (memory, unaligned); }

void operator delete (void* memory, std::align_val_t alignment) noexcept { release (memory, alignmentOf (alignment)); }
void operator delete[] (void* memory, std::align_val_t alignment) noexcept { release (memory, alignmentOf (alignment)); }
void operator delete (void* memory, std::size_t, std::align_val_t alignment) noexcept
{
    release (memory, alignmentOf (alignment));
}
void operator delete[] (void* memory, std::size_t, std::align_val_t alignment) noexcept
{
    release (memory, alignmentOf (alignment));
}
void operator delete (void* memory, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    release (memory, alignmentOf (alignment));
}
void operator delete[] (void* memory, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    release (memory, alignmentOf (alignment));
}
