/*
 * Keeps one line of text in step with Time, the reverb's switch and the spaces. Both parameter
 * attachments and the spaces' change notifier end in update(), which works out the parts, the
 * decay time and the title, and repaints only when one of them or the switch differs from what is
 * held. Painting works from that held state, but asks the spaces again whether a file is missing
 * when it draws a mark.
 */
#include "SpaceCaption.h"

#include "CustomLookAndFeel.h"
#include "PanelDesign.h"
#include "state/Parameters.h"

namespace
{
constexpr float fontHeight = 14.0f;
constexpr float markDiameter = 5.0f;
constexpr float markGap = 3.0f;
// Light enough to read against the panel at 4.5:1 and more, and a shade below the printed
// captions, which it sits among.
const auto textColour = juce::Colour (0xffd2d2d2);
const auto separator = juce::String (" / ");
const auto decayJoin = juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "));

// The id must belong to a parameter of this state: the result is dereferenced whatever the lookup
// gave, and the assertion speaks up only in a debug build.
juce::RangedAudioParameter& parameter (juce::AudioProcessorValueTreeState& state, const juce::Identifier& id)
{
    auto* found = state.getParameter (id.toString());
    jassert (found != nullptr);
    return *found;
}
} // namespace

// With first = 1 and a share of 0.25, spaces 1 and 2 are both listed; a share of exactly 0 lists
// the first alone, and exactly 1 the second alone.
std::vector<SpaceCaption::Part> SpaceCaption::partsAt (float time, const std::array<bool, numSpaces>& usersFiles)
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

// Decays of 2.0 s and 1.0 s with a second share of 0.25 give 0.75 * 2.0 + 0.25 * 1.0 = 1.75 s.
double SpaceCaption::decaySecondsAt (float time, const std::array<double, numSpaces>& decays)
{
    const auto first = ReverbStage::firstSpaceAt (time);
    const auto share = (double) ReverbStage::secondShareAt (time, first);
    const auto firstDecay = decays[(size_t) first];
    // Without a share for the second space its entry is not indexed; the first decay stands in, so
    // that the sum below comes out as the first decay itself.
    const auto secondDecay = share > 0.0 ? decays[(size_t) first + 1] : firstDecay;
    // At a share of 1 the first space is silent, so its missing measurement does not hold back the
    // second one's time.
    if ((share < 1.0 && firstDecay <= 0.0) || secondDecay <= 0.0)
        return 0.0;
    return (1.0 - share) * firstDecay + share * secondDecay;
}

juce::String SpaceCaption::secondsText (double seconds)
{
    // The decimals are chosen before rounding: 0.5 gives "0.50 s" and 12.0 gives "12.0 s", but
    // 0.999 gives "1.00 s".
    return juce::String (seconds, seconds < 1.0 ? 2 : 1) + " s";
}

juce::String SpaceCaption::textOf (const std::vector<Part>& captionParts)
{
    juce::StringArray names;
    for (const auto& part : captionParts)
        names.add (UserSpaces::titleOf (part.space) + (part.usersFile ? " (your file)" : ""));
    return names.joinIntoString (separator);
}

SpaceCaption::SpaceCaption (juce::AudioProcessorValueTreeState& state, UserSpaces& userSpaces)
    : juce::Button ("Spaces"),
      spaces (userSpaces),
      timeAttachment (parameter (state, Parameters::ids.Time), [this] (float value) { time = value; update(); }),
      onAttachment (parameter (state, Parameters::ids.TimeOn), [this] (float value) { reverbOn = value >= 0.5f; update(); })
{
    setTooltip ("The spaces Time plays now, and how long the reverb rings (T30). Click to see the spaces.");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Listening starts before the measuring does, so that no news of a finished measurement is
    // missed.
    spaces.getChangeNotifier().addChangeListener (this);
    spaces.startMeasuringDecay();
    // The attachments report only later changes by themselves, so the present values are asked for
    // here. It has to wait for the constructor's body: update() reads parts, decaySeconds and off,
    // which are declared after the attachments and do not exist while those are being built.
    timeAttachment.sendInitialUpdate();
    onAttachment.sendInitialUpdate();
}

SpaceCaption::~SpaceCaption()
{
    spaces.getChangeNotifier().removeChangeListener (this);
}

void SpaceCaption::changeListenerCallback (juce::ChangeBroadcaster*) { update(); }

