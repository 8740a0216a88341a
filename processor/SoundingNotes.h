#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// The notes whose voices sound, published by the audio thread after each block for the editor's
// cushion bench: one bit per note in atomic words, so that neither side locks or allocates. A
// one-shot note sounds on after its key is let go, and so stays in the set.
class SoundingNotes
{
public:
    using Words = std::array<std::uint64_t, 2>;

    static void add (Words& words, int note) noexcept
    {
        if (note >= 0 && note < 128)
            words[(std::size_t) note / 64] |= std::uint64_t { 1 } << (note % 64);
    }

    void publish (const Words& words) noexcept
    {
        for (std::size_t i = 0; i < words.size(); ++i)
            published[i].store (words[i], std::memory_order_relaxed);
    }

    bool contains (int note) const noexcept
    {
        return note >= 0 && note < 128
            && (published[(std::size_t) note / 64].load (std::memory_order_relaxed) >> (note % 64) & 1) != 0;
    }

private:
    std::array<std::atomic<std::uint64_t>, 2> published {};
};
