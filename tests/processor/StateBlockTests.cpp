/*
 * Tests the reader of saved processor state. readStateBlock takes the binary block that
 * juce::AudioProcessor::copyXmlToBinary makes and yields a StateDocument with the root element and
 * its direct children, each holding a name and ordered attributes, or nothing when the input
 * breaks a rule. The helpers build blocks either with the framework's writer or from raw text
 * through hostile::wrapped, and compare what was read with what was written, attribute by
 * attribute. Further tests cover the length field and terminating zero, refused markup, strict
 * UTF-8, depth and size limits, readStateNumber, and validText, which turns each part that is not
 * UTF-8 into U+FFFD.
 */
#include <gtest/gtest.h>

#include "processor/StateBlock.h"
#include "tests/processor/HostileStateBlocks.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    // Uses the framework's own writer, so the tests read the same layout and escaping that a host
    // would hand back.
    juce::MemoryBlock blockOf (const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    }

    std::optional<StateDocument> read (const juce::MemoryBlock& block)
    {
        // The size is narrowed to int because readStateBlock takes an int; every block built here
        // is small.
        return readStateBlock (block.getData(), (int) block.getSize());
    }

    std::optional<StateDocument> readText (const juce::String& text)
    {
        // Wraps raw text in the block layout: a length field at byte 4 and a terminating zero,
        // which later tests overwrite and rely on. Markup that the framework's writer would never
        // produce can still reach the reader this way.
        return read (hostile::wrapped (text));
    }

    // Attributes must match in count and in the same order. The ASSERT on the count ends the
    // helper before the loop could index past the end of read.attributes.
    void expectSameElement (const StateElement& read, const juce::XmlElement& written)
    {
        EXPECT_EQ (read.name, written.getTagName());
        ASSERT_EQ ((int) read.attributes.size(), written.getNumAttributes()) << written.getTagName();
        for (int i = 0; i < written.getNumAttributes(); ++i)
        {
            EXPECT_EQ (read.attributes[(size_t) i].first, written.getAttributeName (i));
            EXPECT_EQ (read.attributes[(size_t) i].second, written.getAttributeValue (i)) << written.getAttributeName (i);
        }
    }

    /** A document that uses everything the framework's writer produces: escaped and referenced
        characters of every kind, children with and without content, deeper elements, text. */
    std::unique_ptr<juce::XmlElement> richDocument()
    {
        auto root = std::make_unique<juce::XmlElement> ("ROSTVERK");
        root->setAttribute ("group", juce::String::fromUTF8 ("KÖR"));
        root->setAttribute ("preset", -1);
        // The text holds the five XML signs, tab, newline, carriage return, a four-byte character
        // and a three-byte character, so every escaping path of the writer is taken.
        juce::String text = juce::String::fromUTF8 ("Åska <&> \"citat\" 'apostrof' tab\there\nrad\rretur ~*-?! \xf0\x9f\x98\x80 \xe2\x82\xac");
        // Character 1 and U+10FFFF, the lowest control character and the highest code point, are
        // added separately because fromUTF8 is not used for them.
        text << juce::String::charToString (1) << juce::String::charToString (0x10ffff);
        root->setAttribute ("text", text);

        for (int i = 0; i < 3; ++i)
        {
            auto* param = root->createNewChildElement ("PARAM");
            param->setAttribute ("id", "p" + juce::String (i));
            param->setAttribute ("value", 0.1 * i);
        }
        auto* extra = root->createNewChildElement ("EXTRA");
        extra->setAttribute ("x", "1");
        // DEEPER and DEEPEST lie below a child. Only names and attributes of direct children are
        // compared, so the reader must get past grandchildren and text and still return EXTRA with
        // its one attribute.
        extra->createNewChildElement ("DEEPER")->createNewChildElement ("DEEPEST")->addTextElement ("text & more");
        extra->addTextElement ("between");
        // EMPTY has no attributes, which checks that a zero attribute count is read correctly.
        root->createNewChildElement ("EMPTY");
        return root;
    }
}

