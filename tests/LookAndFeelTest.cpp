/*
 * Checks how CustomLookAndFeel draws, mainly by painting single elements into small images and
 * reading pixels back. A test hands a lambda to draw(), which runs it on a cleared ARGB image, so
 * untouched pixels stay at alpha 0 and count as nothing drawn. pixelsWhere() then collects the
 * pixels that pass a colour predicate such as isAccent, and the test checks their positions.
 * Coordinates in the expectations follow from the sizes passed to the draw calls, so the two must
 * change together. The fixture sets the accent colour before each test, since without it outlines
 * and marks are transparent.
 */
#include "gui/CustomLookAndFeel.h"
#include "gui/PanelDesign.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <functional>

namespace
{
// The embedded font's name as this system's font loader reads it ("Baumans" on Linux, "Baumans
// Regular" on Windows).
juce::String embeddedFontName()
{
    // The name is read back from a typeface built from the same embedded bytes, so comparisons
    // with it hold whichever way the platform spells it.
    return juce::Typeface::createSystemTypefaceFor (BinaryData::BaumansRegular_ttf, BinaryData::BaumansRegular_ttfSize)->getName();
}

// Draws into a transparent ARGB image of the given size at scale 1, the way a component paints.
juce::Image draw (int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    // The last argument clears the image to transparent black. Without it the memory could hold
    // leftovers, and the checks for empty pixels would mean nothing.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    paint (g);
    // A juce::Image is a reference-counted handle to its pixels, so returning it hands over what
    // was just painted.
    return image;
}

// Tells the accent from greys and white by hue rather than by exact value: more than half opaque,
// with red more than 64 above green. White (255, 255) fails because red does not exceed green, and
// blue is not looked at. The sums are done in int, so a bright green cannot wrap round.
bool isAccent (juce::Colour pixel)
{
    return pixel.getAlpha() > 0x80 && pixel.getRed() > pixel.getGreen() + 0x40;
}

bool isTransparent (juce::Colour pixel) { return pixel.getAlpha() == 0; }

// Pixels whose colour passes the test, as (x, y) points.
std::vector<juce::Point<int>> pixelsWhere (const juce::Image& image, const std::function<bool (juce::Colour)>& test)
{
    // An empty result means that no pixel matched, which several tests use to prove that something
    // was not drawn.
    std::vector<juce::Point<int>> found;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (test (image.getPixelAt (x, y)))
                found.push_back ({ x, y });
    return found;
}

// GoogleTest builds a new fixture for each test, so a change a test makes to the look and feel
// does not reach the next one.
struct LookAndFeelTest : testing::Test
{
    LookAndFeelTest() { lookAndFeel.accentColour = PanelDesign::accentColour; }

    CustomLookAndFeel lookAndFeel;
};

// An item's text starts one item height (20) in, its first glyph's side bearing aside, and ends
// before the last half of one.
void expectTextFromOneItemHeightIn (const std::vector<juce::Point<int>>& textPixels)
{
    // A fatal assertion leaves only this helper, not the calling test. It stops here because
    // without pixels the search below would report a meaningless left edge.
    ASSERT_FALSE (textPixels.empty());
    // Starts at the width of the image from drawMenuItem(), beyond its last column, so any text
    // pixel lowers it.
    int left = 200;
    for (const auto& point : textPixels)
    {
        // 190 is the 200-pixel width less half the 20-pixel item height.
        EXPECT_LT (point.x, 190);
        left = std::min (left, point.x);
    }
    // Allows columns 20 to 23: the text origin is at 20 and the first glyph's bearing may push its
    // ink a few pixels right.
    EXPECT_GE (left, 20);
    EXPECT_LT (left, 24);
}

// Paints one enabled item without submenu, shortcut, icon or text colour of its own. The 200 by 20
// size is what expectTextFromOneItemHeightIn() and the coordinates in the menu tests rely on.
juce::Image drawMenuItem (CustomLookAndFeel& lookAndFeel, bool separator, bool highlighted, bool ticked)
{
    return draw (200, 20, [&] (juce::Graphics& g)
    {
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 20 }, separator, true, highlighted, ticked, false, "Default Preset", {}, nullptr, nullptr);
    });
}
} // namespace

