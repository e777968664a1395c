/*
 * Translates the editor's Swedish interface texts into English, using one fixed array of
 * Swedish/English pairs. The pairs are loaded once into a lookup table that stays cached for the
 * life of the program. translate looks up a text whole, then with its surrounding white space
 * removed, and returns it unchanged whenever the interface is not English or the text is unknown.
 * translateComponentTree walks a component and all its children and rewrites button texts, label
 * texts, combo box items and tooltips. Any component marked by keepUntranslated is skipped, along
 * with everything beneath it.
 */
#include "editor/Translation.h"

#include "editor/UiLanguage.h"
#include "engine/params/ParamTable.h"

#include <iterator>

namespace
{
    // One row of the vocabulary, as two string literals that live for the whole program, so the
    // table can hold the pointers themselves.
    struct TranslationPair
    {
        // The exact text the editor shows in Swedish, used as the lookup key.
        const char* swedish;
        // The text returned in its place. englishFor hands it out as a raw pointer, and utf8 turns
        // it into a juce::String.
        const char* english;
    };

    // Keys are whole Swedish texts as the editor shows them; case, spaces and line breaks count.
    // A label and a choice differ in case ("AV" of the step count, "Av" of a choice), so each
    // has its own English text.
    const TranslationPair translationPairs[] = {
        // About overlay
        { "Byggt i ett båtvarv.", "Built in a boatyard." },
        { "På 90-talet låg Stockholms fetaste technoklubb i ett skramlande båtvarv. Den hette ",
          "In the 90s, Stockholm's phattest techno club was in a rattling boatyard. It was called " },
        { ".\n\nDär lärde jag mig hur techno ska kännas: basen som får plåten att skramla, golvet som svettas, "
          "och rytmen som hänger efter, snubblar och ändå alltid landar på ettan.\n\nDärför heter familjen ",
          ".\n\nThat is where I learned how techno should feel: the bass that makes the metal sheets rattle, the floor "
          "that sweats, and the rhythm that lags behind, stumbles and still always lands on the one.\n\nThat is why the family is called " },
        { " och varje maskin i den gjuts av skrot, plåt och brus. Den här heter ",
          " and every machine in it is cast from scrap, sheet metal and noise. This one is called " },
        { " efter rosten som äter sig in i plåten och järngallret som bär upp ett helt hus.\n\n",
          " after the rust that eats into the metal and the iron grid that holds up a whole house.\n\n" },
        { " är en liten verkstad där varje maskin byggs för hand, för dig som vill att natten ska låta som ett båtvarv.",
          " is a small workshop where every machine is built by hand, for those who want the night to sound like a boatyard." },
        { "Klicka för att stänga", "Click to close" },

        // Dice default tooltip and panel texts
        { "Slumpa", "Randomize" },
        { "Skriv något i rutan ovan", "Type something in the box above" },
        { "Slumpa RYTM", "Randomize RHYTHM" },
        { "Slumpa TONHÖJD", "Randomize PITCH" },
        { "Slumpa RÖST", "Randomize VOICE" },
        { "Slumpa VOCODER", "Randomize VOCODER" },
        { "Slumpa EFFEKT", "Randomize EFFECT" },
        { "ÅNGRA", "UNDO" },
        { "Backar senaste tärningsslaget, ljudbytet eller texten", "Undoes the last dice roll, sound change or text" },
        { "skriv här...", "type here..." },
        { "Skriv text. Tecken:  -  paus   *  stamning   ~  dra ut   !  hårt   ?  fråga",
          "Type text. Signs:  -  pause   *  stutter   ~  stretch   !  hard   ?  question" },
        { "ORD-TÄRNING", "WORD DICE" },
        { "Hittar på en ny techno-fras", "Makes up a new techno phrase" },
        { "Rösten fastnar på nästa vokal och ligger kvar tills du släpper FRYS",
          "The voice gets stuck on the next vowel and stays until you release FREEZE" },
        { "SÄNDNINGAR", "SENDS" },
        { "ljud", "sounds" },
        { "-  paus     *  stamning     ~  dra ut     !  hårt     ?  fråga",
          "-  pause     *  stutter     ~  stretch     !  hard     ?  question" },
        { "RÖST", "VOICE" },
        { "TONHÖJD", "PITCH" },
        { "EFFEKT", "EFFECT" },
        { "NIVÅ · VENTIL", "LEVEL · VENTIL" },
        { "NIVÅ", "LEVEL" },
        { "Slumpat ljud ·", "Random sound ·" },
        { "SLUMPA: blandar två ljud ur gruppen till ett nytt", "RANDOMIZE: blends two sounds from the group into a new one" },
        { "Röstmaskin: text, vocoder, talkbox och autotune", "Voice machine: text, vocoder, talkbox and autotune" },
        { "Ingång", "Input" },
        { "baklänges", "reverse" },
        { "SPÖKE", "GHOST" },

        // Parameter labels and choice names
        { "SPRÅK", "LANGUAGE" },          { "SPELA", "PLAY" },
        { "Takt", "Rate" },               { "Fras", "Phrase" },
        { "Tangent", "Key" },             { "RYTM", "RHYTHM" },
        { "Rak", "Straight" },            { "Euklid", "Euclid" },
        { "Stamning", "Stutter" },        { "Baklänges", "Reverse" },
        { "Slump", "Random" },            { "Fråga/svar", "Call/answer" },
        { "STEG", "STEPS" },              { "TRÄFFAR", "HITS" },
        { "AV", "OF" },                   { "TAKTER", "BARS" },      // "5 hits of 8 steps"
        { "Fri", "Free" },                { "1 takt", "1 bar" },
        { "2 takter", "2 bars" },         { "4 takter", "4 bars" },
        { "8 takter", "8 bars" },         { "SVÄNG", "GROOVE" },
        { "LÄNGD", "LENGTH" },            { "STAMNING", "STUTTER" },
        { "TALTEMPO", "SPEECH RATE" },    { "GRUNDTON", "ROOT" },
        { "MELODI", "MELODY" },           { "Prat", "Speech" },
        { "Arp upp", "Arp up" },          { "Arp ner", "Arp down" },
        { "Studs", "Bounce" },            { "SKALA", "SCALE" },
        { "Moll", "Minor" },              { "Dur", "Major" },
        { "Frygisk", "Phrygian" },        { "Dorisk", "Dorian" },
        { "Pentaton", "Pentatonic" },     { "Harmonisk", "Harmonic" },
        { "Kromatisk", "Chromatic" },     { "GLID", "GLIDE" },
        { "OKTAV", "OCTAVE" },            { "KÖR", "CHOIR" },
        { "Av", "Off" },                  { "Oktav", "Octave" },
        { "Kvint", "Fifth" },             { "Moll 7", "Minor 7" },
        { "Kluster", "Cluster" },         { "Oktaver", "Octaves" },
        { "Tangenter", "Keys" },          { "KÖR-NIVÅ", "CHOIR LEVEL" },
        { "SVÄV", "DRIFT" },              { "INGÅNG", "INPUT" },
        { "Mik / spår", "Mic / track" },  { "VÄG", "PATH" },
        { "Direkt", "Direct" },           { "KÄLLA", "SOURCE" },
        { "Surr", "Buzz" },               { "Fyrkant", "Square" },
        { "Supersåg", "Supersaw" },       { "Brus", "Noise" },
        { "Puls", "Pulse" },              { "MUN-LFO", "MOUTH LFO" },
        { "MUN-TAKT", "MOUTH RATE" },     { "ANDNING", "BREATHING" },
        { "LJUS", "BRIGHT" },             { "SKÄRPA", "SHARPNESS" },
        { "BAND", "BANDS" },              { "REAKTION", "RESPONSE" },    // vocoder bands
        { "BAND-RYTM", "BAND RHYTHM" },   { "BAND-TRÄFF", "BAND HITS" },
        { "FRYS", "FREEZE" },             { "SIBILANS", "SIBILANCE" },
        { "RING-TON", "RING TONE" },      { "KROSS", "CRUSH" },
        { "LUR", "HORN" },                { "Megafon", "Megaphone" },
        { "Plåtrör", "Tin pipe" },        { "LUR-MÄNGD", "HORN AMOUNT" },
        { "KORN", "GRAINS" },             { "EKO", "ECHO" },
        { "EKO-TID", "ECHO TIME" },       { "1/8 punkt", "1/8 dotted" },
        { "1/4 punkt", "1/4 dotted" },    { "EKO-ÅTER", "ECHO FEEDBACK" },
        { "RUM", "ROOM" },                { "STORLEK", "SIZE" },
        { "PLÅT", "SHEET METAL" },        { "BREDD", "WIDTH" },
        { "DRIV", "DRIVE" },              { "VOLYM", "VOLUME" },

        // Help texts of the parameters, in parameter order (`oct` and `frys` have none)
        { "Vilket språk texten läses på", "Which language the text is read in" },
        { "Takt: följer Bitwig (eller håll en tangent). Fras: varje tangent startar texten. Tangent: varje tangent säger nästa stavelse och håller vokalen.",
          "Rate: follows your DAW (or hold a key). Phrase: every key starts the text. Key: every key says the next syllable and holds the vowel." },
        { "Rak: en stavelse per steg. Euklid: utspridda träffar. Stamning: upprepar stavelser. Baklänges. Slump: blandar orden. Fråga/svar: varannan gång högre.",
          "Straight: one syllable per step. Euclid: spread-out hits. Stutter: repeats syllables. Reverse. Random: mixes the words. Call/answer: every other time higher." },
        { "Hur långa stegen är", "How long the steps are" },
        { "Euklid: antal träffar...", "Euclid: number of hits..." },
        { "...av så här många steg", "...out of this many steps" },
        { "Texten börjar om var så här många takter. Fri: texten loopar så fort den är slut.",
          "The text restarts every this many bars. Free: the text loops as soon as it ends." },
        { "Varannat steg kommer lite senare", "Every other step comes a little later" },
        { "Hur länge varje stavelse låter (kort = staccato)", "How long each syllable sounds (short = staccato)" },
        { "Chans att en stavelse upprepas", "Chance that a syllable repeats" },
        { "Hur snabbt konsonanterna sägs", "How fast the consonants are said" },
        { "Grundton när inga tangenter hålls", "Root when no keys are held" },
        { "Rak: samma ton. Prat: talmelodi. Arp: upp eller ner. Studs: oktavhopp. Slump: toner ur skalan.",
          "Straight: the same note. Speech: speech melody. Arp: up or down. Bounce: octave jumps. Random: notes from the scale." },
        { "Skalan som melodin och autotunen håller sig till", "The scale the melody and autotune stick to" },
        { "0 = naturligt glid. 100 = knivskarpa, trappiga toner.", "0 = natural glide. 100 = razor-sharp, stepped notes." },
        { "Hur snabbt tonen glider mellan stavelser", "How fast the pitch glides between syllables" },
        { "Vibrato som kommer in efter en stund", "Vibrato that comes in after a while" },
        { "Fler röster: oktav, kvint, ackord. Tangenter = ackordet du håller.",
          "More voices: octave, fifth, chord. Keys = the chord you hold." },
        { "Hur starka körens extra röster är", "How strong the choir's extra voices are" },
        { "Rösterna svävar isär i stereo", "The voices drift apart in stereo" },
        { "Text: talmotorn. Mik / spår: ljud in i pluginet (sidokedja i Bitwig) går genom vocodern med tonföljning.",
          "Text: the speech engine. Mic / track: sound into the plugin (sidechain in your DAW) goes through the vocoder with pitch tracking." },
        { "Direkt: rösten formas av munnen (talkbox, robot). Vocoder: rösten styr en synth genom banden.",
          "Direct: the voice is shaped by the mouth (talkbox, robot). Vocoder: the voice drives a synth through the bands." },
        { "Vad som låter i munnen. Surr: röst. Fyrkant: chip. Supersåg: talkbox och rave. Brus: viskning. Puls: nasal.",
          "What sounds in the mouth. Buzz: voice. Square: chip. Supersaw: talkbox and rave. Noise: whisper. Pulse: nasal." },
        { "Munnens storlek. Ner = monster, upp = chipmunk.", "The mouth's size. Down = monster, up = chipmunk." },
        { "Munnen öppnas och stängs i takt (wah)", "The mouth opens and closes in time (wah)" },
        { "Hur snabbt munnen rör sig", "How fast the mouth moves" },
        { "Andning och viskning i rösten", "Breath and whisper in the voice" },
        { "Mörk eller ljus röst", "Dark or bright voice" },
        { "Mjuk (bred) eller robotskarp (smal) resonans", "Soft (wide) or robot-sharp (narrow) resonance" },
        { "Antal vocoderband. Få = grovt 80-tal. Många = tydliga ord.", "Number of vocoder bands. Few = rough 80s. Many = clear words." },
        { "Hur snabbt banden följer rösten", "How fast the bands follow the voice" },
        { "Banden tänds och släcks i takt", "The bands switch on and off in time" },
        { "Hur många av 16 steg banden är tända", "How many of 16 steps the bands are lit" },
        { "S, T och K rakt igenom, så att orden hörs", "S, T and K straight through, so the words are heard" },
        { "Ringmodulator: metallisk dalek-röst", "Ring modulator: metallic dalek voice" },
        { "Ringmodulatorns ton", "The ring modulator's tone" },
        { "Bitkross: gamla datorer", "Bitcrush: old computers" },
        { "Megafon, telefon, radio eller plåtrör", "Megaphone, telephone, radio or tin pipe" },
        { "Hur mycket av luren", "How much of the horn" },
        { "Små bitar av ljudet strös ut runt omkring", "Small bits of the sound are scattered around" },
        { "Eko i takt", "Echo in time" },
        { "Ekots tid", "The echo's time" },
        { "Hur många gånger ekot upprepas (har tak, skenar aldrig)", "How many times the echo repeats (capped, never runs away)" },
        { "Rumsklang", "Room reverb" },
        { "Rummets storlek", "The room's size" },
        { "Rummet växer en oktav uppåt", "The room grows an octave upward" },
        { "Plåtväggar som skramlar, som på Deravezur", "Metal walls that rattle, like at Deravezur" },
        { "Bredare stereo", "Wider stereo" },
        { "Mättnad", "Saturation" },
        { "Volym", "Volume" },
    };

