// The C library's tanhf, expm1f, sinf and tanf against the project's own (Maths.h), scalar, four lanes and
// (tanh and sin) eight, on inputs spread over the range the voices use, reported as time per value.
#include <engine/Maths.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int valueCount = 4096;

std::vector<float> spread (float from, float to)
{
    std::vector<float> values (valueCount);

    // A fixed scramble of the range, so that neighbouring values do not share a branch.
    for (int i = 0; i < valueCount; ++i)
        values[static_cast<std::size_t> (i)] = from + (to - from) * static_cast<float> ((static_cast<unsigned int> (i) * 2654435761u) % valueCount) / valueCount;

    return values;
}

// Through a function pointer, like a call into the library.
void scalar (benchmark::State& state, float (*function) (float), const std::vector<float>& inputs)
{
    for (auto _ : state)
    {
        auto sum = 0.0f;

        for (const auto x : inputs)
            sum += function (x);

        benchmark::DoNotOptimize (sum);
    }

    state.SetItemsProcessed (state.iterations() * valueCount);
}

void fourLanes (benchmark::State& state, __m128 (*function) (__m128), const std::vector<float>& inputs)
{
    for (auto _ : state)
    {
        auto sum = _mm_setzero_ps();

        for (std::size_t i = 0; i < inputs.size(); i += 4)
            sum = _mm_add_ps (sum, function (_mm_loadu_ps (&inputs[i])));

        benchmark::DoNotOptimize (sum);
    }

    state.SetItemsProcessed (state.iterations() * valueCount);
}

// In place in memory, as eight-lane code built for AVX2 passes them, from AVX2 code; only where
// the processor has AVX2.
__attribute__ ((target ("avx2"))) float sumOfEights (void (*function) (tuut::maths::EightLanes&), const std::vector<float>& inputs)
{
    auto sum = _mm256_setzero_ps();

    for (std::size_t i = 0; i < inputs.size(); i += 8)
    {
        tuut::maths::EightLanes lanes;
        _mm256_store_ps (lanes.lane, _mm256_loadu_ps (&inputs[i])); // whole, so that the function's read is forwarded
        function (lanes);
        sum = _mm256_add_ps (sum, _mm256_load_ps (lanes.lane));
    }

    alignas (32) float lanes[8];
    _mm256_store_ps (lanes, sum);
    return lanes[0];
}

void eightLanes (benchmark::State& state, void (*function) (tuut::maths::EightLanes&), const std::vector<float>& inputs)
{
    if (! __builtin_cpu_supports ("avx2"))
    {
        state.SkipWithError ("no AVX2");
        return;
    }

    for (auto _ : state)
        benchmark::DoNotOptimize (sumOfEights (function, inputs));

    state.SetItemsProcessed (state.iterations() * valueCount);
}

float libraryTanh (float x) { return ::tanhf (x); }
float libraryExpm1 (float x) { return ::expm1f (x); }
float librarySin (float x) { return ::sinf (x); }
float libraryTan (float x) { return ::tanf (x); }
[[gnu::noinline]] float ownTanh (float x) { return tuut::maths::tanh (x); }
[[gnu::noinline]] float ownExpm1 (float x) { return tuut::maths::expm1 (x); }
[[gnu::noinline]] float ownSin (float x) { return tuut::maths::sin (x); }
[[gnu::noinline]] float ownTan (float x) { return tuut::maths::tan (x); }
[[gnu::noinline]] __m128 ownTanh4 (__m128 x) { return tuut::maths::tanh (x); }
[[gnu::noinline]] __m128 ownExpm14 (__m128 x) { return tuut::maths::expm1 (x); }
[[gnu::noinline]] __m128 ownSin4 (__m128 x) { return tuut::maths::sin (x); }
__attribute__ ((target ("avx2"))) void ownTanh8 (tuut::maths::EightLanes& x) { tuut::maths::tanh (x); }
__attribute__ ((target ("avx2"))) void ownSin8 (tuut::maths::EightLanes& x) { tuut::maths::sin (x); }

const auto tanhInputs = spread (-4.0f, 4.0f);
const auto expm1Inputs = spread (-3.0f, 3.0f);
const auto sinInputs = spread (-3.5f, 7.0f);
const auto tanInputs = spread (0.0f, 1.41f);  // the prewarps: pi f / fs up to f = 0.45 fs

} // namespace

BENCHMARK_CAPTURE (scalar, tanhLibrary, libraryTanh, tanhInputs);
BENCHMARK_CAPTURE (scalar, tanhOwn, ownTanh, tanhInputs);
BENCHMARK_CAPTURE (fourLanes, tanhOwnFourLanes, ownTanh4, tanhInputs);
BENCHMARK_CAPTURE (eightLanes, tanhOwnEightLanes, ownTanh8, tanhInputs);
BENCHMARK_CAPTURE (scalar, expm1Library, libraryExpm1, expm1Inputs);
BENCHMARK_CAPTURE (scalar, expm1Own, ownExpm1, expm1Inputs);
BENCHMARK_CAPTURE (fourLanes, expm1OwnFourLanes, ownExpm14, expm1Inputs);
BENCHMARK_CAPTURE (scalar, sinLibrary, librarySin, sinInputs);
BENCHMARK_CAPTURE (scalar, sinOwn, ownSin, sinInputs);
BENCHMARK_CAPTURE (fourLanes, sinOwnFourLanes, ownSin4, sinInputs);
BENCHMARK_CAPTURE (eightLanes, sinOwnEightLanes, ownSin8, sinInputs);
BENCHMARK_CAPTURE (scalar, tanLibrary, libraryTan, tanInputs);
BENCHMARK_CAPTURE (scalar, tanOwn, ownTan, tanInputs);
