// Feeds arbitrary bytes as a user preset file and applies it.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& processor = fuzzedProcessor();
    const auto file = PresetManager::userDirectory.getChildFile ("Fuzzed.preset");
    if (! file.replaceWithData (data, size))
        std::abort();

    processor.presetManager->loadPreset ("Fuzzed");
    return 0;
}