    // Pins the number of pairs, so adding or removing a row without updating this count stops the
    // build.
    static_assert (std::size (translationPairs) == 175, "the interface's whole English vocabulary");

    // Property name used only as a marker: translateComponentTree checks whether it is present and
    // ignores its value.
    const juce::Identifier untranslatedProperty { "untranslated" };

    // Returns the one shared table, so the 175 pairs are copied into it once and never again on
    // later calls.
    const sprak::TranslationTable& translationTable()
    {
        // A function-local static is built on the first call, and C++ guarantees that this happens
        // once even when several threads make that first call together.
        static const sprak::TranslationTable table = sprak::buildTranslationTable();
        return table;
    }

    // Returns the English text for an exact Swedish key, or nullptr when the key is absent, so
    // callers can tell "unknown" from an empty translation.
    const char* englishFor (const juce::String& swedish)
    {
        const auto& table = translationTable();
        // The key is the UTF-8 std::string form of the juce::String. It matches only when those
        // bytes equal the bytes of the literal in the array.
        const auto found = table.find (swedish.toStdString());
        return found != table.end() ? found->second : nullptr;
    }
}

namespace sprak
{
    // Builds a fresh table on every call. translationTable keeps the copy the editor actually
    // uses.
    TranslationTable buildTranslationTable()
    {
        TranslationTable table;
        // Pairs go in array order, one entry per row.
        for (const auto& pair : translationPairs)
            table.emplace (pair.swedish, pair.english);
        return table;
    }

