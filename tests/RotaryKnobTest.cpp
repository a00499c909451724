/*
 * Exercises the knob as a drawn picture and as a control tied to a parameter. Drawing tests render
 * it into an image and compare pixels with filmstrip frames, with points on a ring, or with the
 * same knob undimmed. Binding tests send changes from the host side and through simulated mouse
 * input, then read the parameter back. The fixture supplies a fresh processor to each of its
 * tests, so values set in one do not reach the next.
 */
#include "PluginProcessor.h"
#include "gui/RotaryKnob.h"

#include <BinaryData.h>

#include "support/GestureCounter.h"
#include "support/GuiEvents.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The reference binds to a member of processor, so processor has to stay declared first.
struct RotaryKnobTest : testing::Test
{
    MarovineVerbAudioProcessor processor;
    juce::AudioProcessorValueTreeState& state = processor.parameterState;

    // The id must name an existing parameter, because the result of getParameter is dereferenced
    // unchecked.
    float normalisedValueOf (const juce::String& id) { return state.getParameter (id)->getValue(); }
};

// Scale 1 makes one image pixel equal one component pixel, so tests can address the picture in
// knob coordinates.
juce::Image paintKnob (RotaryKnob& knob)
{
    return knob.createComponentSnapshot (knob.getLocalBounds(), false, 1.0f);
}

// A point on the circle of the given radius, at an angle measured clockwise from 12 o'clock.
juce::Point<int> onCircle (float radius, float angle)
{
    // The centre 23 is half of a 46 pixel knob, the only size this suits. Radius 19.7 at 1.5 pi
    // gives x = 23 - 19.7, rounded to 3, and y = 23, which is 9 o'clock.
    return { juce::roundToInt (23.0f + radius * std::sin (angle)), juce::roundToInt (23.0f - radius * std::cos (angle)) };
}

// Demands a pixel both nearly opaque and nearly white, so faint edge pixels and darker parts of
// the knob do not count as ring.
bool isLit (juce::Colour pixel) { return pixel.getAlpha() > 0xC0 && pixel.getBrightness() > 0.9f; }
} // namespace

TEST (RotaryKnobFilmstrip, FrameFollowsTheProportionTruncatedSoTheLastOnlyShowsAtTheEnd)
{
    struct Case
    {
        double proportion;
        int frame;
    };
    // With 128 frames the index is the proportion times 127, cut down: 0.5 gives 63.5 and so 63,
    // 0.999 gives 126.87 and so 126. The 1/127 case checks that a product of exactly one is not
    // lost to rounding.
    const Case cases[] = { { 0.0, 0 }, { 0.5, 63 }, { 0.999, 126 }, { 1.0, 127 }, { 1.0 / 127.0, 1 } };

    const juce::Image filmstrips[] = {
        juce::ImageCache::getFromMemory (BinaryData::marovine_knob_small_filmstrip_png, BinaryData::marovine_knob_small_filmstrip_pngSize),
        juce::ImageCache::getFromMemory (BinaryData::marovine_big_filmstrip_png, BinaryData::marovine_big_filmstrip_pngSize),
    };
    for (const auto& filmstrip : filmstrips)
        for (const auto& c : cases)
            EXPECT_EQ (RotaryKnob::RotaryKnobLookAndFeel::frameIndexFor (filmstrip, c.proportion), c.frame)
                << filmstrip.getWidth() << " at " << c.proportion;

    // Nothing fixes 128 frames: a strip of 4 frames of 10 x 10 has its own last frame.
    const juce::Image four (juce::Image::ARGB, 10, 40, true);
    // Height 40 over width 10 makes four frames, so the last index is 3, and half of 3 is 1.5, cut
    // to 1.
    EXPECT_EQ (RotaryKnob::RotaryKnobLookAndFeel::frameIndexFor (four, 1.0), 3);
    EXPECT_EQ (RotaryKnob::RotaryKnobLookAndFeel::frameIndexFor (four, 0.5), 1);
}

