// marovine-render: renders a WAV or AIFF file through Marovine Verb without a host (see --help).
#include "ParameterSettings.h"
#include "Renderer.h"
#include "ToolSupport.h"

#include <iostream>

int main (int argc, char** argv)
{
    return marovine::tools::runTool ("marovine-render", [argc, argv]
    {
        using namespace marovine::render;
        using Action = RenderOptions::Action;

        juce::StringArray arguments;
        for (int i = 1; i < argc; ++i)
            arguments.add (juce::String::fromUTF8 (argv[i]));

        const auto options = parseRenderOptions (arguments);
        if (options.action == Action::help)
        {
            std::cout << renderHelpText();
            return 0;
        }
        if (options.action == Action::render)
            checkFiles (options);

        MarovineVerbAudioProcessor processor;
        if (options.action == Action::listPresets)
            std::cout << processor.presetManager->getAllPresets().joinIntoString ("\n") << std::endl;
        else if (options.action == Action::listParameters)
            std::cout << parameterTable (processor);
        else
        {
            configureProcessor (processor, options);
            std::cout << renderFile (processor, options) << std::endl;
        }
        return 0;
    });
}
