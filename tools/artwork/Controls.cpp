// Knob filmstrips, LEDs, the preset strip's icons and the program's icon.
#include "Artwork.h"

namespace artwork
{
namespace
{
    // Cleared, so whatever is not painted stays transparent. The software type has JUCE's own
    // renderer draw the pixels, so the result does not hang on the platform's native graphics.
    juce::Image blankImage (int width, int height)
    {
        return { juce::Image::ARGB, width, height, true, juce::SoftwareImageType() };
    }

    // The parts of a knob that do not turn: shadow, skirt, groove and cap, lit from the top left.
    juce::Image renderKnobBody (int size)
    {
        auto image = blankImage (size, size);
        juce::Graphics g (image);
        // Half the frame is the unit for the lengths below, so the same fractions serve both knob
        // sizes and the icon.
        const auto u = (float) size * 0.5f;
        const juce::Point<float> centre { u, u };

        // Offset away from the light. It reaches 0.91u to the right and 0.93u down, inside the
        // 1.0u to the frame's edge, so the soft rim is not cut off.
        fillSoftShadow (g, centre.translated (0.03f * u, 0.05f * u), 0.88f * u, 0.16f * u, 0.75f);

        // The discs go from large to small, each painted over the middle of the one before: skirt
        // 0.84u, groove 0.73u, cap 0.70u. Another order would hide the smaller ones.
        fillLitDisc (g, centre, 0.84f * u, juce::Colour (0xff44454b), juce::Colour (0xff0e0e10));
        strokeLitRing (g, centre, 0.832f * u, 0.018f * u, juce::Colours::white.withAlpha (0.30f),
                       juce::Colours::white.withAlpha (0.0f));

        g.setColour (juce::Colour (0xff09090a));
        g.fillEllipse (juce::Rectangle<float> (1.46f * u, 1.46f * u).withCentre (centre));

        fillLitDisc (g, centre, 0.70f * u, juce::Colour (0xff34353a), juce::Colour (0xff151618));

        // A broad, faint highlight sells the cap as slightly domed.
        const auto hotSpot = centre.translated (-0.32f * u, -0.38f * u);
        juce::ColourGradient sheen (juce::Colours::white.withAlpha (0.09f), hotSpot,
                                    juce::Colours::white.withAlpha (0.0f), hotSpot.translated (0.62f * u, 0.0f), true);
        g.setGradientFill (sheen);
        g.fillEllipse (juce::Rectangle<float> (1.40f * u, 1.40f * u).withCentre (centre));

        strokeLitRing (g, centre, 0.694f * u, 0.014f * u, juce::Colours::white.withAlpha (0.26f),
                       juce::Colours::black.withAlpha (0.30f));
        return image;
    }

    // Grip notches turn with the knob, but their brightness follows the fixed light.
    void drawGrip (juce::Graphics& g, juce::Point<float> centre, float u, float angle)
    {
        constexpr int notches = 36;
        const auto light = juce::MathConstants<float>::pi * 1.75f;

        for (int i = 0; i < notches; ++i)
        {
            const auto a = angle + juce::MathConstants<float>::twoPi * (float) i / (float) notches;
            // Uses the notch's final angle, so brightness depends on where a notch ends up and not
            // on which one it is. Facing the light gives a highlight alpha of 0.20, the opposite
            // side 0.04.
            const auto facing = 0.5f + 0.5f * std::cos (a - light);

            g.setColour (juce::Colours::black.withAlpha (0.55f));
            g.drawLine ({ rotary::pointAt (centre, 0.745f * u, a), rotary::pointAt (centre, 0.815f * u, a) },
                        0.022f * u);

            // At the notch's middle radius of 0.78u, 0.028 radians is about 0.022u, one notch
            // width, so the highlight lies beside the dark line instead of on it.
            const auto edge = a - 0.028f;
            g.setColour (juce::Colours::white.withAlpha (0.04f + 0.16f * facing));
            g.drawLine ({ rotary::pointAt (centre, 0.745f * u, edge), rotary::pointAt (centre, 0.815f * u, edge) },
                        0.010f * u);
        }
    }

