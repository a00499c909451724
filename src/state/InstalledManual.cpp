#include "InstalledManual.h"

namespace InstalledManual
{
namespace
{
juce::File frontPageIn (const juce::File& manualFolder) { return manualFolder.getChildFile ("index.html"); }
} // namespace

std::vector<juce::File> installedPlaces()
{
   #if JUCE_WINDOWS
    return { frontPageIn (juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory)
                              .getChildFile (JucePlugin_Manufacturer).getChildFile (JucePlugin_Name).getChildFile ("Manual")) };
   #else
    const auto manualIn = [] (const juce::File& docs) { return frontPageIn (docs.getChildFile (MAROVINE_PACKAGE_NAME).getChildFile ("manual")); };
    return { manualIn (juce::File ("/usr/share/doc")), manualIn (juce::File ("/usr/local/share/doc")),
             manualIn (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/doc")) };
   #endif
}

std::optional<juce::File> besideProgram (const juce::File& program)
{
    // Walking up can reach folders of anyone's (the home folder, the root): a page there counts
    // only when it is this product's manual, whose title names it.
    for (auto folder = program.getParentDirectory();; folder = folder.getParentDirectory())
    {
        if (const auto page = frontPageIn (folder.getChildFile ("manual"));
            page.existsAsFile() && page.loadFileAsString().contains (JucePlugin_Name))
            return page;
        if (folder.isRoot() || folder == folder.getParentDirectory())
            return std::nullopt;
    }
}

std::vector<juce::File> placesToLook()
{
    auto places = installedPlaces();
    // The plug-in's own library, not the host, when running as a plug-in.
    if (const auto page = besideProgram (juce::File::getSpecialLocation (juce::File::currentExecutableFile)))
        places.push_back (*page);
    return places;
}

std::optional<juce::File> find (const std::vector<juce::File>& places)
{
    for (const auto& place : places)
        if (place.existsAsFile())
            return place;
    return std::nullopt;
}
} // namespace InstalledManual
