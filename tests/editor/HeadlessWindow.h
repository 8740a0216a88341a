#pragma once

#include "../FailOnJuceAssertion.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A desktop window without a windowing system, so that mouse and key events reach components in
// tests. It holds the keyboard focus, as the window the user works in does.
struct HeadlessPeer : public juce::ComponentPeer
{
    explicit HeadlessPeer (juce::Component& c) : juce::ComponentPeer (c, 0) {}

    using juce::ComponentPeer::localToGlobal;   // the rectangle forms, on top of the points below
    using juce::ComponentPeer::globalToLocal;

    void* getNativeHandle() const override                                   { return nullptr; }
    void setVisible (bool) override                                          {}
    void setTitle (const juce::String&) override                             {}
    void setBounds (const juce::Rectangle<int>& newBounds, bool) override    { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override                          { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override         { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override         { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool) override                                        {}
    bool isMinimised() const override                                        { return false; }
#if JUCE_MAJOR_VERSION >= 8
    bool isShowing() const override                                          { return true; }
#endif
    void setFullScreen (bool) override                                       {}
    bool isFullScreen() const override                                       { return false; }
    void setIcon (const juce::Image&) override                               {}
    bool contains (juce::Point<int> p, bool) const override                  { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override                { return {}; }
    juce::BorderSize<int> getFrameSize() const override                      { return {}; }
    bool setAlwaysOnTop (bool) override                                      { return false; }
    void toFront (bool) override                                             {}
    void toBehind (juce::ComponentPeer*) override                            {}
    bool isFocused() const override                                          { return true; }
    void grabFocus() override                                                {}
    void repaint (const juce::Rectangle<int>& area) override                 { dirty.add (area); }
    void performAnyPendingRepaintsNow() override                             {}
    void setAlpha (float) override                                           {}
    juce::StringArray getAvailableRenderingEngines() override                { return {}; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

    juce::Rectangle<int> bounds;
    juce::RectangleList<int> dirty;   // what the window was asked to repaint
};

struct HeadlessWindow : public juce::Component
{
    ~HeadlessWindow() override  { removeFromDesktop(); }

    // Moves the mouse to a point of the window with the given buttons held.
    void mouse (juce::Point<float> where, juce::ModifierKeys buttons = {})
    {
        getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, buttons,
                                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                     juce::Time::currentTimeMillis());
    }

    juce::ComponentPeer* createNewPeer (int, void*) override
    {
        auto* peer = new HeadlessPeer (*this);
        peer->bounds = getBounds();
        return peer;
    }

    // The framework shows the mouse cursor in the peer's native window, which this one lacks
#if JUCE_MAJOR_VERSION >= 8
    const ScopedInputAssertions noNativeWindow { "juce_XWindowSystem_linux.cpp:2476" };
#else
    const ScopedInputAssertions noNativeWindow { "juce_linux_XWindowSystem.cpp:2420" };
#endif
};