TEST_F (LookAndFeelTest, ComboBoxIsARoundedDarkBodyWithAnAccentOutlineAndNoArrow)
{
    juce::ComboBox box;
    box.setBounds (0, 0, 42, 19);
    // The button area passed is x 30 to 42, so the sample at x = 36 below falls in its middle,
    // where an arrow would show.
    const auto image = draw (42, 19, [&] (juce::Graphics& g) { lookAndFeel.drawComboBox (g, 42, 19, false, 30, 0, 12, 19, box); });

    // Body 1, 1, 40, 17: its inside is the body colour right up to where an arrow would sit.
    for (const auto x : { 6, 21, 36 })
        EXPECT_EQ (image.getPixelAt (x, 9).getARGB(), 0xFF191919u) << x;
    // The 1-pixel outline straddles the body's edge: half of it on each of two pixel columns/rows.
    for (const auto& [x, y] : std::vector<std::pair<int, int>> { { 1, 9 }, { 21, 1 }, { 40, 9 }, { 21, 17 } })
    {
        // The outline covers only half of this pixel and blends with the dark body, so the margin
        // is 0x30 instead of the 0x40 isAccent() asks for.
        const auto pixel = image.getPixelAt (x, y);
        EXPECT_GT (pixel.getRed(), pixel.getGreen() + 0x30) << x << "," << y;
    }
    // Corner radius 6 leaves the corners empty.
    EXPECT_TRUE (isTransparent (image.getPixelAt (0, 0)));
    EXPECT_TRUE (isTransparent (image.getPixelAt (41, 18)));
}

// The body is inset by one pixel on each side, as width 42 gives 40 in the test above, so width 2
// leaves a body of width 0.
TEST_F (LookAndFeelTest, ComboBoxTwoPixelsWideHasNoBody)
{
    juce::ComboBox box;
    box.setBounds (0, 0, 2, 19);
    const auto image = draw (2, 19, [&] (juce::Graphics& g) { lookAndFeel.drawComboBox (g, 2, 19, false, 0, 0, 2, 19, box); });
    EXPECT_TRUE (pixelsWhere (image, [] (juce::Colour c) { return c.getARGB() == 0xFF191919u; }).empty());
}

TEST (LookAndFeelWithoutAccent, DrawsOutlinesMarksAndFillsTransparent)
{
    CustomLookAndFeel lookAndFeel;
    // The default accent has alpha 0, which is why the outline and the separator below leave no
    // trace.
    EXPECT_EQ (lookAndFeel.accentColour.getARGB(), 0x00000000u);

    juce::ComboBox box;
    box.setBounds (0, 0, 42, 19);
    // Untouched pixels read as red 0 and green 0, so they pass as well as the grey body does.
    const auto combo = draw (42, 19, [&] (juce::Graphics& g) { lookAndFeel.drawComboBox (g, 42, 19, false, 0, 0, 0, 0, box); });
    // Only the body shows: no pixel anywhere is lighter or redder than it.
    EXPECT_TRUE (pixelsWhere (combo, [] (juce::Colour c) { return c.getRed() > 0x19 || c.getRed() != c.getGreen(); }).empty());

    // A separator consists of the accent line alone, so with a transparent accent the whole image
    // must stay empty.
    const auto separator = drawMenuItem (lookAndFeel, true, false, false);
    EXPECT_TRUE (pixelsWhere (separator, [] (juce::Colour c) { return ! isTransparent (c); }).empty());
}

