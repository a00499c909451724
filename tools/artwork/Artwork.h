// The editor's artwork, drawn with the framework's software renderer so that every run produces the
// same bytes. All of it runs on the tool's main thread.
#pragma once

#include "gui/PanelDesign.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace artwork
{
// One light for everything: it comes from the top left, so bevels are bright there and shadows fall
// towards the bottom right.
namespace palette
{
    inline const juce::Colour backdrop { 0xff0b0b0d };
    inline const juce::Colour enclosureTop { 0xff25262a };
    inline const juce::Colour enclosureBottom { 0xff18181b };
    inline const juce::Colour plate { 0xff1b1c1f };
    inline const juce::Colour channel { 0xff08080a };
    inline const juce::Colour lane { 0xff1d1d21 };
    // The preset strip's recess; the save icon is a JPEG without alpha, so it is painted on this.
    inline const juce::Colour strip { 0xff111113 };
    inline const juce::Colour caption { 0xfff2f2f4 };
    inline const juce::Colour captionMuted { 0xff9c9da3 };
    inline const juce::Colour scale { 0xffc9cacf };
    inline const juce::Colour icon { 0xffe4e4e7 };
    inline const juce::Colour ledRed { 0xffff2d46 };
} // namespace palette

// The background is drawn at twice the design pixels of the window's layout (PanelDesign).
constexpr int backgroundScale = 2;

namespace rotary
{
    // The framework's default rotary arc, clockwise from 12 o'clock.
    constexpr float startAngle = juce::MathConstants<float>::pi * 1.2f;
    constexpr float endAngle = juce::MathConstants<float>::pi * 2.8f;

    inline juce::Point<float> pointAt (juce::Point<float> centre, float radius, float angle)
    {
        return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
    }
} // namespace rotary

constexpr int filmstripFrames = 128;
constexpr int smallKnobFrame = 250;
constexpr int bigKnobFrame = 300;
constexpr int ledSize = 84;
constexpr int iconSize = 225;
constexpr int appIconSize = 256;

// Shading helpers shared by the controls and the background.
juce::ColourGradient litGradient (juce::Rectangle<float> area, juce::Colour lit, juce::Colour shaded);
void fillLitDisc (juce::Graphics&, juce::Point<float> centre, float radius, juce::Colour lit, juce::Colour shaded);
void strokeLitRing (juce::Graphics&, juce::Point<float> centre, float radius, float thickness,
                    juce::Colour lit, juce::Colour shaded);
void fillSoftShadow (juce::Graphics&, juce::Point<float> centre, float radius, float softness, float alpha);

/** A caption as printed: its text, its ink's bounds in design pixels, the height of its font's
    capitals and its colour, for the report a reader's check goes by. */
struct PrintedCaption
{
    juce::String text;
    juce::Rectangle<float> ink;
    float capitalHeight;
    juce::Colour colour;
};

struct Captions
{
    juce::Typeface::Ptr typeface;
    // Every caption drawn, in order.
    mutable std::vector<PrintedCaption> printed;

    juce::Font font (float height, float kerning = 0.12f) const;
    // One line of text whose ink is vertically centred on the anchor's y; anchorX 0 puts the ink's
    // left edge on the anchor, 0.5 its centre, 1 its right edge.
    void draw (juce::Graphics&, const juce::String& text, juce::Point<float> anchor, float height,
               juce::Colour colour, float kerning = 0.12f, float anchorX = 0.5f) const;
    juce::Path path (const juce::String& text, juce::Point<float> anchor, float height, float kerning,
                     float anchorX = 0.5f) const;
};

juce::Image renderKnobFilmstrip (int frameSize);
juce::Image renderLed (bool lit);
juce::Image renderArrow (bool pointsRight);
juce::Image renderDeleteIcon();
juce::Image renderSaveIcon();
juce::Image renderAppIcon();
juce::Image renderBackground (const Captions&);

struct Assets
{
    juce::Image background, smallKnob, bigKnob, ledOn, ledOff, prev, next, deleteIcon, save, appIcon;
};

juce::Image renderContactSheet (const Assets&, const Captions&);
} // namespace artwork
