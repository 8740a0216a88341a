#include <editor/Font.h>

#include <array>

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

        return makeFont (face.family, face.styles[(size_t) styleIndex (bold, italic)], height);
    }
}