TEST_F (LookAndFeelTest, TickedMenuItemIsAnAccentPillWithBlackTextFromOneItemHeightIn)
{
    // The ticked item is not highlighted, so the fill checked below comes from the tick alone.
    const auto image = drawMenuItem (lookAndFeel, false, false, true);

    // The pill covers 3, 3, 194, 14.
    for (const auto& [x, y] : std::vector<std::pair<int, int>> { { 8, 10 }, { 100, 4 }, { 190, 10 }, { 100, 15 } })
        EXPECT_TRUE (isAccent (image.getPixelAt (x, y))) << x << "," << y;
    // These points lie one or two pixels outside the pill on each side: it spans x 3 to 197 and y
    // 3 to 17.
    for (const auto& [x, y] : std::vector<std::pair<int, int>> { { 1, 10 }, { 198, 10 }, { 100, 1 }, { 100, 18 } })
        EXPECT_TRUE (isTransparent (image.getPixelAt (x, y))) << x << "," << y;

    // Requiring full opacity drops the soft rim of the pill, and the brightness limit drops the
    // accent fill and the blended glyph edges. What remains is the solid core of the letters.
    const auto dark = pixelsWhere (image, [] (juce::Colour c) { return c.getAlpha() == 0xFF && c.getBrightness() < 0.2f; });
    expectTextFromOneItemHeightIn (dark);
}

TEST_F (LookAndFeelTest, HighlightedMenuItemIsAnAccentOutlineWithWhiteText)
{
    const auto image = drawMenuItem (lookAndFeel, false, true, false);
    EXPECT_TRUE (isAccent (image.getPixelAt (100, 3)));
    EXPECT_TRUE (isAccent (image.getPixelAt (3, 10)));
    EXPECT_TRUE (isTransparent (image.getPixelAt (10, 10))); // outlined, not filled

    // The saturation limit keeps bright outline pixels out, which would otherwise pull the left
    // edge of the text to about 3.
    const auto white = pixelsWhere (image, [] (juce::Colour c) { return c.getAlpha() == 0xFF && c.getBrightness() > 0.9f && c.getSaturation() < 0.1f; });
    expectTextFromOneItemHeightIn (white);
}

TEST_F (LookAndFeelTest, PlainMenuItemIsWhiteTextOnly)
{
    const auto image = drawMenuItem (lookAndFeel, false, false, false);
    EXPECT_TRUE (pixelsWhere (image, isAccent).empty());
    // Glyph edges over the empty background are partly transparent, so only fully covered pixels
    // count as white text here.
    EXPECT_FALSE (pixelsWhere (image, [] (juce::Colour c) { return c.getAlpha() == 0xFF && c.getBrightness() > 0.9f; }).empty());
}

TEST_F (LookAndFeelTest, SeparatorIsAThinAccentLineFromAnEighthToSevenEighths)
{
    // Highlighted and ticked are set as well, to show that a separator ignores both and draws no
    // pill or outline.
    const auto image = drawMenuItem (lookAndFeel, true, true, true);
    const auto line = pixelsWhere (image, [] (juce::Colour c) { return ! isTransparent (c); });
    ASSERT_FALSE (line.empty());
    // Each starts at the opposite end, so the first pixel sets both.
    int left = 200, right = 0;
    for (const auto& point : line)
    {
        EXPECT_TRUE (point.y == 9 || point.y == 10) << point.y;
        // Compares red with green directly because isAccent() would also demand more than half
        // opacity, which a thin line spread over two rows need not have.
        EXPECT_GT (image.getPixelAt (point.x, point.y).getRed(), image.getPixelAt (point.x, point.y).getGreen());
        left = std::min (left, point.x);
        right = std::max (right, point.x);
    }
    // One eighth of 200 is 25. Seven eighths is 175, an exclusive end, so the last painted column
    // is 174.
    EXPECT_EQ (left, 25);
    EXPECT_EQ (right, 174);
}

TEST_F (LookAndFeelTest, PopupMenuBackgroundIsNearBlackWithAOnePixelBorder)
{
    const auto image = draw (120, 60, [&] (juce::Graphics& g) { lookAndFeel.drawPopupMenuBackground (g, 120, 60); });
    EXPECT_EQ (image.getPixelAt (60, 30).getARGB(), 0xFF141414u);
    for (const auto& [x, y] : std::vector<std::pair<int, int>> { { 0, 30 }, { 119, 30 }, { 60, 0 }, { 60, 59 } })
        EXPECT_EQ (image.getPixelAt (x, y).getARGB(), 0xFF434343u) << x << "," << y;
    // One pixel in from the left edge is already background, so the border is exactly one pixel
    // wide there.
    EXPECT_EQ (image.getPixelAt (1, 30).getARGB(), 0xFF141414u);
}

