#include "ShortenedText.h"

namespace
{
constexpr auto marker = "*";

// The outline the font draws the text with.
juce::Path outlineOf (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    return outline;
}

// A font without a glyph for a character draws its missing-glyph shape instead (often a box), so
// the character is the font's own only when it draws as something else than a character no font
// has (U+FFFF is none).
bool hasGlyphFor (const juce::Font& font, const juce::String& character)
{
    const auto outline = outlineOf (font, character);
    return ! outline.isEmpty() && outline != outlineOf (font, juce::String::charToString (0xffff));
}

// As the framework fits a line: it draws it unsquashed only when it is narrower than its room.
bool fits (const juce::String& text, const juce::Font& font, float width)
{
    return font.getStringWidthFloat (text) < width;
}
} // namespace

juce::String ShortenedText::inMiddle (const juce::String& text, const juce::Font& font, float width)
{
    if (fits (text, font, width))
        return text;

    const auto ending = text.endsWith (marker) ? juce::String (marker) : juce::String();
    const auto body = text.dropLastCharacters (ending.length());
    const auto ellipsisGlyph = juce::String::charToString (0x2026);
    const auto ellipsis = hasGlyphFor (font, ellipsisGlyph) ? ellipsisGlyph : juce::String ("...");

    // Kept characters split between start and end, the start taking the odd one.
    const auto shortened = [&] (int kept)
    {
        return body.substring (0, (kept + 1) / 2).trimEnd() + ellipsis
               + body.getLastCharacters (kept / 2).trimStart() + ending;
    };

    // The most characters that fit, found by halving: each one kept widens the text, and keeping
    // them all with the ellipsis is wider than the text that did not fit.
    auto kept = 0, mostKept = body.length() - 1;
    if (mostKept < 0 || ! fits (shortened (kept), font, width))
        return fits (ending, font, width) ? ending : juce::String();

    while (kept < mostKept)
    {
        const auto tried = (kept + mostKept + 1) / 2;
        if (fits (shortened (tried), font, width))
            kept = tried;
        else
            mostKept = tried - 1;
    }
    return shortened (kept);
}
