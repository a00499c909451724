// Feeds arbitrary bytes to the reader of the impulse-response copies that saved states and user
// presets carry (inflating, then every rule of a user's file). A copy it accepts must store again
// to a copy that reads back to the very same samples.
#include "state/StoredImpulse.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto result = StoredImpulse::decode (data, size, "fuzzed.wav");
    const auto* audio = std::get_if<UserImpulseFile::Audio> (&result);
    if (audio == nullptr)
        return 0;

    const auto again = StoredImpulse::encode (*audio);
    const auto reread = StoredImpulse::decode (again.getData(), again.getSize(), "fuzzed.wav");
    const auto* copy = std::get_if<UserImpulseFile::Audio> (&reread);
    if (copy == nullptr || copy->sampleRate != audio->sampleRate || copy->samples.getNumChannels() != audio->samples.getNumChannels()
        || copy->samples.getNumSamples() != audio->samples.getNumSamples())
        std::abort();
    for (int channel = 0; channel < audio->samples.getNumChannels(); ++channel)
        if (std::memcmp (copy->samples.getReadPointer (channel), audio->samples.getReadPointer (channel),
                         sizeof (float) * (size_t) audio->samples.getNumSamples()) != 0)
            std::abort();
    return 0;
}