    // Falls back in steps: exact match, then trimmed match with the original white space put back,
    // otherwise the input as given.
    juce::String translate (const juce::String& text)
    {
        // In the Swedish interface every text is already right. An empty text is never a key, so
        // both cases skip the lookup entirely.
        if (! interfaceIsEnglish() || text.isEmpty())
            return text;

        // Exact keys come first, because line breaks and spaces belong to some keys, such as the
        // About texts that begin with ".\n\n".
        if (const char* english = englishFor (text))
            return utf8 (english);

        // A known text with white space around it keeps that white space.
        const auto trimmed = text.trim();
        // When trimming changed nothing, the exact lookup above has already failed, so a second
        // search would find nothing. A text made only of white space is returned as it is.
        if (trimmed.isEmpty() || trimmed == text)
            return text;

        // Example: " RÖST " fails the exact lookup. Its trimmed form "RÖST" is found as "VOICE".
        const char* english = englishFor (trimmed);
        if (english == nullptr)
            return text;

        // The trimmed text begins with a non-space character, so its first occurrence lies just
        // after the leading white space. For " RÖST " that gives at = 1, and the result is " " +
        // "VOICE" + " ".
        const int at = text.indexOf (trimmed);
        return text.substring (0, at) + utf8 (english) + text.substring (at + trimmed.length());
    }

