/*
 * Binds a rotary slider to one parameter and paints it either as a square cut from an embedded
 * filmstrip or as a vector arc. The constructor picks the image once and stores it, with the
 * drawing style, in the knob's look and feel, which each repaint then reads. When a menu handler
 * is set, the mouse and key overrides send menu gestures to it and leave the rest to juce::Slider.
 */
#include "RotaryKnob.h"

#include <BinaryData.h>

namespace
{
constexpr int hoverTimeoutMilliseconds = 2000;

// The image cache lets knobs of one type share a decoded picture. An arc gets a null image, which
// its drawing branch does not use.
juce::Image filmstripFor (RotaryKnob::type type)
{
    switch (type)
    {
        case RotaryKnob::bigFilmstrip:
            return juce::ImageCache::getFromMemory (BinaryData::marovine_big_filmstrip_png, BinaryData::marovine_big_filmstrip_pngSize);
        case RotaryKnob::smallFilmstrip:
            return juce::ImageCache::getFromMemory (BinaryData::marovine_knob_small_filmstrip_png,
                                                    BinaryData::marovine_knob_small_filmstrip_pngSize);
        case RotaryKnob::arc:
            break;
    }
    return {};
}
} // namespace

RotaryKnob::RotaryKnob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, RotaryKnob::type typeToDraw)
{
    knobLookAndFeel.knobType = typeToDraw;
    knobLookAndFeel.knobImage = filmstripFor (typeToDraw);

    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // Binds nothing when the state has no such parameter: the knob then moves freely.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterID, *this);
    // The arc is filled with this colour; filmstrip frames ignore it.
    setColour (juce::Slider::thumbColourId, juce::Colours::white);
    setLookAndFeel (&knobLookAndFeel);
    // No parent yet, so the bubble is a window of its own above the plug-in's.
    setPopupDisplayEnabled (true, true, nullptr, hoverTimeoutMilliseconds);
}

RotaryKnob::~RotaryKnob()
{
    // The look and feel is a member, destroyed before the Slider base, so the slider must let go
    // of it first.
    setLookAndFeel (nullptr);
}

void RotaryKnob::setMenuHandler (std::function<void()> handler)
{
    menuHandler = std::move (handler);
    setWantsKeyboardFocus (menuHandler != nullptr);
}

void RotaryKnob::mouseDown (const juce::MouseEvent& event)
{
    // Decided once per press and kept for the drag and release, so the slider gets neither for a
    // press it was not given.
    menuGesture = menuHandler != nullptr && event.mods.isPopupMenu();
    if (menuGesture)
        menuHandler();
    else
        juce::Slider::mouseDown (event);
}

void RotaryKnob::mouseDrag (const juce::MouseEvent& event)
{
    if (! menuGesture)
        juce::Slider::mouseDrag (event);
}

void RotaryKnob::mouseUp (const juce::MouseEvent& event)
{
    if (! std::exchange (menuGesture, false))
        juce::Slider::mouseUp (event);
}

bool RotaryKnob::keyPressed (const juce::KeyPress& key)
{
    const auto asksForMenu = key == juce::KeyPress (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0)
                          || key == juce::KeyPress (juce::KeyPress::returnKey);
    if (menuHandler != nullptr && asksForMenu)
    {
        menuHandler();
        // Claims the key, so it is not offered to parent components.
        return true;
    }
    return juce::Slider::keyPressed (key);
}

int RotaryKnob::RotaryKnobLookAndFeel::frameIndexFor (const juce::Image& filmstrip, double proportion)
{
    const auto frameSize = filmstrip.getWidth();
    // A null image has width 0, which would otherwise divide by zero below.
    if (frameSize <= 0)
        return 0;
    const auto numFrames = filmstrip.getHeight() / frameSize;
    // The cast rounds down: a strip 64 wide and 6464 high has 101 frames, so 0.5 gives frame 50,
    // 0.999 gives 99 and 1.0 gives 100.
    return (int) ((double) (numFrames - 1) * proportion);
}

void RotaryKnob::RotaryKnobLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Point<float>&,
                                                    const juce::Rectangle<float>& body)
{
    // The rounded body leaves the corners unpainted, so what lies behind must show through.
    bubble.setOpaque (false);
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (body, 8.0f);
    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle (body, 7.0f, 1.25f);
}

void RotaryKnob::RotaryKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                          float sliderPosProportional, float rotaryStartAngle,
                                                          float rotaryEndAngle, juce::Slider& slider)
{
    if (knobType == arc)
    {
        const auto radius = std::min ((float) width / 2.0f, (float) height / 2.0f) - 2.0f;
        const auto centre = juce::Point<float> ((float) x + (float) width / 2.0f, (float) y + (float) height / 2.0f);
        const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

        juce::Path ring;
        // The last argument is the hole's share of the radius: a 54 by 54 area gives radius 25 and
        // a hole of 22, so a ring 3 pixels thick.
        ring.addPieSegment (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre), rotaryStartAngle, angle, 0.88f);
        g.setColour (slider.findColour (juce::Slider::thumbColourId));
        g.fillPath (ring);
        return;
    }

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    if (! knobImage.isValid())
        return;

    const auto frameSize = knobImage.getWidth();
    const auto frame = frameIndexFor (knobImage, (double) sliderPosProportional);
    // Scales one square of the strip to the knob's area; frame 50 of a 64-wide strip starts at y
    // 3200.
    g.drawImage (knobImage, x, y, width, height, 0, frame * frameSize, frameSize, frameSize, false);
}
