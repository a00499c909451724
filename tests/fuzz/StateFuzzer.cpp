// Feeds arbitrary bytes to the host-facing state restore, then saves whatever was restored.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& processor = fuzzedProcessor();
    processor.setStateInformation (data, (int) std::min (size, (std::size_t) std::numeric_limits<int>::max()));

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return 0;
}
