// marovine-demo-plot: draws a dry and a wet recording as one PNG: both waveforms, then both
// spectrograms, stacked on one time axis, so the reverb's effect and tail can be seen at a glance.
#include "ToolSupport.h"
#include "gui/PanelDesign.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
using marovine::tools::ToolError;

// The manual's colours (docs/manual/manual.css: the page and its text), and the panel's accent: the
// plot sits on the manual's page. ManualTest holds the picture to them.
const juce::Colour pageColour { 0xff16171a };
const juce::Colour textColour { 0xffd8d8dc };
const juce::Colour plotColour { 0xff1e1f23 };
const juce::Colour gridColour { 0xff3a3b40 };
const juce::Colour rightChannelColour { 0xff8cc8ff };
const auto& leftChannelColour = PanelDesign::accentColour;

// Laid out in the manual's pixels at the width it shows the plot, and drawn at twice that for
// sharp screens, so that its texts read at their sizes there.
constexpr int pixelsPerPoint = 2;
constexpr int imageWidth = 800;
// The left margin holds the level and frequency labels, which reach up to 72 pixels left of the
// plot. The right one holds the colour key: 12 of space, 12 of key, 4 of space and 44 of text make
// 72 of its 74. That leaves a plot 648 wide.
constexpr int leftMargin = 78, rightMargin = 74;
constexpr int plotWidth = imageWidth - leftMargin - rightMargin;
// The gap must hold the heading above a panel, whose strip starts 22 above it; the bottom must
// hold the time numbers and the axis title, which end 40 below the last panel.
constexpr int waveformHeight = 100, spectrogramHeight = 150, gap = 24, top = 58, bottom = 44;
constexpr float axisTextHeight = 16.0f, labelTextHeight = 17.0f, titleTextHeight = 19.0f;
constexpr float lowestHz = 40.0f, highestHz = 20000.0f;
constexpr float floorDb = -110.0f, ceilingDb = -10.0f;
constexpr int fftOrder = 11;
// 2048 samples give bins 0 to 1024; at 44.1 kHz they lie about 21.5 Hz apart and a frame spans
// about 46 ms. A higher order separates low notes better but smears hits in time.
constexpr int fftSize = 1 << fftOrder;

struct Recording
{
    juce::String name;
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;

    // In seconds, so recordings with different sample rates still share one axis. It divides by
    // the rate, which load fills in from the file.
    double duration() const { return audio.getNumSamples() / sampleRate; }
};

Recording load (const juce::String& argument)
{
    const auto file = marovine::tools::fileFromArgument (argument);
    const auto reader = marovine::tools::openAudioFile (file);
    return { file.getFileName(), marovine::tools::readWholeFile (*reader), reader->sampleRate };
}

/** Maps seconds to x across the plot's width, and the image's columns (at pixelsPerPoint) back to
    seconds; one scale for every panel. */
struct TimeAxis
{
    // The longer recording's length in seconds; x divides by it, so it must be above zero.
    double duration;

    static constexpr int columns = plotWidth * pixelsPerPoint;

    float x (double seconds) const { return (float) leftMargin + (float) plotWidth * (float) (seconds / duration); }
    float xOfColumn (int column) const { return (float) leftMargin + (float) column / (float) pixelsPerPoint; }
    // The time at the column's middle: with 7 s over 1296 columns, column 0 stands for about
    // 0.0027 s and column 1295 for about 6.9973 s.
    double secondsAt (int column) const { return duration * (column + 0.5) / columns; }
    double step() const { return duration > 8.0 ? 1.0 : 0.5; }
};

