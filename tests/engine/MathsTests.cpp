// The project's own maths against the C library they were frozen from (glibc 2.36), bit for bit,
// scalar and vector forms, in the default floating-point mode and with flush-to-zero and
// denormals-are-zero (as the audio thread runs). By default every 61st float input (70 million);
// with TUUT_MATHS_ALL_INPUTS=1 all 2^32. Elsewhere those comparisons are skipped, and the
// recorded hashes of the functions' results on a sample of the inputs prove them on any library.

#include <engine/CpuFeatures.h>
#include <engine/Maths.h>

#if __has_include(<gnu/libc-version.h>)
 #include <gnu/libc-version.h>
#endif
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Scalar = float (*) (float);
using Vector = __m128 (*) (__m128);
using EightLanes = void (*) (const float* in, float* out); // nullptr for a function without eight lanes

bool allInputs()
{
    const auto* const value = std::getenv ("TUUT_MATHS_ALL_INPUTS");
    return value != nullptr && std::string (value) == "1";
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
constexpr bool sanitized = __has_feature (address_sanitizer);
#else
constexpr bool sanitized = false;
#endif

// Every input in full runs, otherwise every 61st bit pattern, which meets every range of inputs;
// every 1009th under the sanitizers, which make the test 20 times slower.
const std::uint64_t stride = allInputs() ? 1 : sanitized ? 1009 : 61;
const std::uint64_t inputCount = ((std::uint64_t { 1 } << 32) + stride - 1) / stride;
constexpr std::uint64_t blockSize = 1u << 16;

std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

float floatWithBits (std::uint32_t bits)
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

struct Mismatch
{
    std::uint32_t input, library, scalar, vector, eight;
};

// Eight lanes run where the processor has AVX2, whatever the library is told.
const bool eightLanesRun = __builtin_cpu_supports ("avx2");

class Sweep
{
public:
    Sweep (Scalar libraryFunction, Scalar scalarFunction, Vector vectorFunction, EightLanes eightFunction, unsigned int mxcsrFlags)
        : library (libraryFunction), scalar (scalarFunction), vector (vectorFunction), eight (eightLanesRun ? eightFunction : nullptr),
          flags (mxcsrFlags)
    {
        const auto threadCount = std::clamp (std::thread::hardware_concurrency(), 1u, 4u);
        std::vector<std::thread> threads;

        for (unsigned int i = 0; i < threadCount; ++i)
            threads.emplace_back ([this] { run(); });

        for (auto& thread : threads)
            thread.join();
    }

    std::uint64_t compared = 0;
    std::uint64_t mismatchCount = 0;
    std::vector<Mismatch> firstMismatches;

private:
    void run()
    {
        const auto savedMxcsr = _mm_getcsr();
        _mm_setcsr (savedMxcsr | flags);
        std::uint64_t count = 0;

        for (auto first = nextBlock++ * blockSize; first < inputCount; first = nextBlock++ * blockSize)
            count += compareBlock (first, std::min (first + blockSize, inputCount));

        _mm_setcsr (savedMxcsr);
        const std::lock_guard<std::mutex> lock (mutex);
        compared += count;
    }

    // Compares the inputs with index first to end (excluded), eight at a time.
    std::uint64_t compareBlock (std::uint64_t first, std::uint64_t end)
    {
        alignas (32) float in[8], out[8], outOfEight[8];

        for (auto index = first; index < end; index += 8)
        {
            const auto lanes = std::min<std::uint64_t> (8, end - index);

            for (std::uint64_t lane = 0; lane < 8; ++lane)
                in[lane] = floatWithBits (static_cast<std::uint32_t> (std::min (index + lane, end - 1) * stride));

            _mm_store_ps (out, vector (_mm_load_ps (in)));
            _mm_store_ps (out + 4, vector (_mm_load_ps (in + 4)));

            if (eight != nullptr)
                eight (in, outOfEight);

            for (std::uint64_t lane = 0; lane < lanes; ++lane)
            {
                const auto expected = bitsOf (library (in[lane]));
                const auto fromScalar = bitsOf (scalar (in[lane]));
                const auto fromVector = bitsOf (out[lane]);
                const auto fromEight = eight != nullptr ? bitsOf (outOfEight[lane]) : expected;

                if (fromScalar != expected || fromVector != expected || fromEight != expected)
                    record ({ bitsOf (in[lane]), expected, fromScalar, fromVector, fromEight });
            }
        }

        return end - first;
    }

    void record (const Mismatch& mismatch)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        ++mismatchCount;

        if (firstMismatches.size() < 8)
            firstMismatches.push_back (mismatch);
    }

    const Scalar library, scalar;
    const Vector vector;
    const EightLanes eight;
    const unsigned int flags;
    std::atomic<std::uint64_t> nextBlock { 0 };
    std::mutex mutex;
};

