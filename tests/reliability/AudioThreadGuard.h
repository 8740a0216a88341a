#pragma once

#include <array>
#include <atomic>

// Watches what a thread does while a Scope is open on it: every call into the heap (malloc and
// its relatives, which operator new and the framework's HeapBlock use) and every mutex it locks.
// This program replaces the C library's allocation and mutex-lock functions to see them.
namespace reliability::audioThreadGuard
{
    struct Scope
    {
        Scope() noexcept;
        ~Scope();
    };

    constexpr int maxMutexes = 16;

    struct Record
    {
        std::atomic<int> heapCalls { 0 };
        std::atomic<int> lockCalls { 0 };
        std::atomic<int> numMutexes { 0 };
        std::array<std::atomic<const void*>, maxMutexes> mutexes {};
    };

    // What every scope opened so far saw.
    const Record& record() noexcept;
}