TEST (StateReader, ReadsWhatTheFrameworkWritesWithItsTrailer)
{
    const auto written = richDocument();
    auto block = blockOf (*written);

    // The same block is read twice: first as written, then with bytes appended. The second read
    // shows that the reader stops where the length field says and not at the end of the block.
    for (const bool withTrailer : { false, true })
    {
        if (withTrailer)
        {
            // The VST3 wrapper stores its private data after the block.
            const char trailer[] = "\0\0\0\0\0\0\0\0<private data>\x07\0\0\0\0\0\0\0JUCEPrivateData";
            // sizeof counts the literal's final zero. The embedded zeros mean the trailer must be
            // appended by size and not as a C string.
            block.append (trailer, sizeof (trailer));
        }

        const auto document = read (block);
        ASSERT_TRUE (document.has_value()) << "trailer " << withTrailer;
        expectSameElement (document->root, *written);
        ASSERT_EQ ((int) document->children.size(), written->getNumChildElements());
        for (int i = 0; i < written->getNumChildElements(); ++i)
            expectSameElement (document->children[(size_t) i], *written->getChildElement (i));
    }
}

TEST (StateReader, TakesTheFrameworksLengthAndStopsAtTheTerminatingZero)
{
    const juce::String text ("<A x=\"1\"/>");
    // Overwrites the four bytes after the header with the claimed length. swapIfBigEndian keeps
    // the field little-endian on any host.
    auto withClaimedLength = [] (juce::MemoryBlock block, juce::uint32 length)
    {
        const auto field = juce::ByteOrder::swapIfBigEndian (length);
        block.copyFrom (&field, 4, sizeof (field));
        return block;
    };

    // The claimed length is 10, the length of "<A x=\"1\"/>", so "<B/>" lies beyond it. The reader
    // sees one root, where a second root would otherwise be refused.
    const auto cut = read (withClaimedLength (hostile::wrapped (text + "<B/>"), (juce::uint32) text.length()));
    ASSERT_TRUE (cut.has_value()) << "the length field ends the text before the second element";
    EXPECT_EQ (cut->root.name, "A");

    // 100000 exceeds the block, and the read still succeeds, so the length is clipped to the bytes
    // actually there.
    EXPECT_TRUE (read (withClaimedLength (hostile::wrapped (text), 100000)).has_value()) << "a length beyond the block is cut to the block";
    // 0x80000000 taken as a signed 32-bit length is negative and is refused rather than clipped.
    EXPECT_FALSE (read (withClaimedLength (hostile::wrapped (text), 0x80000000u)).has_value()) << "a negative length";
    EXPECT_FALSE (read (withClaimedLength (hostile::wrapped (text), 0)).has_value()) << "no length";
    auto afterZero = hostile::wrapped (text);
    afterZero.append ("<B/>", 4);
    // The length is 10 + 5 = 15, which covers the zero and all of "<B/>". The text still ends at
    // the zero, so no child and no second root is seen.
    const auto stopped = read (withClaimedLength (afterZero, (juce::uint32) text.length() + 5));
    ASSERT_TRUE (stopped.has_value()) << "the text ends at its zero, whatever the length field says";
    EXPECT_TRUE (stopped->children.empty());
}

TEST (StateReader, RefusesWhatIsNotOneWholeDocumentWithinTheLimits)
{
    struct Case { const char* what; juce::String text; };
    const Case cases[] = {
        { "nothing", "" },
        { "only spaces", "   " },
        { "only the declaration", "<?xml version=\"1.0\"?>" },
        { "a processing instruction after the declaration", "<?xml version=\"1.0\"?><?x y?><A/>" },
        { "a processing instruction inside an element", "<A><?x?></A>" },
        { "a second declaration", "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><A/>" },
        { "an unclosed declaration", "<?xml version=\"1.0\" <A/>" },
        { "a DOCTYPE", "<!DOCTYPE A [<!ENTITY e \"x\">]><A/>" },
        { "a comment", "<A><!-- c --></A>" },
        { "a CDATA section", "<A><![CDATA[x]]></A>" },
        { "an end tag of another element", "<A><B></A></B>" },
        { "an end tag that is longer", "<A></AB>" },
        { "an element left open", "<A><B/>" },
        { "an end tag left open", "<A></A" },
        { "a start tag left open", "<A x=\"1\"" },
        { "a quote left open", "<A x=\"1/>" },
        { "an attribute without a value", "<A x/>" },
        { "an attribute without quotes", "<A x=1/>" },
        { "a '<' inside an attribute", "<A x=\"<\"/>" },
        { "a second root", "<A/><B/>" },
        { "text after the root", "<A/>x" },
        { "text before the root", "x<A/>" },
        { "an unknown named reference", "<A x=\"&nbsp;\"/>" },
        { "a reference without its semicolon", "<A x=\"&amp\"/>" },
        { "a reference to character 0", "<A x=\"&#0;\"/>" },
        { "a hexadecimal reference beyond Unicode, which the framework never writes", "<A x=\"&#x110000;\"/>" },
        { "a decimal reference beyond what the framework's writer makes", "<A x=\"&#4194304;\"/>" },
        { "a reference with too many digits", "<A x=\"&#00000065;\"/>" },
        { "a reference with no digits", "<A x=\"&#;\"/>" },
        { "a reference with a letter", "<A x=\"&#6a;\"/>" },
        { "a bad reference in text", "<A>&bogus;</A>" },
        { "a tag without a name", "< A/>" },
    };
    // Each case holds a single fault, so a failure names its cause through c.what.
    for (const auto& c : cases)
        EXPECT_FALSE (readText (c.text).has_value()) << c.what;

    // These blocks are passed whole to the reader, header included, so they test the binary layout
    // as well as the text.
    for (const auto& block : hostile::hexBlocks)
        EXPECT_FALSE (read (hostile::fromHex (block.hex)).has_value()) << block.what;
    EXPECT_FALSE (read (hostile::deepBlock()).has_value()) << "the deep block";
    EXPECT_FALSE (read (hostile::truncatedLongText()).has_value()) << "the truncated long text";
}

