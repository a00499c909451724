#include "Artwork.h"

namespace artwork
{
namespace layout
{
    const std::array<Child, childCount> children { {
        { "presetBox", Kind::presetStrip, { 65, 59, 371, 20 } },
        { "bypassButton", Kind::led, { 73, 90, 47, 47 } },
        { "overSamplingBox", Kind::comboBox, { 378, 96, 42, 19 } },
        { "driveOnButton", Kind::led, { 126, 278, 47, 47 } },
        { "timeOnButton", Kind::led, { 236, 325, 47, 47 } },
        { "widthOnButton", Kind::led, { 345, 278, 47, 47 } },
        { "preDelayOnButton", Kind::led, { 126, 461, 47, 47 } },
        { "highPassOnButton", Kind::led, { 236, 461, 47, 47 } },
        { "lowPassOnButton", Kind::led, { 345, 461, 47, 47 } },
        { "driveKnob", Kind::smallKnob, { 110, 182, 80, 80 } },
        { "widthKnob", Kind::smallKnob, { 328, 182, 80, 80 } },
        { "timeKnob", Kind::bigKnob, { 204, 198, 110, 110 } },
        { "preDelayKnob", Kind::smallKnob, { 110, 356, 80, 80 } },
        { "highpassKnob", Kind::smallKnob, { 219, 356, 80, 80 } },
        { "lowpassKnob", Kind::smallKnob, { 326, 356, 80, 80 } },
        { "inputMeter", Kind::meter, { 30, 178, 7, 277 } },
        { "outputMeter", Kind::meter, { 466, 178, 7, 277 } },
        { "blendKnob", Kind::arcKnob, { 109, 564, 46, 46 } },
        { "outGainKnob", Kind::arcKnob, { 344, 564, 46, 46 } },
    } };

    const Child& find (const char* name)
    {
        for (const auto& child : children)
            if (juce::String (child.name) == name)
                return child;

        jassertfalse;
        return children.front();
    }
} // namespace layout

juce::ColourGradient litGradient (juce::Rectangle<float> area, juce::Colour lit, juce::Colour shaded)
{
    return { lit, area.getTopLeft(), shaded, area.getBottomRight(), false };
}

void fillLitDisc (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour lit, juce::Colour shaded)
{
    const auto area = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
    g.setGradientFill (litGradient (area.reduced (radius * 0.3f), lit, shaded));
    g.fillEllipse (area);
}

void strokeLitRing (juce::Graphics& g, juce::Point<float> centre, float radius, float thickness,
                    juce::Colour lit, juce::Colour shaded)
{
    const auto area = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
    g.setGradientFill (litGradient (area.reduced (radius * 0.25f), lit, shaded));
    g.drawEllipse (area, thickness);
}

void fillSoftShadow (juce::Graphics& g, juce::Point<float> centre, float radius, float softness, float alpha)
{
    const auto inner = juce::jmax (0.0f, radius - softness);
    juce::ColourGradient gradient (juce::Colours::black.withAlpha (alpha), centre,
                                   juce::Colours::transparentBlack, centre.translated (radius, 0.0f), true);
    gradient.addColour (inner / radius, juce::Colours::black.withAlpha (alpha));
    g.setGradientFill (gradient);
    g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
}

juce::Font Captions::font (float height, float kerning) const
{
    return juce::Font (typeface).withHeight (height).withExtraKerningFactor (kerning);
}

juce::Path Captions::path (const juce::String& text, juce::Point<float> anchor, float height, float kerning,
                           float anchorX) const
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font (height, kerning), text, 0.0f, 0.0f);

    juce::Path outline;
    glyphs.createPath (outline);

    // Place the ink, not the advance widths, so captions with wide letter spacing stay centred.
    const auto ink = outline.getBounds();
    outline.applyTransform (juce::AffineTransform::translation (anchor.x - ink.getX() - anchorX * ink.getWidth(),
                                                                anchor.y - ink.getCentreY()));
    return outline;
}

void Captions::draw (juce::Graphics& g, const juce::String& text, juce::Point<float> anchor, float height,
                     juce::Colour colour, float kerning, float anchorX) const
{
    // Baumans is light; a thin outline in the same colour keeps its stems solid when the window shows
    // the background at a quarter of its pixels.
    const auto outline = path (text, anchor, height, kerning, anchorX);
    g.setColour (colour);
    g.fillPath (outline);
    g.strokePath (outline, juce::PathStrokeType (height * 0.05f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace artwork