TEST_F (LookAndFeelTest, SectionHeaderIsCentredAccentText)
{
    const auto image = draw (200, 24, [&] (juce::Graphics& g) { lookAndFeel.drawPopupMenuSectionHeader (g, { 0, 0, 200, 24 }, "Factory"); });
    const auto text = pixelsWhere (image, [] (juce::Colour c) { return ! isTransparent (c); });
    ASSERT_FALSE (text.empty());
    double sumX = 0.0;
    for (const auto& point : text)
    {
        // The edges of the glyphs are partly transparent and would fail the alpha test in
        // isAccent(). Forcing the alpha to full makes this a check of hue alone.
        EXPECT_TRUE (isAccent (image.getPixelAt (point.x, point.y).withAlpha ((juce::uint8) 0xFF)));
        sumX += point.x;
    }
    // The mean x of the ink stands for the centre of the text. The tolerance of 8 allows for
    // letters that carry more ink on one side of the word.
    EXPECT_NEAR (sumX / (double) text.size(), 100.0, 8.0);
}

TEST_F (LookAndFeelTest, ScrollbarIsOnlyARoundedThumb)
{
    juce::ScrollBar bar (false);
    // The thumb starts at 20 and is 40 long, so it spans x 20 to 60: the samples at 10 and 70 fall
    // on either side of it. The last two flags say that the mouse is over the bar and pressed.
    const auto image = draw (100, 12, [&] (juce::Graphics& g) { lookAndFeel.drawScrollbar (g, bar, 0, 0, 100, 12, false, 20, 40, true, true); });
    EXPECT_EQ (image.getPixelAt (40, 5).getARGB(), 0xFF595959u);
    EXPECT_TRUE (isTransparent (image.getPixelAt (10, 5)));  // no track
    EXPECT_TRUE (isTransparent (image.getPixelAt (70, 5)));
    EXPECT_TRUE (isTransparent (image.getPixelAt (40, 11))); // height - 2
}

// A text button is a rounded near-black body with an accent outline, lighter under the mouse and
// tinted with the accent while pressed; other buttons and the tab area draw nothing of it.
TEST_F (LookAndFeelTest, TextButtonIsARoundedDarkBodyWithAnAccentOutline)
{
    juce::TextButton button ("Load...");
    button.setBounds (0, 0, 60, 24);
    struct Case
    {
        const char* state;
        bool highlighted, down;
    };
    std::vector<juce::uint32> bodies;
    for (const auto& c : { Case { "plain", false, false }, Case { "under the mouse", true, false }, Case { "pressed", true, true } })
    {
        SCOPED_TRACE (c.state);
        // Red is passed as the button's background colour. The exact grey expected of the plain
        // body below shows that it is not used.
        const auto image = draw (60, 24, [&] (juce::Graphics& g) { lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, c.highlighted, c.down); });
        const auto body = image.getPixelAt (30, 12);
        EXPECT_EQ (body.getAlpha(), 0xFF);
        EXPECT_LT (body.getBrightness(), 0.3f);
        bodies.push_back (body.getARGB());
        for (const auto& [x, y] : std::vector<std::pair<int, int>> { { 0, 12 }, { 30, 0 }, { 59, 12 }, { 30, 23 } })
            EXPECT_TRUE (isAccent (image.getPixelAt (x, y))) << x << "," << y;
        EXPECT_TRUE (isTransparent (image.getPixelAt (0, 0))); // the rounded corner
    }
    // The bodies are in the order of the cases: plain, under the mouse, pressed. The loop has no
    // fatal assertion, so all three are present even after a failure.
    EXPECT_EQ (bodies[0], 0xFF191919u);
    EXPECT_NE (bodies[1], bodies[0]);
    EXPECT_NE (bodies[2], bodies[1]);

    juce::ToggleButton toggle ("Trim");
    toggle.setBounds (0, 0, 60, 24);
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    // Both calls paint into one image, so a single check for emptiness covers them. The toggle is
    // drawn highlighted and pressed, so not even those states may leave a mark.
    const auto image = draw (60, 24, [&] (juce::Graphics& g)
    {
        lookAndFeel.drawButtonBackground (g, toggle, juce::Colours::red, true, true);
        lookAndFeel.drawTabAreaBehindFrontButton (bar, g, 60, 24);
    });
    EXPECT_TRUE (pixelsWhere (image, [] (juce::Colour c) { return ! isTransparent (c); }).empty());
}

