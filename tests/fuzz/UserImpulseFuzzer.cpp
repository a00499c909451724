// Feeds arbitrary bytes to the reader of users' impulse-response files, and prepares the short ones
// it accepts: the rules it checks are what keep the framework's readers and the resampler safe.
#include "dsp/ImpulseResponse.h"
#include "state/UserImpulseFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto result = UserImpulseFile::decode (data, size, "fuzzed.wav");
    // Preparing takes time in proportion to the length at the host rate; a tenth of a second
    // reaches every branch without slowing the run.
    if (const auto* audio = std::get_if<UserImpulseFile::Audio> (&result))
        if (audio->samples.getNumSamples() <= audio->sampleRate / 10)
            ImpulseResponse::prepare (audio->samples, audio->sampleRate, 48000.0);
    return 0;
}
