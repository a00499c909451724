#include "dsp/convolver/PartitionedConvolver.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <numeric>
#include <span>
#include <vector>

namespace
{
using Signal = std::vector<std::vector<float>>; // channels of samples

Signal randomResponse (int channels, int length, juce::int64 seed)
{
    juce::Random random (seed);
    Signal response ((size_t) channels, std::vector<float> ((size_t) length));
    for (auto& channel : response)
        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] = (2.0f * random.nextFloat() - 1.0f) * std::exp (-3.0f * (float) i / (float) length);
    return response;
}

// Dense at first, then sparse, so that every level of partitions sees signal while the direct
// convolution below stays quick.
Signal randomInput (int channels, int length, juce::int64 seed)
{
    juce::Random random (seed);
    Signal input ((size_t) channels, std::vector<float> ((size_t) length, 0.0f));
    for (auto& channel : input)
        for (size_t i = 0; i < channel.size(); ++i)
            if (i < 300 || random.nextInt (40) == 0)
                channel[i] = 2.0f * random.nextFloat() - 1.0f;
    return input;
}

juce::AudioBuffer<float> toBuffer (const Signal& signal)
{
    juce::AudioBuffer<float> buffer ((int) signal.size(), (int) signal[0].size());
    for (size_t channel = 0; channel < signal.size(); ++channel)
        buffer.copyFrom ((int) channel, 0, signal[channel].data(), (int) signal[channel].size());
    return buffer;
}

PartitionedConvolver::Samples toSamples (const Signal& signal) { return std::make_shared<const juce::AudioBuffer<float>> (toBuffer (signal)); }

// Double-precision direct convolution of the input heard from `from` on, written over [from, to).
void convolveDirect (const std::vector<float>& input, const std::vector<float>& response, int from, int to, std::vector<double>& output)
{
    for (int k = from; k < to; ++k)
    {
        if (input[(size_t) k] == 0.0f)
            continue;
        for (int n = k; n < std::min (to, k + (int) response.size()); ++n)
            output[(size_t) n] += (double) input[(size_t) k] * response[(size_t) (n - k)];
    }
}

double largestError (const std::vector<float>& actual, const std::vector<double>& expected, int from, int to, double& peak)
{
    double error = 0.0;
    for (int i = from; i < to; ++i)
    {
        error = std::max (error, std::abs (actual[(size_t) i] - expected[(size_t) i]));
        peak = std::max (peak, std::abs (expected[(size_t) i]));
    }
    return error;
}

/** Feeds the input in calls of random size from 1 to maxCall, each call naming the responses
    that the schedule gives for it, and checks every named output against direct convolutions of
    the whole input: a response that enters sounds as if it had been named all along. */
struct CallPlan
{
    int maxCall;
    juce::int64 seed;
    // Which responses are named in call n; every response named at least once.
    std::function<std::vector<int> (int call)> schedule;
};