void drawTimeGrid (juce::Graphics& g, const TimeAxis& axis, juce::Rectangle<float> area, bool withLabels)
{
    g.setFont (axisTextHeight);
    // The small allowance keeps the line at the very end when the duration falls a rounding error
    // short of a whole step. 7 s in steps of 0.5 gives 15 lines, from 0 to 7.
    for (double t = 0.0; t <= axis.duration + 1.0e-9; t += axis.step())
    {
        const auto x = axis.x (t);
        g.setColour (gridColour);
        g.fillRect (x - 0.5f, area.getY(), 1.0f, area.getHeight());
        if (withLabels)
        {
            g.setColour (textColour);
            // With 0 decimal places juce::String writes just the digits a number needs, so half
            // seconds read 0.5 and whole ones 1.
            g.drawText (juce::String (t, 0), juce::Rectangle<float> (x - 20.0f, area.getBottom() + 3.0f, 40.0f, axisTextHeight + 2.0f),
                        juce::Justification::centred);
        }
    }
}

void drawLabel (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text)
{
    g.setColour (textColour);
    g.setFont (juce::Font (labelTextHeight, juce::Font::bold));
    g.drawText (text, area.withHeight (labelTextHeight + 4.0f).translated (0.0f, -labelTextHeight - 5.0f), juce::Justification::bottomLeft);
}

// A short line in each channel's colour, with the channel's name, right above the panel.
void drawChannelKey (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setFont (axisTextHeight);
    auto x = area.getRight();
    // Laid out from the panel's right edge leftwards, which is why "right" comes first: each entry
    // moves x by 70 pixels in all, and "left" ends up on the left.
    for (const auto& [name, colour] : { std::pair { "right", rightChannelColour }, std::pair { "left", leftChannelColour } })
    {
        const auto textWidth = 40.0f;
        x -= textWidth;
        g.setColour (textColour);
        g.drawText (name, juce::Rectangle<float> (x, area.getY() - axisTextHeight - 5.0f, textWidth, axisTextHeight + 2.0f), juce::Justification::centredLeft);
        x -= 22.0f;
        g.setColour (colour);
        g.fillRect (x, area.getY() - axisTextHeight * 0.5f - 5.0f, 16.0f, 3.0f);
        x -= 8.0f;
    }
}

// Draws, for each image column and channel, one bar from the lowest to the highest sample in that
// column's stretch of time, so short peaks show however many samples a column covers.
void drawWaveform (juce::Graphics& g, const Recording& recording, const TimeAxis& axis, juce::Rectangle<float> area, const juce::String& label)
{
    g.setColour (plotColour);
    g.fillRect (area);
    drawTimeGrid (g, axis, area, false);

    const auto centre = area.getCentreY();
    const auto halfHeight = area.getHeight() * 0.5f;
    const auto pixel = 1.0f / (float) pixelsPerPoint;
    for (int channel = 0; channel < recording.audio.getNumChannels(); ++channel)
    {
        // Partly transparent, so that the channel drawn first still shows through the one drawn
        // over it.
        g.setColour ((channel % 2 == 0 ? leftChannelColour : rightChannelColour).withAlpha (0.75f));
        for (int column = 0; column < TimeAxis::columns; ++column)
        {
            // One column's end is computed just as the next one's start, so no sample is skipped
            // or counted twice. With 7 s at 44.1 kHz a column covers about 238.2 samples: column 0
            // takes 0 to 237, column 1 takes 238 to 475.
            const auto from = (int) (axis.duration * column / TimeAxis::columns * recording.sampleRate);
            const auto to = std::min (recording.audio.getNumSamples(), (int) (axis.duration * (column + 1) / TimeAxis::columns * recording.sampleRate));
            // Columns past the end of the shorter recording have no samples and stay empty; so
            // does a column narrower than one sample that contains none.
            if (to <= from)
                continue;
            const auto range = juce::FloatVectorOperations::findMinAndMax (recording.audio.getReadPointer (channel, from), to - from);
            const auto upper = centre - halfHeight * juce::jlimit (-1.0f, 1.0f, range.getEnd());
            const auto lower = centre - halfHeight * juce::jlimit (-1.0f, 1.0f, range.getStart());
            // The extra image pixel gives the bar a height even when both extremes are equal, so
            // silence draws as a thin line at the centre.
            g.fillRect (axis.xOfColumn (column), upper, pixel, lower - upper + pixel);
        }
    }

    g.setColour (textColour);
    g.setFont (axisTextHeight);
    for (const auto level : { 1.0f, 0.0f, -1.0f })
        g.drawText (juce::String (level, 0), juce::Rectangle<float> (area.getX() - 40.0f, centre - halfHeight * level - 9.0f, 34.0f, 18.0f),
                    juce::Justification::centredRight);
    g.setColour (gridColour);
    g.drawRect (area);
    drawLabel (g, area, label);
    if (recording.audio.getNumChannels() == 2)
        drawChannelKey (g, area);
}