// Its text is the embedded typeface at a legible height whatever the button's, whole on one line.
TEST_F (LookAndFeelTest, TextButtonTextIsLegibleAtEveryButtonHeight)
{
    juce::TextButton button ("Use built-in");
    for (const auto height : { 12, 18, 24, 40 })
    {
        const auto font = lookAndFeel.getTextButtonFont (button, height);
        // The floor holds even where the font is taller than the button: at height 12 it must
        // still be at least 14.
        EXPECT_GE (font.getHeight(), 14.0f) << height;
        EXPECT_EQ (font.getTypefaceName(), embeddedFontName()) << height;
    }
}

TEST_F (LookAndFeelTest, HorizontalSliderIsAnAccentGradientUpToItsPositionInAFaintFrame)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setBounds (0, 0, 100, 10);
    const auto image = draw (100, 10, [&] (juce::Graphics& g)
    {
        // The track spans x 5 to 95 and the position is 60, so the samples at 10 and 55 lie in the
        // fill and the one at 80 lies beyond it.
        lookAndFeel.drawLinearSlider (g, 5, 2, 90, 6, 60.0f, 5.0f, 95.0f, juce::Slider::LinearHorizontal, slider);
    });
    // The fill grows more opaque toward the right and stops at the position.
    EXPECT_LT (image.getPixelAt (10, 5).getAlpha(), image.getPixelAt (55, 5).getAlpha());
    EXPECT_GT (image.getPixelAt (55, 5).getRed(), image.getPixelAt (55, 5).getGreen());
    EXPECT_TRUE (isTransparent (image.getPixelAt (80, 5)));
    // The frame: whitesmoke at alpha 0x2B.
    const auto frame = image.getPixelAt (80, 0);
    EXPECT_EQ (frame.getAlpha(), 0x2B);
    // Pixels are stored premultiplied, which loses precision at low alpha: 0xF5 (245) at alpha
    // 0x2B (43) is kept as about 41 and reads back as about 243, hence the tolerance of 2.
    EXPECT_NEAR (frame.getRed(), 0xF5, 2);
}

TEST_F (LookAndFeelTest, VerticalAndTwoValueSlidersDrawAsTheFrameworkDoes)
{
    // A plain LookAndFeel_V4 serves as the reference, so the test holds no expected pixels of its
    // own.
    juce::LookAndFeel_V4 framework;
    for (const auto style : { juce::Slider::LinearVertical, juce::Slider::TwoValueHorizontal })
    {
        juce::Slider slider (style, juce::Slider::NoTextBox);
        slider.setBounds (0, 0, 40, 100);
        const auto paint = [&] (juce::LookAndFeel& l)
        {
            // Both go through the base class reference with the same slider and numbers, so a
            // difference can come only from the look and feel.
            return draw (40, 100, [&] (juce::Graphics& g) { l.drawLinearSlider (g, 0, 0, 40, 100, 50.0f, 20.0f, 80.0f, style, slider); });
        };
        const auto ours = paint (lookAndFeel);
        const auto theirs = paint (framework);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ (ours.getPixelAt (x, y), theirs.getPixelAt (x, y)) << style << " at " << x << "," << y;
    }
}

