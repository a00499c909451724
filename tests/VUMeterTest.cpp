#include "gui/VUMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr int width = 100;
constexpr int height = 200; // two pixels per decibel

struct Meter
{
    Meter()
    {
        meter.setBounds (0, 0, width, height);
        meter.setVisible (true);
    }

    /** One tick of the panel's timer, and what the meter then shows. */
    juce::Image paint()
    {
        meter.update();
        return meter.createComponentSnapshot (meter.getLocalBounds(), false, 1.0f);
    }

    VUMeterState levels;
    VUMeter meter { levels.outputLeft, levels.outputRight };
};

// How far below the top a bar starts, in decibels: read from the middle column of the bar.
float depthOf (const juce::Image& image, int column)
{
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (column, y).getAlpha() > 0x7F)
            return (float) y * 100.0f / (float) image.getHeight();
    return 100.0f;
}

constexpr int leftColumn = 7;   // bars are 14 wide
constexpr int rightColumn = 92;
} // namespace

TEST (VUMeterTest, BarsSettleAtTheirLevelsInWholeDecibelsBelowFullScale)
{
    struct Case
    {
        const char* name;
        float level;
        float depth;
    };
    const Case cases[] = {
        { "silence", 0.0f, 100.0f },
        { "full scale", 1.0f, 0.0f },
        { "half: -6.02 dB", 0.5f, 6.0f },
        { "over full scale: no separate sign", 2.0f, 0.0f },
        { "-40.4 dB rounds to 40", std::pow (10.0f, -40.4f / 20.0f), 40.0f },
        { "below the scale", 1.0e-7f, 100.0f },
        { "negative", -0.5f, 100.0f },
        { "not a number", std::numeric_limits<float>::quiet_NaN(), 100.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Meter meter;
        meter.levels.outputLeft = c.level;
        meter.levels.outputRight = c.level;
        juce::Image image;
        for (int paint = 0; paint < 6; ++paint)
            image = meter.paint();
        EXPECT_NEAR (depthOf (image, leftColumn), c.depth, 0.5f);
        EXPECT_NEAR (depthOf (image, rightColumn), c.depth, 0.5f);
    }
}

TEST (VUMeterTest, EachUpdateTakesOneOfFiveLinearSteps)
{
    Meter meter;
    meter.levels.outputLeft = 1.0f;
    for (const auto expected : { 80.0f, 60.0f, 40.0f, 20.0f, 0.0f, 0.0f })
    {
        const auto image = meter.paint();
        EXPECT_NEAR (depthOf (image, leftColumn), expected, 0.5f);
        EXPECT_NEAR (depthOf (image, rightColumn), 100.0f, 0.5f); // the right bar's level stays silent
    }

    // A level that keeps its target lets the glide run on; a new one restarts it from where it is.
    meter.levels.outputLeft = 0.1f; // -20 dB
    EXPECT_NEAR (depthOf (meter.paint(), leftColumn), 4.0f, 0.5f);
    EXPECT_NEAR (depthOf (meter.paint(), leftColumn), 8.0f, 0.5f);
    meter.levels.outputLeft = 0.01f; // -40 dB: from 8 toward 40 in steps of 6.4
    EXPECT_NEAR (depthOf (meter.paint(), leftColumn), 14.4f, 0.5f);
}

TEST (VUMeterTest, BarsShadeFromGreenThroughYellowToRed)
{
    Meter meter;
    meter.levels.outputLeft = 1.0f;
    meter.levels.outputRight = 1.0f;
    juce::Image image;
    for (int paint = 0; paint < 5; ++paint)
        image = meter.paint();

    const auto bottom = image.getPixelAt (leftColumn, height - 1);
    EXPECT_LT (bottom.getRed(), 0x10);
    EXPECT_NEAR (bottom.getGreen(), 0x80, 4);
    const auto quarter = image.getPixelAt (leftColumn, height / 4 + 1); // 25 dB below full scale
    EXPECT_GT (quarter.getRed(), 0xF0);
    EXPECT_GT (quarter.getGreen(), 0xF0);
    for (const auto y : { 2, height / 8 - 1 }) // above 12.5 dB below full scale: red
    {
        const auto top = image.getPixelAt (rightColumn, y);
        EXPECT_GT (top.getRed(), 0xF0) << y;
        EXPECT_LT (top.getGreen(), 0x10) << y;
    }
    // Between the bars nothing is drawn.
    EXPECT_EQ (image.getPixelAt (width / 2, height / 2).getAlpha(), 0);
}

TEST (VUMeterTest, ASevenPixelMeterDrawsTwoThinBarsAtItsEdges)
{
    VUMeterState levels;
    levels.inputLeft = 1.0f;
    levels.inputRight = 1.0f;
    VUMeter meter (levels.inputLeft, levels.inputRight);
    meter.setBounds (0, 0, 7, 100);
    for (int update = 0; update < 5; ++update)
        meter.update();
    const auto image = meter.createComponentSnapshot (meter.getLocalBounds(), false, 1.0f);

    // Bars 0.98 wide: nearly opaque in the edge columns, nothing between them.
    EXPECT_GT (image.getPixelAt (0, 50).getAlpha(), 0xE0);
    EXPECT_GT (image.getPixelAt (6, 50).getAlpha(), 0xE0);
    for (int x = 1; x < 6; ++x)
        EXPECT_EQ (image.getPixelAt (x, 50).getAlpha(), 0) << x;
}

// An idle window must cost nothing: a meter whose bars stand still asks for no drawing.
TEST (VUMeterTest, UpdateRepaintsOnlyWhileABarMoves)
{
    struct Step
    {
        const char* what;
        float left, right;
        int updates;
        int movingUpdates; // the first ones move a bar, the rest leave both where they are
    };
    const Step steps[] = {
        { "silence from the start", 0.0f, 0.0f, 3, 0 },
        { "left rises to full scale", 1.0f, 0.0f, 8, 5 },
        { "the same level again", 1.0f, 0.0f, 3, 0 },
        { "right rises, by less than a decibel a step", 1.0f, std::pow (10.0f, -98.0f / 20.0f), 8, 5 },
        { "a change within the same whole decibel", 1.0f, std::pow (10.0f, -98.2f / 20.0f), 3, 0 },
    };

    Meter meter;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        meter.levels.outputLeft = step.left;
        meter.levels.outputRight = step.right;
        for (int update = 0; update < step.updates; ++update)
            EXPECT_EQ (meter.meter.update(), update < step.movingUpdates) << "update " << update;
    }
}
