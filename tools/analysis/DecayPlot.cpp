/*
 * Draws a recording as one fixed-size image with two stacked diagrams over the same time span: the
 * level of each channel above, the band decays of the first report below. Each diagram has an Axes
 * value that turns seconds and decibels into pixels, and the grid and the curves both go through
 * it, so they stay aligned. The sample data is first reduced to about one point per millisecond.
 * Colours are set on the shared graphics context just before each curve, and its legend text takes
 * the same one.
 */
#include "DecayPlot.h"

namespace marovine::acoustics
{
namespace
{
// The pixel positions further down are laid out by hand for this size: diagrams span x 110 to
// 1260, and the band legend 1270 to 1400, the right edge. Change them together.
constexpr int width = 1400, height = 1000;

struct Axes
{
    juce::Rectangle<float> area;
    double duration = 1.0, topDb = 0.0, bottomDb = -100.0;

    float x (double seconds) const { return area.getX() + area.getWidth() * static_cast<float> (seconds / duration); }
    float y (double db) const
    {
        // Clamping keeps silence, even at minus infinity, on the bottom edge instead of outside
        // the diagram. With 0 to -120 dB over 360 pixels from y = 60, -30 dB lands at 60 + 360 *
        // 0.25 = 150.
        const auto clamped = juce::jlimit (bottomDb, topDb, db);
        return area.getY() + area.getHeight() * static_cast<float> ((topDb - clamped) / (topDb - bottomDb));
    }
};

void drawAxes (juce::Graphics& g, const Axes& axes, const juce::String& yLabel, double dbStep)
{
    g.setFont (14.0f);
    const auto timeStep = axes.duration > 2.0 ? 0.5 : 0.25;
    // The tiny tolerance, here and in the level loop, keeps the last grid line when rounding puts
    // the end a hair short of it.
    for (double t = 0.0; t <= axes.duration + 1.0e-9; t += timeStep)
    {
        g.setColour (juce::Colours::lightgrey);
        g.drawVerticalLine (juce::roundToInt (axes.x (t)), axes.area.getY(), axes.area.getBottom());
        g.setColour (juce::Colours::black);
        g.drawText (juce::String (t, 2), juce::Rectangle<float> (axes.x (t) - 30.0f, axes.area.getBottom() + 4.0f, 60.0f, 18.0f), juce::Justification::centred);
    }
    for (double db = axes.topDb; db >= axes.bottomDb - 1.0e-9; db -= dbStep)
    {
        g.setColour (juce::Colours::lightgrey);
        g.drawHorizontalLine (juce::roundToInt (axes.y (db)), axes.area.getX(), axes.area.getRight());
        g.setColour (juce::Colours::black);
        g.drawText (juce::String (juce::roundToInt (db)), juce::Rectangle<float> (axes.area.getX() - 50.0f, axes.y (db) - 9.0f, 44.0f, 18.0f), juce::Justification::centredRight);
    }
    g.setColour (juce::Colours::black);
    g.drawRect (axes.area, 1.0f);
    g.drawText ("Time (s)", juce::Rectangle<float> (axes.area.getCentreX() - 100.0f, axes.area.getBottom() + 22.0f, 200.0f, 18.0f), juce::Justification::centred);

    // Restores the unrotated context when the function returns; without it the curves drawn next
    // would be rotated too.
    juce::Graphics::ScopedSaveState state (g);
    // A quarter turn anticlockwise makes the label read upwards. Its box is centred on x = 0
    // before the turn, so it ends up centred on the diagram's height.
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, 0.0f, 0.0f).translated (axes.area.getX() - 72.0f, axes.area.getCentreY()));
    g.drawText (yLabel, juce::Rectangle<float> (-150.0f, 0.0f, 300.0f, 18.0f), juce::Justification::centred);
}

