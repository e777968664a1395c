#include "processor/StateBlock.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
    constexpr juce::uint32 blockMagic = 0x21324356;   // "VC2!": the framework's mark of a wrapped XML text
    constexpr int headerBytes = 8;                     // the mark, then the text's length in bytes
    constexpr juce::uint32 largestCodePoint = 0x10ffff;
    constexpr int maxDecimalReferenceDigits = 7;       // "4194303"
    constexpr int maxHexReferenceDigits = 6;           // "10ffff"

    constexpr juce::uint32 replacementCharacter = 0xfffd;

    // The framework decodes bytes that are not UTF-8 leniently, into values up to this one (a lead
    // byte 0xff and three continuation bytes), and its XML writer stores any value as a decimal
    // character reference.
    constexpr juce::uint32 largestLenientValue = 0x3fffff;

    bool isSurrogate (juce::uint32 c) noexcept { return c >= 0xd800 && c <= 0xdfff; }

    /** One step over UTF-8: a well-formed sequence (no overlong form, no surrogate, nothing beyond
        U+10FFFF, nothing cut) and its length, or else the longest start of one, at least one byte,
        which Unicode calls a maximal subpart and replaces with one U+FFFD. */
    struct Utf8Step
    {
        int length;
        bool wellFormed;
    };

    Utf8Step stepOverUtf8 (const unsigned char* p, const unsigned char* end) noexcept
    {
        const unsigned int lead = *p;
        if (lead < 0x80)
            return { 1, true };

        int extra = 0;
        unsigned int low = 0x80, high = 0xbf;   // the range of the byte after the lead
        if (lead >= 0xc2 && lead <= 0xdf)       { extra = 1; }
        else if (lead == 0xe0)                  { extra = 2; low = 0xa0; }
        else if (lead == 0xed)                  { extra = 2; high = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef)  { extra = 2; }
        else if (lead == 0xf0)                  { extra = 3; low = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3)  { extra = 3; }
        else if (lead == 0xf4)                  { extra = 3; high = 0x8f; }
        else                                    { return { 1, false }; }

        for (int i = 1; i <= extra; ++i)
        {
            if (end - p <= i || p[i] < low || p[i] > high)
                return { i, false };
            low = 0x80;
            high = 0xbf;
        }
        return { extra + 1, true };
    }

    bool isValidUtf8 (const unsigned char* p, const unsigned char* end) noexcept
    {
        while (p < end)
        {
            const auto step = stepOverUtf8 (p, end);
            if (! step.wellFormed)
                return false;
            p += step.length;
        }
        return true;
    }

    void appendUtf8 (std::string& out, juce::uint32 c)
    {
        if (c < 0x80)
        {
            out.push_back ((char) c);
        }
        else if (c < 0x800)
        {
            out.push_back ((char) (0xc0 | (c >> 6)));
            out.push_back ((char) (0x80 | (c & 0x3f)));
        }
        else if (c < 0x10000)
        {
            out.push_back ((char) (0xe0 | (c >> 12)));
            out.push_back ((char) (0x80 | ((c >> 6) & 0x3f)));
            out.push_back ((char) (0x80 | (c & 0x3f)));
        }
        else
        {
            out.push_back ((char) (0xf0 | (c >> 18)));
            out.push_back ((char) (0x80 | ((c >> 12) & 0x3f)));
            out.push_back ((char) (0x80 | ((c >> 6) & 0x3f)));
            out.push_back ((char) (0x80 | (c & 0x3f)));
        }
    }

    bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

    // Names as the framework writes and reads them: ASCII letters, digits, '_', ':', '-', '.',
    // and any character beyond ASCII.
    bool isNameChar (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit (c)
               || c == '_' || c == ':' || c == '-' || c == '.' || (unsigned char) c >= 0x80;
    }

    juce::String stringOf (const char* begin, const char* end)
    {
        return juce::String::fromUTF8 (begin, (int) (end - begin));
    }

    /** One pass over a checked UTF-8 text: every loop moves forward, nesting is counted rather
        than recursed into, and only the root and its children are kept. */
    class DocumentReader
    {
    public:
        DocumentReader (const char* begin, const char* endOfText) noexcept : p (begin), end (endOfText) {}

        std::optional<StateDocument> read()
        {
            StateDocument document;

            skipSpaces();
            if (startsWith ("<?xml") && end - p > 5 && (isSpace (p[5]) || p[5] == '?'))
            {
                const char* close = find ("?>");
                if (close == nullptr)
                    return {};
                p = close + 2;
                skipSpaces();
            }

            struct OpenElement { const char* name; size_t length; };
            OpenElement open[maxStateDepth];
            int depth = 0;

            if (p == end || *p != '<')
                return {};
            {
                ElementStart start;
                if (! readElementStart (&document.root, start))
                    return {};
                if (! start.isEmpty)
                    open[depth++] = { start.name, start.nameLength };
            }

            while (depth > 0)
            {
                if (p == end)
                    return {};

                if (*p == '&')
                {
                    if (! readReference (nullptr))
                        return {};
                    continue;
                }

                if (*p != '<')
                {
                    ++p;   // text between elements is dropped
                    continue;
                }

                if (end - p > 1 && p[1] == '/')
                {
                    p += 2;
                    const char* nameStart = p;
                    if (! skipName())
                        return {};
                    const auto& expected = open[depth - 1];
                    if ((size_t) (p - nameStart) != expected.length || std::memcmp (nameStart, expected.name, expected.length) != 0)
                        return {};
                    skipSpaces();
                    if (p == end || *p != '>')
                        return {};
                    ++p;
                    --depth;
                    continue;
                }

                if (depth >= maxStateDepth)
                    return {};

                StateElement* kept = nullptr;
                if (depth == 1)
                    kept = &document.children.emplace_back();

                ElementStart start;
                if (! readElementStart (kept, start))
                    return {};
                if (! start.isEmpty)
                    open[depth++] = { start.name, start.nameLength };
            }

            skipSpaces();
            if (p != end)
                return {};
            return document;
        }

    private:
        struct ElementStart
        {
            const char* name = nullptr;
            size_t nameLength = 0;
            bool isEmpty = false;
        };

        bool startsWith (const char* s) const noexcept
        {
            const size_t n = std::strlen (s);
            return (size_t) (end - p) >= n && std::memcmp (p, s, n) == 0;
        }

        const char* find (const char* s) const noexcept
        {
            const size_t n = std::strlen (s);
            for (const char* q = p; (size_t) (end - q) >= n; ++q)
                if (std::memcmp (q, s, n) == 0)
                    return q;
            return nullptr;
        }

        void skipSpaces() noexcept
        {
            while (p < end && isSpace (*p))
                ++p;
        }

        bool skipName() noexcept
        {
            const char* start = p;
            while (p < end && isNameChar (*p))
                ++p;
            return p != start;
        }

        /** From "<" to the end of the start tag ("/>" or ">"). A start tag that is kept stores its
            name and attributes; the others are only checked. Element names other than the root's
            are not XML-checked beyond their characters: they only have to match their end tags. */
        bool readElementStart (StateElement* kept, ElementStart& start)
        {
            ++p;
            start.name = p;
            if (! skipName())
                return false;
            start.nameLength = (size_t) (p - start.name);
            if (kept != nullptr)
                kept->name = stringOf (start.name, p);

            std::string value;
            for (;;)
            {
                skipSpaces();
                if (p == end)
                    return false;

                if (*p == '/')
                {
                    if (end - p < 2 || p[1] != '>')
                        return false;
                    p += 2;
                    start.isEmpty = true;
                    return true;
                }

                if (*p == '>')
                {
                    ++p;
                    start.isEmpty = false;
                    return true;
                }

                const char* attributeName = p;
                if (! skipName())
                    return false;
                const char* attributeNameEnd = p;

                skipSpaces();
                if (p == end || *p != '=')
                    return false;
                ++p;
                skipSpaces();

                value.clear();
                if (! readQuoted (kept != nullptr ? &value : nullptr))
                    return false;
                if (kept != nullptr)
                    kept->attributes.emplace_back (stringOf (attributeName, attributeNameEnd),
                                                   stringOf (value.data(), value.data() + value.size()));
            }
        }

        bool readQuoted (std::string* out)
        {
            if (p == end || (*p != '"' && *p != '\''))
                return false;
            const char quote = *p++;

            for (;;)
            {
                if (p == end || *p == '<')
                    return false;
                if (*p == quote)
                {
                    ++p;
                    return true;
                }
                if (*p == '&')
                {
                    if (! readReference (out))
                        return false;
                    continue;
                }

                const char* run = p;
                while (p < end && *p != quote && *p != '<' && *p != '&')
                    ++p;
                if (out != nullptr)
                    out->append (run, p);
            }
        }

        /** From "&" to ";": the five named references and numeric ones of the values that the
            framework's writer makes. */
        bool readReference (std::string* out)
        {
            ++p;
            static const struct { const char* name; char character; } named[] = {
                { "amp;", '&' }, { "lt;", '<' }, { "gt;", '>' }, { "quot;", '"' }, { "apos;", '\'' }
            };
            for (const auto& n : named)
            {
                if (startsWith (n.name))
                {
                    p += std::strlen (n.name);
                    if (out != nullptr)
                        out->push_back (n.character);
                    return true;
                }
            }

            if (p == end || *p != '#')
                return false;
            ++p;

            const bool hex = p < end && (*p == 'x' || *p == 'X');
            if (hex)
                ++p;

            juce::uint32 codePoint = 0;
            int digits = 0;
            for (; p < end && *p != ';'; ++p)
            {
                const int value = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p)
                                      : (isDigit (*p) ? *p - '0' : -1);
                if (value < 0 || ++digits > (hex ? maxHexReferenceDigits : maxDecimalReferenceDigits))
                    return false;
                codePoint = codePoint * (hex ? 16u : 10u) + (juce::uint32) value;
            }
            if (p == end || digits == 0 || codePoint == 0 || codePoint > (hex ? largestCodePoint : largestLenientValue))
                return false;
            ++p;

            // Earlier builds stored such values when a text held bytes that are not UTF-8 (pasted
            // from a clipboard, say): the state still loads, with U+FFFD in their place.
            if (codePoint > largestCodePoint || isSurrogate (codePoint))
                codePoint = replacementCharacter;

            if (out != nullptr)
                appendUtf8 (*out, codePoint);
            return true;
        }

        const char* p;
        const char* const end;
    };
}

