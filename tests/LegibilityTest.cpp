// Every text the window draws is big enough and stands out enough to be read: its capitals at
// least 7.5 design pixels tall at the default size (a browser's 11 px type) and 4 pixels on screen
// at half that size, never squashed sideways, and at least 4.5:1 against what is behind it unless
// it is shown dimmed on purpose. The texts are found by painting the real components.
#include "gui/CustomLookAndFeel.h"
#include "gui/PresetDialogs.h"
#include "gui/SpacesView.h"

#include "support/AudioFiles.h"
#include "support/ProcessRunner.h"
#include "support/TextAudit.h"
#include "support/WindowFixture.h"

namespace
{
constexpr float smallestCapitalAtDefaultSize = 7.5f;
constexpr float smallestCapitalAtHalfSize = 4.0f;
constexpr double leastContrast = 4.5;

// Texts the user is not asked to read: those of a control that is switched off or disabled, or
// drawn faded (a dimmed section, a bypassed panel).
bool isDimmed (juce::Component& root, const TextAudit::Text& text, float scale)
{
    if (text.opacity < 0.99f)
        return true;
    auto* under = root.getComponentAt ((text.bounds.getCentre() / scale).roundToInt());
    for (auto* c = under; c != nullptr && c != root.getParentComponent(); c = c->getParentComponent())
        if (! c->isEnabled())
            return true;
    return false;
}

// The texts drawn, for a test to check that what it is about was among them.
std::vector<TextAudit::Text> expectLegible (juce::Component& root, float scale, float smallestCapital, const char* what)
{
    SCOPED_TRACE (what);
    const auto texts = TextAudit::of (root, scale);
    EXPECT_FALSE (texts.empty()) << "drew no text at all";
    for (const auto& text : texts)
    {
        if (text.text.trim().isEmpty())
            continue;
        const auto where = text.text + " at " + text.bounds.toString();
        EXPECT_GE (text.capitalHeight, smallestCapital) << where;
        EXPECT_GE (text.widthScale, 0.99f) << where << " is squashed";
        if (! isDimmed (root, text, scale))
        {
            EXPECT_GE (text.contrast, leastContrast) << where;
        }
    }
    return texts;
}

bool drew (const std::vector<TextAudit::Text>& texts, const juce::String& text)
{
    // Spaces are drawn as no glyph.
    return std::any_of (texts.begin(), texts.end(), [&] (const TextAudit::Text& t) { return t.text == text.removeCharacters (" "); });
}

struct LegibilityTest : WindowFixture
{
    void SetUp() override
    {
        WindowFixture::SetUp();
        showWindow();
    }

    // The texts drawn at the default size.
    std::vector<TextAudit::Text> atBothSizes (const char* what)
    {
        auto texts = expectLegible (*editor, 1.0f, smallestCapitalAtDefaultSize, what);
        editor->setSize (PanelDesign::designWidth / 2, PanelDesign::designHeight / 2);
        expectLegible (*editor, 1.0f, smallestCapitalAtHalfSize, what);
        editor->setSize (PanelDesign::designWidth, PanelDesign::designHeight);
        return texts;
    }
};
} // namespace

TEST_F (LegibilityTest, ThePanelAndItsCaptionsReadAtTheDefaultAndAtHalfSize)
{
    // A focused knob shows its value in the readout line. The window takes the focus only once
    // the display has given it to the window, which a loaded machine may do late: ask again.
    auto& drive = knob (Parameters::ids.Drive);
    auto& caption = panel().getSpaceCaption();
    ASSERT_TRUE (waitUntil ([&]
                            {
                                if (! drive.hasKeyboardFocus (false))
                                    drive.grabKeyboardFocus();
                                return caption.getDecaySeconds() > 0.0 && ! processor.userSpaces->isBusy() && panel().getReadout().getText().isNotEmpty();
                            }))
        << "decay " << caption.getDecaySeconds() << " s, loader busy " << processor.userSpaces->isBusy()
        << ", knob focused " << drive.hasKeyboardFocus (false) << ", readout \"" << panel().getReadout().getText() << "\"";
    const auto captionText = caption.getShownText(), readoutText = panel().getReadout().getText();
    const auto texts = atBothSizes ("the panel");
    EXPECT_TRUE (drew (texts, captionText)) << captionText;
    EXPECT_TRUE (drew (texts, readoutText)) << readoutText;
}

TEST_F (LegibilityTest, TheFieldAValueIsTypedInReads)
{
    auto& drive = knob (Parameters::ids.Drive);
    drive.showValueField();
    ASSERT_NE (drive.getValueField(), nullptr);
    EXPECT_TRUE (drew (expectLegible (*editor, 1.0f, smallestCapitalAtDefaultSize, "a knob's value field"), drive.getValueField()->getText()));
}

TEST_F (LegibilityTest, ALongChangedPresetNameReadsInTheStrip)
{
    auto& box = panel().getPresetBox();
    box.comboBox.setText (juce::String::repeatedString ("A long preset name ", 6) + "*", juce::dontSendNotification);
    atBothSizes ("the preset strip");
}

TEST_F (LegibilityTest, TheSpacesViewReadsWithAUsersFile)
{
    const auto file = write ("Chapel.wav", wav (decayingNoise (2, 48000.0, 0.6), 48000.0, 24));
    ASSERT_TRUE (processor.userSpaces->loadNow (3, file).wasOk());
    panel().showSpaces (true);
    auto& view = panel().getSpacesView();
    view.selectSpace (3);
    ASSERT_TRUE (waitUntil ([&] { return view.getPicture (3).usersFile && ! view.isDrawing(); }));
    const auto texts = atBothSizes ("the spaces view");
    EXPECT_TRUE (drew (texts, "Hall: Chapel.wav"));
    EXPECT_TRUE (drew (texts, view.getPictureView().getDecayText())) << view.getPictureView().getDecayText();
}