constexpr unsigned int flushToZeroAndDenormalsAreZero = 0x8040;

// The version of glibc, where the C library is glibc
std::string glibcVersion()
{
#if __has_include(<gnu/libc-version.h>)
    return gnu_get_libc_version();
#else
    return "none (another C library)";
#endif
}

// The library the maths were frozen from, whose results they must match, where it chooses its
// builds as they do: TUUTOMAT_CPU switches theirs alone.
#define SKIP_UNLESS_THE_FROZEN_LIBRARY()                                                                            \
    if (glibcVersion() != "2.36")                                                                                   \
        GTEST_SKIP() << "the C library is glibc " << glibcVersion() << ", not 2.36, whose results the maths keep";  \
    if (std::getenv ("TUUTOMAT_CPU") != nullptr)                                                                    \
    GTEST_SKIP() << "TUUTOMAT_CPU chooses builds for the maths that the C library does not follow"

void expectLibraryResults (Scalar library, Scalar scalar, Vector vector, EightLanes eight = nullptr)
{
    for (const auto flags : { 0u, flushToZeroAndDenormalsAreZero })
    {
        const Sweep sweep (library, scalar, vector, eight, flags);
        EXPECT_EQ (sweep.compared, inputCount);
        EXPECT_EQ (sweep.mismatchCount, 0u) << "with MXCSR flags " << std::hex << flags;

        for (const auto& m : sweep.firstMismatches)
            ADD_FAILURE() << std::hex << "input 0x" << m.input << " (" << floatWithBits (m.input) << "): library 0x"
                          << m.library << ", scalar 0x" << m.scalar << ", vector 0x" << m.vector << ", eight lanes 0x" << m.eight;
    }
}

// Through pointers, so that the compiler calls the library and cannot fold anything.
volatile Scalar libraryTanh = ::tanhf;
volatile Scalar libraryExpm1 = ::expm1f;
volatile Scalar librarySin = ::sinf;
volatile Scalar libraryTan = ::tanf;
volatile Scalar libraryCos = ::cosf;
volatile Scalar libraryExp = ::expf;
volatile Scalar libraryExp2 = ::exp2f;
float (*volatile libraryPow) (float, float) = ::powf;

// For the functions that come as scalars only: the scalar function in each lane.
template <float (*function) (float)>
__m128 laneByLane (__m128 x)
{
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, x);

    for (auto& lane : lanes)
        lane = function (lane);

    return _mm_load_ps (lanes);
}

float ownTan (float x) { return tuut::maths::tan (x); }
float ownCos (float x) { return tuut::maths::cos (x); }
float ownExp (float x) { return tuut::maths::exp (x); }
float ownExp2 (float x) { return tuut::maths::exp2 (x); }

// pow over every x for a few y, and over every y for the bases the sound uses
template <int base>
float ownPowOf (float y) { return tuut::maths::pow (static_cast<float> (base) / 10.0f, y); }
template <int base>
float libraryPowOf (float y) { return libraryPow (static_cast<float> (base) / 10.0f, y); }
template <int exponent>
float ownPowTo (float x) { return tuut::maths::pow (x, static_cast<float> (exponent) / 100.0f); }
template <int exponent>
float libraryPowTo (float x) { return libraryPow (x, static_cast<float> (exponent) / 100.0f); }

void tanhOfEight (const float* in, float* out)
{
    tuut::maths::EightLanes lanes;
    std::memcpy (lanes.lane, in, sizeof lanes.lane);
    tuut::maths::tanh (lanes);
    std::memcpy (out, lanes.lane, sizeof lanes.lane);
}

TEST (Maths, tanhMatchesTheLibrary)
{
    SKIP_UNLESS_THE_FROZEN_LIBRARY();
    expectLibraryResults (libraryTanh, [] (float x) { return tuut::maths::tanh (x); },
                          [] (__m128 x) { return tuut::maths::tanh (x); }, tanhOfEight);
}

TEST (Maths, expm1MatchesTheLibrary)
{
    SKIP_UNLESS_THE_FROZEN_LIBRARY();
    expectLibraryResults (libraryExpm1, [] (float x) { return tuut::maths::expm1 (x); },
                          [] (__m128 x) { return tuut::maths::expm1 (x); });
}

void sinOfEight (const float* in, float* out)
{
    tuut::maths::EightLanes lanes;
    std::memcpy (lanes.lane, in, sizeof lanes.lane);
    tuut::maths::sin (lanes);
    std::memcpy (out, lanes.lane, sizeof lanes.lane);
}

