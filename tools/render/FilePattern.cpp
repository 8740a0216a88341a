/*
 * Splits a pattern into the text before and after its one field, then builds file names by putting
 * a padded number or a name between the two.
 */
#include <tools/render/FilePattern.h>

namespace render
{
juce::Result FilePattern::parse (const juce::String& text, FilePattern& pattern, Field field)
{
    const auto fail = [&text, field] (const juce::String& what)
    {
        return juce::Result::fail ("the output pattern " + text.quoted ('\'') + " " + what
                                   + (field == Field::number ? "; it needs exactly one number field such as %d or %03d"
                                                             : "; it needs exactly one %s for the preset's name"));
    };

    juce::String literal;
    auto fields = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c != '%')
        {
            literal += juce::String::charToString (c);
            continue;
        }

        if (*p == '%')
        {
            ++p;
            literal += "%";
            continue;
        }

        // Only looked at, not consumed: the loop below takes the 0 as the first of at most two
        // digits, so %03d gives width 3, while %003d fails at its third digit.
        const auto zero = *p == '0';
        auto width = 0;

        for (int digits = 0; field == Field::number && digits < 2 && juce::CharacterFunctions::isDigit (*p); ++digits)
            width = 10 * width + (int) (p.getAndAdvance() - '0');

        // A lone % at the end of the text fails here or in the next check, before p could step
        // past the terminator.
        if (field == Field::number && *p != 'd' && *p != 'i')
            return fail ("has a field other than a number");

        if (field == Field::name && *p != 's')
            return fail ("has a field other than %s");

        ++p;

        if (++fields > 1)
            return fail ("has more than one field");

        pattern.before = literal;
        pattern.width = width;
        pattern.zeroPadded = zero;
        // Emptied so that it now gathers the text after the field.
        literal.clear();
    }

    if (fields == 0)
        return fail ("has no field");

    pattern.after = literal;
    return juce::Result::ok();
}

juce::String FilePattern::fill (int number) const
{
    // Padding never shortens: with %03d, 7 becomes 007 and 1234 stays whole.
    return fill (juce::String (number).paddedLeft (zeroPadded ? '0' : ' ', width));
}

juce::String FilePattern::fill (const juce::String& name) const
{
    return before + name + after;
}
} // namespace render