// Row 0 is the top. Equal steps in rows are equal ratios in frequency: over 300 rows the first is
// about 19.8 kHz, the middle about 894 Hz and the last about 40.4 Hz.
float frequencyAtRow (int row, int height)
{
    const auto position = 1.0f - (row + 0.5f) / (float) height;
    return lowestHz * std::pow (highestHz / lowestHz, position);
}

// The inverse of frequencyAtRow, in layout coordinates; the two must keep the same logarithmic
// scale or the frequency lines drift off the picture. 1 kHz lies about 0.52 of the way up.
float yOfFrequency (float hz, juce::Rectangle<float> area)
{
    const auto position = std::log (hz / lowestHz) / std::log (highestHz / lowestHz);
    return area.getBottom() - position * area.getHeight();
}

// From the plot's own dark through the accent to white, so that silence is the page and loud is light.
juce::ColourGradient heatScale()
{
    // Used only as a lookup from 0 to 1 through getColourAtPosition, so the end points'
    // coordinates do not matter.
    juce::ColourGradient gradient (plotColour, 0.0f, 0.0f, juce::Colours::white, 1.0f, 0.0f, false);
    gradient.addColour (0.3, juce::Colour (0xff3b1f4a));
    gradient.addColour (0.6, PanelDesign::accentColour);
    gradient.addColour (0.85, juce::Colour (0xfff8c890));
    return gradient;
}

