/*
 * Paints the window's widgets and supplies their fonts. Font getters take the framework's font and
 * pass it through withEmbeddedTypeface, and the drawing methods ask those getters, so measured and
 * drawn text agree. Text too long for a menu item or a combo box is shortened in its middle by
 * ShortenedText before it is drawn. The accent colour is read afresh at each paint, so a change
 * shows at the next repaint. Cases a method does not restyle are handed to LookAndFeel_V4.
 */
#include "CustomLookAndFeel.h"

#include "ShortenedText.h"

#include <BinaryData.h>

namespace
{
const auto scrollbarThumbColour = juce::Colour::fromString ("FF595959");
const auto popupMenuBackgroundColour = juce::Colour::fromString ("FF141414");
const auto popupMenuBorderColour = juce::Colour::fromString ("FF434343");
constexpr juce::uint32 comboBoxBodyColour = 0xFF191919;
constexpr juce::uint32 callOutBorderColour = 0xFFA66E6E;
// The alpha 0x2B is 43 of 255, about a sixth, so the frame is only a faint line.
const auto linearSliderFrameColour = juce::Colours::whitesmoke.withAlpha ((juce::uint8) 0x2B);
constexpr float headerKerning = 0.15f;
constexpr float inactiveTextAlpha = 0.5f;
// A text button: the combo boxes' body, lighter under the mouse and tinted with the accent while
// pressed, with the accent's outline and light text at one legible height whatever its size.
constexpr juce::uint32 hoveredButtonBodyColour = 0xFF262626;
// The share of the way from the body colour to the accent: 0 would leave the body as it is, 1
// would make it the accent.
constexpr float pressedButtonTint = 0.25f;
constexpr float buttonCornerSize = 5.0f;
constexpr juce::uint32 buttonTextColour = 0xFFE6E6E6;
constexpr float buttonTextHeight = 15.0f;
// The framework's ratio of a menu item's height to its font's height, with which it lowers the menu
// font to fit an item when it measures the item's width (LookAndFeel_V4::getIdealPopupMenuItemSize).
constexpr float menuItemHeightPerFontHeight = 1.3f;
// The smallest height at which the display font stays legible at half the window's size.
constexpr float smallestLegibleFontHeight = 14.0f;

// A rectangle shrunk by n on every side, never below an empty one.
juce::Rectangle<int> insetBy (juce::Rectangle<int> area, int n)
{
    // For a width of 5 and n = 3, 5 - 6 is -1, which is raised to 0; the corner still moves in by
    // n.
    return { area.getX() + n, area.getY() + n, std::max (0, area.getWidth() - 2 * n), std::max (0, area.getHeight() - 2 * n) };
}
} // namespace

CustomLookAndFeel::CustomLookAndFeel()
    : embeddedTypeface (juce::Typeface::createSystemTypefaceFor (BinaryData::BaumansRegular_ttf,
                                                                 (size_t) BinaryData::BaumansRegular_ttfSize))
{
    // Sets the typeface for this look and feel object alone, not for the global default one.
    setDefaultSansSerifTypeface (embeddedTypeface);
}

juce::Font CustomLookAndFeel::withEmbeddedTypeface (const juce::Font& font) const
{
    // A font made without a typeface name carries the framework's placeholder for the default
    // sans-serif, which is what this compares with. A font that already went through here names
    // the embedded typeface, so passing it through again changes nothing. If the typeface could
    // not be created, the font comes back as it was.
    if (embeddedTypeface == nullptr || font.getTypefaceName() != juce::Font::getDefaultSansSerifFontName())
        return font;

    // A font made from a typeface starts at the framework's default size and spacing, so these
    // values must be copied over.
    return juce::Font (embeddedTypeface)
        .withHeight (font.getHeight())
        .withExtraKerningFactor (font.getExtraKerningFactor())
        .withHorizontalScale (font.getHorizontalScale());
}

void CustomLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int, int, int, int height, bool,
                                       int thumbStartPosition, int thumbSize, bool, bool)
{
    g.setColour (scrollbarThumbColour);
    g.fillRoundedRectangle ((float) thumbStartPosition, 0.0f, (float) thumbSize, (float) (height - 2), 5.0f);
}

void CustomLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Only a text button has a body; the panel's other buttons draw themselves whole.
    if (dynamic_cast<juce::TextButton*> (&button) == nullptr)
        return;

    // Half a pixel in from the edge, a one-pixel outline is centred within the outermost pixels
    // instead of being cut in half by the button's bounds.
    const auto body = button.getLocalBounds().toFloat().reduced (0.5f);
    // Pressed is tested before highlighted, because a button held down under the mouse is usually
    // both and must show the tint.
    const auto fill = shouldDrawButtonAsDown ? juce::Colour (comboBoxBodyColour).interpolatedWith (accentColour, pressedButtonTint)
                      : shouldDrawButtonAsHighlighted ? juce::Colour (hoveredButtonBodyColour)
                                                      : juce::Colour (comboBoxBodyColour);
    // One factor for body and outline, matched in drawButtonText, so a disabled button fades as a
    // whole.
    const auto alpha = button.isEnabled() ? 1.0f : inactiveTextAlpha;
    g.setColour (fill.withMultipliedAlpha (alpha));
    g.fillRoundedRectangle (body, buttonCornerSize);
    g.setColour (accentColour.withMultipliedAlpha (alpha));
    g.drawRoundedRectangle (body, buttonCornerSize, shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown ? 1.5f : 1.0f);
}

void CustomLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The font ignores the button's height, so the side margin below is fixed too: 15 * 0.4 gives
    // 6 pixels on the left and on the right.
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    g.setColour (juce::Colour (buttonTextColour).withMultipliedAlpha (button.isEnabled() ? 1.0f : inactiveTextAlpha));
    g.drawText (button.getButtonText(), button.getLocalBounds().reduced (juce::roundToInt (font.getHeight() * 0.4f), 0),
                juce::Justification::centred, true);
}

void CustomLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (popupMenuBackgroundColour);
    g.setColour (popupMenuBorderColour);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);
}

void CustomLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                           bool isHighlighted, bool isTicked, bool, const juce::String& text,
                                           const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    const auto w = area.getWidth();
    const auto h = area.getHeight();
    // This colour serves the separator, the tick's fill and the highlight's outline; the text sets
    // its own further down.
    g.setColour (accentColour);

    if (isSeparator)
    {
        // The line leaves an eighth of the width free at each end: in an item 200 wide it runs
        // from 25 to 175.
        g.drawLine ((float) (w / 8), (float) (h / 2), (float) (7 * w / 8), (float) (h / 2), 0.5f);
        return;
    }

    auto textColour = juce::Colours::white;
    const auto mark = insetBy (area, 3).toFloat();
    // Ticked comes first, so a ticked item under the mouse keeps its solid mark and gets no
    // outline. Its text turns black to stand out from the accent fill.
    if (isTicked)
    {
        g.fillRoundedRectangle (mark, 4.0f);
        textColour = juce::Colours::black;
    }
    else if (isHighlighted && isActive)
    {
        g.drawRoundedRectangle (mark, 4.0f, 1.5f);
    }

    // Greyed: the entry is there to be read, not chosen.
    g.setColour (isActive ? textColour : textColour.withMultipliedAlpha (inactiveTextAlpha));
    // The font the framework measured the item's width with, so that a menu as wide as it asked
    // for holds every text whole; the room is what that width leaves after one item height before
    // the text and half of one after it.
    auto font = getPopupMenuFont();
    // An item 26 high allows a font of up to 26 / 1.3 = 20. One 13 high would allow only 10, which
    // is raised to the legible minimum of 14.
    font.setHeight (std::max (smallestLegibleFontHeight, std::min (font.getHeight(), (float) h / menuItemHeightPerFontHeight)));
    // In an item 200 wide and 20 high, the text gets 200 - 20 - 10 = 170 pixels.
    const auto room = area.withTrimmedLeft (h).withTrimmedRight (h / 2);
    g.setFont (font);
    // The text already fits the room when it gets here, and the last argument, 1.0, forbids
    // squeezing it sideways.
    g.drawFittedText (ShortenedText::inMiddle (text, font, (float) room.getWidth()), room, juce::Justification::left, 1, 1.0f);
}

void CustomLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                   int& idealWidth, int& idealHeight)
{
    // The framework must measure first, since the cap works on its result; the height passes
    // through untouched.
    LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
    idealWidth = std::min (idealWidth, widestMenuItem);
}

void CustomLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                    const juce::String& sectionName)
{
    g.setColour (accentColour);
    g.setFont (withEmbeddedTypeface (g.getCurrentFont()).withExtraKerningFactor (headerKerning).withHeight (16.0f));
    // Zero leaves the squeezing limit to the framework's default, unlike the 1.0 used for items,
    // so a long section name may be narrowed.
    g.drawFittedText (sectionName, area, juce::Justification::centred, 1, 0.0f);
}

// Works from the box's own bounds and ignores the button area passed in: no arrow is drawn, and
// the text may use the whole width.
void CustomLookAndFeel::drawComboBox (juce::Graphics& g, int, int, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto body = insetBy (box.getLocalBounds(), 1).toFloat();
    g.setColour (juce::Colour (comboBoxBodyColour));
    g.fillRoundedRectangle (body, 6.0f);
    g.setColour (accentColour);
    g.drawRoundedRectangle (body, 6.0f, 1.0f);
}

void CustomLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label spans the whole box, so centred text sits in the middle of the drawn body and not
    // left of an arrow's place.
    label.setBounds (0, 0, box.getWidth(), box.getHeight());
    label.setJustificationType (juce::Justification::centred);
    // The label keeps this font, and getLabelFont later returns it unchanged because it already
    // names the embedded typeface. The wider kerning therefore also counts when drawLabel measures
    // the text.
    label.setFont (withEmbeddedTypeface (label.getFont()).withExtraKerningFactor (headerKerning));
}

void CustomLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // A combo box's text is a label that is its child, which is how it is told apart here. While
    // it is edited, the framework's drawing applies, since the editor shows the text itself.
    if (dynamic_cast<juce::ComboBox*> (label.getParentComponent()) == nullptr || label.isBeingEdited())
    {
        LookAndFeel_V4::drawLabel (g, label);
        return;
    }

    // A long name keeps its start, its end and its modified marker readable, where fitting it
    // would squash it sideways and cut its end, marker included.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    const auto font = getLabelFont (label);
    // The border is taken off before measuring, so the text is shortened to the width it is really
    // drawn in.
    const auto room = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (label.isEnabled() ? 1.0f : inactiveTextAlpha));
    g.setFont (font);
    g.drawFittedText (ShortenedText::inMiddle (label.getText(), font, (float) room.getWidth()), room, label.getJustificationType(), 1, 1.0f);
}

void CustomLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                          juce::Slider& slider)
{
    // The fill below runs from the left edge to a single position, which suits neither a vertical
    // slider nor one with two values.
    if (style == juce::Slider::LinearVertical || style == juce::Slider::TwoValueHorizontal)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    // The gradient spans the full slider, not just the filled part, so the fill grows more opaque
    // as the value rises: at 100 of 200 pixels its right end is about half opaque.
    g.setGradientFill (juce::ColourGradient (accentColour.withAlpha ((juce::uint8) 0x00), 0.0f, 0.0f,
                                             accentColour.withAlpha ((juce::uint8) 0xFF), (float) width, (float) height, false));
    g.fillRect (0, 0, (int) sliderPos, height);
    g.setColour (linearSliderFrameColour);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) slider.getWidth(), (float) slider.getHeight()), 1.0f);
}

// Left empty so that nothing is painted behind the front tab.
void CustomLookAndFeel::drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int, int)
{
}

void CustomLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path&, juce::Image&)
{
    // The box is drawn from its own bounds; the outline path and the cached image passed in are
    // not used, so no arrow or shadow appears.
    const auto body = insetBy (box.getLocalBounds(), 1);
    g.setColour (juce::Colours::black);
    g.fillRect (body);
    g.setColour (juce::Colour (callOutBorderColour));
    g.drawRoundedRectangle (body.toFloat(), 5.0f, 1.0f);
}

// Asks for no margin, as the background drawn above has no arrow or shadow to make room for.
int CustomLookAndFeel::getCallOutBoxBorderSize (const juce::CallOutBox&) { return 0; }

float CustomLookAndFeel::getCallOutBoxCornerSize (const juce::CallOutBox&) { return 0.0f; }

juce::Font CustomLookAndFeel::getComboBoxFont (juce::ComboBox& box) { return withEmbeddedTypeface (LookAndFeel_V4::getComboBoxFont (box)); }

juce::Font CustomLookAndFeel::fontFor (juce::Component& component, float height)
{
    const juce::Font font (height);
    // The component's look and feel may be inherited from a parent or be the framework's default.
    // The cast gives null for a different class, and the plain font is then returned.
    auto* look = dynamic_cast<CustomLookAndFeel*> (&component.getLookAndFeel());
    return look != nullptr ? look->withEmbeddedTypeface (font) : font;
}

// drawPopupMenuItem draws with this font, so a change here alters both the size and the shortening
// of menu text.
juce::Font CustomLookAndFeel::getPopupMenuFont() { return withEmbeddedTypeface (LookAndFeel_V4::getPopupMenuFont()); }

juce::Font CustomLookAndFeel::getLabelFont (juce::Label& label) { return withEmbeddedTypeface (LookAndFeel_V4::getLabelFont (label)); }

juce::Font CustomLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    // The height is fixed whatever the button's size, and drawButtonText relies on it for its
    // margin.
    return withEmbeddedTypeface (juce::Font (buttonTextHeight));
}

juce::Font CustomLookAndFeel::getAlertWindowTitleFont() { return withEmbeddedTypeface (LookAndFeel_V4::getAlertWindowTitleFont()); }

juce::Font CustomLookAndFeel::getAlertWindowMessageFont() { return withEmbeddedTypeface (LookAndFeel_V4::getAlertWindowMessageFont()); }

juce::Font CustomLookAndFeel::getAlertWindowFont() { return withEmbeddedTypeface (LookAndFeel_V4::getAlertWindowFont()); }
