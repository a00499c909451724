/*
 * Draws each space's shaped response as a picture on a pool of one thread and hands it to the
 * message thread. Changes in the tree are marked and passed on by the async updater, while the
 * spaces' notifier is answered directly; both lead to request(), which numbers the drawing. That
 * number is compared with the latest before drawing and again on delivery, so an overtaken picture
 * is not shown. The pictures themselves are written only on delivery, which lets get() return a
 * reference without a lock.
 */
#include "SpacePictures.h"

#include "dsp/EnergyDecay.h"
#include "dsp/ImpulseResponse.h"

namespace
{
constexpr float deepestDecayDb = -100.0f;

juce::String channelsText (int numChannels)
{
    return numChannels == 1 ? "mono" : numChannels == 2 ? "stereo" : numChannels == ImpulseResponse::trueStereoChannels ? "true stereo" : juce::String (numChannels) + " channels";
}

juce::String rateText (double rate)
{
    // Whole kilohertz go without a decimal: 48000 gives "48 kHz", while 44100 differs from 44 *
    // 1000 and gives "44.1 kHz".
    return juce::String (rate / 1000.0, rate == std::round (rate / 1000.0) * 1000.0 ? 0 : 1) + " kHz";
}
} // namespace

SpacePicture SpacePicture::of (int space, const ReverbStage::UserResponse& response, const juce::String& fileName)
{
    SpacePicture picture;
    picture.usersFile = response.audio != nullptr;
    const auto samples = UserSpaces::preparedForMeasuring (space, response);
    if (picture.usersFile)
    {
        picture.fileName = fileName;
        picture.rate = rateText (response.sampleRate);
    }
    // For a user's file this names the channels of the file itself, whereas numChannels counts
    // those of the prepared samples, one waveform for each.
    picture.channels = channelsText (picture.usersFile ? response.audio->getNumChannels() : samples.getNumChannels());

    const auto numSamples = samples.getNumSamples();
    picture.numChannels = samples.getNumChannels();
    picture.seconds = numSamples / sampleRate;
    // An empty response leaves with no waveforms and no curve, since the code below reads at
    // numSamples - 1. Whoever draws the picture must expect both to be empty.
    if (numSamples == 0)
        return picture;
    picture.decaySeconds = UserSpaces::decaySecondsOf (samples);

    // One peak for all channels keeps their levels comparable; scaling each by its own would make
    // a quiet channel look as loud as the others. Silence gets a scale of 0 rather than a division
    // by zero.
    auto peak = 0.0f;
    for (int channel = 0; channel < samples.getNumChannels(); ++channel)
        peak = std::max (peak, samples.getMagnitude (channel, 0, numSamples));
    const auto scale = peak > 0.0f ? 1.0f / peak : 0.0f;

    const auto curve = EnergyDecay::curveDb (samples);
    // With 48000 samples each of the 480 columns covers 100, so column 3 starts at 300. The
    // product is taken in 64 bits because it would overflow an int from about 4.5 million samples
    // on.
    const auto columnStart = [numSamples] (int column) { return (int) ((juce::int64) column * numSamples / numColumns); };
    picture.waveforms.assign ((size_t) samples.getNumChannels(), std::vector<Extent> ((size_t) numColumns));
    picture.decayDb.resize ((size_t) numColumns);
    for (int column = 0; column < numColumns; ++column)
    {
        const auto first = columnStart (column);
        // With fewer samples than columns, neighbours can start at the same sample and the count
        // comes out as 0. At 240 samples, columns 0 and 1 both start at 0, and the minimum of 1
        // lets both show that sample.
        const auto count = std::max (1, columnStart (column + 1) - first);
        for (int channel = 0; channel < samples.getNumChannels(); ++channel)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (samples.getReadPointer (channel, std::min (first, numSamples - 1)),
                                                                        std::min (count, numSamples - std::min (first, numSamples - 1)));
            picture.waveforms[(size_t) channel][(size_t) column] = { range.getStart() * scale, range.getEnd() * scale };
        }
        // The curve is read at the column's first sample, not averaged, and values below the floor
        // are raised to it: -130 dB is kept as -100.
        picture.decayDb[(size_t) column] = std::max (deepestDecayDb, (float) curve[(size_t) std::min (first, numSamples - 1)]);
    }
    return picture;
}

