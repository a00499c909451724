#include "InstalledManual.h"

namespace InstalledManual
{
std::vector<juce::File> placesToLook()
{
   #if JUCE_WINDOWS
    return { juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory)
                 .getChildFile (JucePlugin_Manufacturer).getChildFile (JucePlugin_Name).getChildFile ("Manual").getChildFile ("index.html") };
   #else
    const auto manualIn = [] (const juce::File& docs) { return docs.getChildFile (MAROVINE_PACKAGE_NAME).getChildFile ("manual").getChildFile ("index.html"); };
    return { manualIn (juce::File ("/usr/share/doc")), manualIn (juce::File ("/usr/local/share/doc")),
             manualIn (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/doc")) };
   #endif
}

std::optional<juce::File> find (const std::vector<juce::File>& places)
{
    for (const auto& place : places)
        if (place.existsAsFile())
            return place;
    return std::nullopt;
}
} // namespace InstalledManual