TEST (DialogLegibility, EveryDialogReads)
{
    CreatePresetWindow create;
    CreateAlertWindow overwrite;
    CantSaveAlertWindow cantSave;
    CreateDeleteAlertWindow deleting;
    CantDeleteAlertWindow cantDelete;
    FailureAlertWindow failure ("Preset not saved", "The folder cannot be written.");
    const std::pair<juce::Component*, const char*> dialogs[] = {
        { &create, "save" }, { &overwrite, "overwrite" }, { &cantSave, "can't save" },
        { &deleting, "delete" }, { &cantDelete, "can't delete" }, { &failure, "failure" },
    };
    for (const auto& [dialog, what] : dialogs)
        expectLegible (*dialog, 1.0f, smallestCapitalAtDefaultSize, what);
}

// The drop-down lists and tooltips are drawn by the window's look and feel.
TEST (MenuLegibility, MenuItemsHeadersAndTooltipsRead)
{
    CustomLookAndFeel lookAndFeel;
    lookAndFeel.accentColour = PanelDesign::accentColour;
    struct Drawing : juce::Component
    {
        std::function<void (juce::Graphics&)> draw;
        void paint (juce::Graphics& g) override { draw (g); }
    };
    const std::pair<const char*, std::function<void (juce::Graphics&)>> drawings[] = {
        { "an item", [&] (juce::Graphics& g) { lookAndFeel.drawPopupMenuItem (g, { 0, 0, 291, 24 }, false, true, false, false, false, "Warm Room", {}, nullptr, nullptr); } },
        { "a ticked item", [&] (juce::Graphics& g) { lookAndFeel.drawPopupMenuItem (g, { 0, 0, 291, 24 }, false, true, false, true, false, "Warm Room", {}, nullptr, nullptr); } },
        { "a highlighted item", [&] (juce::Graphics& g) { lookAndFeel.drawPopupMenuItem (g, { 0, 0, 291, 24 }, false, true, true, false, false, "Warm Room", {}, nullptr, nullptr); } },
        { "a header", [&] (juce::Graphics& g) { lookAndFeel.drawPopupMenuSectionHeader (g, { 0, 0, 291, 24 }, "Factory"); } },
        { "a tooltip", [&] (juce::Graphics& g) { lookAndFeel.drawTooltip (g, "Drive: 20 %", 120, 24); } },
    };
    for (const auto& [what, draw] : drawings)
    {
        Drawing drawing;
        drawing.setLookAndFeel (&lookAndFeel);
        drawing.setSize (291, 24);
        drawing.draw = [&, &draw = draw] (juce::Graphics& g)
        {
            lookAndFeel.drawPopupMenuBackground (g, 291, 24);
            draw (g);
        };
        expectLegible (drawing, 1.0f, smallestCapitalAtDefaultSize, what);
        drawing.setLookAndFeel (nullptr);
    }
}

// The captions printed on the background, as the artwork generator reports them, against the
// committed background (twice the design size) around each of them.
TEST (PrintedLegibility, TheBackgroundsCaptionsRead)
{
    juce::TemporaryFile folder;
    const auto out = folder.getFile();
    const auto report = out.getChildFile ("captions.tsv");
    const auto result = runProcess ({ MAROVINE_TOOLS_DIR "/marovine-artwork", out.getFullPathName(), "--contact-sheet",
                                      out.getChildFile ("sheet.png").getFullPathName(), "--captions", report.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto background = juce::ImageFileFormat::loadFrom (juce::File (MAROVINE_SOURCE_DIR "/resources/images/background2.png"));
    ASSERT_TRUE (background.isValid());
    const auto scale = (float) background.getWidth() / (float) PanelDesign::designWidth;

    juce::StringArray lines;
    lines.addLines (report.loadFileAsString());
    lines.removeEmptyStrings();
    EXPECT_GE (lines.size(), 19) << "every caption of the panel is reported";
    for (const auto& line : lines)
    {
        const auto fields = juce::StringArray::fromTokens (line, "\t", {});
        ASSERT_EQ (fields.size(), 7) << line;
        const auto ink = juce::Rectangle<float> (fields[1].getFloatValue(), fields[2].getFloatValue(), fields[3].getFloatValue(), fields[4].getFloatValue());
        const auto capital = fields[5].getFloatValue();
        const auto colour = juce::Colour::fromString (fields[6]);
        SCOPED_TRACE (fields[0]);
        EXPECT_GE (capital, smallestCapitalAtDefaultSize);
        EXPECT_GE (capital / 2.0f, smallestCapitalAtHalfSize);

        // What lies around the ink: a frame a few pixels outside it.
        const auto outer = (ink * scale).expanded (4.0f).getSmallestIntegerContainer().getIntersection (background.getBounds());
        const auto inner = (ink * scale).expanded (1.0f).getSmallestIntegerContainer();
        double r = 0.0, g = 0.0, b = 0.0;
        int count = 0;
        for (int y = outer.getY(); y < outer.getBottom(); ++y)
            for (int x = outer.getX(); x < outer.getRight(); ++x)
                if (! inner.contains (x, y))
                {
                    const auto pixel = background.getPixelAt (x, y);
                    r += pixel.getFloatRed();
                    g += pixel.getFloatGreen();
                    b += pixel.getFloatBlue();
                    ++count;
                }
        ASSERT_GT (count, 0);
        const auto around = juce::Colour::fromFloatRGBA ((float) (r / count), (float) (g / count), (float) (b / count), 1.0f);
        EXPECT_GE (TextAudit::contrastOf (colour, around), leastContrast) << "against " << around.toDisplayString (false);
    }
    out.deleteRecursively();
}