// Each image column gets its own transform, centred on the column's time; each row then takes the
// bin nearest to its frequency. The pixels go into an image of their own, which is drawn into the
// panel before the grid and labels.
void drawSpectrogram (juce::Graphics& g, const Recording& recording, const TimeAxis& axis, juce::Rectangle<float> area, const juce::String& label)
{
    juce::dsp::FFT fft (fftOrder);
    // The last argument turns normalising off. The fullScale below relies on that: a full-scale
    // sine peaks at 2048 / 2 * 0.5 = 512, a quarter of the size.
    juce::dsp::WindowingFunction<float> window (fftSize, juce::dsp::WindowingFunction<float>::hann, false);
    // A full-scale sine then reads 0 dB: the Hann window keeps half its amplitude.
    const auto fullScale = fftSize * 0.25f;
    const auto scale = heatScale();
    const auto nyquist = (float) recording.sampleRate * 0.5f;

    // Twice the transform's size, because JUCE's in-place transform needs the second half as
    // working space.
    std::vector<float> frame (2 * fftSize);
    const auto rows = juce::roundToInt (area.getHeight()) * pixelsPerPoint;
    juce::Image image (juce::Image::RGB, TimeAxis::columns, rows, true);
    for (int column = 0; column < TimeAxis::columns; ++column)
    {
        // The transform left its results here for the previous column, and samples outside the
        // recording are skipped below, so they must already be zero.
        std::fill (frame.begin(), frame.end(), 0.0f);
        const auto centre = (int) (axis.secondsAt (column) * recording.sampleRate);
        const auto channels = recording.audio.getNumChannels();
        for (int i = 0; i < fftSize; ++i)
        {
            const auto index = centre - fftSize / 2 + i;
            if (index < 0 || index >= recording.audio.getNumSamples())
                continue;
            // The channels are averaged into one spectrum, so content in opposite phase on left
            // and right cancels out of the picture.
            for (int channel = 0; channel < channels; ++channel)
                frame[(size_t) i] += recording.audio.getSample (channel, index) / (float) channels;
        }
        window.multiplyWithWindowingTable (frame.data(), fftSize);
        fft.performFrequencyOnlyForwardTransform (frame.data(), true);

        for (int row = 0; row < rows; ++row)
        {
            const auto hz = frequencyAtRow (row, rows);
            auto colour = plotColour;
            // A recording has nothing above half its sample rate, so those rows keep the
            // background, the same colour as the floor. At 32 kHz that is everything from 16 kHz
            // up.
            if (hz < nyquist)
            {
                // At 44.1 kHz, 1 kHz gives 46.4 and so bin 46. Near the bottom several rows share
                // one bin, which shows as flat bands.
                const auto bin = std::min (fftSize / 2, juce::roundToInt (hz / nyquist * (fftSize / 2)));
                const auto db = juce::Decibels::gainToDecibels (frame[(size_t) bin] / fullScale, floorDb);
                // Levels outside the scale take its end colours; -60 dB lies halfway between -110
                // and -10 and maps to 0.5.
                colour = scale.getColourAtPosition (juce::jmap (juce::jlimit (floorDb, ceilingDb, db), floorDb, ceilingDb, 0.0f, 1.0f));
            }
            image.setPixelAt (column, row, colour);
        }
    }
    // The image has pixelsPerPoint pixels per layout unit in both directions, so under the scaling
    // of drawComparison its pixels land one to one.
    g.drawImage (image, area);
    drawTimeGrid (g, axis, area, false);

    g.setFont (axisTextHeight);
    for (const auto hz : { 100.0f, 1000.0f, 10000.0f })
    {
        const auto y = yOfFrequency (hz, area);
        g.setColour (juce::Colours::white.withAlpha (0.25f));
        g.fillRect (area.getX(), y - 0.5f, area.getWidth(), 1.0f);
        g.setColour (textColour);
        g.drawText (hz >= 1000.0f ? juce::String (hz / 1000.0f, 0) + " kHz" : juce::String (hz, 0) + " Hz",
                    juce::Rectangle<float> (area.getX() - 72.0f, y - 9.0f, 66.0f, 18.0f), juce::Justification::centredRight);
    }
    g.setColour (gridColour);
    g.drawRect (area);
    drawLabel (g, area, label);
}

void drawColourKey (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto scale = heatScale();
    const auto key = juce::Rectangle<float> (area.getRight() + 12.0f, area.getY(), 12.0f, area.getHeight());
    const auto rows = juce::roundToInt (key.getHeight()) * pixelsPerPoint;
    for (int row = 0; row < rows; ++row)
    {
        // The top row is the loudest, so the position runs from 1 down to 0, through the same
        // gradient the spectrograms use.
        g.setColour (scale.getColourAtPosition (1.0 - (row + 0.5) / rows));
        g.fillRect (key.getX(), key.getY() + (float) row / (float) pixelsPerPoint, key.getWidth(), 1.0f / (float) pixelsPerPoint);
    }
    g.setColour (gridColour);
    g.drawRect (key);
    g.setColour (textColour);
    g.setFont (axisTextHeight);
    // Six labels, from -10 at the top to -110 at the bottom; the range must stay a multiple of the
    // step for the last one to sit on the floor.
    for (auto db = ceilingDb; db >= floorDb; db -= 20.0f)
    {
        const auto y = key.getY() + (ceilingDb - db) / (ceilingDb - floorDb) * key.getHeight();
        g.drawText (juce::String (db, 0), juce::Rectangle<float> (key.getRight() + 4.0f, y - 9.0f, 44.0f, 18.0f), juce::Justification::centredLeft);
    }
    g.drawText ("dBFS", juce::Rectangle<float> (key.getX() - 4.0f, key.getY() - axisTextHeight - 6.0f, 60.0f, axisTextHeight + 2.0f), juce::Justification::centredLeft);
}