// The inputs (|x| from 53 to 120, next to multiples of pi) where the library's two builds of
// sinf differ: each is right only with the matching build.
TEST (Maths, sinFollowsTheLibrarysBuild)
{
    SKIP_UNLESS_THE_FROZEN_LIBRARY();
    for (const auto magnitude : { 0x4255b0a9u, 0x42a35c07u, 0x42a35d44u, 0x42a97360u, 0x42cf5854u, 0x42e87a55u })
    {
        for (const auto bits : { magnitude, magnitude | 0x80000000u })
        {
            const auto x = floatWithBits (bits);
            const auto expected = bitsOf (librarySin (x));
            alignas (16) float vector[4];
            _mm_store_ps (vector, tuut::maths::sin (_mm_set1_ps (x)));
            EXPECT_EQ (bitsOf (tuut::maths::sin (x)), expected) << std::hex << bits;
            EXPECT_EQ (bitsOf (vector[0]), expected) << std::hex << bits;

            if (eightLanesRun)
            {
                alignas (32) float in[8] = { x, x, x, x, x, x, x, x }, out[8];
                sinOfEight (in, out);
                EXPECT_EQ (bitsOf (out[7]), expected) << std::hex << bits;
            }
        }
    }
}

// The tests run again with the processor features switched off, for the library and the maths
// by GLIBC_TUNABLES and for the maths alone by TUUTOMAT_CPU, to prove the plain builds and the
// SSE2 lanes too. Each extension is in use exactly where the processor has it and nothing
// switches it off; the fused builds need AVX2 too.
TEST (Maths, followsTheFeatures)
{
    const auto* const tunables = std::getenv ("GLIBC_TUNABLES");
    const std::string switchedOff = tunables != nullptr ? tunables : "";
    const auto* const cpu = std::getenv ("TUUTOMAT_CPU");
    const std::string level = cpu != nullptr ? cpu : "";
    const auto off = [&] (const char* tunable, std::initializer_list<const char*> lowerLevels)
    {
        return switchedOff.find (tunable) != std::string::npos
            || std::any_of (lowerLevels.begin(), lowerLevels.end(), [&] (const char* lower) { return level == lower; });
    };

    const bool avx = __builtin_cpu_supports ("avx") && ! off ("-AVX,", { "sse2" });
    const bool avx2 = __builtin_cpu_supports ("avx2") && ! off ("-AVX2", { "sse2", "avx" });
    const bool fused = avx2 && __builtin_cpu_supports ("fma") && ! off ("-FMA", { "sse2", "avx", "avx2" });

    EXPECT_EQ (tuut::cpu::avx(), avx);
    EXPECT_EQ (tuut::cpu::avx2(), avx2);
    EXPECT_EQ (tuut::cpu::fused(), fused);

    std::printf ("Lanes in %s, %s builds.\n", tuut::cpu::avx2() ? "AVX2" : tuut::cpu::avx() ? "AVX" : "SSE2",
                 tuut::cpu::fused() ? "fused" : "plain");
}

TEST (Maths, sinMatchesTheLibrary)
{
    SKIP_UNLESS_THE_FROZEN_LIBRARY();
    expectLibraryResults (librarySin, [] (float x) { return tuut::maths::sin (x); },
                          [] (__m128 x) { return tuut::maths::sin (x); }, sinOfEight);
}

TEST (Maths, tanMatchesTheLibrary)
{
    SKIP_UNLESS_THE_FROZEN_LIBRARY();
    expectLibraryResults (libraryTan, ownTan, laneByLane<ownTan>);
}

// The scalars of the control rate
TEST (Maths, cosExpAndExp2MatchTheLibrary)
{
    SKIP_UNLESS_THE_FROZEN_LIBRARY();
    const struct
    {
        const char* name;
        Scalar library, own;
        Vector lanes;
    } functions[] = { { "cos", libraryCos, ownCos, laneByLane<ownCos> },
                      { "exp", libraryExp, ownExp, laneByLane<ownExp> },
                      { "exp2", libraryExp2, ownExp2, laneByLane<ownExp2> } };

    for (const auto& f : functions)
    {
        SCOPED_TRACE (f.name);
        expectLibraryResults (f.library, f.own, f.lanes);
    }
}

