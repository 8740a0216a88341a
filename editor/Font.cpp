#include <editor/Font.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
    const char* const designTypeface = "Avenir Next";

    int styleIndex (bool bold, bool italic)
    {
        return (bold ? 1 : 0) + (italic ? 2 : 0);
    }

    // JUCE 8 builds fonts from FontOptions and deprecates the constructor 7.0.5 has instead
    juce::Font makeFont (const juce::String& family, const juce::String& style, float height)
    {
#if JUCE_MAJOR_VERSION >= 8
        return juce::Font (juce::FontOptions (family, style, height));
#else
        return juce::Font (family, style, height);
#endif
    }

#if JUCE_MAJOR_VERSION < 8
    // A glyph's marks above its body (the dot of an i or j, the dots of ä, ö, ü) lifted where the
    // gap under them would fall across the pixel row the body's top reaches into. The framework
    // draws a glyph at a whole-pixel baseline, and at 14 px in the bold face the 0.85 px under the
    // dot of an i spreads over two rows, each covered more than half, so the dot joins the stem
    // ("Elnmallg"). Lifted by less than a pixel, the mark leaves the row above the body's top
    // clear. `path` is in pixels, its baseline at 0.
    juce::Path withMarksClear (const juce::Path& outline, const juce::AffineTransform& toPixels)
    {
        juce::Path path (outline);
        path.applyTransform (toPixels);
        std::vector<juce::Path> parts (1);

        for (juce::Path::Iterator it (path); it.next();)
        {
            auto& part = parts.back();

            switch (it.elementType)
            {
                case juce::Path::Iterator::startNewSubPath:
                    if (! part.isEmpty())
                        parts.emplace_back();

                    parts.back().startNewSubPath (it.x1, it.y1);
                    break;
                case juce::Path::Iterator::lineTo:          part.lineTo (it.x1, it.y1); break;
                case juce::Path::Iterator::quadraticTo:     part.quadraticTo (it.x1, it.y1, it.x2, it.y2); break;
                case juce::Path::Iterator::cubicTo:         part.cubicTo (it.x1, it.y1, it.x2, it.y2, it.x3, it.y3); break;
                case juce::Path::Iterator::closePath:       part.closeSubPath(); break;
                default: break;
            }
        }

        // The body is what reaches down to the baseline; the marks lie wholly above its top
        auto top = 0.0f;

        for (const auto& part : parts)
            if (part.getBounds().getBottom() > -0.5f)
                top = juce::jmin (top, part.getBounds().getY());

        juce::Path result;

        const auto clearRowTop = std::floor (top) - 1.0f;

        for (auto part : parts)
        {
            const auto bottom = part.getBounds().getBottom();

            if (bottom < top && bottom > clearRowTop && top - bottom < 1.5f)
                part.applyTransform (juce::AffineTransform::translation (0.0f, clearRowTop - bottom));

            result.addPath (part);
        }

        result.setUsingNonZeroWinding (path.isUsingNonZeroWinding());
        return result;
    }

    // The typeface as the framework has it, its glyphs' marks kept clear at whole pixels
    class TypefaceWithClearMarks : public juce::Typeface
    {
    public:
        explicit TypefaceWithClearMarks (juce::Typeface::Ptr f) : juce::Typeface (f->getName(), f->getStyle()), face (std::move (f)) {}

        float getAscent() const override { return face->getAscent(); }
        float getDescent() const override { return face->getDescent(); }
        float getHeightToPointsFactor() const override { return face->getHeightToPointsFactor(); }
        float getStringWidth (const juce::String& text) override { return face->getStringWidth (text); }
        bool isHinted() const override { return face->isHinted(); }

        void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
        {
            face->getGlyphPositions (text, glyphs, xOffsets);
        }

        bool getOutlineForGlyph (int glyph, juce::Path& path) override
        {
            return face->getOutlineForGlyph (glyph, path);
        }

        juce::EdgeTable* getEdgeTableForGlyph (int glyph, const juce::AffineTransform& transform, float fontHeight) override
        {
            juce::Path path;

            if (! face->getOutlineForGlyph (glyph, path) || path.isEmpty())
                return nullptr;

            face->applyVerticalHintingTransform (fontHeight, path);
            path = withMarksClear (path, transform);
            return new juce::EdgeTable (path.getBounds().getSmallestIntegerContainer().expanded (1, 0), path, {});
        }

    private:
        juce::Typeface::Ptr face;
    };

    // The four faces, made once. They hold the framework's own typefaces and their glyphs, so
    // they go when the framework shuts down, not after it as a static would.
    struct FacesWithClearMarks : private juce::DeletedAtShutdown
    {
        ~FacesWithClearMarks() override { clearSingletonInstance(); }

        std::array<juce::Typeface::Ptr, 4> faces;

        JUCE_DECLARE_SINGLETON (FacesWithClearMarks, false)
    };

    JUCE_IMPLEMENT_SINGLETON (FacesWithClearMarks)
#endif

    // How far a face's style name is from a weight and slant: a wrong weight or slant counts for
    // more than any number of other words ("Condensed", "ExtraLight").
    int distance (const juce::String& style, bool bold, bool italic)
    {
        auto words = juce::StringArray::fromTokens (style, false);

        const auto take = [&words] (std::initializer_list<const char*> names)
        {
            bool found = false;

            for (auto* name : names)
                if (words.contains (name, true))
                {
                    words.removeString (name, true);
                    found = true;
                }

            return found;
        };

        const auto isBold = take ({ "Bold" });
        const auto isItalic = take ({ "Italic", "Oblique" });
        take ({ "Regular", "Book", "Normal", "Roman" });

        return (isBold != bold ? 100 : 0) + (isItalic != italic ? 100 : 0) + words.size();
    }

    // Where the design's typeface is missing, the framework draws its default sans-serif in the
    // regular style whatever style was asked for. This names that family, and for each of the four
    // styles the installed face that comes closest.
    struct FaceChoice
    {
        FaceChoice()
        {
            if (juce::Font::findAllTypefaceNames().contains (designTypeface))
            {
                family = designTypeface;
                styles = { "Regular", "Bold", "Italic", "Bold Italic" };
                return;
            }

            const auto defaultSans = makeFont (juce::Font::getDefaultSansSerifFontName(), "Regular", 12.0f);
            family = juce::Font::getDefaultTypefaceForFont (defaultSans)->getName();
            const auto installed = juce::Font::findAllTypefaceStyles (family);

            for (const bool bold : { false, true })
                for (const bool italic : { false, true })
                {
                    auto& best = styles[(size_t) styleIndex (bold, italic)];

                    for (const auto& style : installed)
                        if (best.isEmpty() || distance (style, bold, italic) < distance (best, bold, italic))
                            best = style;
                }
        }

        juce::String family;
        std::array<juce::String, 4> styles;
    };
}

namespace velmo
{
    juce::Font font (float height, int styleFlags)
    {
        static const FaceChoice face;

        const bool bold = (styleFlags & juce::Font::bold) != 0;
        const bool italic = (styleFlags & juce::Font::italic) != 0;

        const auto index = (size_t) styleIndex (bold, italic);
        auto font = makeFont (face.family, face.styles[index], height);

#if JUCE_MAJOR_VERSION < 8
        auto& withClearMarks = FacesWithClearMarks::getInstance()->faces[index];

        if (withClearMarks == nullptr)
            withClearMarks = new TypefaceWithClearMarks (font.getTypefacePtr());

        font = juce::Font (withClearMarks).withHeight (height);
#endif

        return font;
    }
}
