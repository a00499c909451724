#include "SpaceResponses.h"

#include "ImpulseResponse.h"
#include "dsp/convolver/SharedCache.h"

#include <algorithm>
#include <cstring>
#include <tuple>

void SpaceResponses::setFile (int space, const void* fileData, size_t fileSize)
{
    files[(size_t) space] = { fileData, fileSize, ImpulseResponse::fileDurationSeconds (fileData, fileSize) };
    updateTailSeconds();
}

namespace
{
// A fast 64-bit hash of the samples' bits (four lanes of xxHash64's round over each channel, then
// their mix): a 30 s four-channel file at 96 kHz takes some 2 ms.
std::uint64_t hashOf (const juce::AudioBuffer<float>& audio)
{
    constexpr std::uint64_t prime1 = 0x9E3779B185EBCA87ull, prime2 = 0xC2B2AE3D27D4EB4Full;
    const auto round = [] (std::uint64_t accumulator, std::uint64_t input)
    {
        accumulator += input * prime2;
        return ((accumulator << 31) | (accumulator >> 33)) * prime1;
    };

    auto hash = round (prime1, ((std::uint64_t) audio.getNumChannels() << 32) | (std::uint32_t) audio.getNumSamples());
    const auto numSamples = (size_t) audio.getNumSamples();
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        const auto* samples = audio.getReadPointer (channel);
        std::array<std::uint64_t, 4> lanes { prime1 + prime2, prime2, 0, 0 - prime1 };
        size_t i = 0;
        for (; i + 8 <= numSamples; i += 8)
            for (size_t lane = 0; lane < lanes.size(); ++lane)
            {
                std::uint64_t word;
                std::memcpy (&word, samples + i + 2 * lane, sizeof (word));
                lanes[lane] = round (lanes[lane], word);
            }
        for (; i < numSamples; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof (bits));
            hash = round (hash, bits);
        }
        for (const auto lane : lanes)
            hash = round (hash, lane);
    }
    return hash;
}

// A user's response prepared, by its samples' hash and size, their rate, the shape and the host rate.
using PreparedKey = std::tuple<std::uint64_t, int, int, double, ImpulseShape, double>;

SharedCache<PreparedKey, SpaceResponses::SpaceSamples>& preparedUserResponsesOfTheProcess()
{
    static SharedCache<PreparedKey, SpaceResponses::SpaceSamples> prepared;
    return prepared;
}
} // namespace

bool SpaceResponses::setUserResponses (const UserResponses& responses)
{
    if (responses == userResponses)
        return false;
    // The samples are hashed as they arrive, once: the same audio keeps its hash.
    for (size_t space = 0; space < responses.size(); ++space)
        if (const auto& audio = responses[space].audio; audio != userResponses[space].audio)
            userAudioHashes[space] = audio != nullptr ? hashOf (*audio) : 0;
    userResponses = responses;
    updateTailSeconds();
    return true;
}

SpaceResponses::Samples SpaceResponses::samplesAt (double hostSampleRate)
{
    Samples samples;
    for (int space = 0; space < numSpaces; ++space)
        samples[(size_t) space] = samplesFor (space, hostSampleRate);
    return samples;
}

namespace
{
// The given channels of a buffer, as a buffer of their own.
PartitionedConvolver::Samples channelsOf (const juce::AudioBuffer<float>& buffer, int first, int second)
{
    auto pair = std::make_shared<juce::AudioBuffer<float>> (2, buffer.getNumSamples());
    pair->copyFrom (0, 0, buffer, first, 0, buffer.getNumSamples());
    pair->copyFrom (1, 0, buffer, second, 0, buffer.getNumSamples());
    return pair;
}
} // namespace

SpaceResponses::SpaceSamples SpaceResponses::samplesFor (int space, double hostSampleRate)
{
    const auto& user = userResponses[(size_t) space];
    if (user.audio != nullptr)
    {
        auto& prepared = preparedUserResponses[(size_t) space];
        if (prepared.source != user || prepared.hostSampleRate != hostSampleRate)
        {
            const PreparedKey key { userAudioHashes[(size_t) space], user.audio->getNumChannels(), user.audio->getNumSamples(),
                                    user.sampleRate, user.shape, hostSampleRate };
            auto samples = preparedUserResponsesOfTheProcess().get (key, [&]
            {
                auto shaped = ImpulseResponse::prepare (*user.audio, user.sampleRate, hostSampleRate, user.shape);
                // Left out from left in and from right in: the direct terms 0 and 3, the cross
                // terms 2 and 1, which the swapped input feeds in that order.
                if (shaped.getNumChannels() == ImpulseResponse::trueStereoChannels)
                    return std::make_shared<const SpaceSamples> (SpaceSamples { channelsOf (shaped, 0, 3), channelsOf (shaped, 2, 1) });
                return std::make_shared<const SpaceSamples> (SpaceSamples { std::make_shared<const juce::AudioBuffer<float>> (std::move (shaped)), nullptr });
            });
            prepared = { user, hostSampleRate, std::move (samples) };
        }
        return *prepared.samples;
    }

    const auto& file = files[(size_t) space];
    auto samples = file.data != nullptr ? ImpulseResponse::shared (file.data, file.size, hostSampleRate, user.shape) : nullptr;
    // A space without a response of its own passes the signal through, as an empty convolution
    // does.
    if (samples == nullptr || samples->getNumSamples() == 0)
    {
        auto impulse = std::make_shared<juce::AudioBuffer<float>> (1, 1);
        impulse->setSample (0, 0, 1.0f);
        samples = std::move (impulse);
    }
    return { samples, nullptr };
}

void SpaceResponses::updateTailSeconds()
{
    auto longest = 0.0;
    for (int space = 0; space < numSpaces; ++space)
    {
        const auto& user = userResponses[(size_t) space];
        const auto fileSeconds = user.audio != nullptr ? user.audio->getNumSamples() / user.sampleRate : files[(size_t) space].durationSeconds;
        longest = std::max (longest, user.shape.playedSeconds (fileSeconds));
    }
    tailSeconds = longest;
}