TEST (StateReader, AcceptsOnlyStrictUtf8)
{
    struct Case { const char* what; const char* bytes; bool valid; };
    const Case cases[] = {
        { "two, three and four bytes", "\xc3\xa5\xe2\x82\xac\xf0\x9f\x98\x80", true },
        { "the last code point", "\xf4\x8f\xbf\xbf", true },
        { "an overlong zero", "\xc0\x80", false },
        { "an overlong slash", "\xe0\x80\xaf", false },
        { "a surrogate", "\xed\xa0\x80", false },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", false },
        { "a lone continuation byte", "\x80", false },
        { "a lead byte followed by ASCII", "\xc3" "a", false },
        { "a five-byte lead", "\xf8\x88\x80\x80\x80", false },
    };
    for (const auto& c : cases)
    {
        juce::MemoryOutputStream text;
        text << "<A x=\"";
        text.write (c.bytes, std::strlen (c.bytes));
        text << "\"/>";

        // Built by hand as "VC2!", the length, the text and a zero. Invalid bytes therefore reach
        // the reader raw instead of as the references that the framework's writer would make of
        // them.
        juce::MemoryOutputStream block;
        block.write ("VC2!", 4);
        // The length counts the text only and not the zero byte written after it.
        block.writeInt ((int) text.getDataSize());
        block.write (text.getData(), text.getDataSize());
        block.writeByte (0);
        EXPECT_EQ (readStateBlock (block.getData(), (int) block.getDataSize()).has_value(), c.valid) << c.what;
    }
}

TEST (StateReader, NestingAndSizeLimits)
{
    auto nested = [] (int depth)
    {
        // Depth n gives n nested elements with the root counted. maxStateDepth is accepted and one
        // more is refused, so the limit is inclusive and counts the root.
        return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
    };
    EXPECT_TRUE (readText (nested (maxStateDepth)).has_value());
    EXPECT_FALSE (readText (nested (maxStateDepth + 1)).has_value());

    const juce::String opening ("<A x=\""), closing ("\"/>");
    // room is the attribute length at which the whole text is exactly maxStateXmlBytes long; the
    // 6-character opening and 3-character closing leave maxStateXmlBytes - 9. "y" is one byte, so
    // characters and bytes agree.
    const int room = maxStateXmlBytes - opening.length() - closing.length();
    EXPECT_TRUE (readText (opening + juce::String::repeatedString ("y", room) + closing).has_value());
    EXPECT_FALSE (readText (opening + juce::String::repeatedString ("y", room + 1) + closing).has_value());
}

