#include "VUMeter.h"

#include <cmath>

namespace
{
constexpr float emptyDepth = 100.0f; // decibels below full scale at the bottom of the meter
constexpr int glideSteps = 5;
const juce::Colour green { 0xFF008000 };
const juce::Colour yellow { 0xFFFFFF00 };
const juce::Colour red { 0xFFFF0000 };
} // namespace

VUMeter::VUMeter (const std::atomic<float>& leftSource, const std::atomic<float>& rightSource)
    : leftLevel (&leftSource), rightLevel (&rightSource)
{
    for (auto* smoother : { &leftSmoother, &rightSmoother })
    {
        smoother->reset (glideSteps);
        smoother->setCurrentAndTargetValue (emptyDepth);
    }
}

void VUMeter::resized()
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    centreX = 0.5f * width;
    meterHeight = height;
    barWidth = 0.14f * width;
    rightBarX = width - barWidth;
    yellowY = 0.25f * height;
    redY = 0.125f * height;
}

float VUMeter::nextDepth (const std::atomic<float>& level, juce::SmoothedValue<float>& smoother)
{
    const auto amplitude = level.load();
    const auto decibels = amplitude > 0.0f ? std::max (-emptyDepth, 20.0f * std::log10 (amplitude)) : -emptyDepth;
    // Whole decibels, ties to even; a new target restarts the glide, the same one lets it run on.
    smoother.setTargetValue (std::nearbyint (-decibels));
    return std::max (0.0f, smoother.getNextValue());
}

bool VUMeter::update()
{
    const auto left = nextDepth (*leftLevel, leftSmoother);
    const auto right = nextDepth (*rightLevel, rightSmoother);

    if (left == leftDepth && right == rightDepth)
        return false;

    leftDepth = left;
    rightDepth = right;
    repaint();
    return true;
}

void VUMeter::paint (juce::Graphics& g)
{
    // Each bar runs from its top down past the bottom edge, where the clip cuts it off.
    const auto fillBars = [this, &g]
    {
        g.fillRoundedRectangle (0.0f, leftDepth / emptyDepth * meterHeight, barWidth, meterHeight, 2.0f);
        g.fillRoundedRectangle (rightBarX, rightDepth / emptyDepth * meterHeight, barWidth, meterHeight, 2.0f);
    };

    g.setGradientFill (juce::ColourGradient (green, centreX, meterHeight, yellow, centreX, yellowY, false));
    fillBars();

    // The top quarter again, from yellow to red.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (0, 0, getWidth(), std::min (getHeight(), (int) yellowY));
    g.setGradientFill (juce::ColourGradient (yellow, centreX, yellowY, red, centreX, redY, false));
    fillBars();
}
