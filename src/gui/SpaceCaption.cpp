#include "SpaceCaption.h"

#include "CustomLookAndFeel.h"
#include "PanelDesign.h"

namespace
{
// Often enough to follow a turn of the knob or a host's automation as it happens.
constexpr int updateMilliseconds = 30;
constexpr float fontHeight = 11.0f;
constexpr float markDiameter = 4.0f;
constexpr float markGap = 3.0f;
const auto textColour = juce::Colour (0xffc8c8c8);
const auto separator = juce::String (" / ");
} // namespace

std::vector<SpaceCaption::Part> SpaceCaption::partsAt (float time, const std::array<bool, UserSpaces::numSpaces>& usersFiles)
{
    const auto first = ReverbStage::firstSpaceAt (time);
    const auto share = ReverbStage::secondShareAt (time, first);
    std::vector<Part> heard;
    if (share < 1.0f)
        heard.push_back ({ first, usersFiles[(size_t) first] });
    if (share > 0.0f)
        heard.push_back ({ first + 1, usersFiles[(size_t) first + 1] });
    return heard;
}

juce::String SpaceCaption::textOf (const std::vector<Part>& captionParts)
{
    juce::StringArray names;
    for (const auto& part : captionParts)
        names.add (UserSpaces::titleOf (part.space) + (part.usersFile ? " (your file)" : ""));
    return names.joinIntoString (separator);
}

SpaceCaption::SpaceCaption (const std::atomic<float>& timeValue, const UserSpaces& userSpaces)
    : juce::Button ("Spaces"), time (timeValue), spaces (userSpaces)
{
    setTooltip ("The spaces Time plays now. Click to see the spaces.");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    update();
    startTimer (updateMilliseconds);
}

void SpaceCaption::timerCallback() { update(); }

void SpaceCaption::update()
{
    std::array<bool, UserSpaces::numSpaces> usersFiles {};
    for (int space = 0; space < UserSpaces::numSpaces; ++space)
        usersFiles[(size_t) space] = spaces.getFileName (space).isNotEmpty();
    auto now = partsAt (time.load(), usersFiles);
    if (now == parts)
        return;
    parts = std::move (now);
    // What a screen reader reads: the names, with the files marked in words.
    setTitle ("Spaces: " + textOf (parts));
    repaint();
}

void SpaceCaption::paintButton (juce::Graphics& g, bool isHighlighted, bool)
{
    const auto font = CustomLookAndFeel::fontFor (*this, fontHeight);
    g.setFont (font);

    // Centred as a whole: each name, with its mark before it, and the separators between them.
    auto width = 0.0f;
    for (size_t i = 0; i < parts.size(); ++i)
        width += (i > 0 ? font.getStringWidthFloat (separator) : 0.0f) + (parts[i].usersFile ? markDiameter + markGap : 0.0f)
                 + font.getStringWidthFloat (UserSpaces::titleOf (parts[i].space));

    const auto bounds = getLocalBounds().toFloat();
    auto x = bounds.getCentreX() - width / 2.0f;
    const auto colour = isHighlighted ? juce::Colours::white : textColour;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i > 0)
        {
            g.setColour (colour.withMultipliedAlpha (0.6f));
            g.drawText (separator, juce::Rectangle<float> (x, bounds.getY(), font.getStringWidthFloat (separator), bounds.getHeight()),
                        juce::Justification::centred, false);
            x += font.getStringWidthFloat (separator);
        }
        if (parts[i].usersFile)
        {
            g.setColour (PanelDesign::accentColour);
            g.fillEllipse (x, bounds.getCentreY() - markDiameter / 2.0f, markDiameter, markDiameter);
            x += markDiameter + markGap;
        }
        const auto name = UserSpaces::titleOf (parts[i].space);
        const auto nameWidth = font.getStringWidthFloat (name);
        g.setColour (colour);
        g.drawText (name, juce::Rectangle<float> (x, bounds.getY(), nameWidth + 1.0f, bounds.getHeight()), juce::Justification::centredLeft, false);
        x += nameWidth;
    }
}
