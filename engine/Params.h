#pragma once

#include <cstdint>

namespace tuut
{

// Sound types, in the order of the "type" choices.
enum class Type : std::int32_t
{
    trumpet = 0,
    rattler = 1,
    creeper = 2,
    wet = 3
};

// The longest finite note length in seconds; at 7.99 s and above a held note is endless.
inline constexpr float kEndlessLength = 8.0f;

// The ten voice settings, copied by value from the parameters once per block.
struct Params
{
    Type type = Type::trumpet;
    bool oneShot = false;
    float pressure = 0.6f;
    float length = 3.0f;
    float flutter = 0.4f;
    float wetness = 0.2f;
    float tension = 0.5f;
    float cheeks = 0.0f;
    float sag = 0.4f;
    float release = 0.15f;
};

// What the processor publishes to its voices: the settings and the last mod-wheel position.
struct VoiceInputs
{
    Params params;
    float modWheel = 0.0f;
};

} // namespace tuut
