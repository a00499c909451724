// marovine-impulses: writes the plug-in's four synthetic impulse responses into a folder.
// Deterministic: the same build writes the same bytes on every run.
#include "CommandLine.h"
#include "ImpulseLibrary.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <iostream>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "marovine-impulses: " << message << std::endl;
    return 1;
}

// Highest absolute sample over the last 4410 frames (0.1 * 44100) of all channels, in dB relative
// to 1.0. Each channel must hold at least that many frames, because the start index is an unsigned
// subtraction.
double endPeakDb (const std::vector<marovine::impulses::Signal>& channels)
{
    double peak = 0.0;
    for (const auto& channel : channels)
        for (auto i = channel.size() - static_cast<size_t> (0.1 * marovine::impulses::librarySampleRate); i < channel.size(); ++i)
            peak = std::max (peak, std::abs (channel[i]));
    // The floor keeps the logarithm finite: a silent tail reads as -600 dB instead of minus
    // infinity.
    return 20.0 * std::log10 (std::max (peak, 1.0e-30));
}
} // namespace

int main (int argc, char** argv)
{
    using namespace marovine::impulses;

    const auto arguments = marovine::tools::commandLineArguments (argc, argv);
    if (arguments.size() != 1)
        return fail ("usage: marovine-impulses <output folder>");

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (arguments[0]);
    if (! folder.createDirectory())
        return fail ("cannot create " + folder.getFullPathName());

    for (const auto& design : impulseLibrary())
    {
        const auto channels = renderImpulse (design);
        // A tail above -90 dBFS, about 0.00003 of full scale, stops the run before this design is
        // encoded. Files written for earlier designs stay in the folder.
        if (const auto tail = endPeakDb (channels); tail > -90.0)
            return fail (juce::String (design.fileName) + ": the last 100 ms peak at " + juce::String (tail, 1) + " dBFS");

        const auto bytes = encodeImpulse (design, channels);
        const auto target = folder.getChildFile (juce::String::fromUTF8 (design.fileName.c_str()));
        // The bytes go to a temporary file first and then replace the target, so a failed write
        // does not leave a half-written response under the final name.
        juce::TemporaryFile temporary (target);
        if (! temporary.getFile().replaceWithData (bytes.data(), bytes.size()) || ! temporary.overwriteTargetFileWithTemporary())
            return fail ("cannot write " + target.getFullPathName());

        std::cout << target.getFullPathName() << std::endl;
    }
    return 0;
}
