/*
 * Looks up the parameter state's atomics by identifier once, at construction, and keeps references
 * to them, so that a later read is only a series of atomic loads with no text lookup. The
 * parameter state must therefore outlive this object.
 */
#include "ChainParameters.h"

#include "Parameters.h"

namespace
{
// The identifier must belong to a parameter already in the state, since the lookup returns null
// for an unknown one.
const std::atomic<float>& rawValue (juce::AudioProcessorValueTreeState& state, const juce::Identifier& id)
{
    auto* value = state.getRawParameterValue (id.toString());
    jassert (value != nullptr);
    return *value;
}

// Switches are held as floats, so the midpoint splits them: 0.5 counts as on, 0.49 as off.
bool isOn (const std::atomic<float>& parameter) noexcept { return parameter.load() >= 0.5f; }
} // namespace

ChainParameters::ChainParameters (juce::AudioProcessorValueTreeState& state)
    : oversampling (rawValue (state, Parameters::ids.OverSampling)),
      drive (rawValue (state, Parameters::ids.Drive)),
      highpass (rawValue (state, Parameters::ids.Highpass)),
      preDelay (rawValue (state, Parameters::ids.PreDelay)),
      time (rawValue (state, Parameters::ids.Time)),
      lowpass (rawValue (state, Parameters::ids.Lowpass)),
      width (rawValue (state, Parameters::ids.Width)),
      outGain (rawValue (state, Parameters::ids.OutGain)),
      blendAmount (rawValue (state, Parameters::ids.BlendAmount)),
      driveOn (rawValue (state, Parameters::ids.DriveOn)),
      highPassOn (rawValue (state, Parameters::ids.HighPassOn)),
      preDelayOn (rawValue (state, Parameters::ids.PreDelayOn)),
      timeOn (rawValue (state, Parameters::ids.TimeOn)),
      lowPassOn (rawValue (state, Parameters::ids.LowPassOn)),
      widthOn (rawValue (state, Parameters::ids.WidthOn)),
      bypass (rawValue (state, Parameters::ids.Bypass))
{
}

// Each value is loaded separately, so a change arriving during the call may appear beside older
// values.
ChainSettings ChainParameters::read() const noexcept
{
    // Values are in real units, not normalised; oversampling is the index of the choice, not the
    // factor.
    return { .oversampling = oversampling.load(),
             .drive = drive.load(),
             .highpassHz = highpass.load(),
             .preDelayMs = preDelay.load(),
             .time = time.load(),
             .lowpassHz = lowpass.load(),
             .width = width.load(),
             .outGainDb = outGain.load(),
             .blend = blendAmount.load(),
             .driveOn = isOn (driveOn),
             .highPassOn = isOn (highPassOn),
             .preDelayOn = isOn (preDelayOn),
             .timeOn = isOn (timeOn),
             .lowPassOn = isOn (lowPassOn),
             .widthOn = isOn (widthOn),
             .bypass = isOn (bypass) };
}
