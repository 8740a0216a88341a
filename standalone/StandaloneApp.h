#pragma once

#include <juce_events/juce_events.h>

// The framework's standalone application with the app's settings file check (StandaloneApp.cpp),
// which main starts
juce::JUCEApplicationBase* juce_CreateApplication();
