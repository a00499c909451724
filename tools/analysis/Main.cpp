// marovine-analyse: room-acoustic figures of impulse responses or rendered output (any WAV or AIFF):
// octave-band T30 and EDT, C80, echo-density time, first reflection and late inter-channel correlation.
#include "CommandLine.h"
#include "DecayPlot.h"
#include "RoomAcoustics.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <iostream>

namespace
{
using namespace marovine::acoustics;

constexpr const char* usage = "usage: marovine-analyse [--plots FOLDER] FILE...";

// Also the source of the tool's manual page (help2man reads it).
constexpr const char* help = R"(
Prints room-acoustic figures of impulse responses or rendered reverb output (WAV or AIFF files), for
each channel: peak and DC level, the level of the last 100 ms, C80, the time at which the echo
density reaches 1, the first reflection, octave-band T30 and EDT; and for two or more channels the
correlation of the late tail (after 80 ms) between the first two.

Options:
  --plots FOLDER   also draw each file's decay per octave band into FOLDER/<file name>.png
  -h, --help       print this text

Exits with 1 when a file cannot be read or a plot cannot be written, after the other files.)";

// Text for a value that may be undefined: NaN prints as a dash.
juce::String figure (double value, int decimals)
{
    return std::isnan (value) ? juce::String ("-") : juce::String (value, decimals);
}

// Expects reports in channel order, as main() builds them, and at least one channel, since the
// frame count comes from the first.
void printReport (const juce::File& file, const Recording& recording, const std::vector<ChannelReport>& reports)
{
    std::printf ("%s: %s, %d-bit, %.0f Hz, %d channel(s), %zu frames\n", file.getFileName().toRawUTF8(), recording.formatName.toRawUTF8(),
                 recording.bitsPerSample, recording.sampleRate, static_cast<int> (recording.channels.size()), recording.channels.front().size());
    for (size_t ch = 0; ch < reports.size(); ++ch)
    {
        const auto& r = reports[ch];
        // Times are held in seconds and printed in milliseconds, so 0.035 gives 35.0; NaN times
        // 1000 is still NaN and keeps its dash. The temporary strings live until printf returns,
        // so their raw pointers must not be stored for later use.
        std::printf ("  channel %zu: peak %.2f dBFS, DC %.2e, last 100 ms %.1f dBFS, C80 %s dB, echo density 1 at %s ms, first reflection %s ms\n",
                     ch + 1, r.peakDb, r.dcOffset, r.endPeakDb, figure (r.c80, 1).toRawUTF8(), figure (r.echoDensityTime * 1000.0, 1).toRawUTF8(),
                     figure (r.firstReflection * 1000.0, 1).toRawUTF8());
        // The three rows share a 9-character label and 7-character cells and walk the bands in the
        // same order, which keeps each figure under its frequency.
        std::printf ("    %-9s", "band Hz");
        for (const auto& band : r.bands)
            std::printf ("%7.0f", band.centre);
        std::printf ("\n    %-9s", "T30 s");
        for (const auto& band : r.bands)
            std::printf ("%7s", figure (band.t30, 2).toRawUTF8());
        std::printf ("\n    %-9s", "EDT s");
        for (const auto& band : r.bands)
            std::printf ("%7s", figure (band.edt, 2).toRawUTF8());
        std::printf ("\n");
    }
    // Compares the first two channels only; a mono file gets no such line.
    if (recording.channels.size() >= 2)
        std::printf ("  late-tail correlation (after 80 ms), channels 1-2: %s\n",
                     figure (lateCorrelation (recording.channels[0], recording.channels[1], recording.sampleRate), 3).toRawUTF8());
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray paths;
    juce::File plotFolder;
    const auto arguments = marovine::tools::commandLineArguments (argc, argv);
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& arg = arguments[i];
        // Help ends the run as soon as it is met, before any file is read, whatever else was
        // given.
        if (arg == "--help" || arg == "-h")
        {
            std::cout << usage << std::endl << help << std::endl;
            return 0;
        }
        // The next argument is consumed as the folder whatever it looks like, so "--plots -h"
        // names a folder "-h". A repeated option replaces the earlier folder, and relative names
        // start at the working directory.
        if (arg == "--plots" && i + 1 < arguments.size())
            plotFolder = juce::File::getCurrentWorkingDirectory().getChildFile (arguments[++i]);
        else
            paths.add (arg);
    }
    if (paths.isEmpty())
    {
        std::cerr << usage << " (see --help)" << std::endl;
        return 1;
    }
    // A default-constructed File means that no plots were asked for. Creating the folder up front
    // stops the run before any analysis if it can't be made.
    if (plotFolder != juce::File() && ! plotFolder.createDirectory())
    {
        std::cerr << "marovine-analyse: cannot create " << plotFolder.getFullPathName() << std::endl;
        return 1;
    }

    // Must outlive the drawing below, which uses the framework's fonts; the argument errors and
    // the help text above return without starting the framework.
    juce::ScopedJuceInitialiser_GUI fonts;
    int failures = 0;
    for (const auto& path : paths)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
        const auto recording = readRecording (file);
        if (! recording)
        {
            std::cerr << "marovine-analyse: cannot read " << file.getFullPathName() << std::endl;
            // A failure is counted rather than ending the loop, so the remaining files still get
            // their reports.
            ++failures;
            continue;
        }

        std::vector<ChannelReport> reports;
        // One report per channel in the same order, which the printed channel numbers and the
        // plot's use of the first report rely on.
        for (const auto& channel : recording->channels)
            reports.push_back (analyseChannel (channel, recording->sampleRate));
        printReport (file, *recording, reports);

        if (plotFolder != juce::File())
        {
            const auto png = plotFolder.getChildFile (file.getFileNameWithoutExtension() + ".png");
            juce::PNGImageFormat format;
            juce::FileOutputStream out (png);
            // The stream opens an existing file at its end, so it is rewound and cut to nothing
            // first; otherwise a new picture would follow the old one's bytes. The tests run left
            // to right, so nothing is drawn unless the file is ready.
            if (! out.openedOk() || ! out.setPosition (0) || ! out.truncate().wasOk()
                || ! format.writeImageToStream (drawDecayPlot (file.getFileName(), *recording, reports), out))
            {
                std::cerr << "marovine-analyse: cannot write " << png.getFullPathName() << std::endl;
                ++failures;
            }
        }
    }
    // Unreadable files and unwritten plots count alike: one failure among ten files still gives 1.
    return failures == 0 ? 0 : 1;
}
