// The reverb stage alone (two zero-latency JUCE convolutions crossfaded, as the processor runs
// them) against zita-convolver doing the same two stereo convolutions, in the same process, so
// the report can state our stage's cost as a ratio to that reference.
#include "ImpulseResponses.h"
#include "NoiseFeed.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>
#include <zita-convolver.h>

#include <array>
#include <sched.h>
#include <stdexcept>
#include <thread>

namespace
{
constexpr float reverbMakeupGain = 7.943282f; // +18 dB, the stage's make-up
constexpr int largestPartition = 8192;

// Default Preset's Time 0.5 crossfades plate and spring, 0.515 of the way to the spring.
struct EnginePair
{
    juce::AudioBuffer<float> first, second;
    float fade = 0.0f;
};

EnginePair defaultPresetPair (double sampleRate)
{
    constexpr auto time = 0.5f;
    return { BenchImpulses::load (BenchImpulses::fileNames[1], sampleRate),
             BenchImpulses::load (BenchImpulses::fileNames[2], sampleRate),
             (time - 0.33f) / 0.33f };
}

/** Two JUCE convolutions with the processor's engine type. copyTwice does what the processor's
    reverb stage does (both engines on copies of the block, then the crossfade in five passes);
    otherwise the first engine writes into one scratch buffer, the second works in place and one
    pass mixes, with the same arithmetic per sample. */
class JuceStage
{
public:
    JuceStage (const EnginePair& pair, double sampleRate, int blockSize, int headSize, bool copyTwiceIn)
        : engines { juce::dsp::Convolution (juce::dsp::Convolution::NonUniform { headSize }, queue),
                    juce::dsp::Convolution (juce::dsp::Convolution::NonUniform { headSize }, queue) },
          fade (pair.fade),
          copyTwice (copyTwiceIn)
    {
        const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) blockSize, 2 };
        for (auto [engine, ir] : { std::pair { &engines[0], &pair.first }, std::pair { &engines[1], &pair.second } })
        {
            engine->loadImpulseResponse (juce::AudioBuffer<float> (*ir), sampleRate, juce::dsp::Convolution::Stereo::yes,
                                         juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
            // prepare runs the queued load on this thread, as the processor's prepareToPlay does.
            engine->prepare (spec);
            if (engine->getCurrentIRSize() != ir->getNumSamples())
                throw std::runtime_error ("the JUCE engine did not take the impulse response");
        }
        firstOutput.setSize (2, blockSize);
        secondOutput.setSize (2, blockSize);
    }

    void process (juce::dsp::AudioBlock<float> block)
    {
        const auto numSamples = block.getNumSamples();
        auto a = juce::dsp::AudioBlock<float> (firstOutput).getSubBlock (0, numSamples);

        if (copyTwice)
        {
            auto b = juce::dsp::AudioBlock<float> (secondOutput).getSubBlock (0, numSamples);
            a.copyFrom (block);
            b.copyFrom (block);
            engines[0].process (juce::dsp::ProcessContextReplacing<float> (a));
            engines[1].process (juce::dsp::ProcessContextReplacing<float> (b));
            a.multiplyBy (1.0f - fade);
            b.multiplyBy (fade);
            block.clear();
            block.addProductOf (a, 0.5f);
            block.addProductOf (b, 0.5f);
            block.multiplyBy (reverbMakeupGain);
            return;
        }

        engines[0].process (juce::dsp::ProcessContextNonReplacing<float> (block, a));
        engines[1].process (juce::dsp::ProcessContextReplacing<float> (block));
        const auto firstGain = 1.0f - fade;
        for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
        {
            const auto* first = a.getChannelPointer (channel);
            auto* mixed = block.getChannelPointer (channel);
            for (size_t i = 0; i < numSamples; ++i)
                mixed[i] = ((first[i] * firstGain) * 0.5f + (mixed[i] * fade) * 0.5f) * reverbMakeupGain;
        }
    }

private:
    juce::dsp::ConvolutionMessageQueue queue;
    std::array<juce::dsp::Convolution, 2> engines;
    juce::AudioBuffer<float> firstOutput, secondOutput;
    const float fade;
    const bool copyTwice;
};

/** zita-convolver running the same two stereo convolutions: each input feeds its own side of
    both impulse responses (sharedInputs: one input transform serves both, as zita allows; otherwise
    four inputs, one transform per engine and side, as the JUCE engines do), the block size as the
    smallest partition, larger partitions on zita's own threads, waited for in every cycle. */
