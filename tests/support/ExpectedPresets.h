#pragma once

#include "ExpectedParameters.h"

#include <juce_core/juce_core.h>

#include <string_view>

/** What the tests expect of the presets, written out independently of the code under test. */
namespace expected
{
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
