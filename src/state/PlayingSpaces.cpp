/*
 * Gathers the responses and the problem lines of a snapshot's spaces, and turns one response into
 * samples prepared at measuringRate, from which its decay time is then taken.
 */
#include "PlayingSpaces.h"

#include "ResourceCatalogue.h"
#include "dsp/EnergyDecay.h"
#include "dsp/ImpulseResponse.h"

#include <EmbeddedLists.h>

ReverbStage::UserResponses PlayingSpaces::responses() const
{
    ReverbStage::UserResponses all;
    for (size_t space = 0; space < spaces.size(); ++space)
        all[space] = spaces[space].response;
    return all;
}

juce::String PlayingSpaces::problems() const
{
    juce::StringArray lines;
    // Spaces without a problem are skipped, so the joined text has no blank lines and stays empty
    // when nothing went wrong.
    for (const auto& space : spaces)
        if (space.problem.isNotEmpty())
            lines.add (space.problem);
    return lines.joinIntoString ("\n");
}

juce::AudioBuffer<float> PlayingSpaces::preparedForMeasuring (int space, const ReverbStage::UserResponse& response)
{
    jassert (juce::isPositiveAndBelow (space, numSpaces));
    if (response.audio != nullptr)
        return ImpulseResponse::prepare (*response.audio, response.sampleRate, measuringRate, response.shape);
    // The space's index picks the embedded file, so the list's order decides which built-in
    // response is measured; the shape applies to it as to a user's samples.
    const auto resource = findResourceByFileName (EmbeddedLists::impulseResponseFiles[(size_t) space]);
    return ImpulseResponse::prepare (resource.data, (size_t) resource.size, measuringRate, response.shape);
}

double PlayingSpaces::decaySecondsOf (const juce::AudioBuffer<float>& prepared)
{
    // The buffer carries no rate of its own, so one prepared at another rate would give a wrong
    // time.
    return prepared.getNumSamples() > 0 ? EnergyDecay::decaySeconds (prepared, measuringRate) : 0.0;
}
