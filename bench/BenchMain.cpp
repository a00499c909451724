// The processor writes its impulse responses and presets into the user's documents, so the
// benchmarks run with HOME in a fresh temporary folder and leave the real user's folders alone.
#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "dsp/convolver/Fft.h"
#include "dsp/convolver/SplitSpectra.h"
#include "support/TemporaryHome.h"

#include <filesystem>


int main (int argc, char** argv)
{
    const auto home = useTemporaryHome();
    benchmark::AddCustomContext ("fft", RealFft::getBackendName() + std::string (" (") + RealFft::getInstructionSetName() + ")");
    benchmark::AddCustomContext ("multiply-add", SplitSpectra::getInstructionSetName());
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return 0;
}
