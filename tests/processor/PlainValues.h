#pragma once

#include <processor/TuutomatProcessor.h>

// A parameter's value in its own units (seconds, decibels, a choice's index), as hosts set it
inline float plain (TuutomatProcessor& processor, const char* id)
{
    auto* parameter = processor.apvts.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

inline void setPlain (TuutomatProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