TEST (StateReader, NumbersAreWholeFiniteDecimalNumbers)
{
    struct Case { const char* text; std::optional<double> value; };
    const Case cases[] = {
        { "0", 0.0 }, { "-12", -12.0 }, { "0.8500000238418579", 0.8500000238418579 }, { " 0.5 ", 0.5 },
        { "1.234567890123457e-6", 1.234567890123457e-6 }, { "1e30", 1e30 }, { "+3", 3.0 }, { "5.", 5.0 },
        { ".5", 0.5 }, { "-0.0", 0.0 }, { "1E3", 1000.0 },
        { "", std::nullopt }, { " ", std::nullopt }, { "abc", std::nullopt }, { "0.2x", std::nullopt },
        { "nan", std::nullopt }, { "inf", std::nullopt }, { "-inf", std::nullopt }, { "infinity", std::nullopt },
        { "1e999", std::nullopt }, { "-1e999", std::nullopt }, { "6e4294967297", std::nullopt },
        { "--1", std::nullopt }, { "+-1", std::nullopt }, { "1e", std::nullopt }, { "e5", std::nullopt },
        { ".", std::nullopt }, { "1,5", std::nullopt }, { "0x10", std::nullopt }, { "1 2", std::nullopt },
    };
    // Accepted: surrounding spaces, a leading sign, a point with digits on one side only, and
    // either case of exponent. Refused: empty input, non-finite words, overflow such as 1e999,
    // doubled signs, a bare exponent, a comma, hex and inner spaces. The exponent 4294967297 is
    // 2^32 + 1, so a 32-bit wrap would turn it into 6e1 = 60. "-0.0" compares equal to 0.0, so the
    // sign of zero is not checked.
    for (const auto& c : cases)
        EXPECT_EQ (readStateNumber (c.text), c.value) << "\"" << c.text << "\"";

    // longest is exactly maxStateNumberLength characters, "0." followed by the rest in ones. One
    // more character is refused.
    const auto longest = "0." + juce::String::repeatedString ("1", maxStateNumberLength - 2);
    EXPECT_TRUE (readStateNumber (longest).has_value());
    EXPECT_FALSE (readStateNumber (longest + "1").has_value());
}

namespace
{
    // toStdString gives the UTF-8 bytes, so every comparison in these tests is byte for byte.
    std::string bytesOf (const juce::String& text) { return text.toStdString(); }

    // A text counts as valid when validText leaves its bytes unchanged.
    bool isValid (const juce::String& text) { return bytesOf (validText (text)) == bytesOf (text); }

    // Failure messages print bytes as hex because the invalid texts print poorly.
    juce::String hexOf (const juce::String& text)
    {
        const auto bytes = bytesOf (text);
        return juce::String::toHexString (bytes.data(), (int) bytes.size());
    }
}

// The framework's writer stores every character beyond ASCII as a decimal reference to the value
// that its lenient decoding gives; bytes that are not UTF-8 give surrogates and values up to
// 0x3fffff. Earlier builds stored texts so.
TEST (StateReader, ReadsReferencesToWhatNoTextMayHoldAsTheReplacementCharacter)
{
    struct Case { const char* what; const char* reference; const char* read; };
    const Case cases[] = {
        { "the value of the bytes fb b2 90 a9", "&#3089449;", "\xef\xbf\xbd" },
        { "the first value beyond U+10FFFF", "&#1114112;", "\xef\xbf\xbd" },
        { "the largest value the framework decodes", "&#4194303;", "\xef\xbf\xbd" },
        { "the first surrogate", "&#55296;", "\xef\xbf\xbd" },
        { "the last surrogate", "&#57343;", "\xef\xbf\xbd" },
        { "a surrogate in hexadecimal", "&#xDC00;", "\xef\xbf\xbd" },
        { "the character before the surrogates", "&#55295;", "\xed\x9f\xbf" },
        { "the character after the surrogates", "&#57344;", "\xee\x80\x80" },
        { "U+FFFE", "&#65534;", "\xef\xbf\xbe" },
        { "U+FFFF", "&#65535;", "\xef\xbf\xbf" },
        { "the last code point", "&#1114111;", "\xf4\x8f\xbf\xbf" },
        { "a control character", "&#1;", "\x01" },
    };
    for (const auto& c : cases)
    {
        // The reference sits between "a" and "z", so the expected bytes also show that nothing
        // around it is lost or merged.
        const auto document = readText (juce::String ("<A x=\"a") + c.reference + "z\"/>");
        ASSERT_TRUE (document.has_value()) << c.what;
        // Surrogates and values beyond U+10FFFF become U+FFFD, while U+FFFE, U+FFFF, character 1
        // and the code points on either side of the surrogates are kept as themselves.
        EXPECT_EQ (bytesOf (*document->root.attribute ("x")), std::string ("a") + c.read + "z") << c.what;
    }
}

