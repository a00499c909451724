// A review sheet: every asset, the background with the controls' rectangles outlined, and the panel
// as a user sees it at the largest and smallest window (controls composited roughly as they draw).
#include "Artwork.h"

namespace artwork
{
namespace
{
    using PanelDesign::Kind;

    constexpr int previewFrame = 64;

    // Frames are square and stacked downwards, so the strip's width is also the height of one
    // frame. Frame 64 of a strip 250 wide is read from y = 16000 to 16250. The frame must be below
    // filmstripFrames to stay inside the image.
    void drawFrame (juce::Graphics& g, const juce::Image& strip, int frame, juce::Rectangle<int> area)
    {
        const auto size = strip.getWidth();
        g.drawImage (strip, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, frame * size, size, size);
    }

    // Scales the image to fit and keeps its proportions, so an image that is not square leaves
    // space at two sides of the area instead of being distorted.
    void drawFitted (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
    {
        g.drawImage (image, area, juce::RectanglePlacement::centred);
    }

    void drawComboBody (juce::Graphics& g, const Captions& captions, juce::Rectangle<float> area, const juce::String& text)
    {
        const auto body = area.reduced (1.0f);
        g.setColour (juce::Colour (0xff191919));
        g.fillRoundedRectangle (body, 6.0f);
        g.setColour (PanelDesign::accentColour);
        g.drawRoundedRectangle (body, 6.0f, 1.0f);
        g.setColour (juce::Colours::white);
        // The text follows the height of small boxes and stops growing at 16: a box 16 high gives
        // 13.6, one 20 high would give 17 and is held at 16.
        g.setFont (captions.font (juce::jmin (16.0f, area.getHeight() * 0.85f), 0.15f));
        g.drawText (text, area, juce::Justification::centred, false);
    }

    void drawMeter (juce::Graphics& g, juce::Rectangle<float> area, float leftDepth, float rightDepth)
    {
        const auto barWidth = area.getWidth() * 0.14f;
        // The depth is in decibels below full scale, on the same 100 dB scale as the printed
        // ticks. A bar keeps the full height and is only pushed down: at depth 12 in an area 400
        // high it starts 48 pixels down and runs 48 past the bottom, where the clip set below cuts
        // it off.
        const auto bar = [&] (float x, float depth) {
            return juce::Rectangle<float> (x, area.getY() + depth / 100.0f * area.getHeight(), barWidth, area.getHeight());
        };
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area.toNearestIntEdges());
        for (auto [x, depth] : { std::pair { area.getX(), leftDepth }, { area.getRight() - barWidth, rightDepth } })
        {
            g.setGradientFill ({ juce::Colour (0xff008000), { area.getCentreX(), area.getBottom() },
                                 juce::Colour (0xffffff00), { area.getCentreX(), area.getY() + area.getHeight() * 0.25f }, false });
            g.fillRoundedRectangle (bar (x, depth), juce::jmin (2.0f, barWidth * 0.5f));
        }
    }

    void drawArc (juce::Graphics& g, juce::Rectangle<float> area, float proportion)
    {
        // Same radius and 0.88 inner share as the track in drawWell, so the white arc covers it
        // exactly on a square knob. A proportion of 0.62 ends at 216 + 178.6 = 394.6 degrees,
        // about 35 degrees past the top.
        const auto radius = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f - 2.0f;
        const auto angle = rotary::startAngle + proportion * (rotary::endAngle - rotary::startAngle);
        juce::Path arc;
        arc.addPieSegment (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (area.getCentre()),
                           rotary::startAngle, angle, 0.88f);
        g.setColour (juce::Colours::white);
        g.fillPath (arc);
    }

    // Draws the window at a given scale by placing the controls over the finished background,
    // using the design coordinates throughout. The size is rounded to whole pixels: at 0.5 the
    // height of 312.5 becomes 312, as the sheet's label says.
    juce::Image renderPreview (const Assets& assets, const Captions& captions, float scale)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt (PanelDesign::designWidth * scale),
                           juce::roundToInt (PanelDesign::designHeight * scale), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        // Has to be set before the images are drawn. The background holds twice the design pixels
        // and the knob frames are shrunk too, so a coarser setting would make fine lines break up.
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.drawImage (assets.background, { 0.0f, 0.0f, (float) PanelDesign::designWidth, (float) PanelDesign::designHeight },
                     juce::RectanglePlacement::stretchToFit);

