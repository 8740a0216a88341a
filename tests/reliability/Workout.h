#pragma once

#include "Workbench.h"

#include <functional>

namespace reliability
{
    // The processor played hard on an audio thread while the calling thread, as the message
    // thread, does everything a user and a host do at the same time: floods of on-screen keyboard
    // notes, automation of every parameter, state saves and loads.
    struct WorkoutSettings
    {
        int blocks = 10000;
        int blockSize = 128;
        double sampleRate = 48000.0;
        std::uint32_t seed = 7;
    };

    struct WorkoutCounts
    {
        std::string fault;        // first bad output, empty when none
        int blocks = 0;
        int mostVoices = 0;
        int steals = 0;           // blocks that started more notes than voices were free
        int controllerStorms = 0;
        int keyboardEvents = 0;
        int parameterChanges = 0;
        int stateLoads = 0;
    };

    // aroundBlock is called on the audio thread with the call of processBlock to make.
    using BlockWrapper = std::function<void (const std::function<void()>& processBlock)>;

    WorkoutCounts runWorkout (TuutomatProcessor& processor, const WorkoutSettings& settings,
                              const BlockWrapper& aroundBlock = {});
}
