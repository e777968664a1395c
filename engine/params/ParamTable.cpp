/*
 * Holds the single table of parameter rows and turns it into the host's parameter layout and value
 * texts. A row's position in paramTable must match its ParamIndex name, because the index is the
 * parameter's identity. createParameterLayout walks the rows in order and builds one float, int,
 * choice or bool parameter per row. Float and int parameters get formatParameterValue as their
 * text function. That function picks its wording from the row's unit string first, and only then
 * from the type and range.
 */
#include "engine/params/ParamTable.h"

namespace
{
    // Each list is one entry longer than its row's max value below, since a choice parameter's
    // range comes from its list and not from min and max; a row's default must be a valid index
    // into its list.
    const char* const langChoices[] = { "Svenska", "English" };
    const char* const playChoices[] = { "Takt", "Fras", "Tangent" };
    const char* const rytmChoices[] = { "Rak", "Euklid", "Stamning", "Baklänges", "Slump", "Fråga/svar" };
    const char* const divChoices[] = { "1/8", "1/16", "1/8 T", "1/16 T", "1/32" };
    const char* const barsChoices[] = { "Fri", "1 takt", "2 takter", "4 takter", "8 takter" };
    const char* const melodyChoices[] = { "Rak", "Prat", "Arp upp", "Arp ner", "Studs", "Slump" };
    const char* const scaleChoices[] = { "Moll", "Dur", "Frygisk", "Dorisk", "Pentaton", "Harmonisk", "Kromatisk" };
    const char* const korChoices[] = { "Av", "Oktav", "Kvint", "Moll", "Dur", "Sus4", "Moll 7", "Kluster", "Oktaver", "Tangenter" };
    const char* const inputChoices[] = { "Text", "Mik / spår" };
    const char* const routeChoices[] = { "Direkt", "Vocoder" };
    const char* const sourceChoices[] = { "Surr", "Fyrkant", "Supersåg", "Brus", "Puls" };
    const char* const flfodivChoices[] = { "4 takter", "2 takter", "1 takt", "1/2", "1/4", "1/8", "1/16" };
    const char* const toneChoices[] = { "Av", "Megafon", "Telefon", "Radio", "Plåtrör" };
    const char* const ekodivChoices[] = { "1/16", "1/8", "1/8 punkt", "1/4", "1/4 punkt", "1/8 T", "1/4 T", "3/16" };

    // NO_CHOICES sets both choice pointers to null, so numChoices gives 0; CHOICES gives a list
    // array's begin and end, so numChoices is its element count. Both macros are undefined after
    // the table.
    #define NO_CHOICES nullptr, nullptr
    #define CHOICES(list) std::begin (list), std::end (list)

