// The editor's pictures and font: formats and sizes the editor relies on, knob filmstrips that turn
// over the rotary arc, LEDs, the dark areas under the arc knobs and meters, and a generator that
// reproduces the committed files.
#include "gui/PanelDesign.h"

#include "support/ProcessRunner.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace
{
// The images folder below is derived from this object during static initialisation, so the two
// definitions must keep this order.
const juce::File resources { MAROVINE_SOURCE_DIR "/resources" };
const juce::File images = resources.getChildFile ("images");

constexpr float pi = juce::MathConstants<float>::pi;
// Angles run clockwise from 12 o'clock: 1.2 pi is 216 degrees and 2.8 pi is 504, that is 144 on
// the second turn. The sweep is 288 degrees, and the 72 between 144 and 216, at the bottom, stay
// unused.
constexpr float rotaryStart = 1.2f * pi;
constexpr float rotaryEnd = 2.8f * pi;
constexpr float degree = pi / 180.0f;

// A missing or undecodable picture comes back as an invalid image, so callers check isValid()
// before they use its size or pixels.
juce::Image load (const juce::String& name)
{
    return juce::ImageFileFormat::loadFrom (images.getChildFile (name));
}

// Rec. 709 weights applied to the stored channel values as they are, without undoing their gamma;
// the weights add up to 1, so white gives 1. Alpha plays no part.
float luminance (juce::Colour c)
{
    return 0.2126f * c.getFloatRed() + 0.7152f * c.getFloatGreen() + 0.0722f * c.getFloatBlue();
}

// The background is twice the design size.
juce::Rectangle<int> doubled (juce::Rectangle<int> design)
{
    // Multiplying a rectangle scales its position as well as its size: (10, 20, 30, 40) becomes
    // (20, 40, 60, 80).
    return design * 2;
}

struct PictureFile
{
    const char* name;
    bool jpeg;
    int width, height;
};

// Drives both the format test and the comparison with the generator's output, so an entry added
// here must also be one the generator writes. The filmstrips are 128 square frames stacked
// downwards: 250 * 128 = 32000 and 300 * 128 = 38400.
const PictureFile pictureFiles[] = {
    { "background2.png", false, 1000, 1250 },
    { "marovine_knob_small_filmstrip.png", false, 250, 32000 },
    { "marovine_big_filmstrip.png", false, 300, 38400 },
    { "On.png", false, 84, 84 },
    { "Off.png", false, 84, 84 },
    { "prev.png", false, 27, 35 },
    { "next.png", false, 28, 35 },
    { "delete.png", false, 225, 225 },
    { "save.jpeg", true, 225, 225 },
    { "marovine-verb.png", false, 256, 256 },
};

TEST (Artwork, PicturesHaveTheNamesFormatsAndSizesTheEditorExpects)
{
    for (const auto& file : pictureFiles)
    {
        SCOPED_TRACE (file.name);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (images.getChildFile (file.name).loadFileAsData (bytes));
        // Must stop the test, because the header checks below index into the data as far as byte
        // 25.
        ASSERT_GT (bytes.getSize(), 32u);
        const auto* data = static_cast<const unsigned char*> (bytes.getData());

        if (file.jpeg)
        {
            // A JPEG stream opens with the start-of-image marker, FF D8.
            EXPECT_EQ (data[0], 0xff);
            EXPECT_EQ (data[1], 0xd8);
        }
        else
        {
            // The first byte of the PNG signature is not ASCII; the three letters follow it.
            EXPECT_EQ (juce::String::fromUTF8 (reinterpret_cast<const char*> (data) + 1, 3), "PNG");
            // 8 bytes of signature, 4 of length, 4 of type, 4 of width, 4 of height and 1 of depth
            // come first: 8 + 4 + 4 + 4 + 4 + 1 = 25.
            constexpr int colourTypeOffset = 25; // signature, IHDR length and type, width, height, depth
            EXPECT_EQ (data[colourTypeOffset], 6) << "RGBA";
        }

        const auto image = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), file.width);
        EXPECT_EQ (image.getHeight(), file.height);
    }
}