// Draws in the context's current colour, which the caller sets first. pointsPerSecond is the rate
// of the reduced data, not of the recording.
void drawCurve (juce::Graphics& g, const Axes& axes, const std::vector<double>& db, double pointsPerSecond)
{
    juce::Path path;
    for (size_t i = 0; i < db.size(); ++i)
    {
        const juce::Point<float> p { axes.x (static_cast<double> (i) / pointsPerSecond), axes.y (db[i]) };
        if (i == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }
    g.strokePath (path, juce::PathStrokeType (1.5f));
}

// One value per bin, the last bin holding whatever samples remain. binSize must be at least 1, or
// the loop would not advance.
std::vector<double> envelopeDb (const std::vector<double>& x, size_t binSize)
{
    std::vector<double> db;
    for (size_t start = 0; start < x.size(); start += binSize)
        db.push_back (toDb (peakOf (std::vector<double> (x.begin() + static_cast<std::ptrdiff_t> (start), x.begin() + static_cast<std::ptrdiff_t> (std::min (x.size(), start + binSize))))));
    return db;
}
} // namespace

juce::Image drawDecayPlot (const juce::String& title, const Recording& recording, const std::vector<ChannelReport>& reports)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    g.setFont (20.0f);
    g.drawText (title, juce::Rectangle<int> (0, 8, width, 28), juce::Justification::centred);

    // Both diagrams take their length from the first channel, so the recording needs at least one
    // channel, and reports at least one entry.
    const auto duration = static_cast<double> (recording.channels.front().size()) / recording.sampleRate;
    const juce::Colour channelColours[] = { juce::Colours::darkblue, juce::Colours::darkorange };

    const Axes envelope { { 110.0f, 60.0f, 1150.0f, 360.0f }, duration, 0.0, -120.0 };
    drawAxes (g, envelope, "Peak level per ms (dBFS)", 20.0);
    const auto binSize = static_cast<size_t> (recording.sampleRate / 1000.0);
    for (size_t ch = 0; ch < recording.channels.size(); ++ch)
    {
        g.setColour (channelColours[ch % 2].withAlpha (0.8f));
        // The rate follows from the rounded-down bin size: at 44100 Hz a bin is 44 samples, giving
        // about 1002.3 points per second. Assuming 1000 would stretch the curve along the time
        // axis.
        drawCurve (g, envelope, envelopeDb (recording.channels[ch], binSize), recording.sampleRate / static_cast<double> (binSize));
        g.drawText ("channel " + juce::String (ch + 1), juce::Rectangle<float> (1270.0f, 70.0f + 20.0f * static_cast<float> (ch), 120.0f, 18.0f), juce::Justification::centredLeft);
    }

    const Axes decay { { 110.0f, 520.0f, 1150.0f, 400.0f }, duration, 0.0, -80.0 };
    drawAxes (g, decay, "Band energy decay, channel 1 (dB)", 10.0);
    const auto& bands = reports.front().bands;
    for (size_t b = 0; b < bands.size(); ++b)
    {
        // Hues are spread evenly round the colour circle; the fraction stays below 1, so the last
        // band doesn't come back to the first one's red.
        const auto colour = juce::Colour::fromHSV (static_cast<float> (b) / static_cast<float> (bands.size()), 0.85f, 0.8f, 1.0f);
        g.setColour (colour);
        const auto step = static_cast<size_t> (recording.sampleRate / 1000.0);
        std::vector<double> thinned;
        // Takes every step-th value as it is, with no peak search, which suits a curve holding one
        // value per sample frame.
        for (size_t i = 0; i < bands[b].decayDb.size(); i += step)
            thinned.push_back (bands[b].decayDb[i]);
        drawCurve (g, decay, thinned, recording.sampleRate / static_cast<double> (step));

        const auto hz = bands[b].centre >= 1000.0 ? juce::String (bands[b].centre / 1000.0) + " kHz" : juce::String (bands[b].centre) + " Hz";
        const auto t30 = std::isnan (bands[b].t30) ? juce::String ("-") : juce::String (bands[b].t30, 2) + " s";
        g.drawText (hz + "  T30 " + t30, juce::Rectangle<float> (1270.0f, 530.0f + 20.0f * static_cast<float> (b), 130.0f, 18.0f), juce::Justification::centredLeft);
    }
    return image;
}
} // namespace marovine::acoustics
