// The pedal: enclosure, title, preset recess, printed knob scales, captions, arc-knob wells and
// meter channels. Drawn in design pixels under a 2x transform; controls draw their moving parts on
// top, so nothing here enters their rectangles except scale ticks in the knobs' transparent corners.
#include "Artwork.h"

namespace artwork
{
namespace
{
    using PanelDesign::Kind;
    using PanelDesign::Place;

    // The smallest printed text: its capitals 8.3 px tall, readable at half the window's size too.
    constexpr float smallestCaption = 14.0f;

    // Takes a control's whole-pixel bounds into float design pixels, so the drawing code can inset
    // or offset them by fractions.
    juce::Rectangle<float> boundsOf (const Place& place)
    {
        return place.bounds.toFloat();
    }

    // Everything a control paints itself; printed decoration must stay off it.
    juce::RectangleList<int> controlAreasExcept (const Place* keep)
    {
        // The entry to keep is matched by address, not by value. It must point at the very Place
        // that PanelDesign::places lists, because a copy would match nothing and the knob's own
        // area would be returned as well.
        juce::RectangleList<int> areas;
        for (const auto* place : PanelDesign::places)
            if (place != keep)
                areas.add (place->bounds);
        return areas;
    }

    // Has to run before all other drawing, because its first step fills the entire image and would
    // wipe anything already there.
    void drawEnclosure (juce::Graphics& g)
    {
        g.fillAll (palette::backdrop);

        // The body spans x 5 to 495, so its centre is x 250, the value the title and the maker's
        // name are centred on. The screws sit 13 px in from its edges (18 - 5, 495 - 482, 620 -
        // 607), so they need moving if the body changes size.
        const juce::Rectangle<float> body { 5.0f, 5.0f, 490.0f, 615.0f };
        g.setGradientFill ({ palette::enclosureTop, body.getTopLeft(), palette::enclosureBottom, body.getBottomLeft(), false });
        g.fillRoundedRectangle (body, 18.0f);

        // The bright edge fades to nothing 90 px down, so only the upper rim catches light.
        // Insetting the path by half the 1 px stroke keeps the line wholly inside the body, and
        // the radius drops from 18 to 17.5 so the corners stay concentric. The dark line below
        // mirrors this on the outside.
        g.setGradientFill ({ juce::Colours::white.withAlpha (0.13f), body.getTopLeft(),
                             juce::Colours::white.withAlpha (0.0f), body.getTopLeft().translated (0.0f, 90.0f), false });
        g.drawRoundedRectangle (body.reduced (0.5f), 17.5f, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawRoundedRectangle (body.expanded (0.5f), 18.5f, 1.0f);

        for (auto corner : { juce::Point<float> (18.0f, 18.0f), { 482.0f, 18.0f }, { 18.0f, 607.0f }, { 482.0f, 607.0f } })
        {
            // The shadow is offset towards the bottom right, away from the light, and must be
            // painted before the disc that covers its middle.
            fillSoftShadow (g, corner.translated (0.4f, 0.7f), 5.6f, 1.6f, 0.6f);
            fillLitDisc (g, corner, 4.6f, juce::Colour (0xff4a4b51), juce::Colour (0xff141416));
            g.setColour (juce::Colour (0xff0d0d0f));
            g.drawLine ({ corner.translated (-3.0f, 1.4f), corner.translated (3.0f, -1.4f) }, 1.1f);
        }
    }

    // Lays the product name out as one line, then sorts its glyphs into two paths so each part
    // gets its own colour while the spacing between them stays as the font set it.
    void drawTitle (juce::Graphics& g, const Captions& captions)
    {
        const juce::String name (JucePlugin_Name);
        // This character index is later compared with glyph indices, which relies on one glyph per
        // character up to the space. Without a space it is -1, so no glyph goes into the first
        // path and the whole name takes the accent colour.
        const auto split = name.indexOf (" ");

        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (captions.font (31.0f, 0.04f), name, 0.0f, 0.0f);

        juce::Path first, second;
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            glyphs.getGlyph (i).createPath (i < split ? first : second);

        // A copy taken before the move. It stays at the layout's origin, which is why its bounds
        // are transformed again further down to place the dots.
        auto whole = first;
        whole.addPath (second);
        const auto ink = whole.getBounds();
        // Centres the ink rather than the text's advance width. Ink from x 2 to 202 has its centre
        // at 102, so both halves move right by 148 and cover 150 to 350, with the dots centred at
        // 141 and 359.
        const auto place = juce::AffineTransform::translation (250.0f - ink.getCentreX(), 29.0f - ink.getCentreY());
        first.applyTransform (place);
        second.applyTransform (place);

        g.setColour (palette::caption);
        g.fillPath (first);
        g.setColour (PanelDesign::accentColour);
        g.fillPath (second);

        const auto left = whole.getBounds().transformedBy (place).getX();
        const auto right = whole.getBounds().transformedBy (place).getRight();
        g.setColour (PanelDesign::accentColour);
        g.fillEllipse (juce::Rectangle<float> (3.0f, 3.0f).withCentre ({ left - 9.0f, 29.0f }));
        g.fillEllipse (juce::Rectangle<float> (3.0f, 3.0f).withCentre ({ right + 9.0f, 29.0f }));
    }

    void drawPresetRecess (juce::Graphics& g)
    {
        // The 7 px margin above the box holds the 6 px inner shadow with 1 px to spare, so
        // shrinking it would let the shadow run into the box.
        const auto recess = boundsOf (PanelDesign::presetBox).expanded (8.0f, 7.0f);
        // Drawn before the recess is filled, and shifted down. At the top the fill hides most of
        // the line, while at the bottom it shows from 0.8 to 1.8 px below the edge, like a lower
        // lip catching light.
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.drawRoundedRectangle (recess.expanded (0.5f).translated (0.0f, 0.8f), 10.0f, 1.0f);
        g.setColour (palette::strip);
        g.fillRoundedRectangle (recess, 9.5f);

        // The inner shadow ends above the strip so the icons sit on a flat colour.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (recess.withHeight (6.0f).toNearestIntEdges());
        g.setGradientFill ({ juce::Colours::black.withAlpha (0.55f), recess.getTopLeft(),
                             juce::Colours::black.withAlpha (0.0f), recess.getTopLeft().translated (0.0f, 6.0f), false });
        g.fillRoundedRectangle (recess, 9.5f);
    }

    void drawPlate (juce::Graphics& g)
    {
        const juce::Rectangle<float> plate { 50.0f, 146.0f, 400.0f, 378.0f };
        g.setColour (palette::plate);
        g.fillRoundedRectangle (plate, 14.0f);
        // Dark along the top edge and light towards the bottom, the reverse of the enclosure's
        // rim, so the plate looks sunk into the body.
        g.setGradientFill ({ juce::Colours::black.withAlpha (0.45f), plate.getTopLeft(),
                             juce::Colours::black.withAlpha (0.0f), plate.getTopLeft().translated (0.0f, 8.0f), false });
        g.drawRoundedRectangle (plate.reduced (0.5f), 13.5f, 1.0f);
        g.setGradientFill ({ juce::Colours::white.withAlpha (0.0f), plate.getTopLeft(),
                             juce::Colours::white.withAlpha (0.08f), plate.getBottomLeft(), false });
        g.drawRoundedRectangle (plate.expanded (0.5f), 14.5f, 1.0f);
    }

    // Draws a faint arc just inside the knob's bounds and eleven ticks running outwards from it.
    // The radius comes from the width alone, so the bounds are expected to be square.
    void drawKnobScale (juce::Graphics& g, const Place& knob)
    {
        const auto bounds = knob.bounds.toFloat();
        const auto centre = bounds.getCentre();
        const auto half = bounds.getWidth() * 0.5f;
        const auto inner = half - 0.5f;

        // Restores the clip on return. Without it the areas cut out here would stay cut for the
        // next knob, including that knob's own rectangle.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (juce::Rectangle<int> (0, 0, PanelDesign::designWidth, PanelDesign::designHeight));
        // The knob's own rectangle stays open because the arc and the start of each tick lie
        // inside it. Ticks that would reach a neighbouring control are cut off at its edge.
        for (const auto& area : controlAreasExcept (&knob))
            g.excludeClipRegion (area);

        juce::Path track;
        track.addCentredArc (centre.x, centre.y, inner, inner, 0.0f, rotary::startAngle, rotary::endAngle, true);
        g.setColour (palette::scale.withAlpha (0.16f));
        g.strokePath (track, juce::PathStrokeType (0.7f));

        constexpr int ticks = 11;
        for (int i = 0; i < ticks; ++i)
        {
            // Ticks 0, 5 and 10 are the long ones: both ends and the middle. Tick 5 falls at 1.2
            // pi + 1.6 pi * 0.5 = 2 pi, which is 12 o'clock.
            const auto major = i % 5 == 0;
            const auto angle = rotary::startAngle + (rotary::endAngle - rotary::startAngle) * (float) i / (float) (ticks - 1);
            // Tick length grows with the knob. At 80 px wide, half is 40 and inner 39.5, so long
            // ticks end at radius 45.5 and short ones at 43.1.
            const auto outer = inner + half * (major ? 0.15f : 0.09f);
            g.setColour (palette::scale.withAlpha (major ? 0.95f : 0.5f));
            g.drawLine ({ rotary::pointAt (centre, inner, angle), rotary::pointAt (centre, outer, angle) }, major ? 1.6f : 1.1f);
        }
    }

    // Paints a sunken seat for an arc knob from the outside in, each layer covering the middle of
    // the one before, so the order of the calls cannot change.
    void drawWell (juce::Graphics& g, const juce::Rectangle<float>& bounds)
    {
        const auto centre = bounds.getCentre();
        const auto radius = bounds.getWidth() * 0.5f;

        fillSoftShadow (g, centre.translated (0.6f, 1.0f), radius + 4.5f, 4.0f, 0.65f);
        fillLitDisc (g, centre, radius + 2.5f, juce::Colour (0xff44454b), juce::Colour (0xff111113));
        // The darker colour is on the lit side here, the opposite of the rim beneath it, which
        // makes the disc read as hollow. The rim stays visible as a ring 2 px wide.
        fillLitDisc (g, centre, radius + 0.5f, juce::Colour (0xff050506), juce::Colour (0xff19191c));

        // The knob's white arc grows over this track: radius - 2 outside, 0.88 of that inside.
        const auto arcRadius = radius - 2.0f;
        juce::Path track;
        // For bounds 60 px wide the radius is 30, so the track runs from 28 down to 24.64. These
        // proportions must follow the arc the knob itself paints.
        track.addPieSegment (juce::Rectangle<float> (arcRadius * 2.0f, arcRadius * 2.0f).withCentre (centre),
                             rotary::startAngle, rotary::endAngle, 0.88f);
        g.setColour (juce::Colour (0xff2a2b30));
        g.fillPath (track);

        fillSoftShadow (g, centre.translated (0.5f, 0.8f), 14.5f, 2.5f, 0.6f);
        // The cap has a fixed radius of 12.5 whatever the size of the well. It would touch the
        // track once (radius - 2) * 0.88 fell to 12.5, at a radius of about 16.2.
        fillLitDisc (g, centre, 12.5f, juce::Colour (0xff303136), juce::Colour (0xff111113));
        strokeLitRing (g, centre, 12.3f, 0.6f, juce::Colours::white.withAlpha (0.22f), juce::Colours::black.withAlpha (0.2f));
        g.setColour (PanelDesign::accentColour);
        g.fillEllipse (juce::Rectangle<float> (3.2f, 3.2f).withCentre (centre));

        // Marks both ends of the knob's travel, at the lower left and lower right, just outside
        // the rim.
        for (auto angle : { rotary::startAngle, rotary::endAngle })
        {
            g.setColour (palette::scale.withAlpha (0.7f));
            g.fillEllipse (juce::Rectangle<float> (2.2f, 2.2f).withCentre (rotary::pointAt (centre, radius + 6.0f, angle)));
        }
    }

    void drawMeterChannel (juce::Graphics& g, const Captions& captions, const Place& meter, const juce::String& caption,
                           bool ticksOnLeft)
    {
        const auto strip = boundsOf (meter);
        const auto channel = strip.expanded (3.0f, 3.0f);

        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.drawRoundedRectangle (channel.expanded (0.5f).translated (0.0f, 0.6f), 4.5f, 1.0f);
        g.setColour (palette::channel);
        g.fillRoundedRectangle (channel, 4.0f);

        // One lane under each bar: the meter paints a bar at each edge, 0.14 of its width.
        const auto laneWidth = strip.getWidth() * 0.14f;
        g.setColour (palette::lane);
        g.fillRect (strip.withWidth (laneWidth));
        // Trims all but the last lane's width from the left. A strip 50 px wide gets lanes of 7 px
        // at each edge with 36 px between them.
        g.fillRect (strip.withTrimmedLeft (strip.getWidth() - laneWidth));

        // The meter's scale is linear in decibels over 100 dB; mark every 12.5 dB, full scale in the accent.
        for (int step = 0; step <= 8; ++step)
        {
            // Step 0 is the top of the strip, not of the wider channel around it, so the ticks
            // line up with the bars. On a strip 400 px high they are 50 px apart.
            const auto y = strip.getY() + strip.getHeight() * (float) step / 8.0f;
            const auto length = step % 2 == 0 ? 5.0f : 3.0f;
            // Ticks start 2 px clear of the channel and grow away from it. On the left the length
            // is subtracted, so long and short ticks still end on the same line beside the
            // channel.
            const auto x = ticksOnLeft ? channel.getX() - 2.0f - length : channel.getRight() + 2.0f;
            g.setColour (step == 0 ? PanelDesign::accentColour : palette::scale.withAlpha (step % 2 == 0 ? 0.7f : 0.4f));
            g.fillRect (juce::Rectangle<float> (x, y - 0.5f, length, 1.0f));
        }

        captions.draw (g, caption, { strip.getCentreX(), PanelDesign::captionAboveKnobsY }, smallestCaption, palette::caption, 0.1f);
    }

    void drawCaptions (juce::Graphics& g, const Captions& captions)
    {
        constexpr float knobCaption = 14.0f;
        // Both helpers take x from the knob and y from a shared line, so captions in a row stay
        // level even if their knobs differ in size.
        const auto above = [&] (const Place& knob, const juce::String& text) {
            captions.draw (g, text, { boundsOf (knob).getCentreX(), PanelDesign::captionAboveKnobsY }, knobCaption, palette::caption);
        };
        const auto below = [&] (const Place& knob, const juce::String& text) {
            captions.draw (g, text, { boundsOf (knob).getCentreX(), PanelDesign::captionBelowKnobsY }, knobCaption, palette::caption);
        };
        above (PanelDesign::driveKnob, "DRIVE");
        above (PanelDesign::timeKnob, "TIME");
        above (PanelDesign::widthKnob, "WIDTH");
        below (PanelDesign::preDelayKnob, "PRE-DELAY");
        below (PanelDesign::highpassKnob, "HIGH-PASS");
        below (PanelDesign::lowpassKnob, "LOW-PASS");

        const auto bypass = boundsOf (PanelDesign::bypassButton);
        // Anchor 0 makes the text start 3 px right of the button. OVERSAMPLING uses 1 instead, so
        // it ends 7 px before its box and a longer text would grow to the left.
        captions.draw (g, "BYPASS", { bypass.getRight() + 3.0f, bypass.getCentreY() }, knobCaption, palette::caption, 0.12f, 0.0f);
        const auto oversampling = boundsOf (PanelDesign::overSamplingBox);
        captions.draw (g, "OVERSAMPLING", { oversampling.getX() - 7.0f, oversampling.getCentreY() }, smallestCaption,
                       palette::caption, 0.12f, 1.0f);

        for (const auto* led : { &PanelDesign::driveOnButton, &PanelDesign::timeOnButton, &PanelDesign::widthOnButton,
                                 &PanelDesign::preDelayOnButton, &PanelDesign::highPassOnButton, &PanelDesign::lowPassOnButton })
        {
            const auto bounds = boundsOf (*led);
            captions.draw (g, "ON", { bounds.getRight() + 1.0f, bounds.getCentreY() }, smallestCaption, palette::captionMuted, 0.12f, 0.0f);
        }

        captions.draw (g, "BLEND", { boundsOf (PanelDesign::blendKnob).getCentreX(), PanelDesign::captionAboveArcKnobsY }, knobCaption, palette::caption);
        captions.draw (g, "OUTPUT", { boundsOf (PanelDesign::outGainKnob).getCentreX(), PanelDesign::captionAboveArcKnobsY }, knobCaption, palette::caption);
        captions.draw (g, JucePlugin_Manufacturer, { 250.0f, 588.0f }, 16.0f, palette::captionMuted, 0.06f);
    }
} // namespace

// Paints back to front: enclosure, recess and plate first, then the scales, wells and channels
// that lie on them, and the captions last.
juce::Image renderBackground (const Captions& captions)
{
    constexpr auto scale = backgroundScale;
    // The software image type keeps the platform's native renderer out of it, which the identical
    // bytes from run to run depend on.
    juce::Image image (juce::Image::ARGB, PanelDesign::designWidth * scale, PanelDesign::designHeight * scale, true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    // From here on all coordinates are design pixels: the body's left edge at 5 lands on image
    // pixel 10, and a 1 px line is two image pixels thick.
    g.addTransform (juce::AffineTransform::scale ((float) scale));

    drawEnclosure (g);
    drawTitle (g, captions);
    drawPresetRecess (g);
    drawPlate (g);

    // Any small or big knob in the list gets its scale here. Wells, meter channels and captions
    // are named one by one, so a new control needs its own call for those.
    for (const auto* place : PanelDesign::places)
        if (place->kind == Kind::smallKnob || place->kind == Kind::bigKnob)
            drawKnobScale (g, *place);

    drawWell (g, boundsOf (PanelDesign::blendKnob));
    drawWell (g, boundsOf (PanelDesign::outGainKnob));
    drawMeterChannel (g, captions, PanelDesign::inputMeter, "IN", true);
    drawMeterChannel (g, captions, PanelDesign::outputMeter, "OUT", false);
    drawCaptions (g, captions);
    return image;
}
} // namespace artwork