void runAndCompare (PartitionedConvolver& convolver, const std::vector<Signal>& responses, const Signal& input, const CallPlan& run)
{
    const auto channels = (int) input.size();
    const auto length = (int) input[0].size();
    const auto numResponses = responses.size();
    std::vector<std::vector<std::vector<double>>> reference (numResponses, std::vector<std::vector<double>> ((size_t) channels, std::vector<double> ((size_t) length, 0.0)));
    std::vector<std::vector<std::pair<int, int>>> heard (numResponses); // spans each response was named over

    juce::Random random (run.seed);
    auto inputBuffer = toBuffer (input);
    juce::AudioBuffer<float> outputBuffer ((int) numResponses * channels, length);
    outputBuffer.clear();

    for (int start = 0, call = 0; start < length; ++call)
    {
        const auto size = std::min (length - start, 1 + random.nextInt (run.maxCall));
        const auto named = run.schedule (call);
        std::vector<PartitionedConvolver::Output> outputs;
        // A block refers to its array of channel pointers, so each needs one that outlives the call.
        std::vector<std::array<float*, 2>> pointers (named.size());
        for (const auto response : named)
        {
            auto& channelPointers = pointers[outputs.size()];
            for (int channel = 0; channel < channels; ++channel)
                channelPointers[(size_t) channel] = outputBuffer.getWritePointer (response * channels + channel, start);
            outputs.push_back ({ response, juce::dsp::AudioBlock<float> (channelPointers.data(), (size_t) channels, (size_t) size) });

            auto& spans = heard[(size_t) response];
            if (! spans.empty() && spans.back().second == start)
                spans.back().second = start + size;
            else
                spans.emplace_back (start, start + size);
        }

        convolver.process (juce::dsp::AudioBlock<const float> (inputBuffer).getSubBlock ((size_t) start, (size_t) size), false, outputs);
        start += size;
    }

    for (size_t response = 0; response < numResponses; ++response)
    {
        double error = 0.0, peak = 0.0;
        for (int channel = 0; channel < channels; ++channel)
        {
            const auto& h = responses[response][std::min ((size_t) channel, responses[response].size() - 1)];
            std::vector<float> output (outputBuffer.getReadPointer ((int) response * channels + channel),
                                       outputBuffer.getReadPointer ((int) response * channels + channel) + length);
            auto& expectedChannel = reference[response][(size_t) channel];
            convolveDirect (input[(size_t) channel], h, 0, length, expectedChannel);
            for (const auto& [from, to] : heard[response])
                error = std::max (error, largestError (output, expectedChannel, from, to, peak));
        }
        ASSERT_GT (peak, 0.0) << "response " << response;
        EXPECT_LE (error, 1.0e-5 * peak) << "response " << response;
    }
}

const CallPlan everyCallBoth { 4096, 1, [] (int) { return std::vector<int> { 0, 1 }; } };

// The partitioning of a long response at this tick: where partitions start and change size.
std::vector<PartitionedConvolver::Partitioning> partitioningAt (int tick)
{
    PartitionedConvolver convolver;
    auto longOne = std::make_shared<juce::AudioBuffer<float>> (1, 100000);
    longOne->clear();
    convolver.prepare ({ longOne }, 1, tick);
    return convolver.getPartitioning();
}
} // namespace

TEST (ConvolverTest, TheTickFollowsTheBlockSizeWithinBounds)
{
    const struct { int blockSize, tick; } cases[] = { { 1, 64 }, { 64, 64 }, { 100, 128 }, { 256, 256 }, { 1024, 1024 }, { 4096, 1024 } };
    for (const auto& c : cases)
    {
        PartitionedConvolver convolver;
        convolver.prepare ({ toSamples (randomResponse (1, 10, 1)) }, 1, c.blockSize);
        EXPECT_EQ (convolver.getTickSize(), c.tick) << "block " << c.blockSize;
    }
}

// Every length just around a place where the partitioning changes, at every tick, called with
// random sizes: the output is the direct convolution, without delay.
TEST (ConvolverTest, MatchesDirectConvolutionAroundEveryPartitionBoundary)
{
    for (const auto tick : { 64, 128, 256, 512, 1024 })
    {
        std::vector<int> lengths { 1, tick - 1, tick + 1 };
        for (const auto& level : partitioningAt (tick))
            for (const auto around : { level.offset - 1, level.offset, level.offset + 1, level.offset + level.size + 1 })
                if (around > 0)
                    lengths.push_back (around);

        for (const auto length : lengths)
        {
            SCOPED_TRACE ("tick " + std::to_string (tick) + ", response length " + std::to_string (length));
            // A stereo response and a mono one serving both sides.
            const std::vector<Signal> responses { randomResponse (2, length, length), randomResponse (1, length + 7, length + 1) };
            const auto input = randomInput (2, length + 2 * 8192 + 3 * tick, tick);

            PartitionedConvolver convolver;
            convolver.prepare ({ toSamples (responses[0]), toSamples (responses[1]) }, 2, tick);
            ASSERT_EQ (convolver.getTickSize(), tick);
            runAndCompare (convolver, responses, input, everyCallBoth);
        }
    }
}