TEST_F (RotaryKnobTest, FilmstripKnobShowsTheFrameOfItsParametersNormalisedValue)
{
    struct Case
    {
        const char* id;
        RotaryKnob::type type;
        int frameSize;
    };
    // Highpass is skewed: the frame follows the normalised value, not the frequency.
    const Case cases[] = { { "Time", RotaryKnob::bigFilmstrip, 300 }, { "Highpass", RotaryKnob::smallFilmstrip, 250 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        RotaryKnob knob (state, c.id, c.type);
        // At the frame's own size the drawing is a plain copy of the frame.
        knob.setBounds (0, 0, c.frameSize, c.frameSize);
        const auto filmstrip = c.type == RotaryKnob::bigFilmstrip
                                 ? juce::ImageCache::getFromMemory (BinaryData::marovine_big_filmstrip_png, BinaryData::marovine_big_filmstrip_pngSize)
                                 : juce::ImageCache::getFromMemory (BinaryData::marovine_knob_small_filmstrip_png,
                                                                    BinaryData::marovine_knob_small_filmstrip_pngSize);

        for (const auto normalised : { 0.0f, 0.25f, 0.5f, 1.0f })
        {
            state.getParameter (c.id)->setValueNotifyingHost (normalised);
            // The knob works in the parameter's own units, hence the conversion through its range.
            // Without a notification the knob does not write the value back to the parameter.
            knob.setValue (state.getParameterRange (c.id).convertFrom0to1 (normalised), juce::dontSendNotification);
            const auto frame = (int) (127.0 * normalised);
            // Frames are stacked downwards, so a frame starts at its index times its height: Time
            // at 0.5 shows frame 63, from row 18900.
            const auto expected = filmstrip.getClippedImage ({ 0, frame * c.frameSize, c.frameSize, c.frameSize });
            const auto shown = paintKnob (knob);
            int differing = 0;
            // Every third pixel in both directions is enough to tell frames apart and keeps the
            // slow per-pixel reads to a ninth.
            for (int y = 0; y < c.frameSize; y += 3)
                for (int x = 0; x < c.frameSize; x += 3)
                    differing += shown.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
            EXPECT_EQ (differing, 0) << "frame " << frame;
        }
    }
}

TEST_F (RotaryKnobTest, ArcKnobDrawsAWhiteRingThatGrowsClockwiseOver288Degrees)
{
    RotaryKnob knob (state, "DryWet", RotaryKnob::arc);
    knob.setBounds (0, 0, 46, 46);
    const auto pi = juce::MathConstants<float>::pi;

    knob.setValue (knob.getMinimum());
    EXPECT_EQ (knob.getValue(), knob.getMinimum());
    const auto empty = paintKnob (knob);
    for (int y = 0; y < 46; ++y)
        for (int x = 0; x < 46; ++x)
            ASSERT_FALSE (isLit (empty.getPixelAt (x, y))) << x << "," << y;

    // Outer radius 21, inner 0.88 of it: the ring's middle is at radius 19.7.
    knob.setValue (knob.getMaximum());
    const auto full = paintKnob (knob);
    // The ring runs from 1.2 pi to 2.8 pi, which is 1.6 pi or 288 degrees. The first and last
    // angles lie 0.05 pi inside its ends, and 2 pi is the top.
    for (const auto angle : { 1.25f * pi, 1.5f * pi, 2.0f * pi, 2.5f * pi, 2.75f * pi })
    {
        const auto point = onCircle (19.7f, angle);
        EXPECT_TRUE (isLit (full.getPixelAt (point.x, point.y))) << angle / pi << " pi";
    }
    // The gap at the bottom (0.8 pi to 1.2 pi), the hole and the outside stay dark.
    for (const auto& point : { onCircle (19.7f, pi), onCircle (15.0f, 1.5f * pi), onCircle (22.5f, 1.5f * pi) })
        EXPECT_FALSE (isLit (full.getPixelAt (point.x, point.y))) << point.x << "," << point.y;

    // Half of the sweep ends at 1.2 pi + 0.8 pi = 2 pi, the top, so the left side is lit and the
    // right side is not. Going through the proportion keeps this independent of the parameter's
    // range and skew.
    knob.setValue (knob.proportionOfLengthToValue (0.5));
    const auto half = paintKnob (knob);
    EXPECT_TRUE (isLit (half.getPixelAt (onCircle (19.7f, 1.5f * pi).x, onCircle (19.7f, 1.5f * pi).y)));
    EXPECT_FALSE (isLit (half.getPixelAt (onCircle (19.7f, 2.5f * pi).x, onCircle (19.7f, 2.5f * pi).y)));
}

TEST_F (RotaryKnobTest, IsARotaryDragKnobWithoutTextBoxBoundToItsParameter)
{
    RotaryKnob knob (state, "Highpass", RotaryKnob::smallFilmstrip);
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (knob.findColour (juce::Slider::thumbColourId), juce::Colours::white);
    EXPECT_NE (dynamic_cast<RotaryKnob::RotaryKnobLookAndFeel*> (&knob.getLookAndFeel()), nullptr);

    // The parameter's range, skew and texts come with the binding.
    EXPECT_EQ (knob.getMinimum(), 60.0);
    EXPECT_EQ (knob.getMaximum(), 2000.0);
    EXPECT_EQ (knob.getTextFromValue (knob.getValue()), state.getParameter ("Highpass")->getCurrentValueAsText());

    // Both directions: the host moves the knob, the knob moves the parameter.
    state.getParameter ("Highpass")->setValueNotifyingHost (0.75f);
    // Compared as a proportion, since a skewed range puts 0.75 at a frequency that is not three
    // quarters of the way from 60 to 2000.
    EXPECT_NEAR (knob.valueToProportionOfLength (knob.getValue()), 0.75, 1e-3);
    // The synchronous notification makes the parameter change before the next line reads it.
    knob.setValue (1000.0, juce::sendNotificationSync);
    EXPECT_NEAR (state.getParameterRange ("Highpass").convertFrom0to1 (normalisedValueOf ("Highpass")), 1000.0, 0.5);
}

TEST_F (RotaryKnobTest, DraggingMovesTheValueOverTheWholeRangeIn250PixelsInsideOneGesture)
{
    GestureCounter gestures (processor);
    RotaryKnob knob (state, "Time", RotaryKnob::bigFilmstrip);
    knob.setBounds (0, 0, 110, 110);
    // Starting at zero makes the final value equal the distance dragged.
    state.getParameter ("Time")->setValueNotifyingHost (0.0f);

    // Right and up both raise the value and add up: 100 right + 25 up is half the range.
    MouseSimulation mouse (knob);
    mouse.down ({ 55, 55 });
    // Screen y grows downwards, so going from 55 to 30 is 25 pixels up; together with 100 to the
    // right that is 125 of 250 pixels.
    mouse.drag ({ 155, 30 });
    // No bubble covers the neighbours: the panel's readout line shows the value.
    EXPECT_EQ (knob.getCurrentPopupDisplay(), nullptr);
    mouse.up ({ 155, 30 });
    EXPECT_NEAR (normalisedValueOf ("Time"), 0.5f, 0.01f);
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1);

    // A double-click returns to the default, again as one gesture.
    mouse.doubleClick ({ 55, 55 });
    EXPECT_FLOAT_EQ (normalisedValueOf ("Time"), state.getParameter ("Time")->getDefaultValue());
    EXPECT_EQ (gestures.begun, gestures.ended);
}

