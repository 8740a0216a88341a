#pragma once

#include <array>
#include <atomic>

// What the systems' implementations of OutputFile share: the table of the files being written,
// which the handler of an ending signal or console event reads, and the critical sections it
// waits for.
namespace render::outputFileTable
{
    enum State { unused, claimed, created };

    // Set once the renderer is being ended. Creating, moving and closing a file is a critical
    // section: the handler waits for those under way, and no new one begins, so that no file
    // comes into being on another thread after the handler has looked.
    inline std::atomic<bool> ending { false };
    inline std::atomic<int> criticalSections { 0 };

    class Section
    {
    public:
        Section()
        {
            ++criticalSections;
            allowed = ! ending.load();
        }

        ~Section() { --criticalSections; }

        // False when the renderer is being ended: nothing may be created then
        bool isAllowed() const { return allowed; }

    private:
        bool allowed = false;
    };

    // The index of an unused record, now claimed; -1 when all are taken
    template <typename Record, size_t size>
    int claim (std::array<Record, size>& records)
    {
        for (size_t i = 0; i < size; ++i)
        {
            auto expected = (int) unused;

            if (records[i].state.compare_exchange_strong (expected, claimed))
                return (int) i;
        }

        return -1;
    }
}
