/*
 * Converts a juce::String to a vector of Unicode code points and back. It maps letter case by
 * fixed tables instead of the C locale: A-Z by a fixed distance, and five further letters through
 * a pair table. The whole-text versions map one character at a time, so a result always has its
 * input's length and can be compared with it.
 */
#include "engine/text/TextCase.h"

#include <algorithm>

namespace
{
    constexpr juce::juce_wchar caseDistance = 'a' - 'A';   // code-point distance between a letter's two cases

    // The letters beyond A-Z that the text rules read: a Swedish user types them in capitals
    // as readily as A-Z, and expects a shouted ÅSKA or a capital Ö to be spoken all the same.
    struct LetterPair
    {
        juce::juce_wchar capital, small;
    };

    constexpr LetterPair nonAsciiPairs[] = {
        { U'Å', U'å' }, { U'Ä', U'ä' }, { U'Ö', U'ö' }, { U'É', U'é' }, { U'Ü', U'ü' },
    };

    template <typename Map>
    CodePoints mapCharacters (const CodePoints& text, Map map)
    {
        CodePoints result;
        result.reserve (text.size());
        for (int p = 0; p < text.size(); ++p)
            result.append (map (text[p]));
        return result;
    }
}

CodePoints::CodePoints (const juce::String& text)
{
    auto p = text.getCharPointer();
    // Each character takes at least one byte, so the byte count bounds the number of code points.
    chars.reserve (p.sizeInBytes());
    // getAndAdvance yields 0 at the terminator, which ends the loop.
    while (const juce::juce_wchar c = p.getAndAdvance())
        chars.push_back (c);
}

CodePoints CodePoints::slice (int start, int end) const
{
    const int size = (int) chars.size();
    start = std::clamp (start, 0, size);
    // Clamping end to start empties a reversed range: slice (5, 2) on ten characters gives
    // nothing.
    end = std::clamp (end, start, size);

    CodePoints result;
    result.chars.assign (chars.begin() + start, chars.begin() + end);
    return result;
}

juce::String CodePoints::toString() const
{
    if (chars.empty())
        return {};
    return juce::String (juce::CharPointer_UTF32 (chars.data()), chars.size());
}

juce::juce_wchar upperCase (juce::juce_wchar c) noexcept
{
    if (c >= 'a' && c <= 'z')
        return c - caseDistance;
    // Characters outside a-z and these pairs, such as digits, are returned unchanged.
    for (const auto& pair : nonAsciiPairs)
        if (c == pair.small)
            return pair.capital;
    return c;
}

juce::juce_wchar lowerCase (juce::juce_wchar c) noexcept
{
    if (c >= 'A' && c <= 'Z')
        return c + caseDistance;
    for (const auto& pair : nonAsciiPairs)
        if (c == pair.capital)
            return pair.small;
    return c;
}

CodePoints upperCase (const CodePoints& text)
{
    return mapCharacters (text, [] (juce::juce_wchar c) { return upperCase (c); });
}

CodePoints lowerCase (const CodePoints& text)
{
    return mapCharacters (text, [] (juce::juce_wchar c) { return lowerCase (c); });
}

juce::String upperCase (const juce::String& text)
{
    return upperCase (CodePoints (text)).toString();
}

juce::String lowerCase (const juce::String& text)
{
    return lowerCase (CodePoints (text)).toString();
}
