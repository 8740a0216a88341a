#pragma once

// The processor's extensions that the engine's code chooses its builds by, each found once.
// The C library's view of them counts, which GLIBC_TUNABLES can change, and TUUTOMAT_CPU=sse2,
// avx, avx2 or fma caps them, so that every build can be tested on a processor that has them all.
namespace tuut::cpu
{
namespace detail
{
    bool detectAvx() noexcept;
    bool detectAvx2() noexcept;
    bool detectFused() noexcept;
}

// AVX, for the four lanes in its three-operand form
inline bool avx() noexcept
{
    static const bool inUse = detail::detectAvx();
    return inUse;
}

// AVX2, for the eight lanes
inline bool avx2() noexcept
{
    static const bool inUse = detail::detectAvx2();
    return inUse;
}

// FMA with AVX2, where the C library runs its fused builds of the maths functions
inline bool fused() noexcept
{
    static const bool inUse = detail::detectFused();
    return inUse;
}
} // namespace tuut::cpu