const juce::String* StateElement::attribute (juce::StringRef attributeName) const
{
    for (const auto& [key, value] : attributes)
        if (key == attributeName)
            return &value;
    return nullptr;
}

std::optional<StateDocument> readStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != blockMagic)
        return {};

    // The length field is read as the framework reads it: a signed count, cut to the block.
    const auto claimed = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (claimed <= 0)
        return {};

    const char* text = bytes + headerBytes;
    size_t length = (size_t) std::min (claimed, sizeInBytes - headerBytes);

    // The text ends at its terminating zero; what follows belongs to whoever stored the block.
    if (const void* zero = std::memchr (text, 0, length))
        length = (size_t) (static_cast<const char*> (zero) - text);

    if (length == 0 || length > (size_t) maxStateXmlBytes)
        return {};

    const auto* unsignedText = reinterpret_cast<const unsigned char*> (text);
    if (! isValidUtf8 (unsignedText, unsignedText + length))
        return {};

    return DocumentReader (text, text + length).read();
}

std::optional<double> readStateNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    const size_t length = trimmed.getNumBytesAsUTF8();
    if (length == 0 || length > (size_t) maxStateNumberLength)
        return {};

    const char* p = trimmed.toRawUTF8();
    const char* const end = p + length;

    // The sign, then digits with at most one point, then an optional exponent; nothing else.
    const char* number = p;
    if (*p == '+')
        number = ++p;
    else if (*p == '-')
        ++p;

    int mantissaDigits = 0;
    for (; p < end && isDigit (*p); ++p)
        ++mantissaDigits;
    if (p < end && *p == '.')
        for (++p; p < end && isDigit (*p); ++p)
            ++mantissaDigits;
    if (mantissaDigits == 0)
        return {};

    if (p < end && (*p == 'e' || *p == 'E'))
    {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        int exponentDigits = 0;
        for (; p < end && isDigit (*p); ++p)
            ++exponentDigits;
        if (exponentDigits == 0)
            return {};
    }
    if (p != end)
        return {};

    // Exactly rounded and locale-free; a value beyond the double range is an error, not infinity.
    double value = 0.0;
    const auto [stop, error] = std::from_chars (number, end, value);
    if (error != std::errc() || stop != end || ! std::isfinite (value))
        return {};
    return value;
}

juce::String validText (const juce::String& text)
{
    const auto* begin = reinterpret_cast<const unsigned char*> (text.toRawUTF8());
    const auto* end = begin + std::strlen (text.toRawUTF8());   // the framework's byte count decodes leniently
    if (isValidUtf8 (begin, end))
        return text;

    std::string mended;
    for (const auto* p = begin; p < end;)
    {
        const auto step = stepOverUtf8 (p, end);
        if (step.wellFormed)
            mended.append (reinterpret_cast<const char*> (p), (size_t) step.length);
        else
            appendUtf8 (mended, replacementCharacter);
        p += step.length;
    }
    return juce::String::fromUTF8 (mended.data(), (int) mended.size());
}
