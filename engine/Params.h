#pragma once

#include <engine/ParameterTable.h>

#include <cstdint>

namespace tuut
{

// Sound types, in the order of the "type" choices (kNumTypes of them).
enum class Type : std::int32_t
{
    trumpet = 0,
    rattler = 1,
    creeper = 2,
    wet = 3
};

// The ten voice settings, copied by value from the parameters once per block; each starts at
// its parameter's default.
struct Params
{
    Type type = static_cast<Type> (parameterInfo ("type").defaultValue);
    bool oneShot = parameterInfo ("mode").defaultValue > 0.5f;
    float pressure = parameterInfo ("pressure").defaultValue;
    float length = parameterInfo ("length").defaultValue;
    float flutter = parameterInfo ("flutter").defaultValue;
    float wetness = parameterInfo ("wetness").defaultValue;
    float tension = parameterInfo ("tension").defaultValue;
    float cheeks = parameterInfo ("cheeks").defaultValue;
    float sag = parameterInfo ("sag").defaultValue;
    float release = parameterInfo ("release").defaultValue;
};

// The settings a new voice starts from; being a constant, it compiles only where every default
// above names a parameter of the table
inline constexpr Params kDefaultParams {};

// What the processor publishes to its voices: the settings and the last mod-wheel position.
struct VoiceInputs
{
    Params params;
    float modWheel = 0.0f;
};

} // namespace tuut