// Every y for the bases 1.8 and 10, and every x for the exponents 3 (odd: negative x keep their
// sign), 0.37 (negative x give NaN) and -2.5.
TEST (Maths, powMatchesTheLibrary)
{
    SKIP_UNLESS_THE_FROZEN_LIBRARY();
    expectLibraryResults (libraryPowOf<18>, ownPowOf<18>, laneByLane<ownPowOf<18>>);
    expectLibraryResults (libraryPowOf<100>, ownPowOf<100>, laneByLane<ownPowOf<100>>);
    expectLibraryResults (libraryPowTo<300>, ownPowTo<300>, laneByLane<ownPowTo<300>>);
    expectLibraryResults (libraryPowTo<37>, ownPowTo<37>, laneByLane<ownPowTo<37>>);
    expectLibraryResults (libraryPowTo<-250>, ownPowTo<-250>, laneByLane<ownPowTo<-250>>);
}

// FNV-1a over the bits of the scalar results for every 1009th float input, in both floating-point
// modes, with the vector forms checked against the scalar ones on the way. Recorded on glibc 2.36,
// where the comparisons above prove every result.
struct Results
{
    std::uint64_t hash = 1469598103934665603ull;
    std::uint64_t vectorMismatches = 0;
};

Results hashOfResults (Scalar scalar, Vector vector, unsigned int mxcsrFlags)
{
    const auto savedMxcsr = _mm_getcsr();
    _mm_setcsr (savedMxcsr | mxcsrFlags);
    Results results;
    alignas (16) float in[4], out[4];

    for (std::uint64_t first = 0; first < (std::uint64_t { 1 } << 32); first += 4 * 1009)
    {
        for (std::uint64_t lane = 0; lane < 4; ++lane)
            in[lane] = floatWithBits (static_cast<std::uint32_t> (std::min (first + lane * 1009, (std::uint64_t { 1 } << 32) - 1)));

        _mm_store_ps (out, vector (_mm_load_ps (in)));

        for (std::uint64_t lane = 0; lane < 4; ++lane)
        {
            const auto bits = bitsOf (scalar (in[lane]));
            results.vectorMismatches += bitsOf (out[lane]) != bits ? 1 : 0;

            for (int byte = 0; byte < 4; ++byte)
                results.hash = (results.hash ^ ((bits >> (8 * byte)) & 0xffu)) * 1099511628211ull;
        }
    }

    _mm_setcsr (savedMxcsr);
    return results;
}

TEST (Maths, KeepTheirRecordedResults)
{
    struct Case
    {
        const char* name;
        Scalar scalar;
        Vector vector;
        std::uint64_t hashes[2]; // default mode, flush-to-zero and denormals-are-zero
    };

    // The fused and plain builds agree on these inputs.
    const Case cases[] = {
        { "tanh", [] (float x) { return tuut::maths::tanh (x); }, [] (__m128 x) { return tuut::maths::tanh (x); },
          { 0xd05bcc6d8eca158dull, 0xd4b87d7ee0369fb0ull } },
        { "expm1", [] (float x) { return tuut::maths::expm1 (x); }, [] (__m128 x) { return tuut::maths::expm1 (x); },
          { 0xc392a8c60d884bd2ull, 0x6397c116a0969aebull } },
        { "sin", [] (float x) { return tuut::maths::sin (x); }, [] (__m128 x) { return tuut::maths::sin (x); },
          { 0xe8502af1d8e3ebcfull, 0xe8502af1d8e3ebcfull } },
        { "tan", ownTan, laneByLane<ownTan>, { 0x342681dfc2c8e7ffull, 0x342681dfc2c8e7ffull } },
        { "cos", ownCos, laneByLane<ownCos>, { 0x2e4610ccf23fe565ull, 0x2e4610ccf23fe565ull } },
        { "exp", ownExp, laneByLane<ownExp>, { 0x42aa597e71445ac3ull, 0xd43fca2156cfd60eull } },
        { "exp2", ownExp2, laneByLane<ownExp2>, { 0x8580efa09bb4b69cull, 0xb0bb4bab32b55873ull } },
        { "pow (1.8, y)", ownPowOf<18>, laneByLane<ownPowOf<18>>, { 0x8e15332055c0e351ull, 0x9ceb501a90ae2376ull } },
        { "pow (x, 0.37)", ownPowTo<37>, laneByLane<ownPowTo<37>>, { 0xb9677d0c91ed4f0bull, 0xd66f0ff71efcd94ull } },
    };

    for (const auto& c : cases)
    {
        for (const auto mode : { 0, 1 })
        {
            SCOPED_TRACE (testing::Message() << c.name << (mode == 0 ? "" : " with flush-to-zero and denormals-are-zero"));
            const auto results = hashOfResults (c.scalar, c.vector, mode == 0 ? 0u : flushToZeroAndDenormalsAreZero);
            EXPECT_EQ (results.hash, c.hashes[mode]) << std::hex << "0x" << results.hash;
            EXPECT_EQ (results.vectorMismatches, 0u);
        }
    }
}
}
