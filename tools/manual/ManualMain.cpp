// marovine-manual: writes the user's manual's text or pictures.
//   marovine-manual text SOURCE.md RENDER-HELP.txt OUTPUT.md
//   marovine-manual pictures FOLDER
#include "ManualPictures.h"
#include "ManualText.h"
#include "render/ToolSupport.h"
#include "support/XErrors.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    // Held until main returns, as writePictures needs the message loop and desktop windows.
    const juce::ScopedJuceInitialiser_GUI juce;
    // Drops the program's name, so arguments[0] is the mode.
    const juce::StringArray arguments (argv + 1, argc - 1);
    try
    {
        if (arguments.size() == 4 && arguments[0] == "text")
        {
            const auto source = marovine::tools::fileFromArgument (arguments[1]).loadFileAsString();
            const auto help = marovine::tools::fileFromArgument (arguments[2]).loadFileAsString();
            const auto output = marovine::tools::fileFromArgument (arguments[3]);
            // Loading a file that cannot be read gives an empty string, so an empty source counts
            // as a failure. The || then skips the write and leaves the output as it was.
            if (source.isEmpty() || ! output.replaceWithText (marovine::manual::expandText (source, help)))
                throw marovine::tools::ToolError ("cannot read " + arguments[1] + " or write " + arguments[3]);
        }
        else if (arguments.size() == 2 && arguments[0] == "pictures")
        {
            // Comes before writePictures, which puts the editor on the desktop and opens a menu.
            tolerateXErrors();
            marovine::manual::writePictures (marovine::tools::fileFromArgument (arguments[1]));
        }
        else
        {
            std::cerr << "usage: marovine-manual text SOURCE.md RENDER-HELP.txt OUTPUT.md\n"
                         "       marovine-manual pictures FOLDER\n";
            // Wrong usage returns 2 and a failed run 1, so a calling script can tell them apart.
            return 2;
        }
    }
    catch (const marovine::tools::ToolError& error)
    {
        std::cerr << "marovine-manual: error: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
