// Writes real state blocks to seed the state fuzzer: the fresh instance, every factory preset, and
// a modified state.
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

    if (! written)
    {
        std::cerr << "error: cannot write the seeds into " << folder.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
