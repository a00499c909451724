// marovine-demo-plot: draws a dry and a wet recording as one PNG: both waveforms, then both
// spectrograms, stacked on one time axis, so the reverb's effect and tail can be seen at a glance.
#include "ToolSupport.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
using marovine::tools::ToolError;

// All panels share these margins: 90 pixels on the left hold the level and frequency labels, 110
// on the right hold the colour key.
constexpr int imageWidth = 1600;
constexpr int leftMargin = 90, rightMargin = 110;
// 1600 - 90 - 110 leaves 1400 columns. Waveforms and spectrograms both work out one result per
// column, so a 7 s recording is shown at 5 ms a column.
constexpr int plotWidth = imageWidth - leftMargin - rightMargin;
constexpr int waveformHeight = 150, spectrogramHeight = 250, gap = 34, top = 50;
constexpr float lowestHz = 40.0f, highestHz = 20000.0f;
// Levels outside this span are clamped to the ends of the heat scale, and the colour key prints
// the same span, so both follow a change made here.
constexpr float floorDb = -110.0f, ceilingDb = -10.0f;
constexpr int fftOrder = 11;
// 2048 samples: at 44.1 kHz a frame lasts about 46 ms and its bins lie about 21.5 Hz apart.
constexpr int fftSize = 1 << fftOrder;

struct Recording
{
    juce::String name;
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;

    // Needs a sample rate other than the initial 0.0; load() takes it from the file's reader.
    double duration() const { return audio.getNumSamples() / sampleRate; }
};

Recording load (const juce::String& argument)
{
    const auto file = marovine::tools::fileFromArgument (argument);
    const auto reader = marovine::tools::openAudioFile (file);
    return { file.getFileName(), marovine::tools::readWholeFile (*reader), reader->sampleRate };
}

/** Maps seconds to x across the plot's width; one scale for every panel. */
struct TimeAxis
{
    // The longer of the two recordings, so the shorter one simply ends early in its panels.
    double duration;

    // With 7 s across 1400 pixels, 3.5 s falls on 90 + 700 = 790.
    float x (double seconds) const { return (float) leftMargin + (float) plotWidth * (float) (seconds / duration); }
    // The half takes the middle of the column: column 0 of a 7 s axis stands for 0.0025 s, not 0.
    double secondsAt (int column) const { return duration * (column + 0.5) / plotWidth; }
    double step() const { return duration > 8.0 ? 1.0 : 0.5; }
};

// Draws into whatever lies below it, so callers choose whether the grid goes under or over their
// content. Labels use the font last set on the graphics context.
void drawTimeGrid (juce::Graphics& g, const TimeAxis& axis, juce::Rectangle<int> area, bool withLabels)
{
    // The small allowance keeps the last line when the duration is a whole number of steps but
    // rounds to just below it.
    for (double t = 0.0; t <= axis.duration + 1.0e-9; t += axis.step())
    {
        const auto x = axis.x (t);
        g.setColour (juce::Colours::grey.withAlpha (0.35f));
        g.drawVerticalLine (juce::roundToInt (x), (float) area.getY(), (float) area.getBottom());
        if (withLabels)
        {
            g.setColour (juce::Colours::black);
            g.drawText (juce::String (t, 1), juce::Rectangle<float> (x - 30.0f, (float) area.getBottom() + 4.0f, 60.0f, 16.0f),
                        juce::Justification::centred);
        }
    }
}

void drawLabel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (juce::Font (16.0f, juce::Font::bold));
    g.drawText (text, area.reduced (8, 4), juce::Justification::topLeft);
}