TEST (Artwork, FontIsBaumansTrueTypeWithItsLicence)
{
    juce::MemoryBlock font;
    ASSERT_TRUE (resources.getChildFile ("fonts/Baumans-Regular.ttf").loadFileAsData (font));
    const auto* data = static_cast<const unsigned char*> (font.getData());
    EXPECT_EQ (juce::ByteOrder::bigEndianInt (data), 0x00010000u) << "TrueType outlines";

    const auto typeface = juce::Typeface::createSystemTypefaceFor (font.getData(), font.getSize());
    ASSERT_NE (typeface, nullptr);
   #if JUCE_WINDOWS
    EXPECT_EQ (typeface->getName(), "Baumans Regular"); // Windows' font loader adds the style
   #else
    EXPECT_EQ (typeface->getName(), "Baumans");
   #endif

    const auto licence = resources.getChildFile ("fonts/OFL.txt").loadFileAsString();
    EXPECT_TRUE (licence.contains ("SIL OPEN FONT LICENSE Version 1.1"));
    EXPECT_TRUE (licence.contains ("Reserved Font Name \"Baumans\""));
}

// The pointer's direction, clockwise from 12 o'clock and unwrapped onto the rotary arc, from the
// centroid of the accent-coloured pixels of one frame.
float pointerAngle (const juce::Image::BitmapData& pixels, int frameSize, int frame)
{
    double sumX = 0.0, sumY = 0.0;
    int count = 0;
    const auto centre = frameSize * 0.5;
    for (int y = 0; y < frameSize; ++y)
        for (int x = 0; x < frameSize; ++x)
        {
            // Frame n occupies the rows from n * frameSize on.
            const auto c = pixels.getPixelColour (x, frame * frameSize + y);
            // Nearly opaque and clearly redder than green or blue: greys and white highlights have
            // almost equal channels and drop out, however bright they are.
            if (c.getAlpha() > 200 && c.getRed() > 170 && c.getRed() - c.getGreen() > 70 && c.getRed() - c.getBlue() > 50)
            {
                // The half pixel moves the sample to the pixel's centre, so that a pointer
                // symmetrical about the knob's axis sums to zero across it.
                sumX += x + 0.5 - centre;
                sumY += y + 0.5 - centre;
                ++count;
            }
        }

    // Without pixels there is no direction, and atan2 (0, 0) would pass for 12 o'clock. Callers
    // must test for NaN.
    if (count == 0)
        return std::nanf ("");

    // Swapping the arguments and negating y, which grows downwards, puts zero at 12 o'clock and
    // makes angles grow clockwise: a pointer to the right, (1, 0), gives pi / 2. The sums need no
    // division by the count, since only their ratio and signs matter.
    auto angle = (float) std::atan2 (sumX, -sumY);
    // Moves the left half from negative angles to between 180 and 360 degrees. The step after it
    // adds a turn below 206 degrees: the end of the arc, measured as 144, becomes 504, while a
    // first frame measured as 214 stays 214 instead of jumping to 574.
    if (angle < 0.0f)
        angle += 2.0f * pi;
    // The arc leaves out the bottom, so angles short of the start belong to the second turn.
    return angle < rotaryStart - 10.0f * degree ? angle + 2.0f * pi : angle;
}

// The parameter is the strip's file name within the images folder.
class KnobFilmstrip : public testing::TestWithParam<const char*>
{
};

TEST_P (KnobFilmstrip, PointerSweepsTheRotaryArcFrameByFrame)
{
    const auto strip = load (GetParam());
    ASSERT_TRUE (strip.isValid());
    const auto size = strip.getWidth();
    // Frames are square, so the strip's width is also the height of a frame.
    ASSERT_EQ (strip.getHeight() % size, 0);
    ASSERT_EQ (strip.getHeight() / size, 128);

    const juce::Image::BitmapData pixels (strip, juce::Image::BitmapData::readOnly);
    // Below any unwrapped angle, so the first frame passes the comparison too.
    auto previous = -1.0f;
    for (int frame = 0; frame < 128; ++frame)
    {
        SCOPED_TRACE (frame);
        const auto angle = pointerAngle (pixels, size, frame);
        // Has to end the test: a NaN kept as the previous angle would make the next comparison
        // fail as well.
        ASSERT_FALSE (std::isnan (angle)) << "no pointer found";
        // Strict growth holds only for unwrapped angles; plain ones would fall from 360 to 0
        // degrees partway. The average step is 288 / 127, about 2.3 degrees.
        EXPECT_GT (angle, previous);
        previous = angle;

        if (frame == 0)
        {
            EXPECT_NEAR (angle, rotaryStart, 3.0f * degree);
        }
        if (frame == 127)
        {
            EXPECT_NEAR (angle, rotaryEnd, 3.0f * degree);
        }
    }
}

