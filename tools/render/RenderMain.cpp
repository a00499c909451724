// marovine-render: renders a WAV or AIFF file through Marovine Verb without a host (see --help).
#include "ParameterSettings.h"
#include "Renderer.h"
#include "ToolSupport.h"
#include "dsp/convolver/Fft.h"
#include "dsp/convolver/SplitSpectra.h"

#include <iostream>

// Help and version are answered before a processor exists, while both lists need one because the
// presets and parameters come from it. A ToolError thrown at any stage leaves the lambda for
// runTool to handle.
int main (int argc, char** argv)
{
    return marovine::tools::runTool ("marovine-render", argc, argv, [] (const juce::StringArray& arguments)
    {
        using namespace marovine::render;
        using Action = RenderOptions::Action;

        const auto options = parseRenderOptions (arguments);
        if (options.action == Action::help)
        {
            std::cout << renderHelpText();
            return 0;
        }
        if (options.action == Action::version)
        {
            std::cout << "marovine-render " JucePlugin_VersionString "\n"
                      << "FFT: " << RealFft::getBackendName() << " (" << RealFft::getInstructionSetName() << ")\n"
                      << "multiply-add: " << SplitSpectra::getInstructionSetName() << std::endl;
            return 0;
        }
        // Checked before the processor is built, so a wrong path fails early. The list actions
        // skip this, as they have no files.
        if (options.action == Action::render)
            checkFiles (options);

        MarovineVerbAudioProcessor processor;
        if (options.action == Action::listPresets)
            std::cout << processor.presetManager->getAllPresets().joinIntoString ("\n") << std::endl;
        else if (options.action == Action::listParameters)
            std::cout << parameterTable (processor);
        else
        {
            // Configuration must come first: renderFile prepares the processor for playing, and
            // the settings have to be in place by then.
            configureProcessor (processor, options);
            std::cout << renderFile (processor, options) << std::endl;
        }
        return 0;
    });
}
