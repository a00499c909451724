#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The window's dark, flat style: the embedded display font for its text, near-black pop-up menus,
    combo boxes and text buttons with rounded corners, and one accent colour for outlines,
    selection marks and section headers. The editor owns one, sets the accent colour and installs
    it on itself so that every descendant without a look and feel of its own draws with it.

    The framework resolves a font's typeface through the global default look and feel, which a
    plug-in must leave alone (other instances and windows share it). So this class hands out fonts
    that carry the embedded typeface explicitly wherever it supplies a font: only the text drawn by
    its own components changes.

    Thread: message thread. */
class CustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CustomLookAndFeel();

    /** Outlines, marks, headers and slider fills; transparent until the owner sets it. */
    juce::Colour accentColour { 0x00000000 };

    /** The font as this look and feel draws it: the embedded typeface in place of the default
        sans-serif one, with the font's height, style, kerning and scale kept. A font that names a
        typeface of its own is returned unchanged. */
    juce::Font withEmbeddedTypeface (const juce::Font& font) const;

    /** A font of that height as the component's look and feel gives it: the embedded typeface
        where that is this class. */
    static juce::Font fontFor (juce::Component& component, float height);

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    /** A text button's rounded near-black body with an accent outline, lighter under the mouse
        and tinted while pressed; nothing for any other button. */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    /** Its text in light grey on one line, whole or cut with an ellipsis, never squeezed. */
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    /** An item's text on one line at its font's own width, shortened in its middle (ShortenedText)
        when the menu is narrower than it. */
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName) override;
    /** The framework's size, but never wider than the window's design width less a margin: a
        long preset name is shortened in the list rather than making the list outgrow the window. */
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth,
                                    int& idealHeight) override;

    /** The widest a menu's item is made. */
    static constexpr int widestMenuItem = 460;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    /** A combo box's text as the framework draws a label's, but on one line at its font's own
        width, shortened in its middle (ShortenedText) when it is wider than its room. */
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int w, int h) override;
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override;
    float getCallOutBoxCornerSize (const juce::CallOutBox&) override;

    // Where this look and feel supplies a font, it supplies the embedded typeface.
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getLabelFont (juce::Label&) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

private:
    juce::Typeface::Ptr embeddedTypeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel)
};
