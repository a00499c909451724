/*
 * Follows a set of knobs and shows one line about one of them. Hovering, focus, value changes and
 * refused entries all end in update, which picks the knob, builds the text and repaints if it
 * changed.
 */
#include "KnobReadout.h"

#include "CustomLookAndFeel.h"

namespace
{
constexpr float fontHeight = 14.0f;
const auto valueColour = juce::Colour (0xffd8d8dc);
const auto refusalColour = juce::Colour (0xffff9aa6);
} // namespace

KnobReadout::KnobReadout (std::vector<RotaryKnob*> knobsToFollow)
    : knobs (std::move (knobsToFollow))
{
    setInterceptsMouseClicks (false, false);
    for (auto* knob : knobs)
    {
        // The callbacks capture this, so the destructor must take them off again, and the knobs
        // must outlive the readout.
        knob->addListener (this);
        knob->onHoverOrFocusChange = [this] { update(); };
        knob->onRefusal = [this] (const juce::String& why) { update (why); };
    }
}

KnobReadout::~KnobReadout()
{
    for (auto* knob : knobs)
    {
        knob->onRefusal = nullptr;
        knob->onHoverOrFocusChange = nullptr;
        knob->removeListener (this);
    }
}

void KnobReadout::paint (juce::Graphics& g)
{
    g.setFont (CustomLookAndFeel::fontFor (*this, fontHeight));
    g.setColour (showsRefusal ? refusalColour : valueColour);
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1, 0.8f);
}

void KnobReadout::sliderValueChanged (juce::Slider*) { update(); }

void KnobReadout::update (const juce::String& refusal)
{
    RotaryKnob* pointed = nullptr;
    RotaryKnob* focused = nullptr;
    for (auto* knob : knobs)
    {
        // The mouse wins over the focus; if several knobs qualify, the last in the list is taken.
        if (knob->isMouseOverOrDragging (true))
            pointed = knob;
        else if (knob->isHoveredOrFocused())
            focused = knob;
    }
    auto* shown = pointed != nullptr ? pointed : focused;

    const auto title = shown == nullptr ? juce::String() : (shown->getTitle().isNotEmpty() ? shown->getTitle() : shown->getName());
    showsRefusal = refusal.isNotEmpty();
    // A refusal is shown even with no knob chosen, and the next plain update replaces it.
    const auto newText = shown == nullptr && ! showsRefusal ? juce::String()
                       : showsRefusal                      ? refusal
                                                           : title + "  " + shown->getValueText();
    if (newText == text)
        return;
    text = newText;
    setTitle (text);
    repaint();
}
