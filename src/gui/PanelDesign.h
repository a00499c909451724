#pragma once

#include <juce_graphics/juce_graphics.h>

/** What the window and its generated pictures must agree on: the panel's design size, where each
    control sits on it, and the accent colour. The panel places its controls here, the artwork
    generator draws the background around the same places, and the tests check both against them.
    Plain values, so that the generator reads them without any widget code.

    Thread: any; constant after static initialisation. */
namespace PanelDesign
{
constexpr int designWidth = 500;
constexpr int designHeight = 625;

/** The window's outlines, selection marks and section headers, and the pictures' printed marks. */
inline const juce::Colour accentColour { 0xffe05f73 };

/** What a place holds, which decides what the background shows around it. */
enum class Kind { presetStrip, led, comboBox, smallKnob, bigKnob, arcKnob, meter };

/** A control's rectangle in design pixels, and the name the generator's review sheet labels it with. */
struct Place
{
    const char* name;
    Kind kind;
    juce::Rectangle<int> bounds;
};

inline const Place presetBox { "presetBox", Kind::presetStrip, { 65, 59, 371, 20 } };
inline const Place bypassButton { "bypassButton", Kind::led, { 73, 90, 47, 47 } };
inline const Place overSamplingBox { "overSamplingBox", Kind::comboBox, { 378, 96, 42, 19 } };
inline const Place driveOnButton { "driveOnButton", Kind::led, { 126, 278, 47, 47 } };
inline const Place timeOnButton { "timeOnButton", Kind::led, { 236, 325, 47, 47 } };
inline const Place widthOnButton { "widthOnButton", Kind::led, { 345, 278, 47, 47 } };
inline const Place preDelayOnButton { "preDelayOnButton", Kind::led, { 126, 461, 47, 47 } };
inline const Place highPassOnButton { "highPassOnButton", Kind::led, { 236, 461, 47, 47 } };
inline const Place lowPassOnButton { "lowPassOnButton", Kind::led, { 345, 461, 47, 47 } };
inline const Place driveKnob { "driveKnob", Kind::smallKnob, { 110, 182, 80, 80 } };
inline const Place widthKnob { "widthKnob", Kind::smallKnob, { 328, 182, 80, 80 } };
inline const Place timeKnob { "timeKnob", Kind::bigKnob, { 204, 198, 110, 110 } };
inline const Place preDelayKnob { "preDelayKnob", Kind::smallKnob, { 110, 356, 80, 80 } };
inline const Place highpassKnob { "highpassKnob", Kind::smallKnob, { 219, 356, 80, 80 } };
inline const Place lowpassKnob { "lowpassKnob", Kind::smallKnob, { 326, 356, 80, 80 } };
inline const Place inputMeter { "inputMeter", Kind::meter, { 30, 178, 7, 277 } };
inline const Place outputMeter { "outputMeter", Kind::meter, { 466, 178, 7, 277 } };
inline const Place blendKnob { "blendKnob", Kind::arcKnob, { 109, 564, 46, 46 } };
inline const Place outGainKnob { "outGainKnob", Kind::arcKnob, { 344, 564, 46, 46 } };

/** The caption under the Time knob naming the spaces it plays, between the knob and its switch.
    Drawn over the artwork, which has nothing there to draw around, so it is none of the places. */
inline const juce::Rectangle<int> spaceCaption { 174, 309, 170, 16 };

/** The maker's name printed at the panel's foot, which opens the menu with the manual. Drawn by the
    artwork, so it is none of the places either. */
inline const juce::Rectangle<int> makerName { 196, 564, 108, 24 };

/** The line between the Blend and Output captions that shows the value of the knob under the
    mouse or with the keyboard focus, and why a typed value was refused. Nothing else is there. */
inline const juce::Rectangle<int> readout { 158, 537, 184, 20 };

/** Undo and redo at the left of the title, the A/B comparison at its right. */
inline const juce::Rectangle<int> undoButton { 42, 19, 24, 20 };
inline const juce::Rectangle<int> redoButton { 68, 19, 24, 20 };
inline const juce::Rectangle<int> comparisonA { 370, 19, 22, 20 };
inline const juce::Rectangle<int> comparisonB { 394, 19, 22, 20 };
inline const juce::Rectangle<int> comparisonCopy { 418, 19, 42, 20 };

/** The centre lines of the captions the artwork prints: above the upper knobs, below the lower
    ones, and above the two arc knobs. */
constexpr float captionAboveKnobsY = 163.0f;
constexpr float captionBelowKnobsY = 446.5f;
constexpr float captionAboveArcKnobsY = 547.0f;
/** Half the height the captions' band takes around its centre line. */
constexpr float captionHalfHeight = 9.0f;

/** A knob with its printed scale and its caption centred on captionY: what dims while the knob's
    section is off. */
inline juce::Rectangle<float> labelledArea (const Place& knob, float captionY)
{
    const auto scale = knob.bounds.toFloat().expanded (knob.bounds.getWidth() * 0.08f);
    const auto caption = juce::Rectangle<float> (scale.getX(), captionY - captionHalfHeight, scale.getWidth(), 2.0f * captionHalfHeight);
    return scale.getUnion (caption);
}

/** The view of the spaces, laid over the knob area (the artwork's inner panel) while it is open. */
inline const juce::Rectangle<int> spacesView { 50, 146, 400, 378 };

/** Every place, in the order the generator draws them. */
inline const Place* const places[] {
    &presetBox, &bypassButton, &overSamplingBox, &driveOnButton, &timeOnButton, &widthOnButton, &preDelayOnButton,
    &highPassOnButton, &lowPassOnButton, &driveKnob, &widthKnob, &timeKnob, &preDelayKnob, &highpassKnob,
    &lowpassKnob, &inputMeter, &outputMeter, &blendKnob, &outGainKnob,
};
} // namespace PanelDesign
