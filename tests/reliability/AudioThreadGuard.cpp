/*
 * Counts what a watched thread does by defining the C library's allocation and mutex functions in
 * the program itself. Each replacement notes the call and then forwards to the real function, so
 * callers get the usual result whether or not a Scope is open. The watching flag belongs to one
 * thread, while the counts and the mutex list are shared and never reset, so results add up over
 * the whole run.
 */
#include "AudioThreadGuard.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <cstddef>

// glibc's own entry points, which the replacements below forward to.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

namespace reliability::audioThreadGuard
{
    namespace
    {
        // A plain flag, not a depth count: closing an inner Scope would also end the watch of an
        // outer one.
        thread_local bool watching = false;
        Record seen;

        // Runs inside malloc and free, so it must not allocate: while watching, that would call
        // straight back into here.
        void noteHeapCall() noexcept
        {
            if (watching)
                ++seen.heapCalls;
        }

        // Counts each lock call but lists each mutex address once. When the list is full, further
        // mutexes show up in lockCalls alone.
        void noteLock (const void* mutex) noexcept
        {
            if (! watching)
                return;

            ++seen.lockCalls;
            const auto known = seen.numMutexes.load();

            for (int i = 0; i < known; ++i)
                if (seen.mutexes[(size_t) i] == mutex)
                    return;

            if (known < maxMutexes)
            {
                // The slot is filled before the count rises, so a reader going by numMutexes finds
                // no empty entry.
                seen.mutexes[(size_t) known] = mutex;
                ++seen.numMutexes;
            }
        }

        using LockFunction = int (*) (pthread_mutex_t*);

        // Resolved before main, while only one thread runs; dlsym takes no lock that comes back here.
        LockFunction nextFunction (const char* name) noexcept
        {
            // RTLD_NEXT skips this program's own definition; a lookup that found the replacement
            // would make it call itself without end.
            return reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, name));
        }

        LockFunction realLock = nextFunction ("pthread_mutex_lock");
        LockFunction realTryLock = nextFunction ("pthread_mutex_trylock");
    }

    Scope::Scope() noexcept   { watching = true; }
    Scope::~Scope()           { watching = false; }

    const Record& record() noexcept { return seen; }
}

using namespace reliability::audioThreadGuard;

extern "C"
{
    void* malloc (size_t size)                   { noteHeapCall(); return __libc_malloc (size); }
    void* calloc (size_t count, size_t size)     { noteHeapCall(); return __libc_calloc (count, size); }
    void* realloc (void* block, size_t size)     { noteHeapCall(); return __libc_realloc (block, size); }
    void* memalign (size_t alignment, size_t size) { noteHeapCall(); return __libc_memalign (alignment, size); }
    void* aligned_alloc (size_t alignment, size_t size) { noteHeapCall(); return __libc_memalign (alignment, size); }

    void free (void* block)
    {
        // Freeing null leaves the heap alone, so it does not count.
        if (block != nullptr)
            noteHeapCall();

        __libc_free (block);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        noteHeapCall();

        // A refused alignment leaves *result untouched. With 8-byte pointers 24 is a multiple of
        // 8, but 24 & 23 is 16, so it is refused; 32 & 31 is 0 and passes.
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : ENOMEM;
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        noteLock (mutex);
        // The pointer is still null if something locks before this file's initialisers have run;
        // the function is then looked up for that call.
        return (realLock != nullptr ? realLock : nextFunction ("pthread_mutex_lock")) (mutex);
    }

    int pthread_mutex_trylock (pthread_mutex_t* mutex)
    {
        noteLock (mutex);
        return (realTryLock != nullptr ? realTryLock : nextFunction ("pthread_mutex_trylock")) (mutex);
    }
}