    // Marks a component whose texts must stay as written. translateComponentTree then leaves it
    // and all of its children alone.
    void keepUntranslated (juce::Component& component)
    {
        component.getProperties().set (untranslatedProperty, true);
    }

    // Rewrites texts in place, so it only gives English when the components still hold their
    // Swedish texts. An English text that is not itself a key passes through a second call
    // unchanged.
    void translateComponentTree (juce::Component& component)
    {
        // Returning here also skips the recursion below, so a marked component shields its whole
        // subtree, and in Swedish nothing is touched at all.
        if (! interfaceIsEnglish() || component.getProperties().contains (untranslatedProperty))
            return;

        // The checks are separate ifs rather than else-ifs, because one component can match more
        // than one: a button or a combo box can also take a tooltip.
        if (auto* button = dynamic_cast<juce::Button*> (&component))
            button->setButtonText (sprak::translate (button->getButtonText()));

        // dontSendNotification changes the shown text without telling the label's listeners, so
        // translating does not count as an edit.
        if (auto* label = dynamic_cast<juce::Label*> (&component))
            label->setText (sprak::translate (label->getText()), juce::dontSendNotification);

        // Items are translated before the displayed text. The translated current text then matches
        // a translated item, and setText keeps that item selected instead of showing free text.
        if (auto* comboBox = dynamic_cast<juce::ComboBox*> (&component))
        {
            // Each item keeps its id and only its text changes, so attachments and handlers that
            // work by id see the same choices.
            for (int i = 0; i < comboBox->getNumItems(); ++i)
                comboBox->changeItemText (comboBox->getItemId (i), sprak::translate (comboBox->getItemText (i)));
            // The placeholder texts are translated as well, because they show when no item is
            // chosen or the box is empty.
            comboBox->setTextWhenNothingSelected (sprak::translate (comboBox->getTextWhenNothingSelected()));
            comboBox->setTextWhenNoChoicesAvailable (sprak::translate (comboBox->getTextWhenNoChoicesAvailable()));
            // dontSendNotification keeps this from firing the box's change callbacks, which could
            // otherwise write to an attached parameter.
            comboBox->setText (sprak::translate (comboBox->getText()), juce::dontSendNotification);
        }

        // Tooltip texts go through the same lookup, so the help texts of the parameters arrive in
        // English too.
        if (auto* tooltipClient = dynamic_cast<juce::SettableTooltipClient*> (&component))
            tooltipClient->setTooltip (sprak::translate (tooltipClient->getTooltip()));

        // Depth-first: each component is translated before its children, and a marked child is
        // skipped on its own while its siblings are still translated.
        for (auto* child : component.getChildren())
            translateComponentTree (*child);
    }
}
