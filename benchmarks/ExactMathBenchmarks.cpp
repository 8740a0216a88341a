// The C library's tanhf, expm1f, sinf and tanf against the exact functions, scalar, four lanes and
// (tanh and sin) eight, on inputs spread over the range the voices use, reported as time per value.
#include <engine/ExactMath.h>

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
__attribute__ ((target ("avx2"))) float sumOfEights (void (*function) (tuut::exact::EightLanes&), const std::vector<float>& inputs)
{
    auto sum = _mm256_setzero_ps();

    for (std::size_t i = 0; i < inputs.size(); i += 8)
    {
        tuut::exact::EightLanes lanes;
        _mm256_store_ps (lanes.lane, _mm256_loadu_ps (&inputs[i])); // whole, so that the function's read is forwarded
        function (lanes);
        sum = _mm256_add_ps (sum, _mm256_load_ps (lanes.lane));
    }

    alignas (32) float lanes[8];
    _mm256_store_ps (lanes, sum);
    return lanes[0];
}

void eightLanes (benchmark::State& state, void (*function) (tuut::exact::EightLanes&), const std::vector<float>& inputs)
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
[[gnu::noinline]] float exactTanh (float x) { return tuut::exact::tanh (x); }
[[gnu::noinline]] float exactExpm1 (float x) { return tuut::exact::expm1 (x); }
[[gnu::noinline]] float exactSin (float x) { return tuut::exact::sin (x); }
[[gnu::noinline]] float exactTan (float x) { return tuut::exact::tan (x); }
[[gnu::noinline]] __m128 exactTanh4 (__m128 x) { return tuut::exact::tanh (x); }
[[gnu::noinline]] __m128 exactExpm14 (__m128 x) { return tuut::exact::expm1 (x); }
[[gnu::noinline]] __m128 exactSin4 (__m128 x) { return tuut::exact::sin (x); }
__attribute__ ((target ("avx2"))) void exactTanh8 (tuut::exact::EightLanes& x) { tuut::exact::tanh (x); }
__attribute__ ((target ("avx2"))) void exactSin8 (tuut::exact::EightLanes& x) { tuut::exact::sin (x); }

const auto tanhInputs = spread (-4.0f, 4.0f);
const auto expm1Inputs = spread (-3.0f, 3.0f);
const auto sinInputs = spread (-3.5f, 7.0f);
const auto tanInputs = spread (0.0f, 1.41f);  // the prewarps: pi f / fs up to f = 0.45 fs

} // namespace

BENCHMARK_CAPTURE (scalar, tanhLibrary, libraryTanh, tanhInputs);
BENCHMARK_CAPTURE (scalar, tanhExact, exactTanh, tanhInputs);
BENCHMARK_CAPTURE (fourLanes, tanhExactFourLanes, exactTanh4, tanhInputs);
BENCHMARK_CAPTURE (eightLanes, tanhExactEightLanes, exactTanh8, tanhInputs);
BENCHMARK_CAPTURE (scalar, expm1Library, libraryExpm1, expm1Inputs);
BENCHMARK_CAPTURE (scalar, expm1Exact, exactExpm1, expm1Inputs);
BENCHMARK_CAPTURE (fourLanes, expm1ExactFourLanes, exactExpm14, expm1Inputs);
BENCHMARK_CAPTURE (scalar, sinLibrary, librarySin, sinInputs);
BENCHMARK_CAPTURE (scalar, sinExact, exactSin, sinInputs);
BENCHMARK_CAPTURE (fourLanes, sinExactFourLanes, exactSin4, sinInputs);
BENCHMARK_CAPTURE (eightLanes, sinExactEightLanes, exactSin8, sinInputs);
BENCHMARK_CAPTURE (scalar, tanLibrary, libraryTan, tanInputs);
BENCHMARK_CAPTURE (scalar, tanExact, exactTan, tanInputs);