    //                      id          label          type          min    max    default skew   unit    choices
    const ParamDescriptor paramTable[numParams] = {
        { "lang",     "SPRÅK",      paramChoice, 0.0f,   1.0f,    0.0f,   0.0f,  "",     CHOICES (langChoices) },
        { "play",     "SPELA",      paramChoice, 0.0f,   2.0f,    0.0f,   0.0f,  "",     CHOICES (playChoices) },
        { "rytm",     "RYTM",       paramChoice, 0.0f,   5.0f,    0.0f,   0.0f,  "",     CHOICES (rytmChoices) },
        { "div",      "STEG",       paramChoice, 0.0f,   4.0f,    1.0f,   0.0f,  "",     CHOICES (divChoices) },
        { "hits",     "TRÄFFAR",    paramInt,    1.0f,   16.0f,   5.0f,   0.0f,  "",     NO_CHOICES },
        { "steps",    "AV",         paramInt,    2.0f,   16.0f,   8.0f,   0.0f,  "",     NO_CHOICES },
        { "bars",     "TAKTER",     paramChoice, 0.0f,   4.0f,    2.0f,   0.0f,  "",     CHOICES (barsChoices) },
        { "swing",    "SVÄNG",      paramFloat,  0.0f,   0.6f,    0.0f,   0.0f,  "",     NO_CHOICES },
        { "gate",     "LÄNGD",      paramFloat,  0.1f,   1.0f,    0.85f,  0.0f,  "",     NO_CHOICES },
        { "stammer",  "STAMNING",   paramFloat,  0.0f,   1.0f,    0.0f,   0.0f,  "",     NO_CHOICES },
        { "taltempo", "TALTEMPO",   paramFloat,  0.5f,   2.0f,    1.0f,   1.0f,  "x",    NO_CHOICES },
        { "root",     "GRUNDTON",   paramInt,    24.0f,  84.0f,   48.0f,  0.0f,  "note", NO_CHOICES },
        { "melody",   "MELODI",     paramChoice, 0.0f,   5.0f,    0.0f,   0.0f,  "",     CHOICES (melodyChoices) },
        { "scale",    "SKALA",      paramChoice, 0.0f,   6.0f,    0.0f,   0.0f,  "",     CHOICES (scaleChoices) },
        { "autotune", "AUTOTUNE",   paramFloat,  0.0f,   1.0f,    0.0f,   0.0f,  "",     NO_CHOICES },
        { "glide",    "GLID",       paramFloat,  0.002f, 0.5f,    0.03f,  0.06f, "s",    NO_CHOICES },
        { "vibrato",  "VIBRATO",    paramFloat,  0.0f,   1.0f,    0.0f,   0.0f,  "",     NO_CHOICES },
        { "oct",      "OKTAV",      paramInt,    -2.0f,  2.0f,    0.0f,   0.0f,  "",     NO_CHOICES },
        { "kor",      "KÖR",        paramChoice, 0.0f,   9.0f,    0.0f,   0.0f,  "",     CHOICES (korChoices) },
        { "kormix",   "KÖR-NIVÅ",   paramFloat,  0.0f,   1.0f,    0.6f,   0.0f,  "",     NO_CHOICES },
        { "spread",   "SVÄV",       paramFloat,  0.0f,   50.0f,   10.0f,  0.0f,  "c",    NO_CHOICES },
        { "input",    "INGÅNG",     paramChoice, 0.0f,   1.0f,    0.0f,   0.0f,  "",     CHOICES (inputChoices) },
        { "route",    "VÄG",        paramChoice, 0.0f,   1.0f,    0.0f,   0.0f,  "",     CHOICES (routeChoices) },
        { "source",   "KÄLLA",      paramChoice, 0.0f,   4.0f,    0.0f,   0.0f,  "",     CHOICES (sourceChoices) },
        { "formant",  "FORMANT",    paramFloat,  -12.0f, 12.0f,   0.0f,   0.0f,  "st",   NO_CHOICES },
        { "flfo",     "MUN-LFO",    paramFloat,  0.0f,   1.0f,    0.0f,   0.0f,  "",     NO_CHOICES },
        { "flfodiv",  "MUN-TAKT",   paramChoice, 0.0f,   6.0f,    4.0f,   0.0f,  "",     CHOICES (flfodivChoices) },
        { "breath",   "ANDNING",    paramFloat,  0.0f,   1.0f,    0.0f,   0.0f,  "",     NO_CHOICES },
        { "bright",   "LJUS",       paramFloat,  0.0f,   1.0f,    0.5f,   0.0f,  "",     NO_CHOICES },
        { "sharp",    "SKÄRPA",     paramFloat,  0.0f,   1.0f,    0.5f,   0.0f,  "",     NO_CHOICES },
        { "bands",    "BAND",       paramInt,    6.0f,   40.0f,   20.0f,  0.0f,  "",     NO_CHOICES },
        { "react",    "REAKTION",   paramFloat,  2.0f,   200.0f,  15.0f,  25.0f, "ms",   NO_CHOICES },
        { "bandrytm", "BAND-RYTM",  paramFloat,  0.0f,   1.0f,    0.0f,   0.0f,  "",     NO_CHOICES },
        { "bandhits", "BAND-TRÄFF", paramInt,    1.0f,   15.0f,   5.0f,   0.0f,  "",     NO_CHOICES },
        { "frys",     "FRYS",       paramBool,   0.0f,   1.0f,    0.0f,   0.0f,  "",     NO_CHOICES },
        { "sibilans", "SIBILANS",   paramFloat,  0.0f,   1.0f,    0.4f,   0.0f,  "",     NO_CHOICES },
        { "ring",     "RING",       paramFloat,  0.0f,   1.0f,    0.0f,   0.0f,  "",     NO_CHOICES },
        { "ringhz",   "RING-TON",   paramFloat,  10.0f,  1200.0f, 60.0f,  120.0f,"Hz",   NO_CHOICES },
        { "crush",    "KROSS",      paramFloat,  0.0f,   1.0f,    0.0f,   0.0f,  "",     NO_CHOICES },
        { "tone",     "LUR",        paramChoice, 0.0f,   4.0f,    0.0f,   0.0f,  "",     CHOICES (toneChoices) },
        { "tonemix",  "LUR-MÄNGD",  paramFloat,  0.0f,   1.0f,    0.7f,   0.0f,  "",     NO_CHOICES },
        { "korn",     "KORN",       paramFloat,  0.0f,   1.0f,    0.0f,   0.0f,  "",     NO_CHOICES },
        { "ekomix",   "EKO",        paramFloat,  0.0f,   1.0f,    0.0f,   0.0f,  "",     NO_CHOICES },
        { "ekodiv",   "EKO-TID",    paramChoice, 0.0f,   7.0f,    2.0f,   0.0f,  "",     CHOICES (ekodivChoices) },
        { "ekofb",    "EKO-ÅTER",   paramFloat,  0.0f,   0.7f,    0.35f,  0.0f,  "",     NO_CHOICES },
        { "rummix",   "RUM",        paramFloat,  0.0f,   1.0f,    0.15f,  0.0f,  "",     NO_CHOICES },
        { "rumsize",  "STORLEK",    paramFloat,  0.0f,   1.0f,    0.6f,   0.0f,  "",     NO_CHOICES },
        { "shimmer",  "SHIMMER",    paramFloat,  0.0f,   1.0f,    0.0f,   0.0f,  "",     NO_CHOICES },
        { "plat",     "PLÅT",       paramFloat,  0.0f,   1.0f,    0.0f,   0.0f,  "",     NO_CHOICES },
        { "width",    "BREDD",      paramFloat,  0.0f,   1.0f,    0.3f,   0.0f,  "",     NO_CHOICES },
        { "drive",    "DRIV",       paramFloat,  0.0f,   1.0f,    0.0f,   0.0f,  "",     NO_CHOICES },
        { "vol",      "VOLYM",      paramFloat,  -24.0f, 12.0f,   0.0f,   0.0f,  "dB",   NO_CHOICES },
    };