    void drawPointer (juce::Graphics& g, juce::Point<float> centre, float u, float angle)
    {
        const juce::Line<float> pointer { rotary::pointAt (centre, 0.24f * u, angle),
                                          rotary::pointAt (centre, 0.60f * u, angle) };
        juce::Path path;
        path.startNewSubPath (pointer.getStart());
        path.lineTo (pointer.getEnd());

        // The wide faint stroke goes first and the solid one on top, which leaves a glow around
        // the pointer. With its round end the wide stroke reaches 0.60 + 0.085 = 0.685u, still on
        // the 0.70u cap.
        g.setColour (PanelDesign::accentColour.withAlpha (0.16f));
        g.strokePath (path, juce::PathStrokeType (0.17f * u, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (PanelDesign::accentColour);
        g.strokePath (path, juce::PathStrokeType (0.075f * u, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    juce::Path roundedPolygon (std::initializer_list<juce::Point<float>> points, float cornerRadius)
    {
        juce::Path path;
        bool first = true;
        for (auto point : points)
        {
            if (first)
                path.startNewSubPath (point);
            else
                path.lineTo (point);
            first = false;
        }
        path.closeSubPath();
        return path.createPathWithRoundedCorners (cornerRadius);
    }
} // namespace

// Stacks the frames from top to bottom, the start angle first. The body is rendered once and
// copied into each frame, since only grip and pointer change with the angle.
juce::Image renderKnobFilmstrip (int frameSize)
{
    const auto body = renderKnobBody (frameSize);
    auto strip = blankImage (frameSize, frameSize * filmstripFrames);
    const auto u = (float) frameSize * 0.5f;

    for (int frame = 0; frame < filmstripFrames; ++frame)
    {
        // A fresh context for each frame, because reduceClipRegion can only shrink the clip: with
        // a shared one, the second frame's region would miss the first and nothing more would be
        // drawn.
        juce::Graphics g (strip);
        const auto top = frame * frameSize;
        g.reduceClipRegion (0, top, frameSize, frameSize);
        g.drawImageAt (body, 0, top);

        // Dividing by one less than the count puts the first frame exactly on the start angle and
        // the last on the end angle; five frames would give 0, 0.25, 0.5, 0.75 and 1. The count
        // must be at least two, or this is 0 / 0.
        const auto proportion = (float) frame / (float) (filmstripFrames - 1);
        const auto angle = rotary::startAngle + proportion * (rotary::endAngle - rotary::startAngle);
        const juce::Point<float> centre { u, (float) top + u };
        drawGrip (g, centre, u, angle);
        drawPointer (g, centre, u, angle);
    }
    return strip;
}

// The Standalone's icon in desktop menus: the big knob turned three quarters up, on the enclosure's
// finish, so it reads as the same pedal at 16 pixels as at 256.
juce::Image renderAppIcon()
{
    auto image = blankImage (appIconSize, appIconSize);
    juce::Graphics g (image);
    const auto size = (float) appIconSize;
    const auto plate = juce::Rectangle<float> (size, size).reduced (size * 0.03f);
    g.setGradientFill (litGradient (plate, palette::enclosureTop, palette::enclosureBottom));
    g.fillRoundedRectangle (plate, size * 0.18f);

    // Multiplied before dividing: an icon size of 256 would give a knob of 224 and a corner of 16,
    // in whole pixels, so the body is copied unscaled.
    const auto knobSize = appIconSize * 7 / 8;
    const auto corner = (appIconSize - knobSize) / 2;
    g.drawImageAt (renderKnobBody (knobSize), corner, corner);

    const auto u = (float) knobSize * 0.5f;
    const juce::Point<float> centre { (float) corner + u, (float) corner + u };
    const auto angle = rotary::startAngle + 0.75f * (rotary::endAngle - rotary::startAngle);
    drawGrip (g, centre, u, angle);
    drawPointer (g, centre, u, angle);
    return image;
}

juce::Image renderLed (bool lit)
{
    auto image = blankImage (ledSize, ledSize);
    juce::Graphics g (image);
    // Only the centre follows ledSize; the radii below are in pixels. The glow needs 40 of them on
    // each side, so a size under 80 would cut it.
    const auto c = (float) ledSize * 0.5f;
    const juce::Point<float> centre { c, c };

    fillSoftShadow (g, centre.translated (1.0f, 1.6f), 24.5f, 5.0f, 0.7f);

    if (lit)
    {
        // Painted before the bezel, which covers its inner 20.5 pixels and leaves a halo. The
        // stops are fractions of 40 pixels: alpha 0.30 at 16.8, 0.08 at 28, and about 0.23 where
        // the bezel ends.
        juce::ColourGradient glow (palette::ledRed.withAlpha (0.62f), centre,
                                   palette::ledRed.withAlpha (0.0f), centre.translated (40.0f, 0.0f), true);
        glow.addColour (0.42, palette::ledRed.withAlpha (0.30f));
        glow.addColour (0.70, palette::ledRed.withAlpha (0.08f));
        g.setGradientFill (glow);
        g.fillEllipse (juce::Rectangle<float> (80.0f, 80.0f).withCentre (centre));
    }

    fillLitDisc (g, centre, 20.5f, juce::Colour (0xff55565c), juce::Colour (0xff121214));
    // The dark colour is on the lit side here, the reverse of the disc before, so this one reads
    // as a recess around the lens.
    fillLitDisc (g, centre, 18.0f, juce::Colour (0xff0c0c0e), juce::Colour (0xff2c2d31));

    const auto lensArea = juce::Rectangle<float> (32.0f, 32.0f).withCentre (centre);
    const auto core = centre.translated (-2.0f, -3.0f);
    juce::ColourGradient lens = lit
        ? juce::ColourGradient (juce::Colour (0xffffe8eb), core, juce::Colour (0xffb00e24), core.translated (18.0f, 0.0f), true)
        : juce::ColourGradient (juce::Colour (0xff4c161d), core, juce::Colour (0xff140406), core.translated (18.0f, 0.0f), true);
    lens.addColour (0.40, lit ? juce::Colour (0xffff4258) : juce::Colour (0xff2e0b10));
    g.setGradientFill (lens);
    g.fillEllipse (lensArea);

    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawEllipse (lensArea, 1.0f);

    const auto glint = centre.translated (-5.5f, -7.0f);
    juce::ColourGradient specular (juce::Colours::white.withAlpha (lit ? 0.75f : 0.42f), glint,
                                   juce::Colours::white.withAlpha (0.0f), glint.translated (7.0f, 0.0f), true);
    g.setGradientFill (specular);
    g.fillEllipse (juce::Rectangle<float> (14.0f, 9.0f).withCentre (glint));
    return image;
}

juce::Image renderArrow (bool pointsRight)
{
    const auto width = pointsRight ? 28 : 27;
    constexpr int height = 35;
    auto image = blankImage (width, height);
    juce::Graphics g (image);

    const auto w = (float) width;
    const auto h = (float) height;
    auto arrow = roundedPolygon ({ { 0.80f * w, 0.18f * h }, { 0.20f * w, 0.50f * h }, { 0.80f * w, 0.82f * h } }, 3.0f);
    // Scaling by -1 sends x to -x, and the shift by w makes that w - x: at width 28 the tip's
    // corner point moves from 5.6 to 22.4.
    if (pointsRight)
        arrow.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (w, 0.0f));

    g.setColour (palette::icon);
    g.fillPath (arrow);
    return image;
}

juce::Image renderDeleteIcon()
{
    auto image = blankImage (iconSize, iconSize);
    juce::Graphics g (image);
    g.setColour (palette::icon);

    // A bin: lid with handle, a tapered body with three slots, in strokes bold enough for 14 pixels.
    g.fillRoundedRectangle (38.0f, 46.0f, 149.0f, 22.0f, 8.0f);
    juce::Path handle;
    handle.addRoundedRectangle (85.0f, 22.0f, 55.0f, 34.0f, 10.0f);
    // The lower edge of the stroke spans y = 48 to 64, inside the lid's 46 to 68, so only the arch
    // shows above the lid.
    g.strokePath (handle, juce::PathStrokeType (16.0f));

    auto body = roundedPolygon ({ { 54.0f, 84.0f }, { 171.0f, 84.0f }, { 160.0f, 204.0f }, { 65.0f, 204.0f } }, 14.0f);
    juce::Path slots;
    for (auto x : { 86.0f, 112.5f, 139.0f })
        slots.addRoundedRectangle (x - 6.5f, 106.0f, 13.0f, 76.0f, 6.5f);
    body.addPath (slots);
    // Even-odd filling turns the slots into transparent holes. Under the non-zero rule they would
    // be filled in if they ran the same way round as the body.
    body.setUsingNonZeroWinding (false);
    g.fillPath (body);
    return image;
}

juce::Image renderSaveIcon()
{
    // Opaque, because run writes this picture as a JPEG, which has no transparency; the strip's
    // colour takes the place of a clear background.
    juce::Image image (juce::Image::RGB, iconSize, iconSize, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (palette::strip);

    // A disk: outline with a clipped corner, the shutter at the top and the label below.
    auto shell = roundedPolygon ({ { 30.0f, 30.0f }, { 160.0f, 30.0f }, { 195.0f, 65.0f }, { 195.0f, 195.0f }, { 30.0f, 195.0f } }, 14.0f);
    g.setColour (palette::icon);
    g.strokePath (shell, juce::PathStrokeType (17.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.fillRoundedRectangle (66.0f, 30.0f, 80.0f, 50.0f, 6.0f);
    g.setColour (palette::strip);
    g.fillRoundedRectangle (115.0f, 40.0f, 18.0f, 30.0f, 4.0f);
    g.setColour (palette::icon);
    g.fillRoundedRectangle (60.0f, 118.0f, 105.0f, 60.0f, 8.0f);
    return image;
}
} // namespace artwork
