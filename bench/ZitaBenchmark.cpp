// zita-convolver doing the reverb stage's two stereo convolutions, in the same process as the
// shipped stage, so the report can state the stage's cost as a ratio to that reference. Linux only.
#include "StageBench.h"
#include "dsp/ImpulseResponse.h"

#include <zita-convolver.h>

#include <array>
#include <cmath>
#include <sched.h>
#include <thread>

namespace
{
using StageBench::ShippedStage;

constexpr int largestZitaPartition = 8192;

/** zita-convolver running the stage's two stereo convolutions on the same impulse responses:
    each input feeds its own side of both (one input transform serves both), the block size as the
    smallest partition, larger partitions on zita's own threads, waited for in every cycle; then
    the stage's crossfade and make-up. */
class ZitaStage
{
public:
    ZitaStage (double sampleRate, int blockSize)
    {
        const auto [lowEdge, highEdge] = ReverbStage::timeBandEdges;
        fade = (StageBench::defaultPresetTime - lowEdge) / (highEdge - lowEdge);
        const std::array<juce::AudioBuffer<float>, 2> irs { prepared (1, sampleRate), prepared (2, sampleRate) };

        const auto longest = (unsigned) std::max (irs[0].getNumSamples(), irs[1].getNumSamples());
        if (convolver.configure (2, 4, longest, (unsigned) blockSize, (unsigned) blockSize, largestZitaPartition, 0.5f) != 0)
            throw std::runtime_error ("zita-convolver refused the configuration");

        for (unsigned output = 0; output < 4; ++output)
        {
            const auto& ir = irs[output / 2];
            // zita's interface takes a writable pointer but only reads the samples.
            auto* samples = const_cast<float*> (ir.getReadPointer (std::min ((int) output % 2, ir.getNumChannels() - 1)));
            if (convolver.impdata_create (output % 2, output, 1, samples, 0, ir.getNumSamples()) != 0)
                throw std::runtime_error ("zita-convolver refused an impulse response");
        }

        if (convolver.start_process (0, SCHED_OTHER) != 0 || convolver.state() != Convproc::ST_PROC)
            throw std::runtime_error ("zita-convolver did not start");
    }

    ~ZitaStage()
    {
        convolver.stop_process();
        while (! convolver.check_stop())
            std::this_thread::yield();
        convolver.cleanup();
    }

    void process (juce::dsp::AudioBlock<float> block)
    {
        const auto numSamples = (int) block.getNumSamples();
        for (unsigned input = 0; input < 2; ++input)
            juce::FloatVectorOperations::copy (convolver.inpdata (input), block.getChannelPointer (input), numSamples);

        convolver.process (true);

        const auto firstGain = 1.0f - fade;
        const auto makeUp = juce::Decibels::decibelsToGain (ReverbStage::reverbMakeUpGainDb);
        for (unsigned channel = 0; channel < 2; ++channel)
        {
            const auto* first = convolver.outdata (channel);
            const auto* second = convolver.outdata (channel + 2);
            auto* mixed = block.getChannelPointer (channel);
            for (int i = 0; i < numSamples; ++i)
                mixed[i] = ((first[i] * firstGain) * 0.5f + (second[i] * fade) * 0.5f) * makeUp;
        }
    }

private:
    static juce::AudioBuffer<float> prepared (int space, double sampleRate)
    {
        const auto resource = StageBench::impulseFile (space);
        return ImpulseResponse::prepare (resource.data, (size_t) resource.size, sampleRate);
    }

    Convproc convolver;
    float fade = 0.0f;
};

// Arguments: host rate, block size.
void BM_Zita (benchmark::State& state)
{
    ZitaStage stage ((double) state.range (0), (int) state.range (1));
    StageBench::runStage (state, stage, (double) state.range (0), (int) state.range (1));
}

void BM_ZitaBlockTimes (benchmark::State& state) { StageBench::measureBlocks<ZitaStage> (state, [] (auto&, int) {}); }

template <typename Stage>
juce::AudioBuffer<float> render (Stage& stage, const juce::AudioBuffer<float>& input, int blockSize)
{
    juce::AudioBuffer<float> output (input);
    for (int start = 0; start + blockSize <= output.getNumSamples(); start += blockSize)
        stage.process (juce::dsp::AudioBlock<float> (output).getSubBlock ((size_t) start, (size_t) blockSize));
    return output;
}

// Largest difference of b (delayed by the given samples) from a over the span both cover,
// relative to a's peak there.
float relativeDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int delay)
{
    const auto length = a.getNumSamples() - delay;
    auto largest = 0.0f, peak = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
        {
            largest = std::max (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i + delay)));
            peak = std::max (peak, std::abs (a.getSample (channel, i)));
        }
    return largest / peak;
}

// Not a timing: proves that the two sides compute the same thing. Reports zita's delay against
// the zero-latency stage and the largest difference.
void BM_Equivalence (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    const auto input = NoiseFeed::makeNoise ((int) sampleRate * 3, 7);

    for (auto _ : state)
    {
        ShippedStage shipped (sampleRate, blockSize);
        ZitaStage zita (sampleRate, blockSize);
        const auto reference = render (shipped, input, blockSize);
        const auto zitaOutput = render (zita, input, blockSize);

        auto bestDelay = 0;
        auto bestDifference = relativeDifference (reference, zitaOutput, 0);
        for (int delay = blockSize; delay <= 4 * blockSize; delay += blockSize)
        {
            if (const auto difference = relativeDifference (reference, zitaOutput, delay); difference < bestDifference)
            {
                bestDifference = difference;
                bestDelay = delay;
            }
        }
        state.counters["zitaDelay"] = bestDelay;
        state.counters["zitaDiff"] = bestDifference;
    }
}

BENCHMARK (BM_Zita)->Apply (StageBench::stageArguments);
BENCHMARK (BM_ZitaBlockTimes)->ArgNames ({ "rate", "block" })->Args ({ 48000, 64 })->Iterations (1)->Unit (benchmark::kMillisecond);

BENCHMARK (BM_Equivalence)->ArgNames ({ "rate", "block" })->Args ({ 48000, 256 })->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