TEST_P (KnobFilmstrip, IsTransparentOutsideTheKnobAndLitFromTheTopLeftInEveryFrame)
{
    const auto strip = load (GetParam());
    ASSERT_TRUE (strip.isValid());
    const auto size = strip.getWidth();
    const auto half = size * 0.5f;
    const juce::Image::BitmapData pixels (strip, juce::Image::BitmapData::readOnly);

    for (int frame = 0; frame < strip.getHeight() / size; ++frame)
    {
        SCOPED_TRACE (frame);
        int visibleOutside = 0;
        // Plain sums can be compared because the ring is symmetrical about the centre, so both
        // halves hold nearly the same number of pixels; those exactly on the dividing diagonal
        // count as bottom right.
        float topLeft = 0.0f, bottomRight = 0.0f;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const auto dx = x + 0.5f - half, dy = y + 0.5f - half;
                // 1 is the circle that touches the frame's edges; the corners reach about 1.41.
                const auto distance = std::hypot (dx, dy) / half;
                const auto c = pixels.getPixelColour (x, frame * size + y);
                if (distance > 0.98f && c.getAlpha() != 0)
                    ++visibleOutside;

                // The skirt's rim, away from the pointer's reach: brighter towards the light.
                if (distance > 0.76f && distance < 0.84f)
                    (dx + dy < 0.0f ? topLeft : bottomRight) += luminance (c);
            }

        EXPECT_EQ (visibleOutside, 0);
        // Checked in each frame because the light must stay put while the pointer turns: a knob
        // rotated together with its shading would fail partway through the strip.
        EXPECT_GT (topLeft, bottomRight * 1.5f);
    }
}

INSTANTIATE_TEST_SUITE_P (Artwork, KnobFilmstrip,
                          testing::Values ("marovine_knob_small_filmstrip.png", "marovine_big_filmstrip.png"));

TEST (Artwork, OnAndOffLedsDifferOnlyInsideTheLedAndOnIsALitRed)
{
    const auto on = load ("On.png");
    const auto off = load ("Off.png");
    ASSERT_TRUE (on.isValid() && off.isValid());
    // The loops read both pictures at the same coordinates, so the sizes must agree first.
    ASSERT_EQ (on.getBounds(), off.getBounds());

    const auto half = on.getWidth() * 0.5f;
    int differentOutside = 0;
    float onLens = 0.0f, offLens = 0.0f, onRedness = 0.0f;
    for (int y = 0; y < on.getHeight(); ++y)
        for (int x = 0; x < on.getWidth(); ++x)
        {
            const auto distance = std::hypot (x + 0.5f - half, y + 0.5f - half);
            const auto a = on.getPixelAt (x, y), b = off.getPixelAt (x, y);
            // For 84 pixels the circle has a radius of 42, so only the corners beyond it must
            // match exactly.
            if (distance > half && a != b)
                ++differentOutside;
            if (distance < 10.0f)
            {
                onLens += luminance (a);
                offLens += luminance (b);
                // Single pixels may count negative; the sum says whether the lens as a whole is
                // redder than green.
                onRedness += a.getFloatRed() - a.getFloatGreen();
            }
        }

    EXPECT_EQ (differentOutside, 0);
    EXPECT_GT (onLens, offLens * 3.0f);
    EXPECT_GT (onRedness, 0.0f);
}

TEST (Artwork, ArcKnobWellsAndMeterChannelsAreDark)
{
    const auto background = load ("background2.png");
    ASSERT_TRUE (background.isValid());

    // The area is in design units. A round case measures only the circle inscribed in it, and both
    // limits apply: one to the mean, one to the brightest single pixel.
    struct Case
    {
        const char* what;
        juce::Rectangle<int> design;
        bool round;
        float maximumMeanLuminance, maximumLuminance;
    };
    const Case cases[] = {
        // The wells carry a small cap and an accent dot in the middle; nothing bright, dark on average.
        { "blend well", PanelDesign::blendKnob.bounds, true, 0.12f, 0.6f },
        { "output well", PanelDesign::outGainKnob.bounds, true, 0.12f, 0.6f },
        // The meter strips and a pixel around them: every pixel dark.
        { "input meter", PanelDesign::inputMeter.bounds.expanded (1), false, 0.08f, 0.15f },
        { "output meter", PanelDesign::outputMeter.bounds.expanded (1), false, 0.08f, 0.15f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The meters' areas were expanded before this doubling, so their margin is two pixels of
        // the background.
        const auto area = doubled (c.design);
        const auto centre = area.toFloat().getCentre();
        float sum = 0.0f, brightest = 0.0f;
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                if (c.round && centre.getDistanceFrom ({ x + 0.5f, y + 0.5f }) > area.getWidth() * 0.5f)
                    continue;
                const auto pixel = background.getPixelAt (x, y);
                EXPECT_EQ (pixel.getAlpha(), 255);
                sum += luminance (pixel);
                brightest = std::max (brightest, luminance (pixel));
                ++count;
            }

        // Guards the division below against an area that is empty.
        ASSERT_GT (count, 0);
        EXPECT_LT (sum / (float) count, c.maximumMeanLuminance);
        EXPECT_LT (brightest, c.maximumLuminance);
    }
}