TEST (ConvolverTest, AnImpulseReproducesTheResponse)
{
    for (const auto blockSize : { 1, 64, 256, 1000 })
    {
        SCOPED_TRACE ("block " + std::to_string (blockSize));
        const auto response = randomResponse (1, 30000, 5);
        PartitionedConvolver convolver;
        convolver.prepare ({ toSamples (response) }, 1, blockSize);

        juce::AudioBuffer<float> signal (1, 30000 + 500);
        signal.clear();
        signal.setSample (0, 0, 1.0f);
        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
        {
            auto block = juce::dsp::AudioBlock<float> (signal).getSubBlock ((size_t) start, (size_t) std::min (blockSize, signal.getNumSamples() - start));
            const PartitionedConvolver::Output output { 0, block };
            convolver.process (block, false, { &output, 1 });
        }

        float error = 0.0f;
        for (int i = 0; i < signal.getNumSamples(); ++i)
            error = std::max (error, std::abs (signal.getSample (0, i) - (i < 30000 ? response[0][(size_t) i] : 0.0f)));
        EXPECT_LE (error, 1.0e-5f);
    }
}

// Responses leave and enter while the input runs: each one that enters sounds as if it had been
// named all along, the input from before it entered included, whatever part of a tick or
// partition it enters in.
TEST (ConvolverTest, AResponseEnteringSoundsAsIfItHadBeenNamedAllAlong)
{
    const struct { const char* name; CallPlan run; } cases[] = {
        { "pairs changing every few calls", { 700, 3, [] (int call) {
              static const std::vector<std::vector<int>> pairs { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 1, 2 }, { 0, 3 } };
              return pairs[(size_t) (call / 5) % pairs.size()]; } } },
        { "one response alone, then another, then none", { 300, 4, [] (int call) {
              return std::vector<std::vector<int>> { { 2 }, { 0 }, {}, { 3, 1 } }[(size_t) (call / 37) % 4]; } } },
    };

    const std::vector<Signal> responses { randomResponse (2, 3000, 1), randomResponse (2, 9000, 2), randomResponse (1, 20000, 3), randomResponse (2, 30000, 4) };
    const auto input = randomInput (2, 90000, 11);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PartitionedConvolver convolver;
        std::vector<PartitionedConvolver::Samples> buffers;
        for (const auto& response : responses)
            buffers.push_back (toSamples (response));
        convolver.prepare (buffers, 2, 128);
        runAndCompare (convolver, responses, input, c.run);
    }
}

// The larger levels' transforms are what makes a tick expensive. Spread over their periods and
// shifted against each other, the heaviest tick carries one transform of the largest partition and
// little else; at larger ticks the levels have fewer ticks than the transforms of a job serving four
// responses and must double up (at 1024, two of the largest and five of the next level). Levels
// starting their work together would pile several large transforms onto one tick.
TEST (ConvolverTest, SpreadsTheTransformsOverTheTicks)
{
    const struct { int tick; double heaviestInLargestTransforms; } cases[] = { { 64, 1.15 }, { 256, 1.7 }, { 1024, 3.1 } };
    for (const auto& c : cases)
    {
        for (const auto channels : { 1, 2 })
        {
            SCOPED_TRACE ("tick " + std::to_string (c.tick) + ", channels " + std::to_string (channels));
            std::vector<PartitionedConvolver::Samples> responses;
            for (const auto length : { 40000, 90000, 150000, 230000 })
                responses.push_back (toSamples (randomResponse (2, length, length)));
            PartitionedConvolver convolver;
            convolver.prepare (responses, channels, c.tick);

            const auto load = convolver.getPlannedTransformLoad();
            const auto largest = convolver.getPartitioning().back().size;
            ASSERT_EQ ((int) load.size(), largest / c.tick);
            const auto heaviest = *std::max_element (load.begin(), load.end());
            EXPECT_LE (heaviest, c.heaviestInLargestTransforms * PartitionedConvolver::transformCost (largest));
        }
    }
}