juce::Image drawComparison (const Recording& dry, const Recording& wet)
{
    // The longer recording sets the axis, usually the one with the tail; the other's waveform
    // simply stops early.
    const TimeAxis axis { std::max (dry.duration(), wet.duration()) };
    // Four panels with three gaps between them: 58 + 248 + 300 + 24 + 44 = 674.
    const auto imageHeight = top + 2 * (waveformHeight + gap) + 2 * spectrogramHeight + gap + bottom;

    juce::Image image (juce::Image::RGB, imageWidth * pixelsPerPoint, imageHeight * pixelsPerPoint, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) pixelsPerPoint));
    g.fillAll (pageColour);
    g.setColour (textColour);
    g.setFont (juce::Font (titleTextHeight, juce::Font::bold));
    g.drawText (dry.name + "  ->  " + wet.name, juce::Rectangle<int> (0, 6, imageWidth, 24), juce::Justification::centred);
    // Underlined in the accent, as the manual's headings are.
    g.setColour (PanelDesign::accentColour);
    g.fillRect (leftMargin, 34, plotWidth, 1);

    auto y = top;
    // Each call moves y on, so the order of the calls is the order of the panels: they start at
    // 58, 182, 306 and 480. An area needed again later has to be kept, as the two spectrograms'
    // are.
    const auto nextArea = [&y] (int height)
    {
        const juce::Rectangle<float> area ((float) leftMargin, (float) y, (float) plotWidth, (float) height);
        y += height + gap;
        return area;
    };

    drawWaveform (g, dry, axis, nextArea (waveformHeight), "Dry waveform");
    drawWaveform (g, wet, axis, nextArea (waveformHeight), "Wet waveform");
    const auto firstSpectrogram = nextArea (spectrogramHeight);
    drawSpectrogram (g, dry, axis, firstSpectrogram, "Dry spectrogram");
    const auto lastArea = nextArea (spectrogramHeight);
    drawSpectrogram (g, wet, axis, lastArea, "Wet spectrogram");
    drawColourKey (g, firstSpectrogram.getUnion (lastArea));

    drawTimeGrid (g, axis, lastArea, true);
    g.setColour (textColour);
    g.setFont (axisTextHeight);
    g.drawText ("Time (s)", juce::Rectangle<float> (lastArea.getX(), lastArea.getBottom() + 22.0f, lastArea.getWidth(), axisTextHeight + 2.0f),
                juce::Justification::centred);
    return image;
}
} // namespace

int main (int argc, char** argv)
{
    return marovine::tools::runTool ("marovine-demo-plot", argc, argv, [] (const juce::StringArray& arguments)
    {
        if (arguments.size() != 3)
        {
            std::cerr << "usage: marovine-demo-plot DRY WET OUT.png   (waveforms and spectrograms of both, on one time axis)" << std::endl;
            return 1;
        }

        const auto dry = load (arguments[0]);
        const auto wet = load (arguments[1]);
        const auto target = marovine::tools::fileFromArgument (arguments[2]);
        // Both recordings are read and the picture is drawn before any output is opened, so an
        // unreadable input throws without touching the target.
        const auto image = drawComparison (dry, wet);

        marovine::tools::OutputFile output (target);
        {
            // The inner block closes the stream before commit runs, and an exception inside it
            // leaves commit uncalled.
            juce::FileOutputStream stream (output.getTemporaryFile());
            if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
                throw ToolError ("cannot write " + target.getFullPathName());
            // The stream buffers its writes, so a failure such as a full disk may first show on
            // this flush; the status is checked only after it.
            stream.flush();
            if (stream.getStatus().failed())
                throw ToolError ("cannot write " + target.getFullPathName() + ": " + stream.getStatus().getErrorMessage());
        }
        output.commit();
        std::cout << "wrote " << target.getFullPathName() << std::endl;
        return 0;
    });
}
