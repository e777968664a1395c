#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <iterator>
#include <vector>

// Characters of the typed text, read the same way whatever locale a host or the standalone
// program has set. The framework's own case conversion follows the C runtime's locale, so a
// host with a UTF-8 locale would change which words are shouted and which letters are spoken;
// everything the text rules do with case goes through the functions below instead.

/** A text as Unicode code points, so that a position is a plain index (never a byte offset)
    and reading a character costs the same anywhere in a long text. */
class CodePoints
{
public:
    CodePoints() = default;
    explicit CodePoints (const juce::String& text);

    int size() const noexcept { return (int) chars.size(); }
    bool empty() const noexcept { return chars.empty(); }

    /** The character at a position; 0 outside the text, which matches no letter. */
    juce::juce_wchar operator[] (int position) const noexcept
    {
        return (size_t) position < chars.size() ? chars[(size_t) position] : 0;
    }

    void append (juce::juce_wchar c) { chars.push_back (c); }
    void reserve (int size) { chars.reserve ((size_t) std::max (size, 0)); }
    void clear() noexcept { chars.clear(); }
    void append (const CodePoints& other) { chars.insert (chars.end(), other.chars.begin(), other.chars.end()); }

    /** The characters from start up to (not including) end, both limited to the text. */
    CodePoints slice (int start, int end) const;

    juce::String toString() const;

    bool operator== (const CodePoints& other) const noexcept { return chars == other.chars; }
    bool operator!= (const CodePoints& other) const noexcept { return chars != other.chars; }

private:
    std::vector<juce::juce_wchar> chars;
};

/** True when c is one of the characters of a fixed set. */
template <size_t size>
bool isOneOf (juce::juce_wchar c, const juce::juce_wchar (&set)[size]) noexcept
{
    return std::find (std::begin (set), std::end (set), c) != std::end (set);
}

/** Capital of a letter. Only the letters that the text rules read have two cases here: a-z and
    the Swedish and borrowed å, ä, ö, é and ü. Every other character is its own capital. */
juce::juce_wchar upperCase (juce::juce_wchar c) noexcept;

/** Small letter of A-Z, Å, Ä, Ö, É and Ü; every other character is returned unchanged. */
juce::juce_wchar lowerCase (juce::juce_wchar c) noexcept;

CodePoints upperCase (const CodePoints& text);
CodePoints lowerCase (const CodePoints& text);
juce::String upperCase (const juce::String& text);
juce::String lowerCase (const juce::String& text);