// Draws each channel as one vertical bar per column, from the lowest to the highest sample in that
// column, so short peaks survive the reduction to 1400 columns. The colours are partly transparent
// to keep overlapping channels visible.
void drawWaveform (juce::Graphics& g, const Recording& recording, const TimeAxis& axis, juce::Rectangle<int> area, const juce::String& label)
{
    g.setColour (juce::Colours::white);
    g.fillRect (area);
    drawTimeGrid (g, axis, area, false);

    const auto centre = (float) area.getCentreY();
    const auto halfHeight = (float) area.getHeight() * 0.5f;
    const juce::Colour colours[] = { juce::Colour (0xff1f5fa8), juce::Colour (0xffd0701a) };
    for (int channel = 0; channel < recording.audio.getNumChannels(); ++channel)
    {
        g.setColour (colours[channel % 2].withAlpha (0.7f));
        for (int column = 0; column < plotWidth; ++column)
        {
            // One column's end is computed by the same formula as the next one's start, so no
            // sample is skipped between them. For 7 s at 44.1 kHz, column 0 takes samples 0 to 219
            // and column 1 starts at 220.
            const auto from = (int) (axis.duration * column / plotWidth * recording.sampleRate);
            const auto to = std::min (recording.audio.getNumSamples(), (int) (axis.duration * (column + 1) / plotWidth * recording.sampleRate));
            // Happens past the end of the shorter recording, and where a very short one has fewer
            // samples than there are columns.
            if (to <= from)
                continue;
            const auto range = juce::FloatVectorOperations::findMinAndMax (recording.audio.getReadPointer (channel, from), to - from);
            // Pixel rows grow downwards, so the maximum gives the top of the bar. Clamping keeps
            // samples beyond full scale inside the panel, and the extra pixel leaves silence
            // visible as a thin line.
            g.drawVerticalLine (leftMargin + column, centre - halfHeight * juce::jlimit (-1.0f, 1.0f, range.getEnd()),
                                centre - halfHeight * juce::jlimit (-1.0f, 1.0f, range.getStart()) + 1.0f);
        }
    }

    g.setColour (juce::Colours::black);
    g.setFont (13.0f);
    for (const auto level : { 1.0f, 0.0f, -1.0f })
        g.drawText (juce::String (level, 0), juce::Rectangle<float> ((float) leftMargin - 46.0f, centre - halfHeight * level - 8.0f, 40.0f, 16.0f),
                    juce::Justification::centredRight);
    g.drawRect (area);
    drawLabel (g, area, label + (recording.audio.getNumChannels() == 2 ? "  (blue left, orange right)" : ""), juce::Colours::black);
}

// Rows are spaced logarithmically with the highest frequency at the top. Halfway up the panel
// gives 40 * sqrt (500), about 894 Hz, not the arithmetic middle of the range.
float frequencyAtRow (int row, int height)
{
    const auto position = 1.0f - (row + 0.5f) / (float) height;
    return lowestHz * std::pow (highestHz / lowestHz, position);
}

// The inverse of frequencyAtRow, which keeps grid lines on the rows they name. In a panel 250
// pixels high, 1 kHz has position ln 25 / ln 500 = 0.518 and lies about 129 pixels above the
// bottom.
float rowOfFrequency (float hz, const juce::Rectangle<int>& area)
{
    const auto position = std::log (hz / lowestHz) / std::log (highestHz / lowestHz);
    return (float) area.getBottom() - position * (float) area.getHeight();
}

// Position 0 stands for floorDb and 1 for ceilingDb. The spectrograms and the key both take their
// colours from here, so the key cannot drift from what it explains.
juce::ColourGradient heatScale()
{
    juce::ColourGradient gradient (juce::Colours::black, 0.0f, 0.0f, juce::Colours::white, 1.0f, 0.0f, false);
    gradient.addColour (0.25, juce::Colour (0xff3b0f70));
    gradient.addColour (0.5, juce::Colour (0xffb5367a));
    gradient.addColour (0.75, juce::Colour (0xfffb8761));
    gradient.addColour (0.92, juce::Colour (0xfffcfdbf));
    return gradient;
}