        for (const auto* child : PanelDesign::places)
        {
            const auto area = child->bounds.toFloat();
            // There is no default case, so a kind added to PanelDesign draws nothing here until it
            // gets a case of its own.
            switch (child->kind)
            {
                case Kind::smallKnob: drawFrame (g, assets.smallKnob, previewFrame, child->bounds); break;
                case Kind::bigKnob: drawFrame (g, assets.bigKnob, previewFrame, child->bounds); break;
                case Kind::arcKnob: drawArc (g, area, 0.62f); break;
                case Kind::led: drawFitted (g, assets.ledOn, area.reduced (3.0f)); break;
                case Kind::comboBox: drawComboBody (g, captions, area, "2X"); break;
                // The horizontal position tells the two meters apart, and the differing depths
                // give four distinct bar heights to look at.
                case Kind::meter: drawMeter (g, area, child->bounds.getX() < 100 ? 9.0f : 16.0f, child->bounds.getX() < 100 ? 12.0f : 19.0f); break;
                case Kind::presetStrip:
                {
                    // Buttons are squares as wide as the strip is high, two at each end, with the
                    // combo box in between. A strip 300 x 30 puts prev at 0, next at 30, the box
                    // from 60 to 240, save at 240 and delete at 270.
                    const auto cell = area.getHeight();
                    drawFitted (g, assets.prev, area.withWidth (cell).reduced (3.0f));
                    drawFitted (g, assets.next, area.withWidth (cell).translated (cell, 0.0f).reduced (3.0f));
                    drawFitted (g, assets.save, area.withTrimmedLeft (area.getWidth() - 2.0f * cell).withWidth (cell).reduced (3.0f));
                    drawFitted (g, assets.deleteIcon, area.withTrimmedLeft (area.getWidth() - cell).reduced (3.0f));
                    drawComboBody (g, captions, area.reduced (2.0f * cell, 0.0f), "Keys Heaven");
                    break;
                }
            }
        }
        return image;
    }

    juce::Image outlinedBackground (const Assets& assets, const Captions& captions)
    {
        // A juce::Image shares its pixels when copied by value, so drawing on a plain copy would
        // put the outlines into the background asset itself.
        auto image = assets.background.createCopy();
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) backgroundScale));
        for (const auto* child : PanelDesign::places)
        {
            g.setColour (juce::Colours::cyan.withAlpha (0.8f));
            // Half a design pixel is one image pixel under the 2x transform, thin enough to judge
            // what lies next to the edge.
            g.drawRect (child->bounds.toFloat(), 0.5f);
            g.setColour (juce::Colours::cyan);
            g.setFont (captions.font (6.0f, 0.0f));
            g.drawText (child->name, child->bounds.toFloat().translated (1.0f, 0.5f).withHeight (6.0f),
                        juce::Justification::topLeft, false);
        }
        return image;
    }

    void label (juce::Graphics& g, const Captions& captions, const juce::String& text, int x, int y)
    {
        g.setColour (juce::Colours::white);
        g.setFont (captions.font (15.0f, 0.0f));
        g.drawText (text, x, y, 600, 18, juce::Justification::left, false);
    }
} // namespace

// Lays everything out at fixed positions, with each image starting 22 pixels below its label's y.
// The sizes and file names in the labels are plain text, so they need changing by hand when the
// design or the assets change.
juce::Image renderContactSheet (const Assets& assets, const Captions& captions)
{
    juce::Image sheet (juce::Image::ARGB, 1580, 1700, true, juce::SoftwareImageType());
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff45464b));

    label (g, captions, "background2.png, controls outlined (1000 x 1250)", 20, 8);
    g.drawImageAt (outlinedBackground (assets, captions), 20, 30);

    constexpr int right = 1050;
    label (g, captions, "window at 1x (500 x 625)", right, 8);
    g.drawImageAt (renderPreview (assets, captions, 1.0f), right, 30);
    label (g, captions, "window at 0.5x (250 x 312)", right, 665);
    g.drawImageAt (renderPreview (assets, captions, 0.5f), right, 687);

    // The half-size preview is 250 wide, so this column starts 20 pixels to the right of it.
    constexpr int column = right + 270;
    label (g, captions, "On.png / Off.png", column, 665);
    g.drawImageAt (assets.ledOn, column, 687);
    g.drawImageAt (assets.ledOff, column + 94, 687);

    label (g, captions, "prev / next / save / delete", column, 780);
    g.drawImageAt (assets.prev, column, 802);
    g.drawImageAt (assets.next, column + 37, 802);
    g.drawImage (assets.save, column, 847, 100, 100, 0, 0, iconSize, iconSize);
    g.drawImage (assets.deleteIcon, column + 110, 847, 100, 100, 0, 0, iconSize, iconSize);

    label (g, captions, "knob filmstrips: frames 0, 32, 64, 96, 127", right, 1010);
    // The last entry is derived from the frame count, but the others are fixed and need a strip of
    // more than 96 frames. Five cells of 104 end at 1050 + 416 + 100 = 1566, inside the sheet's
    // 1580.
    const int frames[] = { 0, 32, 64, 96, filmstripFrames - 1 };
    for (int i = 0; i < 5; ++i)
    {
        g.drawImage (assets.smallKnob, right + i * 104, 1032, 100, 100, 0, frames[i] * smallKnobFrame, smallKnobFrame, smallKnobFrame);
        g.drawImage (assets.bigKnob, right + i * 104, 1140, 100, 100, 0, frames[i] * bigKnobFrame, bigKnobFrame, bigKnobFrame);
    }

    // At the largest window the background shows pixel for pixel: the place to judge fine detail.
    label (g, captions, "window at 2x, details", 20, 1300);
    // Rendered once and cropped twice. Source and target are both 760 x 360, so no pixel is
    // resampled in the crop. The second crop starts at design y = 445 and spans 180 design pixels,
    // ending exactly at the bottom, 625.
    const auto large = renderPreview (assets, captions, 2.0f);
    g.drawImage (large, 20, 1322, 760, 360, 2 * 100, 2 * 170, 760, 360);
    g.drawImage (large, 800, 1322, 760, 360, 2 * 90, 2 * 445, 760, 360);
    return sheet;
}
} // namespace artwork