    #undef NO_CHOICES
    #undef CHOICES

    // Always exactly that many decimals: fixed (6.0, 1) gives 6.0.
    juce::String fixed (double v, int decimals) { return juce::String (v, decimals); }
    // Only a positive value gets a +; a negative number prints its own minus, and zero gets no
    // sign.
    juce::String signIfPositive (double v) { return v > 0.0 ? "+" : ""; }

    // A continuous range (interval 0) from min to max, linear unless the row has a skew centre.
    // setSkewForCentre then puts that value at half travel, so glide's 0.002 to 0.5 s range spends
    // half its travel below 0.06 s.
    juce::NormalisableRange<float> rangeFor (const ParamDescriptor& row)
    {
        juce::NormalisableRange<float> range (row.minValue, row.maxValue, 0.0f, 1.0f, false);
        if (row.skewCentre > 0.0f)
            range.setSkewForCentre (row.skewCentre);
        return range;
    }
}

// The static table itself, in ParamIndex order, valid for indices 0 to numParams - 1.
const ParamDescriptor* getParamDescriptors()
{
    return paramTable;
}

// Labels and choice texts hold letters such as Å and Ö, so they are decoded as UTF-8 rather than
// taken as ASCII.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

juce::String midiNoteName (int noteNumber)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // The double modulo keeps the name index in 0..11 even for a negative remainder; the octave is
    // noteNumber / 12 - 2, so GRUNDTON's default 48 gives C2.
    return juce::String (names[((noteNumber % 12) + 12) % 12]) + juce::String (noteNumber / 12 - 2);
}

