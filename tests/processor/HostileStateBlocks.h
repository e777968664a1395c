#pragma once

// State blocks that once made the framework's XML reader hang, read past the block or overflow
// the stack, found by fuzzing; each is the framework's 8-byte header and its text. Shared by
// the processor's state tests and the VST3 host test, so header-only and framework-only.

#include <juce_core/juce_core.h>

namespace hostile
{
    struct HexBlock
    {
        const char* what;
        const char* hex;
    };

    inline const HexBlock hexBlocks[] = {
        { "a processing instruction inside an element (the reader never returned)",
          "564332210e0000003c613e3c3f783f3e623c2f613e00" },
        { "bytes that are not UTF-8 inside an attribute (the reader never returned)",
          "564332210d0000003c6120623d2278a3a6222f3e00" },
        { "a processing instruction inside a real state element (the reader never returned)",
          "56433221270000003c524f53545645524b20746578743d2268656a223e3c3f783f3e623c2f524f53545645524b3e00" },
        { "a cut UTF-8 sequence after text (the reader read past the block)", "56433221060000003c613e78e200" },
        { "a cut UTF-8 sequence after a tag (the reader read past the block)", "56433221050000003c613ec200" },
    };

    inline juce::MemoryBlock fromHex (const char* hex)
    {
        juce::MemoryBlock block;
        block.loadFromHexString (hex);
        return block;
    }

    /** The framework's header followed by the text (and its terminating zero). */
    inline juce::MemoryBlock wrapped (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out << text;
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    /** "<a>" nested 26 562 times: an 80 KB block that overflowed an 8 MB stack (1 625 levels
        were enough on a 512 KB thread stack). */
    inline juce::MemoryBlock deepBlock()
    {
        return wrapped (juce::String::repeatedString ("<a>", 26562));
    }

    /** A 1 MB state whose "text" attribute is never closed, full of character references:
        it took the framework's reader minutes to refuse. */
    inline juce::MemoryBlock truncatedLongText()
    {
        return wrapped ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <ROSTVERK group=\"ROBOT\" preset=\"0\" text=\""
                        + juce::String::repeatedString ("&#229;", 1024 * 1024 / 6));
    }
}