TEST_F (LookAndFeelTest, CallOutBoxHasNoMarginAndSquareGeometry)
{
    // The box refers to both components, so they are declared before it and destroyed after it.
    juce::Component parent, content;
    parent.setSize (400, 400);
    content.setSize (40, 30);
    juce::CallOutBox box (content, { 100, 100, 10, 10 }, &parent);
    EXPECT_EQ (lookAndFeel.getCallOutBoxBorderSize (box), 0);
    EXPECT_EQ (lookAndFeel.getCallOutBoxCornerSize (box), 0.0f);

    // Constructing the box positions it around its target, so the bounds are set again to get a
    // known size for the samples below.
    box.setBounds (0, 0, 60, 40);
    juce::Image cached;
    const auto image = draw (60, 40, [&] (juce::Graphics& g) { lookAndFeel.drawCallOutBoxBackground (box, g, {}, cached); });
    EXPECT_EQ (image.getPixelAt (30, 20).getARGB(), 0xFF000000u);
    // The reddish border line straddles the body's edge at y = 1: half over the black body, half
    // over nothing.
    const auto onBody = image.getPixelAt (30, 1);
    EXPECT_GT (onBody.getRed(), onBody.getGreen() + 0x10);
    const auto outside = image.getPixelAt (30, 0);
    EXPECT_LT (outside.getAlpha(), 0xFF);
    EXPECT_GT (outside.getRed(), outside.getGreen());
}

TEST_F (LookAndFeelTest, ItsTextUsesTheEmbeddedTypefaceAndLeavesTheGlobalDefaultAlone)
{
    juce::ComboBox box;
    box.setBounds (0, 0, 120, 24);
    juce::Label label ({}, "Default Preset");

    for (const auto& font : { lookAndFeel.getComboBoxFont (box), lookAndFeel.getPopupMenuFont(), lookAndFeel.getLabelFont (label) })
    {
        ASSERT_NE (font.getTypefacePtr(), nullptr);
        EXPECT_EQ (font.getTypefacePtr()->getName(), embeddedFontName());
    }
    // Only the typeface is replaced: the height stays the one the framework picks for the same
    // box.
    EXPECT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), juce::LookAndFeel_V4().getComboBoxFont (box).getHeight());

    // A font that names its own typeface keeps it.
    const juce::Font named ("DejaVu Sans", 14.0f, juce::Font::plain);
    EXPECT_EQ (lookAndFeel.withEmbeddedTypeface (named).getTypefaceName(), "DejaVu Sans");

    // Nothing outside this look and feel's components changes.
    EXPECT_NE (juce::Font (14.0f).getTypefacePtr()->getName(), embeddedFontName());

    // A label drawn by this look and feel looks different from one drawn by the framework's.
    const auto paintLabel = [&] (juce::LookAndFeel* l)
    {
        // Passing nullptr returns the label to the default look and feel, which here is the
        // framework's.
        label.setLookAndFeel (l);
        label.setBounds (0, 0, 160, 24);
        return label.createComponentSnapshot (label.getLocalBounds(), false, 1.0f);
    };
    const auto ours = paintLabel (&lookAndFeel);
    const auto theirs = paintLabel (nullptr);
    bool differs = false;
    // The flag is part of both loop conditions, so the search ends at the first differing pixel.
    for (int y = 0; y < 24 && ! differs; ++y)
        for (int x = 0; x < 160 && ! differs; ++x)
            differs = ours.getPixelAt (x, y) != theirs.getPixelAt (x, y);
    EXPECT_TRUE (differs);
}

TEST_F (LookAndFeelTest, ComboBoxTextFillsTheBoxCentredWithKerningThatDoesNotAccumulate)
{
    juce::ComboBox box;
    box.setBounds (0, 0, 120, 24);
    juce::Label label;
    label.setFont (juce::Font (15.0f));
    lookAndFeel.positionComboBoxText (box, label);
    // The second call is deliberate: kerning added to the label's present value would reach 0.30
    // instead of the 0.15 expected below.
    lookAndFeel.positionComboBoxText (box, label);

    // The label takes the full 120 by 24 of the box, with no room kept for an arrow.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (0, 0, 120, 24));
    EXPECT_EQ (label.getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_FLOAT_EQ (label.getFont().getExtraKerningFactor(), 0.15f);
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 15.0f);
    EXPECT_EQ (label.getFont().getTypefacePtr()->getName(), embeddedFontName());
}
