#include "SpacePictures.h"

#include "state/ResourceCatalogue.h"
#include "dsp/EnergyDecay.h"
#include "dsp/ImpulseResponse.h"

#include <EmbeddedLists.h>

namespace
{
// How often the message thread looks whether a space plays another file.
constexpr int pollMilliseconds = 30;
constexpr float deepestDecayDb = -100.0f;

juce::String channelsText (int numChannels)
{
    return numChannels == 1 ? "mono" : numChannels == 2 ? "stereo" : numChannels == ImpulseResponse::trueStereoChannels ? "true stereo" : juce::String (numChannels) + " channels";
}

juce::String rateText (double rate)
{
    return juce::String (rate / 1000.0, rate == std::round (rate / 1000.0) * 1000.0 ? 0 : 1) + " kHz";
}
} // namespace

SpacePicture SpacePicture::of (const ReverbStage::UserResponse& response, const juce::String& fileName, const void* embeddedData, size_t embeddedSize)
{
    SpacePicture picture;
    picture.usersFile = response.audio != nullptr;
    const auto samples = picture.usersFile ? ImpulseResponse::prepare (*response.audio, response.sampleRate, sampleRate, response.shape)
                                           : ImpulseResponse::prepare (embeddedData, embeddedSize, sampleRate, response.shape);
    if (picture.usersFile)
        picture.source = fileName + ", " + rateText (response.sampleRate) + ", " + channelsText (response.audio->getNumChannels()) + ", "
                         + juce::String (response.audio->getNumSamples() / response.sampleRate, 2) + " s";
    else
        picture.source = "Built-in";

    const auto numSamples = samples.getNumSamples();
    picture.numChannels = samples.getNumChannels();
    picture.seconds = numSamples / sampleRate;
    if (numSamples == 0)
        return picture;
    picture.decaySeconds = EnergyDecay::decaySeconds (samples, sampleRate);

    auto peak = 0.0f;
    for (int channel = 0; channel < samples.getNumChannels(); ++channel)
        peak = std::max (peak, samples.getMagnitude (channel, 0, numSamples));
    const auto scale = peak > 0.0f ? 1.0f / peak : 0.0f;

    const auto curve = EnergyDecay::curveDb (samples);
    const auto columnStart = [numSamples] (int column) { return (int) ((juce::int64) column * numSamples / numColumns); };
    picture.waveforms.assign ((size_t) samples.getNumChannels(), std::vector<Extent> ((size_t) numColumns));
    picture.decayDb.resize ((size_t) numColumns);
    for (int column = 0; column < numColumns; ++column)
    {
        const auto first = columnStart (column);
        const auto count = std::max (1, columnStart (column + 1) - first);
        for (int channel = 0; channel < samples.getNumChannels(); ++channel)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (samples.getReadPointer (channel, std::min (first, numSamples - 1)),
                                                                        std::min (count, numSamples - std::min (first, numSamples - 1)));
            picture.waveforms[(size_t) channel][(size_t) column] = { range.getStart() * scale, range.getEnd() * scale };
        }
        picture.decayDb[(size_t) column] = std::max (deepestDecayDb, (float) curve[(size_t) std::min (first, numSamples - 1)]);
    }
    return picture;
}

SpacePictures::SpacePictures (juce::AudioProcessorValueTreeState& state, UserSpaces& userSpaces)
    : valueTreeState (state), spaces (userSpaces)
{
    valueTreeState.state.addListener (this);
    timerCallback();
    startTimer (pollMilliseconds);
}

SpacePictures::~SpacePictures()
{
    stopTimer();
    valueTreeState.state.removeListener (this);
    drawer.removeAllJobs (true, -1);
}

void SpacePictures::request (int space)
{
    const auto request = ++latestRequests[(size_t) space];
    // The shape as the tree holds it now, which the reverb may not have taken yet: the picture
    // follows a change as it is made.
    auto shape = spaces.getShape (space);
    drawer.addJob ([this, space, request, shape, self = juce::WeakReference<SpacePictures> (this)]
                   {
                       if (latestRequests[(size_t) space] != request)
                           return;
                       auto playing = spaces.getPlaying (space);
                       playing.shape = shape;
                       const auto resource = findResourceByFileName (EmbeddedLists::impulseResponseFiles[(size_t) space]);
                       auto picture = SpacePicture::of (playing, spaces.getFileName (space), resource.data, (size_t) resource.size);
                       juce::MessageManager::callAsync ([self, space, request, picture = std::move (picture)]() mutable
                                                        {
                                                            if (self == nullptr || self->latestRequests[(size_t) space] != request)
                                                                return;
                                                            self->pictures[(size_t) space] = std::move (picture);
                                                            if (self->onChange != nullptr)
                                                                self->onChange (space);
                                                        });
                   });
}

void SpacePictures::requestAll()
{
    for (int space = 0; space < numSpaces; ++space)
        request (space);
}

void SpacePictures::timerCallback()
{
    if (const auto changes = spaces.getNumPlayingChanges(); changes != seenPlayingChanges)
    {
        seenPlayingChanges = changes;
        requestAll();
    }
}

void SpacePictures::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier&)
{
    if (const auto space = StoredShape::spaceOf (changed, numSpaces))
        request (*space);
}

void SpacePictures::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (const auto space = StoredShape::spaceOf (child, numSpaces))
        request (*space);
}

void SpacePictures::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    if (const auto space = StoredShape::spaceOf (child, numSpaces))
        request (*space);
}