TEST_F (RotaryKnobTest, KnobForAnUnknownParameterDrawsAndDragsButChangesNothing)
{
    // The whole state is kept as text, so a change to any parameter would show, not only one under
    // the knob's own id.
    const auto before = state.copyState().toXmlString();
    RotaryKnob knob (state, "Loudness", RotaryKnob::smallFilmstrip);
    knob.setBounds (0, 0, 80, 80);

    MouseSimulation mouse (knob);
    mouse.down ({ 40, 40 });
    mouse.drag ({ 140, 40 });
    mouse.up ({ 140, 40 });
    // Proves the drag really moved the knob, without which the unchanged state below would mean
    // little.
    EXPECT_GT (knob.getValue(), knob.getMinimum());
    EXPECT_TRUE (paintKnob (knob).isValid());
    EXPECT_EQ (state.copyState().toXmlString(), before);
}

// Knobs of a stage that is off draw at 40 % opacity, filmstrip and arc alike.
TEST_F (RotaryKnobTest, ADimmedKnobDrawsAtFortyPercentOpacity)
{
    struct Case
    {
        const char* id;
        RotaryKnob::type type;
        int size;
    };
    const Case cases[] = { { "BlendAmount", RotaryKnob::arc, 46 }, { "Highpass", RotaryKnob::smallFilmstrip, 80 }, { "Time", RotaryKnob::bigFilmstrip, 110 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        RotaryKnob knob (state, c.id, c.type);
        knob.setBounds (0, 0, c.size, c.size);
        // At the maximum the arc is drawn in full, which gives the comparison enough opaque
        // pixels.
        knob.setValue (knob.getMaximum());
        const auto bright = paintKnob (knob);
        knob.setDimmed (true);
        const auto dimmed = paintKnob (knob);

        int compared = 0;
        for (int y = 0; y < c.size; ++y)
        {
            for (int x = 0; x < c.size; ++x)
            {
                const auto full = bright.getPixelAt (x, y).getAlpha();
                // Edge and transparent pixels are left out, so the ratio is measured on nearly
                // opaque ones: alpha 255 should drop to 102, give or take 3 for rounding.
                if (full < 0xF0)
                    continue;
                ++compared;
                EXPECT_NEAR (dimmed.getPixelAt (x, y).getAlpha(), 0.4 * full, 3.0) << x << "," << y;
            }
        }
        // Keeps a blank drawing from passing, as every pixel would then have been skipped.
        EXPECT_GT (compared, 50) << "the knob draws something to dim";

        // Dimming must be reversible; one pixel near the top centre stands for the whole picture.
        knob.setDimmed (false);
        EXPECT_EQ (paintKnob (knob).getPixelAt (c.size / 2, 2), bright.getPixelAt (c.size / 2, 2));
    }
}