// Whatever bytes a text holds, the reader takes what the framework's writer makes of them, and
// a text that validText has mended comes back byte for byte.
TEST (StateReader, TakesBackWhateverTheFrameworkWritesOfAnyText)
{
    std::vector<juce::String> texts;
    const unsigned char continuations[] = { 0x80, 0x9f, 0xa0, 0xbf };
    // Each lead byte from 0x80 to 0xff is followed by 0 to 4 copies of one continuation byte,
    // which gives 128 × 5 × 4 = 2560 texts. 0x9f/0xa0 and 0x80/0xbf are the edges of the
    // second-byte ranges that differ between lead bytes such as e0, ed, f0 and f4.
    for (int lead = 0x80; lead <= 0xff; ++lead)
    {
        for (int extra = 0; extra <= 4; ++extra)
        {
            for (const auto continuation : continuations)
            {
                std::string bytes ("a");
                bytes.push_back ((char) lead);
                bytes.append ((size_t) extra, (char) continuation);
                bytes.push_back ('z');
                texts.push_back (juce::String::fromUTF8 (bytes.data(), (int) bytes.size()));
            }
        }
    }
    // charToString with surrogates, values beyond U+10FFFF and negative values gives bytes that
    // are not UTF-8.
    for (const juce::juce_wchar c : { 0x1, 0x1f, 0x7f, 0x80, 0xd7ff, 0xd800, 0xdbff, 0xdc00, 0xdfff, 0xfffe, 0xffff,
                                      0x10ffff, 0x110000, 0x3fffff, 0x400000, 0x7fffffff, -1 })
        texts.push_back ("a" + juce::String::charToString (c) + "z");

    for (const auto& text : texts)
    {
        // Each text is written raw and after validText. What is read must always be valid, and a
        // valid text must come back unchanged.
        for (const auto& written : { text, validText (text) })
        {
            juce::XmlElement xml ("A");
            xml.setAttribute ("x", written);
            const auto document = read (blockOf (xml));
            ASSERT_TRUE (document.has_value()) << hexOf (written);
            const auto& value = *document->root.attribute ("x");
            EXPECT_TRUE (isValid (value)) << hexOf (written);
            if (isValid (written))
            {
                EXPECT_EQ (bytesOf (value), bytesOf (written)) << hexOf (written);
            }
        }
    }
}

TEST (StateText, EachPartThatIsNotUtf8BecomesOneReplacementCharacter)
{
    struct Case { const char* what; std::string bytes; std::string mended; };
    const std::string fffd ("\xef\xbf\xbd");
    const Case cases[] = {
        { "nothing", "", "" },
        { "ASCII with the XML signs", "ja <&> \"'", "ja <&> \"'" },
        { "two, three and four bytes", "\xc3\xa5\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa5\xe2\x82\xac\xf0\x9f\x98\x80" },
        { "control characters", "\x01\t\n\x7f\xc2\x80", "\x01\t\n\x7f\xc2\x80" },
        { "U+FFFE, U+FFFF and the last code point", "\xef\xbf\xbe\xef\xbf\xbf\xf4\x8f\xbf\xbf", "\xef\xbf\xbe\xef\xbf\xbf\xf4\x8f\xbf\xbf" },
        { "a lead byte beyond U+10FFFF and its continuations", "x\xfb\xb2\x90\xa9" "9", "x" + fffd + fffd + fffd + fffd + "9" },
        { "U+110000", "\xf4\x90\x80\x80", fffd + fffd + fffd + fffd },
        { "a stray continuation byte", "a\x80" "b", "a" + fffd + "b" },
        { "a sequence cut by the end", "ja\xe2\x82", "ja" + fffd },
        { "a sequence cut by ASCII", "\xf0\x9f\x98" "a", fffd + "a" },
        { "a surrogate", "\xed\xa0\x80", fffd + fffd + fffd },
        { "an overlong letter", "\xc1\x81", fffd + fffd },
        { "an overlong slash", "\xe0\x80\xaf", fffd + fffd + fffd },
        { "a five-byte form", "\xf8\x88\x80\x80\x80", fffd + fffd + fffd + fffd + fffd },
        { "bytes fe and ff", "\xfe\xff", fffd + fffd },
    };
    for (const auto& c : cases)
    {
        // fromUTF8 keeps the bytes as given, so any change comes from validText alone.
        const auto text = juce::String::fromUTF8 (c.bytes.data(), (int) c.bytes.size());
        ASSERT_EQ (bytesOf (text), c.bytes) << c.what << ": the framework keeps the bytes as they are";
        // A truncated prefix counts as one part, as in "ja\xe2\x82" → "ja" + one U+FFFD. Bytes
        // that can start no valid sequence count one each, so fb with three continuations gives
        // four U+FFFD.
        EXPECT_EQ (bytesOf (validText (text)), c.mended) << c.what;
    }
}