juce::String formatParameterValue (const ParamDescriptor& row, float value)
{
    const juce::String unit (row.unit);
    const double v = value;

    // Hz text: 1200 gives 1.2 kHz; from 10 up to 1000 the float's own text is used; below 10 it
    // gets two decimals.
    if (unit == "Hz")
    {
        if (v >= 1000.0)
            return fixed (v / 1000.0, 1) + " kHz";
        return (v < 10.0 ? fixed (v, 2) : juce::String (value)) + " Hz";
    }
    // Seconds under 1 are shown as whole milliseconds, so glide's default 0.03 gives 30 ms and its
    // max 0.5 gives 500 ms.
    if (unit == "s")
        return v < 1.0 ? juce::String (roundHalfAway (v * 1000.0)) + " ms" : fixed (v, 2) + " s";
    if (unit == "ms")
        return juce::String (roundHalfAway (v)) + " ms";
    // dB and st keep one decimal with a sign when positive: 6 gives +6.0 dB, -3.5 gives -3.5 st; c
    // and ms round to whole numbers, x shows two decimals (1.00x).
    if (unit == "dB")
        return signIfPositive (v) + fixed (v, 1) + " dB";
    if (unit == "c")
        return juce::String (roundHalfAway (v)) + " c";
    if (unit == "st")
        return signIfPositive (v) + fixed (v, 1) + " st";
    if (unit == "x")
        return fixed (v, 2) + "x";
    // The value is rounded to a note number and named, so 60 gives C3.
    if (unit == "note")
        return midiNoteName (roundHalfAway (v));

    // With no known unit, an int row whose range goes below zero gets a leading +, so oct 1 gives
    // +1; other int rows print bare, so hits 5 gives 5.
    if (row.type == paramInt)
        return (row.minValue < 0.0f ? signIfPositive (v) : juce::String()) + juce::String (roundHalfAway (v));
    // A unitless float with a negative minimum is shown as its value times 100, signed: 0.25 gives
    // +25 %.
    if (row.minValue < 0.0f)
        return signIfPositive (v) + juce::String (roundHalfAway (v * 100.0)) + " %";

    // Any other float shows how far it sits through its range, not its value: gate 0.85 in 0.1..1
    // gives 0.75 / 0.9 = 0.833, so 83 %; ekofb 0.35 in 0..0.7 gives 50 %. Every row's max is above
    // its min, so the divisor is not zero.
    const double position = (v - row.minValue) / ((double) row.maxValue - row.minValue);
    return juce::String (roundHalfAway (position * 100.0)) + " %";
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Rows are added in table order, so the layout's parameter order follows ParamIndex.
    for (int i = 0; i < numParams; ++i)
    {
        const ParamDescriptor& row = paramTable[i];
        // The row id with version hint 1 is the host-visible identifier; the UTF-8 label becomes
        // the parameter name.
        const juce::ParameterID id (row.id, 1);
        const juce::String name = utf8 (row.label);

        switch (row.type)
        {
            case paramFloat:
                // The lambda captures a copy of the row, so it does not depend on the loop
                // variable; its second argument, the maximum text length, is ignored.
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    id, name, rangeFor (row), row.defaultValue,
                    juce::AudioParameterFloatAttributes().withStringFromValueFunction (
                        [row] (float value, int) { return formatParameterValue (row, value); })));
                break;

            case paramInt:
                // The float bounds and default are cast to int; every int row holds whole numbers,
                // so nothing is truncated.
                layout.add (std::make_unique<juce::AudioParameterInt> (
                    id, name, (int) row.minValue, (int) row.maxValue, (int) row.defaultValue,
                    juce::AudioParameterIntAttributes().withStringFromValueFunction (
                        [row] (int value, int) { return formatParameterValue (row, (float) value); })));
                break;

            case paramChoice:
            {
                // Choice parameters get no text function, so the host shows the list entry; the
                // default is taken as a list index.
                juce::StringArray choices;
                for (auto c = row.choicesBegin; c != row.choicesEnd; ++c)
                    choices.add (utf8 (*c));
                layout.add (std::make_unique<juce::AudioParameterChoice> (id, name, choices, (int) row.defaultValue));
                break;
            }

            // paramBool, and any other type value, becomes a bool that is on when the default
            // exceeds 0.5, so frys starts off.
            default:
                layout.add (std::make_unique<juce::AudioParameterBool> (id, name, row.defaultValue > 0.5f));
                break;
        }
    }

    return layout;
}
