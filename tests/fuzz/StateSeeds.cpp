// Writes real state blocks to seed the state fuzzer: the fresh instance, every factory preset, a
// modified state, one whose hall plays a short response of the user's, and one with all four spaces
// shaped.
#include "FuzzSupport.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: marovine-state-seeds OUTPUT-FOLDER\n";
        return 2;
    }
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! folder.createDirectory())
    {
        std::cerr << "error: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    auto& processor = fuzzedProcessor();
    const auto write = [&] (const juce::String& name)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return folder.getChildFile (name + ".state").replaceWithData (state.getData(), state.getSize());
    };

    auto written = write ("fresh");
    for (int index = 0; index < processor.presetManager->factoryPresets.size(); ++index)
    {
        processor.presetManager->loadPreset (processor.presetManager->factoryPresets[index]);
        written = write ("factory-" + juce::String (index + 1)) && written;
    }
    processor.presetManager->isDirty = true;
    written = write ("modified") && written;

    juce::AudioBuffer<float> response (2, 32);
    for (int i = 0; i < response.getNumSamples(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            response.setSample (channel, i, 0.5f * std::exp (-0.2f * (float) i) * (i % 2 == channel ? 1.0f : -1.0f));
    processor.userSpaces->loadNow (3, { "tiny.wav", response, 48000.0, 16, false });
    written = write ("user-space") && written;

    // Every setting of the shape at work, in all four spaces.
    processor.userSpaces->setShape (0, { .startMs = 12.0f, .fadeInMs = 3.0f, .reverse = true });
    processor.userSpaces->setShape (1, { .lengthSeconds = 0.5f, .fadeOutPercent = 40.0f, .levelDb = -6.0f });
    processor.userSpaces->setShape (2, { .decay = 0.5f, .sizePercent = 150.0f, .trim = false });
    processor.userSpaces->setShape (3, { .sizePercent = 60.0f, .levelDb = 3.0f });
    written = write ("shaped") && written;

    if (! written)
    {
        std::cerr << "error: cannot write the seeds into " << folder.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
