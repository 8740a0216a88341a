#pragma once

namespace tuut
{

// One decaying sine partial whose frequency rises; silent once its amplitude has died away.
struct Bubble
{
    float phase = 0.0f;
    float increment = 0.0f;
    float amplitude = 0.0f;
    float decay = 0.0f;
    float chirp = 1.0f;
};

} // namespace tuut