// Runs one transform per pixel column, centred on that column's time, then looks up a bin for each
// row. Frames overlap wherever columns are closer together than 2048 samples.
void drawSpectrogram (juce::Graphics& g, const Recording& recording, const TimeAxis& axis, juce::Rectangle<int> area, const juce::String& label)
{
    juce::dsp::FFT fft (fftOrder);
    // The window stays unnormalised because fullScale below already allows for its gain; doing
    // both would shift every reading by about 6 dB.
    juce::dsp::WindowingFunction<float> window (fftSize, juce::dsp::WindowingFunction<float>::hann, false);
    // A full-scale sine then reads 0 dB: the Hann window keeps half its amplitude.
    const auto fullScale = fftSize * 0.25f;
    const auto scale = heatScale();
    const auto nyquist = (float) recording.sampleRate * 0.5f;

    // The transform works in place and needs twice its size as room, though only the first half
    // holds samples.
    std::vector<float> frame (2 * fftSize);
    juce::Image image (juce::Image::RGB, plotWidth, area.getHeight(), true);
    for (int column = 0; column < plotWidth; ++column)
    {
        // The last column's spectrum is still in here, and the loop below adds to the frame and
        // skips indices outside the recording, so it has to start from zero.
        std::fill (frame.begin(), frame.end(), 0.0f);
        const auto centre = (int) (axis.secondsAt (column) * recording.sampleRate);
        const auto channels = recording.audio.getNumChannels();
        for (int i = 0; i < fftSize; ++i)
        {
            // Near the ends the frame reaches outside the recording. Column 0 of a 7 s axis at
            // 44.1 kHz is centred on sample 110 and spans -914 to 1133; the negative part stays
            // silent.
            const auto index = centre - fftSize / 2 + i;
            if (index < 0 || index >= recording.audio.getNumSamples())
                continue;
            // Averages the channels to mono, so the level does not grow with their number; sound
            // in opposite phase cancels out.
            for (int channel = 0; channel < channels; ++channel)
                frame[(size_t) i] += recording.audio.getSample (channel, index) / (float) channels;
        }
        window.multiplyWithWindowingTable (frame.data(), fftSize);
        fft.performFrequencyOnlyForwardTransform (frame.data(), true);

        for (int row = 0; row < area.getHeight(); ++row)
        {
            const auto hz = frequencyAtRow (row, area.getHeight());
            auto colour = juce::Colours::black;
            // Nothing exists above half the sample rate: a 32 kHz recording stays black from 16
            // kHz up, while its rows still line up with the other panel's.
            if (hz < nyquist)
            {
                // At 44.1 kHz, 1 kHz gives 1000 / 22050 * 1024 = 46.4, so bin 46. Neighbouring
                // rows near the bottom share a bin, as they lie closer together than the bins do.
                const auto bin = std::min (fftSize / 2, juce::roundToInt (hz / nyquist * (fftSize / 2)));
                const auto db = juce::Decibels::gainToDecibels (frame[(size_t) bin] / fullScale, floorDb);
                // -60 dB maps to (-60 + 110) / 100 = 0.5, the middle of the heat scale.
                colour = scale.getColourAtPosition (juce::jmap (juce::jlimit (floorDb, ceilingDb, db), floorDb, ceilingDb, 0.0f, 1.0f));
            }
            image.setPixelAt (column, row, colour);
        }
    }
    // The image covers the whole panel, so the grid, frequency lines and label have to be drawn
    // after it.
    g.drawImageAt (image, area.getX(), area.getY());
    drawTimeGrid (g, axis, area, false);

    g.setFont (13.0f);
    for (const auto hz : { 100.0f, 1000.0f, 10000.0f })
    {
        const auto y = rowOfFrequency (hz, area);
        g.setColour (juce::Colours::white.withAlpha (0.3f));
        g.drawHorizontalLine (juce::roundToInt (y), (float) area.getX(), (float) area.getRight());
        g.setColour (juce::Colours::black);
        g.drawText (hz >= 1000.0f ? juce::String (hz / 1000.0f, 0) + " kHz" : juce::String (hz, 0) + " Hz",
                    juce::Rectangle<float> ((float) leftMargin - 76.0f, y - 8.0f, 70.0f, 16.0f), juce::Justification::centredRight);
    }
    g.setColour (juce::Colours::black);
    g.drawRect (area);
    drawLabel (g, area, label, juce::Colours::white);
}