// Once it says it holds nothing, skipping silence gives what processing it gives, at any call
// size: no tail is left to lose, and a response that enters during the silence, into the
// workspace another one left, answers the sound that follows as it would have.
TEST (ConvolverTest, SkippingSilenceOnceItHoldsNothingChangesNothing)
{
    const std::vector<Signal> responses { randomResponse (2, 3000, 11), randomResponse (2, 9000, 12) };
    for (const auto maximumCall : { 1, 64, 300, 1000 })
    {
        SCOPED_TRACE ("calls up to " + std::to_string (maximumCall));
        std::array<PartitionedConvolver, 2> convolvers;
        for (auto& convolver : convolvers)
            convolver.prepare ({ toSamples (responses[0]), toSamples (responses[1]) }, 2, std::min (maximumCall, 256));

        juce::Random random (maximumCall);
        juce::AudioBuffer<float> input (2, maximumCall), skipping (2, maximumCall), computing (2, maximumCall);
        float difference = 0.0f, peak = 0.0f;
        auto skips = 0;
        // Sound into response 0, silence until it holds nothing and then some, a call that names
        // response 1 instead, a little more silence, and sound into response 1.
        const auto run = [&] (int response, bool sound, int numCalls)
        {
            for (int call = 0; call < numCalls; ++call)
            {
                const auto size = 1 + random.nextInt (maximumCall);
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < size; ++i)
                        input.setSample (channel, i, sound ? 2.0f * random.nextFloat() - 1.0f : 0.0f);

                const auto in = juce::dsp::AudioBlock<const float> (input).getSubBlock (0, (size_t) size);
                const PartitionedConvolver::Output computed { response, juce::dsp::AudioBlock<float> (computing).getSubBlock (0, (size_t) size) };
                convolvers[1].process (in, ! sound, { &computed, 1 });

                const PartitionedConvolver::Output skipped { response, juce::dsp::AudioBlock<float> (skipping).getSubBlock (0, (size_t) size) };
                skipping.clear();
                if (! sound && convolvers[0].holdsNothing() && call > 0)
                {
                    convolvers[0].skipSilence (size);
                    ++skips;
                }
                else
                {
                    convolvers[0].process (in, ! sound, { &skipped, 1 });
                }
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < size; ++i)
                    {
                        difference = std::max (difference, std::abs (skipping.getSample (channel, i) - computing.getSample (channel, i)));
                        peak = std::max (peak, std::abs (computing.getSample (channel, i)));
                    }
            }
        };

        // Response 0 enters within a tick.
        input.clear();
        for (auto& convolver : convolvers)
            convolver.process (juce::dsp::AudioBlock<const float> (input).getSubBlock (0, (size_t) std::min (37, maximumCall)), true, {});

        const auto callsFor = [maximumCall] (int samples) { return 2 * samples / (maximumCall + 1) + 1; };
        run (0, true, callsFor (2000));
        run (0, false, callsFor (60000));
        run (1, false, 1);
        run (1, false, callsFor (5000));
        run (1, true, callsFor (12000));

        EXPECT_GT (skips, 0);
        EXPECT_GT (peak, 0.1f);
        EXPECT_LE (difference, 1.0e-6f * peak);
    }
}