SpacePictures::SpacePictures (juce::AudioProcessorValueTreeState& state, UserSpaces& userSpaces)
    : valueTreeState (state), spaces (userSpaces)
{
    valueTreeState.state.addListener (this);
    spaces.getChangeNotifier().addChangeListener (this);
    // Read before the first requests, so that a change arriving after this point counts as new and
    // is drawn.
    seenPlayingChanges = spaces.getNumPlayingChanges();
    for (int space = 0; space < numSpaces; ++space)
        request (space);
}

SpacePictures::~SpacePictures()
{
    cancelPendingUpdate();
    spaces.getChangeNotifier().removeChangeListener (this);
    valueTreeState.state.removeListener (this);
    // A running job uses this object's members directly, so the wait for it has no time limit
    // (-1). Deliveries already posted find their weak reference null and do nothing.
    drawer.removeAllJobs (true, -1);
}

void SpacePictures::request (int space)
{
    // Raising the number makes every earlier drawing of this space out of date at once. The count
    // of undelivered ones goes up before the job is queued, so isBusy() is true from here on.
    const auto request = ++latestRequests[(size_t) space];
    ++undelivered;
    // The shape as the tree holds it now, which the reverb may not have taken yet: the picture
    // follows a change as it is made.
    auto shape = spaces.getShape (space);
    drawer.addJob ([this, space, request, shape, self = juce::WeakReference<SpacePictures> (this)]
                   {
                       // Overtaken while still in the queue, it is dropped before the costly work:
                       // of requests 5, 6 and 7 waiting for one space, only 7 is drawn.
                       if (latestRequests[(size_t) space] != request)
                       {
                           --undelivered;
                           return;
                       }
                       // The file is whatever the space plays when the job runs; only the shape
                       // comes from the moment of the request.
                       auto playing = spaces.getPlaying (space);
                       playing.shape = shape;
                       auto picture = SpacePicture::of (space, playing, spaces.getFileName (space));
                       ++drawings;
                       juce::MessageManager::callAsync ([self, space, request, picture = std::move (picture)]() mutable
                                                        {
                                                            if (self == nullptr)
                                                                return;
                                                            --self->undelivered;
                                                            // A newer request may have come while this one was
                                                            // being drawn or posted. It has been counted as
                                                            // delivered above, so leaving here does not keep
                                                            // isBusy() true.
                                                            if (self->latestRequests[(size_t) space] != request)
                                                                return;
                                                            self->pictures[(size_t) space] = std::move (picture);
                                                            if (self->onChange != nullptr)
                                                                self->onChange (space);
                                                        });
                   });
}

void SpacePictures::requestLater (int space)
{
    // The mark is set before the update is triggered, so the update finds it. Several changes to a
    // space before the update runs become one request.
    wanted[(size_t) space] = true;
    triggerAsyncUpdate();
}

void SpacePictures::handleAsyncUpdate()
{
    for (int space = 0; space < numSpaces; ++space)
        if (wanted[(size_t) space].exchange (false))
            request (space);
}

void SpacePictures::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The notifier also tells of decay times measured, which change no picture.
    if (const auto changes = spaces.getNumPlayingChanges(); changes != seenPlayingChanges)
    {
        seenPlayingChanges = changes;
        // The counter says that something changed but not where, so all the spaces are drawn anew.
        for (int space = 0; space < numSpaces; ++space)
            request (space);
    }
}

void SpacePictures::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier&)
{
    if (const auto space = StoredShape::spaceOf (changed, numSpaces))
        requestLater (*space);
}

void SpacePictures::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (const auto space = StoredShape::spaceOf (child, numSpaces))
        requestLater (*space);
}

void SpacePictures::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    // The removed child is asked, not its former parent, as it is the child that tells which space
    // is meant. The shape is read later, in request(), from the tree as it then stands.
    if (const auto space = StoredShape::spaceOf (child, numSpaces))
        requestLater (*space);
}

// Called when the state is given another tree as a whole, as on restoring a state. No single
// properties are reported then, so each space is marked.
void SpacePictures::valueTreeRedirected (juce::ValueTree&)
{
    for (int space = 0; space < numSpaces; ++space)
        requestLater (space);
}