class ZitaStage
{
public:
    ZitaStage (const EnginePair& pair, int blockSize, bool sharedInputsIn)
        : fade (pair.fade), sharedInputs (sharedInputsIn)
    {
        const auto longest = (unsigned) std::max (pair.first.getNumSamples(), pair.second.getNumSamples());
        const auto numInputs = sharedInputs ? 2u : 4u;
        const auto density = 4.0f / (float) (numInputs * 4u);
        if (convolver.configure (numInputs, 4, longest, (unsigned) blockSize, (unsigned) blockSize, largestPartition, density) != 0)
            throw std::runtime_error ("zita-convolver refused the configuration");

        const std::array<const juce::AudioBuffer<float>*, 2> irs { &pair.first, &pair.second };
        for (unsigned output = 0; output < 4; ++output)
        {
            auto& ir = *irs[output / 2];
            // zita's interface takes a writable pointer but only reads the samples.
            auto* samples = const_cast<float*> (ir.getReadPointer (std::min ((int) output % 2, ir.getNumChannels() - 1)));
            const auto input = sharedInputs ? output % 2 : output;
            if (convolver.impdata_create (input, output, 1, samples, 0, ir.getNumSamples()) != 0)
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
        for (unsigned input = 0; input < (sharedInputs ? 2u : 4u); ++input)
            juce::FloatVectorOperations::copy (convolver.inpdata (input), block.getChannelPointer (input % 2), numSamples);

        convolver.process (true);

        const auto firstGain = 1.0f - fade;
        for (unsigned channel = 0; channel < 2; ++channel)
        {
            const auto* first = convolver.outdata (channel);
            const auto* second = convolver.outdata (channel + 2);
            auto* mixed = block.getChannelPointer (channel);
            for (int i = 0; i < numSamples; ++i)
                mixed[i] = ((first[i] * firstGain) * 0.5f + (second[i] * fade) * 0.5f) * reverbMakeupGain;
        }
    }

private:
    Convproc convolver;
    const float fade;
    const bool sharedInputs;
};

template <typename Stage>
void runStage (benchmark::State& state, Stage& stage, double sampleRate, int blockSize)
{
    NoiseFeed::run (state, NoiseFeed::makeNoise ((int) sampleRate, 99), sampleRate, blockSize,
                    [&stage] (juce::AudioBuffer<float>& block) { stage.process (juce::dsp::AudioBlock<float> (block)); });
}

// Arguments: host rate, block size, head size of the JUCE engines, 1 to copy the block twice.
void BM_ReverbStage (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    const auto pair = defaultPresetPair (sampleRate);
    JuceStage stage (pair, sampleRate, blockSize, (int) state.range (2), state.range (3) != 0);
    runStage (state, stage, sampleRate, blockSize);
}

// Arguments: host rate, block size, 1 when both impulse responses share one transform per input.
void BM_Zita (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    const auto pair = defaultPresetPair (sampleRate);
    ZitaStage stage (pair, blockSize, state.range (2) != 0);
    runStage (state, stage, sampleRate, blockSize);
}

float largestMagnitude (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    auto largest = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        largest = std::max (largest, buffer.getMagnitude (channel, start, length));
    return largest;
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
    auto largest = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
            largest = std::max (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i + delay)));
    return largest / largestMagnitude (a, 0, length);
}

// Not a timing: proves that the convolvers compared compute the same thing. Reports zita's
// delay against the zero-latency stage and the relative differences.
void BM_Equivalence (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    const auto pair = defaultPresetPair (sampleRate);
    const auto input = NoiseFeed::makeNoise ((int) sampleRate * 3, 7);

    for (auto _ : state)
    {
        JuceStage processorStage (pair, sampleRate, blockSize, 512, true);
        JuceStage oneScratch (pair, sampleRate, blockSize, 512, false);
        JuceStage longHead (pair, sampleRate, blockSize, largestPartition, false);
        ZitaStage zita (pair, blockSize, true);

        const auto reference = render (processorStage, input, blockSize);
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
        state.counters["oneScratchDiff"] = relativeDifference (reference, render (oneScratch, input, blockSize), 0);
        state.counters["head8192Diff"] = relativeDifference (reference, render (longHead, input, blockSize), 0);
    }
}

void stageArguments (benchmark::internal::Benchmark* benchmark)
{
    for (const auto rate : { 44100, 48000 })
        for (const auto block : { 64, 256, 1024 })
            benchmark->Args ({ rate, block, 512, 1 });

    for (const auto block : { 64, 256, 1024 })
    {
        benchmark->Args ({ 48000, block, 512, 0 });
        for (const auto head : { 1024, 2048, 4096, 8192 })
            for (const auto copyTwice : { 1, 0 })
                benchmark->Args ({ 48000, block, head, copyTwice });
    }
}

void zitaArguments (benchmark::internal::Benchmark* benchmark)
{
    for (const auto rate : { 44100, 48000 })
        for (const auto block : { 64, 256, 1024 })
            benchmark->Args ({ rate, block, 1 });

    for (const auto block : { 64, 256, 1024 })
        benchmark->Args ({ 48000, block, 0 });
}

// Process CPU time: zita's partitions run on its own threads, and their time counts.
BENCHMARK (BM_ReverbStage)
    ->ArgNames ({ "rate", "block", "head", "copies" })
    ->Apply (stageArguments)
    ->MeasureProcessCPUTime()
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (BM_Zita)
    ->ArgNames ({ "rate", "block", "shared" })
    ->Apply (zitaArguments)
    ->MeasureProcessCPUTime()
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (BM_Equivalence)
    ->ArgNames ({ "rate", "block" })
    ->Args ({ 48000, 256 })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
} // namespace
