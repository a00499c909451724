#pragma once

#include <juce_graphics/juce_graphics.h>

/** Long texts drawn whole at their font's own width: a text wider than its room loses characters
    from its middle, behind an ellipsis, so that its start and its end stay readable, and a trailing
    "*" (a preset's modified marker) stays in any case.

    Thread: any (it only measures with the font). */
namespace ShortenedText
{
/** The text when it fits the width in that font, else its start, an ellipsis ("…", or "..." when
    the font has no glyph of its own for it), its end and its trailing "*" if it has one, as many
    characters as fit. A width too narrow even for the ellipsis gives the "*" alone, or nothing. */
juce::String inMiddle (const juce::String& text, const juce::Font& font, float width);
} // namespace ShortenedText
