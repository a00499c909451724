#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <map>
#include <vector>

/** What a reader's eye gets of the texts a component draws: each run of glyphs with the height of
    its capital letters on screen and its contrast against what was drawn behind it. The component
    is painted for real, by the framework's software renderer, through a context that notes every
    glyph as it passes and looks at the pixels under it just before it is drawn.

    Thread: message thread. */
namespace TextAudit
{
/** The WCAG relative luminance of an sRGB colour. */
inline double luminanceOf (juce::Colour colour)
{
    const auto linear = [] (float channel)
    {
        const auto c = (double) channel;
        return c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear (colour.getFloatRed()) + 0.7152 * linear (colour.getFloatGreen()) + 0.0722 * linear (colour.getFloatBlue());
}

/** The WCAG contrast ratio of two opaque colours, 1 to 21. */
inline double contrastOf (juce::Colour a, juce::Colour b)
{
    const auto la = luminanceOf (a), lb = luminanceOf (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

/** The height of the font's capital letters, in the font's own units (its height's). */
inline float capitalHeightOf (const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, "H", 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    return outline.getBounds().getHeight();
}

/** One run of glyphs drawn in one font and colour on one line. */
struct Text
{
    juce::String text;
    juce::Rectangle<float> bounds; // on the drawn image
    float capitalHeight = 0.0f;    // on the drawn image, in its pixels
    double contrast = 0.0;         // of the text's colour, as composited, against what lay behind it
    float opacity = 1.0f;          // of the layers the text was drawn in
    float widthScale = 1.0f;       // below 1 when the glyphs were squashed sideways to fit
};

/** A context that draws with the software renderer and notes the texts on the way. */
class RecordingContext : public juce::LowLevelGraphicsContext
{
public:
    explicit RecordingContext (const juce::Image& target) : image (target), renderer (target) {}

    std::vector<Text> texts;

    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int> o) override
    {
        renderer.setOrigin (o);
        state().transform = juce::AffineTransform::translation ((float) o.x, (float) o.y).followedBy (state().transform);
    }
    void addTransform (const juce::AffineTransform& t) override
    {
        renderer.addTransform (t);
        state().transform = t.followedBy (state().transform);
    }
    float getPhysicalPixelScaleFactor() override { return renderer.getPhysicalPixelScaleFactor(); }
    bool clipToRectangle (const juce::Rectangle<int>& r) override { return renderer.clipToRectangle (r); }
    bool clipToRectangleList (const juce::RectangleList<int>& r) override { return renderer.clipToRectangleList (r); }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override { renderer.excludeClipRectangle (r); }
    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override { renderer.clipToPath (p, t); }
    void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override { renderer.clipToImageAlpha (i, t); }
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override { return renderer.clipRegionIntersects (r); }
    juce::Rectangle<int> getClipBounds() const override { return renderer.getClipBounds(); }
    bool isClipEmpty() const override { return renderer.isClipEmpty(); }
    void saveState() override
    {
        renderer.saveState();
        states.push_back (state());
    }
    void restoreState() override
    {
        renderer.restoreState();
        if (states.size() > 1)
            states.pop_back();
    }
    void beginTransparencyLayer (float opacity) override
    {
        renderer.beginTransparencyLayer (opacity);
        states.push_back (state());
        state().layerOpacity *= opacity;
    }
    void endTransparencyLayer() override
    {
        renderer.endTransparencyLayer();
        if (states.size() > 1)
            states.pop_back();
    }
    void setFill (const juce::FillType& fill) override
    {
        renderer.setFill (fill);
        state().fill = fill;
    }
    void setOpacity (float opacity) override
    {
        renderer.setOpacity (opacity);
        state().fill.setOpacity (opacity);
    }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override { renderer.setInterpolationQuality (q); }
    void fillRect (const juce::Rectangle<int>& r, bool replace) override { renderer.fillRect (r, replace); }
    void fillRect (const juce::Rectangle<float>& r) override { renderer.fillRect (r); }
    void fillRectList (const juce::RectangleList<float>& r) override { renderer.fillRectList (r); }
    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override { renderer.fillPath (p, t); }
    void drawImage (const juce::Image& i, const juce::AffineTransform& t) override { renderer.drawImage (i, t); }
    void drawLine (const juce::Line<float>& l) override { renderer.drawLine (l); }
    void setFont (const juce::Font& f) override
    {
        renderer.setFont (f);
        state().font = f;
    }
    const juce::Font& getFont() override { return renderer.getFont(); }

    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        note (glyph, t);
        renderer.drawGlyph (glyph, t);
    }

private:
    struct State
    {
        juce::AffineTransform transform;
        juce::FillType fill;
        juce::Font font;
        float layerOpacity = 1.0f;
    };

    State& state() { return states.back(); }

    juce::String characterOf (const juce::Font& font, int glyph)
    {
        auto* typeface = font.getTypefacePtr().get();
        auto& characters = charactersByTypeface[typeface];
        // The characters the window writes: Latin ones and the general punctuation (the dot, the
        // ellipsis), looked up all at once, since a typeface answers a whole text as fast as one
        // character.
        if (characters.empty())
        {
            juce::String all;
            for (const auto& [first, last] : { std::pair<juce::juce_wchar, juce::juce_wchar> { 33, 0x24f }, { 0x2010, 0x206f } })
                for (auto c = first; c <= last; ++c)
                    all += juce::String::charToString (c);
            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            typeface->getGlyphPositions (all, glyphs, offsets);
            const auto onePerCharacter = glyphs.size() == all.length();
            auto c = all.getCharPointer();
            for (int i = 0; ! c.isEmpty(); ++i, ++c)
            {
                auto glyphOfCharacter = onePerCharacter ? glyphs[i] : -1;
                if (! onePerCharacter)
                {
                    juce::Array<int> one;
                    typeface->getGlyphPositions (juce::String::charToString (*c), one, offsets);
                    glyphOfCharacter = one.size() == 1 ? one[0] : -1;
                }
                if (glyphOfCharacter >= 0 && characters.find (glyphOfCharacter) == characters.end())
                    characters[glyphOfCharacter] = *c;
            }
        }
        const auto found = characters.find (glyph);
        return found != characters.end() ? juce::String::charToString (found->second) : juce::String ("?");
    }

    void note (int glyph, const juce::AffineTransform& glyphTransform)
    {
        const auto& s = state();
        const auto toImage = glyphTransform.followedBy (s.transform);
        const auto verticalScale = std::hypot (toImage.mat01, toImage.mat11);
        const auto widthScale = std::hypot (toImage.mat00, toImage.mat10) / std::max (verticalScale, 1.0e-6f);
        const auto capital = capitalHeightOf (s.font) * verticalScale;
        // The glyph's box: its advance wide, from the font's ascent above the baseline to its descent below.
        const auto box = juce::Rectangle<float> (0.0f, -s.font.getAscent(), std::max (1.0f, s.font.getHeight() * 0.5f), s.font.getHeight())
                             .transformedBy (toImage)
                             .getIntersection (image.getBounds().toFloat());
        if (box.isEmpty())
            return;

        auto colour = s.fill.isGradient() ? s.fill.gradient->getColourAtPosition (0.5) : s.fill.colour;
        colour = colour.withMultipliedAlpha (s.layerOpacity);
        // Text drawn fully transparent is there for screen readers only (the framework's alert
        // windows have such a label), not for eyes.
        if (colour.getAlpha() == 0)
            return;
        const auto behind = meanColourIn (box.getSmallestIntegerContainer().getIntersection (image.getBounds()));
        const auto seen = behind.overlaidWith (colour);

        const auto sameRun = ! texts.empty() && lastTransform == s.transform && lastFont == s.font && lastColour == colour
                             && std::abs (lastBaseline - toImage.getTranslationY()) < 0.5f;
        if (! sameRun)
            texts.push_back ({ {}, box, capital, contrastOf (seen, behind), s.layerOpacity, widthScale * s.font.getHorizontalScale() });
        auto& text = texts.back();
        text.text += characterOf (s.font, glyph);
        text.bounds = text.bounds.getUnion (box);
        text.contrast = std::min (text.contrast, contrastOf (seen, behind));
        lastTransform = s.transform;
        lastFont = s.font;
        lastColour = colour;
        lastBaseline = toImage.getTranslationY();
    }

    juce::Colour meanColourIn (juce::Rectangle<int> area) const
    {
        double r = 0.0, g = 0.0, b = 0.0;
        const auto count = std::max (1, area.getWidth() * area.getHeight());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                r += pixel.getFloatRed();
                g += pixel.getFloatGreen();
                b += pixel.getFloatBlue();
            }
        return juce::Colour::fromFloatRGBA ((float) (r / count), (float) (g / count), (float) (b / count), 1.0f);
    }

    juce::Image image;
    juce::LowLevelGraphicsSoftwareRenderer renderer;
    std::vector<State> states { State {} };
    std::map<juce::Typeface*, std::map<int, juce::juce_wchar>> charactersByTypeface;
    juce::AffineTransform lastTransform;
    juce::Font lastFont;
    juce::Colour lastColour;
    float lastBaseline = 0.0f;
};

/** The texts the component and its children draw, painted at their size on an opaque image
    (black where nothing is drawn, as a window's backing is). */
inline std::vector<Text> of (juce::Component& component, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (component.getWidth() * scale), juce::roundToInt (component.getHeight() * scale), true,
                       juce::SoftwareImageType());
    {
        juce::Graphics clear (image);
        clear.fillAll (juce::Colours::black);
    }
    RecordingContext context (image);
    {
        juce::Graphics g (context);
        g.addTransform (juce::AffineTransform::scale (scale));
        component.paintEntireComponent (g, true);
    }
    return std::move (context.texts);
}
} // namespace TextAudit