void drawColourKey (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto scale = heatScale();
    const auto key = juce::Rectangle<int> (area.getRight() + 20, area.getY(), 18, area.getHeight());
    for (int y = 0; y < key.getHeight(); ++y)
    {
        // Counts from 1 downwards to put the loudest colour at the top, in line with the labels
        // below.
        g.setColour (scale.getColourAtPosition (1.0 - (y + 0.5) / key.getHeight()));
        g.drawHorizontalLine (key.getY() + y, (float) key.getX(), (float) key.getRight());
    }
    g.setColour (juce::Colours::black);
    g.drawRect (key);
    g.setFont (13.0f);
    // Steps from -10 to -110 in twenties, which gives six labels, the last one level with the
    // bottom edge.
    for (auto db = ceilingDb; db >= floorDb; db -= 20.0f)
    {
        const auto y = (float) key.getY() + (ceilingDb - db) / (ceilingDb - floorDb) * (float) key.getHeight();
        g.drawText (juce::String (db, 0), juce::Rectangle<float> ((float) key.getRight() + 4.0f, y - 8.0f, 44.0f, 16.0f), juce::Justification::centredLeft);
    }
    g.drawText ("dBFS", juce::Rectangle<int> (key.getX() - 6, key.getY() - 20, 60, 16), juce::Justification::centredLeft);
}

juce::Image drawComparison (const Recording& dry, const Recording& wet)
{
    const TimeAxis axis { std::max (dry.duration(), wet.duration()) };
    // Comes to 50 + 2 * 184 + 2 * 284 + 30 = 1016. The last gap and the final 30 pixels hold the
    // time labels and the axis title.
    const auto imageHeight = top + 2 * (waveformHeight + gap) + 2 * (spectrogramHeight + gap) + 30;

    juce::Image image (juce::Image::RGB, imageWidth, imageHeight, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xfff4f4f0));
    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (20.0f, juce::Font::bold));
    g.drawText (dry.name + "  ->  " + wet.name, juce::Rectangle<int> (0, 10, imageWidth, 28), juce::Justification::centred);

    auto y = top;
    // Each call moves y on, so the order of the calls below is the order of the panels from top to
    // bottom.
    const auto nextArea = [&y] (int height)
    {
        const juce::Rectangle<int> area (leftMargin, y, plotWidth, height);
        y += height + gap;
        return area;
    };

    drawWaveform (g, dry, axis, nextArea (waveformHeight), "Dry waveform: " + dry.name);
    drawWaveform (g, wet, axis, nextArea (waveformHeight), "Wet waveform: " + wet.name);
    drawSpectrogram (g, dry, axis, nextArea (spectrogramHeight), "Dry spectrogram");
    const auto lastArea = nextArea (spectrogramHeight);
    drawSpectrogram (g, wet, axis, lastArea, "Wet spectrogram");
    // Spans both spectrograms and the gap between them: 2 * 250 + 34 = 534 pixels, starting at 418
    // and ending with lastArea at 952.
    drawColourKey (g, juce::Rectangle<int> (lastArea.getX(), top + 2 * (waveformHeight + gap), lastArea.getWidth(), 2 * spectrogramHeight + gap));

    g.setColour (juce::Colours::black);
    // Set again because the panels and the key leave their own fonts behind, and drawTimeGrid sets
    // none for its labels.
    g.setFont (14.0f);
    drawTimeGrid (g, axis, lastArea, true);
    g.drawText ("Time (s)", juce::Rectangle<int> (leftMargin, lastArea.getBottom() + 18, plotWidth, 16), juce::Justification::centred);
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

        // Both recordings are loaded and the picture is finished before the output is created.
        const auto dry = load (arguments[0]);
        const auto wet = load (arguments[1]);
        const auto target = marovine::tools::fileFromArgument (arguments[2]);
        const auto image = drawComparison (dry, wet);

        // The image goes to a temporary file first; commit() is reached only if no write has
        // thrown.
        marovine::tools::OutputFile output (target);
        {
            juce::FileOutputStream stream (output.getTemporaryFile());
            if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
                throw ToolError ("cannot write " + target.getFullPathName());
            // Buffered bytes may reach the disk only now, so the status is checked after the
            // flush. The stream then closes at the end of this scope, before commit() deals with
            // the file.
            stream.flush();
            if (stream.getStatus().failed())
                throw ToolError ("cannot write " + target.getFullPathName() + ": " + stream.getStatus().getErrorMessage());
        }
        output.commit();
        std::cout << "wrote " << target.getFullPathName() << std::endl;
        return 0;
    });
}
