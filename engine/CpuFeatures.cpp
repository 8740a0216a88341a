#include <engine/CpuFeatures.h>

#if defined(__x86_64__) || defined(__i386__)
    #define TUUT_CPU_X86 1
#else
    #define TUUT_CPU_X86 0
#endif

#if __has_include(<sys/platform/x86.h>)
    // The C library's view of the processor features (CPU_FEATURE_ACTIVE), which its selectors
    // use. The header is written for C, whose _Bool is C++'s bool.
    #define _Bool bool
    #include <sys/platform/x86.h>
    #undef _Bool
#endif

#include <cstdlib>
#include <cstring>
#include <utility>

namespace
{
// The extensions in order; each level includes those before it.
enum class Level
{
    sse2,
    avx,
    avx2,
    fma // AVX2 with the fused builds
};

// The highest level in use: TUUTOMAT_CPU ("sse2", "avx", "avx2" or "fma") lowers it, so that
// every path can be tested on any processor with these extensions; other values are ignored.
Level allowedLevel() noexcept
{
    const auto* const name = std::getenv ("TUUTOMAT_CPU");

    if (name == nullptr)
        return Level::fma;

    constexpr std::pair<const char*, Level> levels[] = { { "sse2", Level::sse2 }, { "avx", Level::avx }, { "avx2", Level::avx2 } };

    for (const auto& [levelName, level] : levels)
        if (std::strcmp (name, levelName) == 0)
            return level;

    return Level::fma;
}

// The C library's view of the processor, which GLIBC_TUNABLES can change, where it has one
#if ! TUUT_CPU_X86
    #define TUUT_HAS_FEATURE(feature, name) false
#elif defined(CPU_FEATURE_ACTIVE)
    #define TUUT_HAS_FEATURE(feature, name) CPU_FEATURE_ACTIVE (feature)
#else
    #define TUUT_HAS_FEATURE(feature, name) __builtin_cpu_supports (name)
#endif

} // namespace

// What the library's selector for its fused builds tests: FMA and AVX2 present and enabled.
bool tuut::cpu::detail::detectFused() noexcept
{
    return allowedLevel() >= Level::fma && TUUT_HAS_FEATURE (FMA, "fma") && TUUT_HAS_FEATURE (AVX2, "avx2");
}

bool tuut::cpu::detail::detectAvx() noexcept
{
    return allowedLevel() >= Level::avx && TUUT_HAS_FEATURE (AVX, "avx");
}

bool tuut::cpu::detail::detectAvx2() noexcept
{
    return allowedLevel() >= Level::avx2 && TUUT_HAS_FEATURE (AVX2, "avx2");
}