// A response kept ready before it is heard catches up in even slices at the ticks that follow its
// entry, each doing its share of the catch-up and no more, all within the span it was prepared
// with; heard then, it sounds as one that was computed all along, and so does one heard before its
// last slice, which catches up at once. The work is the convolver's own count of bin
// multiply-adds, beside a twin that computed the response from the start.
TEST (ConvolverTest, AResponseKeptReadyCatchesUpInEvenSlices)
{
    const struct { int tick, catchUpSamples, callSize; } cases[] = { { 64, 474, 64 }, { 64, 474, 37 }, { 256, 474, 256 }, { 128, 1000, 100 } };
    const std::vector<Signal> responses { randomResponse (2, 20000, 21), randomResponse (2, 60000, 22), randomResponse (1, 100000, 23) };
    std::vector<PartitionedConvolver::Samples> buffers;
    for (const auto& response : responses)
        buffers.push_back (toSamples (response));

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("tick " + std::to_string (c.tick) + ", calls of " + std::to_string (c.callSize));
        // Computing response 2 all along; kept ready from now on; heard from now on; kept ready
        // from now on and heard two calls later.
        enum Twin : size_t { allAlong, inSlices, atOnce, heardEarly, numTwins };
        std::array<PartitionedConvolver, numTwins> convolvers;
        for (auto& convolver : convolvers)
            convolver.prepare (buffers, 2, c.tick, c.catchUpSamples);
        const auto slices = convolvers[allAlong].getCatchUpSlices();
        ASSERT_EQ (slices, c.catchUpSamples / c.tick);

        juce::Random random (c.callSize);
        juce::AudioBuffer<float> input (2, c.callSize);
        std::array<juce::AudioBuffer<float>, numTwins> first, entering;
        for (size_t twin = 0; twin < numTwins; ++twin)
        {
            first[twin].setSize (2, c.callSize);
            entering[twin].setSize (2, c.callSize);
        }
        const std::array<int, 1> ready { 2 };
        // Response 0 heard, and response 2 heard, kept ready or idle; returns the bins it multiplied.
        enum class Two { idle, keptReady, heard };
        const auto call = [&] (size_t twin, Two two)
        {
            const PartitionedConvolver::Output outputs[] { { 0, juce::dsp::AudioBlock<float> (first[twin]) }, { 2, juce::dsp::AudioBlock<float> (entering[twin]) } };
            const auto before = convolvers[twin].getBinsMultiplied();
            convolvers[twin].process (juce::dsp::AudioBlock<const float> (input), false, { outputs, two == Two::heard ? 2u : 1u },
                                      two == Two::keptReady ? std::span<const int> (ready) : std::span<const int>());
            return convolvers[twin].getBinsMultiplied() - before;
        };
        float difference = 0.0f, loudest = 0.0f;
        const auto compare = [&] (size_t twin)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int sample = 0; sample < c.callSize; ++sample)
                {
                    difference = std::max (difference, std::abs (entering[twin].getSample (channel, sample) - entering[allAlong].getSample (channel, sample)));
                    loudest = std::max (loudest, std::abs (entering[allAlong].getSample (channel, sample)));
                }
        };
        const auto nextInput = [&]
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < c.callSize; ++i)
                    input.setSample (channel, i, 2.0f * random.nextFloat() - 1.0f);
        };

        // Longer than the responses, so that every partition reaches input.
        for (int i = 0; i < 120000 / c.callSize; ++i)
        {
            nextInput();
            call (allAlong, Two::heard);
            for (const auto twin : { inSlices, atOnce, heardEarly })
                call (twin, Two::idle);
        }

        // Response 2 enters. A response heard answers as one kept ready does, so the difference
        // from the twin computing it all along is the catch-up.
        std::vector<std::int64_t> extra;
        std::int64_t allAtOnce = 0;
        for (int i = 0; i < 2 * c.catchUpSamples / c.callSize + 2; ++i)
        {
            nextInput();
            const auto steady = call (allAlong, Two::heard);
            extra.push_back (call (inSlices, Two::keptReady) - steady);
            if (const auto bins = call (atOnce, i == 0 ? Two::heard : Two::keptReady) - steady; i == 0)
                allAtOnce = bins;
            call (heardEarly, i >= 2 ? Two::heard : Two::keptReady);
            if (i >= 2)
                compare (heardEarly);
            if (convolvers[inSlices].isCaughtUp (2))
                break;
        }
        ASSERT_TRUE (convolvers[inSlices].isCaughtUp (2));
        EXPECT_LE ((int) extra.size() * c.callSize, c.catchUpSamples + c.callSize);

        // Each slice does its share of what the twin heard at once did in one call, give or take a
        // partition, and all of them no more.
        const auto total = std::accumulate (extra.begin(), extra.end(), std::int64_t { 0 });
        const auto largestPartitionBins = convolvers[inSlices].getPartitioning().back().size + 1;
        EXPECT_GT (total, 10 * largestPartitionBins);
        EXPECT_GE (allAtOnce, total);
        for (const auto bins : extra)
            EXPECT_LE (bins, allAtOnce / slices + largestPartitionBins);

        // Heard from now on, the one that caught up in slices sounds as the one computed all along.
        for (int i = 0; i < 20000 / c.callSize; ++i)
        {
            nextInput();
            for (const auto twin : { allAlong, inSlices, heardEarly })
                call (twin, Two::heard);
            compare (inSlices);
            compare (heardEarly);
        }
        EXPECT_GT (loudest, 0.1f);
        EXPECT_LE (difference, 1.0e-6f * loudest);
    }
}
