#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

// The reader of state blocks. A block comes from a host's project, a settings or state file or
// the undo history: the framework's binary wrapping of one XML element, as
// juce::AudioProcessor::copyXmlToBinary writes it, possibly followed by other data (the VST3
// wrapper's private trailer). Host bytes never reach the framework's XML parser, which can hang,
// read past the block or recurse without bound on hostile input: this reader takes one pass over
// the bytes with fixed limits and keeps only what a state can hold.

/** Longest XML text taken: every character of the longest text a processor keeps (200 000
    characters) written as the longest character reference (10 bytes), with room to spare for the
    parameters. */
inline constexpr int maxStateXmlBytes = 2 * 1024 * 1024;

/** Deepest nesting of elements taken; a state has two levels (the root and its parameters). */
inline constexpr int maxStateDepth = 16;

/** Longest number text taken (after the spaces around it). */
inline constexpr int maxStateNumberLength = 64;

/** One element: its name and its attributes in document order. */
struct StateElement
{
    juce::String name;
    std::vector<std::pair<juce::String, juce::String>> attributes;

    /** The first attribute of that name, or null. */
    const juce::String* attribute (juce::StringRef attributeName) const;
};

/** The root element and its child elements in order; deeper elements are checked but not kept,
    and text between elements is dropped. */
struct StateDocument
{
    StateElement root;
    std::vector<StateElement> children;
};

/** The document of a state block, or nothing when the block is not one whole, well-formed
    document within the limits above: a wrong header, a text that is not valid UTF-8, a processing
    instruction, DOCTYPE, comment or CDATA section (only the XML declaration is allowed, at the
    start), an unknown or malformed character reference, an end tag that does not match, an
    unclosed quote or element, or anything but spaces after the root element. Every value read is
    valid UTF-8: a reference to a surrogate, or a decimal one beyond U+10FFFF up to the largest
    value that the framework's writer makes of bytes that are not UTF-8, is read as U+FFFD. */
std::optional<StateDocument> readStateBlock (const void* data, int sizeInBytes);

/** The text with every part that is not well-formed UTF-8 replaced by U+FFFD, one for each
    maximal subpart as Unicode recommends; a valid text comes back as it is. A juce::String keeps
    whatever bytes it was made of, and the framework's XML writer decodes them leniently: it
    stores surrogates and values beyond U+10FFFF that no reader should take as characters, and
    it ends the text at a stray continuation byte. A text mended so stores and reads back as it is. */
juce::String validText (const juce::String& text);

/** The whole text as one finite decimal number ("-12", "0.85", "1.5e-6"; spaces around it
    allowed), whatever the host's locale; nothing for anything else, "nan", "inf", a number
    beyond the double range and a text longer than maxStateNumberLength included. */
std::optional<double> readStateNumber (const juce::String& text);