void SpaceCaption::update()
{
    const auto playing = spaces.getPlayingSpaces();
    std::array<bool, numSpaces> usersFiles {};
    std::array<double, numSpaces> decays {};
    for (int space = 0; space < numSpaces; ++space)
    {
        // A file found nowhere is still the user's choice: its mark says that it is missing.
        usersFiles[(size_t) space] = spaces.getFileName (space).isNotEmpty() || playing->spaces[(size_t) space].missingFile.isNotEmpty();
        decays[(size_t) space] = spaces.getDecaySeconds (space);
    }
    // Only the parts Time plays count from here on: a file missing from a space that is not heard
    // is left out of the title.
    auto nowParts = partsAt (time, usersFiles);
    const auto nowDecay = decaySecondsAt (time, decays);
    juce::String missing;
    for (const auto& part : nowParts)
        if (const auto& name = playing->spaces[(size_t) part.space].missingFile; name.isNotEmpty())
            missing << ", " << name << " is missing";
    // What a screen reader reads: the names, with the files marked in words.
    const auto nowTitle = ! reverbOn ? juce::String ("Spaces: the reverb is off")
                                     : "Spaces: " + textOf (nowParts) + missing + (nowDecay > 0.0 ? ", rings for " + secondsText (nowDecay) : juce::String());
    // The title is compared too because it alone tells of a missing file: when a file goes
    // missing, its part still counts as the user's and the decay may be equal, yet the mark has to
    // turn from a dot into a ring.
    if (nowParts == parts && nowDecay == decaySeconds && off == ! reverbOn && nowTitle == getTitle())
        return;
    parts = std::move (nowParts);
    decaySeconds = nowDecay;
    off = ! reverbOn;
    setTitle (nowTitle);
    repaint();
}

juce::Font SpaceCaption::getCaptionFont() const
{
    // The cast is there because this getter is const while fontFor is given a component that is
    // not.
    return CustomLookAndFeel::fontFor (const_cast<SpaceCaption&> (*this), fontHeight);
}

void SpaceCaption::paintButton (juce::Graphics& g, bool isHighlighted, bool)
{
    const auto font = getCaptionFont();
    g.setFont (font);
    const auto colour = isHighlighted ? juce::Colours::white : textColour;
    const auto bounds = getLocalBounds().toFloat();
    if (off)
    {
        g.setColour (colour);
        g.drawText (getShownText(), bounds, juce::Justification::centred, false);
        return;
    }

    // Centred as a whole: each name, with its mark before it, the separators between them and the
    // decay time after them.
    const auto decayText = decaySeconds > 0.0 ? decayJoin + secondsText (decaySeconds) : juce::String();
    // This sum has to count the same pieces as the drawing below, or the line sits off centre. A
    // marked name takes 5 + 3 = 8 pixels more than an unmarked one.
    auto width = font.getStringWidthFloat (decayText);
    for (size_t i = 0; i < parts.size(); ++i)
        width += (i > 0 ? font.getStringWidthFloat (separator) : 0.0f) + (parts[i].usersFile ? markDiameter + markGap : 0.0f)
                 + font.getStringWidthFloat (UserSpaces::titleOf (parts[i].space));

    auto x = bounds.getCentreX() - width / 2.0f;
    // Draws one piece at x and moves x past it. The box is a pixel wider than the text to leave
    // room for rounding; x moves by the measured width alone, so those pixels do not add up along
    // the line.
    const auto drawRun = [&] (const juce::String& run)
    {
        const auto runWidth = font.getStringWidthFloat (run);
        g.drawText (run, juce::Rectangle<float> (x, bounds.getY(), runWidth + 1.0f, bounds.getHeight()), juce::Justification::centredLeft, false);
        x += runWidth;
    };
    for (size_t i = 0; i < parts.size(); ++i)
    {
        g.setColour (colour);
        if (i > 0)
            drawRun (separator);
        if (parts[i].usersFile)
        {
            // A ring where the file is missing, a dot where it plays.
            const juce::Rectangle<float> mark (x, bounds.getCentreY() - markDiameter / 2.0f, markDiameter, markDiameter);
            g.setColour (PanelDesign::accentColour);
            if (spaces.getPlayingSpaces()->spaces[(size_t) parts[i].space].missingFile.isEmpty())
                g.fillEllipse (mark);
            else
                g.drawEllipse (mark.reduced (0.5f), 1.0f);
            x += markDiameter + markGap;
            g.setColour (colour);
        }
        drawRun (UserSpaces::titleOf (parts[i].space));
    }
    drawRun (decayText);
}

// paintButton draws this string only for "Off"; with the reverb on it lays out the same pieces
// itself, so a change of wording or order has to be made in both.
juce::String SpaceCaption::getShownText() const
{
    if (off)
        return "Off";
    juce::StringArray names;
    for (const auto& part : parts)
        names.add (UserSpaces::titleOf (part.space));
    return names.joinIntoString (separator) + (decaySeconds > 0.0 ? decayJoin + secondsText (decaySeconds) : juce::String());
}
