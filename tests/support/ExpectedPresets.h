#pragma once

#include "ExpectedParameters.h"

#include <juce_core/juce_core.h>

#include <string_view>

/** What the tests expect of the presets, written out independently of the code under test. */
namespace expected
{
/** The factory presets, in the order the store lists them. */
inline const juce::StringArray factoryPresetNames {
    "Default Preset",
    "Quorrel Studios West - Acoustic Shimmer - KL",
    "Quorrel Studios West - Big-ish Small-ish Box Room",
    "Quorrel Studios West - I sounded better in the shower!",
    "Quorrel Studios West - Never Go Full-Vine",
    "Quorrel Studios West - Phone a Friend",
    "Quorrel Studios West - The Lobby - KL",
    "Bass Guitar - Magic room",
    "Bass Guitar - Surfer verb",
    "Tobren Vask - Kick giant",
    "Tobren Vask - SNARE WAP",
    "Tobren Vask - Wild room",
    "Dreamy room for keys",
    "Dreamy Vocal tail",
    "Drum Room that animals like",
    "Drums - Slapy room",
    "Marovines on Springs",
    "Guitars - Spring Magic",
    "Keys - Fuzzy Dream",
    "Keys Heaven",
    "Master Twang",
    "Roomy vocals",
    "Vocal Concert hall",
    "Vocals - Marovine twang",
};

/** The parameters a preset holds, in order: every parameter but "Bypass". */
inline const juce::StringArray presetParameterIds = []
{
    juce::StringArray ids;
    for (const auto& parameter : parameters)
        if (std::string_view (parameter.id) != "Bypass")
            ids.add (parameter.id);
    return ids;
}();
} // namespace expected
