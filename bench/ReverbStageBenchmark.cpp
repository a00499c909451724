// The shipped reverb stage against zita-convolver doing the same two stereo convolutions, in the
// same process, so the report can state the stage's cost as a ratio to that reference; and the
// stage's time per block on the audio thread, where its worst blocks matter.
#include "NoiseFeed.h"
#include "dsp/ImpulseResponse.h"
#include "dsp/ReverbStage.h"
#include "state/ResourceCatalogue.h"

#include <benchmark/benchmark.h>
#include <zita-convolver.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <numeric>
#include <sched.h>
#include <stdexcept>
#include <thread>

namespace
{
constexpr auto& impulseFiles = EmbeddedLists::impulseResponseFiles;
// Default Preset's Time: plate and spring, 0.515 of the way to the spring.
constexpr float defaultPresetTime = 0.5f;
constexpr int largestZitaPartition = 8192;

EmbeddedResource impulseFile (int engine)
{
    const auto resource = findResourceByFileName (impulseFiles[(size_t) engine]);
    if (! resource)
        throw std::runtime_error (std::string ("no embedded impulse response ") + impulseFiles[(size_t) engine]);
    return resource;
}

/** The processor's reverb stage with the four impulse responses, prepared for stereo. */
struct ShippedStage
{
    ShippedStage (double sampleRate, int blockSize)
    {
        for (int engine = 0; engine < ReverbStage::numEngines; ++engine)
        {
            const auto resource = impulseFile (engine);
            stage.setImpulseResponse (engine, resource.data, (size_t) resource.size);
        }
        settings.time = defaultPresetTime;
        stage.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
        stage.jumpTo (settings);
    }

    void process (juce::dsp::AudioBlock<float> block) { stage.process (block, settings); }

    ChainSettings settings;
    ReverbStage stage;
};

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
        fade = (defaultPresetTime - lowEdge) / (highEdge - lowEdge);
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
    static juce::AudioBuffer<float> prepared (int engine, double sampleRate)
    {
        const auto resource = impulseFile (engine);
        return ImpulseResponse::prepare (resource.data, (size_t) resource.size, sampleRate);
    }

    Convproc convolver;
    float fade = 0.0f;
};

template <typename Stage>
void runStage (benchmark::State& state, Stage& stage, double sampleRate, int blockSize)
{
    NoiseFeed::run (state, NoiseFeed::makeNoise ((int) sampleRate, 99), sampleRate, blockSize,
                    [&stage] (juce::AudioBuffer<float>& block) { stage.process (juce::dsp::AudioBlock<float> (block)); });
}

// Arguments: host rate, block size.
void BM_ReverbStage (benchmark::State& state)
{
    ShippedStage stage ((double) state.range (0), (int) state.range (1));
    runStage (state, stage, (double) state.range (0), (int) state.range (1));
}

void BM_Zita (benchmark::State& state)
{
    ZitaStage stage ((double) state.range (0), (int) state.range (1));
    runStage (state, stage, (double) state.range (0), (int) state.range (1));
}

// Wall time of every block over ten seconds of noise, after a second to fill the tails: mean,
// 99th percentile and worst, in microseconds and as a share of the block's real-time budget.
// beforeBlock (stage, block) may change the stage's settings first.
template <typename Stage, typename BeforeBlock>
void measureBlocks (benchmark::State& state, BeforeBlock&& beforeBlock)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    Stage stage (sampleRate, blockSize);
    const auto noise = NoiseFeed::makeNoise ((int) sampleRate, 5);
    const auto numBlocks = 11 * (int) sampleRate / blockSize;
    const auto warmUpBlocks = (int) sampleRate / blockSize;

    std::vector<double> micros;
    micros.reserve ((size_t) numBlocks);
    juce::AudioBuffer<float> block (2, blockSize);
    for (auto _ : state)
    {
        micros.clear();
        for (int i = 0, position = 0; i < numBlocks; ++i, position = (position + blockSize) % (noise.getNumSamples() - blockSize))
        {
            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom (channel, 0, noise, channel, position, blockSize);
            beforeBlock (stage, i);
            const auto start = std::chrono::steady_clock::now();
            stage.process (juce::dsp::AudioBlock<float> (block));
            const auto elapsed = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
            if (i >= warmUpBlocks)
                micros.push_back (elapsed);
        }
    }

    std::sort (micros.begin(), micros.end());
    const auto budget = 1.0e6 * blockSize / sampleRate;
    const auto p99 = micros[(size_t) ((double) (micros.size() - 1) * 0.99)];
    state.counters["meanUs"] = std::accumulate (micros.begin(), micros.end(), 0.0) / (double) micros.size();
    state.counters["p99Us"] = p99;
    state.counters["maxUs"] = micros.back();
    state.counters["budgetUs"] = budget;
}

void BM_BlockTimes (benchmark::State& state) { measureBlocks<ShippedStage> (state, [] (auto&, int) {}); }
void BM_ZitaBlockTimes (benchmark::State& state) { measureBlocks<ZitaStage> (state, [] (auto&, int) {}); }

// Time jumping between the two ends every half second: both engines of the new pair enter at once
// and catch up on the work done without them in that block.
void BM_EnteringBlockTimes (benchmark::State& state)
{
    const auto blocksPerHalfSecond = (int) (0.5 * (double) state.range (0)) / (int) state.range (1);
    measureBlocks<ShippedStage> (state, [blocksPerHalfSecond] (ShippedStage& stage, int block)
                                 { stage.settings.time = (block / blocksPerHalfSecond) % 2 == 0 ? 0.1f : 0.9f; });
}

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

void stageArguments (benchmark::internal::Benchmark* benchmark)
{
    for (const auto rate : { 44100, 48000 })
        for (const auto block : { 64, 256, 1024 })
            benchmark->Args ({ rate, block });
}

// Process CPU time: zita's partitions run on its own threads, and their time counts.
BENCHMARK (BM_ReverbStage)->ArgNames ({ "rate", "block" })->Apply (stageArguments)->MeasureProcessCPUTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Zita)->ArgNames ({ "rate", "block" })->Apply (stageArguments)->MeasureProcessCPUTime()->Unit (benchmark::kMicrosecond);

BENCHMARK (BM_BlockTimes)->ArgNames ({ "rate", "block" })->Args ({ 48000, 64 })->Args ({ 48000, 256 })->Args ({ 48000, 1024 })->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EnteringBlockTimes)->ArgNames ({ "rate", "block" })->Args ({ 48000, 64 })->Args ({ 48000, 256 })->Args ({ 48000, 1024 })->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ZitaBlockTimes)->ArgNames ({ "rate", "block" })->Args ({ 48000, 64 })->Iterations (1)->Unit (benchmark::kMillisecond);

BENCHMARK (BM_Equivalence)->ArgNames ({ "rate", "block" })->Args ({ 48000, 256 })->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