TEST (Artwork, SaveIconIsPaintedOnThePresetStripColour)
{
    const auto background = load ("background2.png");
    const auto save = load ("save.jpeg");
    ASSERT_TRUE (background.isValid() && save.isValid());

    // The preset strip puts the save button in the square cell second from its right end.
    const auto strip = PanelDesign::presetBox.bounds;
    // Trimming all but the last two heights of the strip and keeping one height leaves the second
    // cell from the right. A strip 400 wide and 30 high loses 340, so the cell spans 340 to 370,
    // or 680 to 740 in the background.
    const auto saveCell = doubled (strip.withTrimmedLeft (strip.getWidth() - 2 * strip.getHeight()).withWidth (strip.getHeight()));
    // Close to the corner, where the icon's plain ground is expected rather than its drawing.
    const auto corner = save.getPixelAt (2, 2);
    // getBottomRight() lies one past the last pixel in both directions, hence the step back.
    for (auto point : { saveCell.getTopLeft(), saveCell.getCentre(), saveCell.getBottomRight() - juce::Point<int> (1, 1) })
    {
        const auto behind = background.getPixelAt (point.x, point.y);
        // JPEG is lossy, so a few levels of 255 are allowed on each channel.
        EXPECT_NEAR (behind.getRed(), corner.getRed(), 3);
        EXPECT_NEAR (behind.getGreen(), corner.getGreen(), 3);
        EXPECT_NEAR (behind.getBlue(), corner.getBlue(), 3);
    }
}

// Arguments follow the program's path. The tool's exit code replaces whatever exitCode held, and
// its output is returned so that a failed check can print it.
juce::String runGenerator (const juce::StringArray& arguments, int& exitCode)
{
    juce::StringArray command { MAROVINE_TOOLS_DIR "/marovine-artwork" };
    command.addArray (arguments);
    auto result = runProcess (command);
    exitCode = result.exitCode;
    return result.output;
}

// The committed pictures are the Linux generator's, byte for byte. On Windows the system's font
// loader and the libraries built for it give other bytes for the same pictures (the background's
// text and the JPEG button); the product only reads the committed files.
#if ! JUCE_WINDOWS
TEST (Artwork, GeneratorReproducesTheCommittedPictures)
{
    // Only supplies an unused path; nothing exists there until the generator makes the folder.
    juce::TemporaryFile folder;
    const auto out = folder.getFile();
    int exitCode = 0;
    const auto output = runGenerator ({ out.getFullPathName(), "--contact-sheet", out.getChildFile ("sheet.png").getFullPathName() },
                                      exitCode);
    ASSERT_EQ (exitCode, 0) << output;
    EXPECT_TRUE (out.getChildFile ("sheet.png").existsAsFile());

    for (const auto& file : pictureFiles)
    {
        SCOPED_TRACE (file.name);
        juce::MemoryBlock generated, committed;
        ASSERT_TRUE (out.getChildFile ("images").getChildFile (file.name).loadFileAsData (generated));
        ASSERT_TRUE (images.getChildFile (file.name).loadFileAsData (committed));
        EXPECT_TRUE (generated == committed) << "run marovine-artwork resources to refresh the committed pictures";
    }
    // The temporary file's destructor cannot remove a folder that still has contents, so they go
    // first.
    out.deleteRecursively();
}
#endif

TEST (Artwork, GeneratorFailsCleanlyWithoutItsFont)
{
    juce::TemporaryFile folder;
    const auto out = folder.getFile();
    int exitCode = 0;
    // The font's path lies inside a folder that does not exist yet, so it is certain to be
    // missing.
    const auto output = runGenerator ({ out.getFullPathName(), "--font", out.getChildFile ("missing.ttf").getFullPathName(),
                                        "--contact-sheet", out.getChildFile ("sheet.png").getFullPathName() },
                                      exitCode);
    EXPECT_NE (exitCode, 0);
    EXPECT_TRUE (output.contains ("missing.ttf")) << output;
    // The folder itself must be absent too, so the generator has to check its font before it
    // creates any output.
    EXPECT_FALSE (out.exists()) << "nothing written";
}
} // namespace
