/*
 * Draws shaded shapes and caption text for the artwork. Discs and rings share one gradient that
 * runs from a lit top left to a shaded bottom right, which keeps the light direction the same
 * across pictures, while shadows use a radial fade. Text is turned into an outline and placed by
 * the bounds of its ink, then filled and stroked. Each drawn caption is also recorded with its
 * measurements, so a caller can list them after drawing.
 */
#include "Artwork.h"

namespace artwork
{
juce::ColourGradient litGradient (juce::Rectangle<float> area, juce::Colour lit, juce::Colour shaded)
{
    return { lit, area.getTopLeft(), shaded, area.getBottomRight(), false };
}

void fillLitDisc (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour lit, juce::Colour shaded)
{
    const auto area = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
    // The gradient's corners lie 0.7 radius from the centre on each axis, about where the diagonal
    // meets the circle (0.707), so both end colours are reached at the rim. Without the reduction
    // they would fall outside the disc.
    g.setGradientFill (litGradient (area.reduced (radius * 0.3f), lit, shaded));
    g.fillEllipse (area);
}

void strokeLitRing (juce::Graphics& g, juce::Point<float> centre, float radius, float thickness,
                    juce::Colour lit, juce::Colour shaded)
{
    const auto area = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
    g.setGradientFill (litGradient (area.reduced (radius * 0.25f), lit, shaded));
    // The line straddles the radius, reaching half the thickness inwards and outwards.
    g.drawEllipse (area, thickness);
}

void fillSoftShadow (juce::Graphics& g, juce::Point<float> centre, float radius, float softness, float alpha)
{
    // Radius 10 and softness 4 give an inner radius of 6: full alpha up to 0.6 of the way, then a
    // fade to nothing at 10. A softness above the radius clamps to 0, so the fade starts at the
    // centre. The radius must be above zero, as it divides below.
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
    // anchorX is the share of the ink left of the anchor: 0 starts there, 0.5 centres, 1 ends
    // there. With ink from 2 to 102, anchor 50 and 0.5, the shift is 50 - 2 - 50 = -2, so the ink
    // spans 0 to 100. Vertically the ink's own centre lands on the anchor, so descenders raise the
    // baseline.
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
    // Measured from an "H" in the same font, so the capital height does not depend on which
    // letters the caption has.
    juce::Path capital;
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font (height, kerning), "H", 0.0f, 0.0f);
        glyphs.createPath (capital);
    }
    // The bounds are those of the bare outline. The stroke below adds 0.025 of the height on each
    // side, 1 unit at height 40.
    printed.push_back ({ text, outline.getBounds(), capital.getBounds().getHeight(), colour });
    g.setColour (colour);
    g.fillPath (outline);
    g.strokePath (outline, juce::PathStrokeType (height * 0.05f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace artwork
