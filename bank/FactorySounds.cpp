/*
 * Expands the compact per-group tables below into FactoryPresets and a matching list of level
 * trims. buildFactoryBank walks groupTables in order and calls makePreset for each row. makePreset
 * copies the group's block, then applies the row's changes, with resolve turning each id into a
 * parameter index and each choice name into its zero-based position among that parameter's
 * choices. getPresetLevelTrims walks the same tables in the same order, so a trim and a sound
 * share an index. All tables are constexpr; the id and name lookups run only when these functions
 * build their results.
 */
#include "bank/FactoryBank.h"

#include <algorithm>
#include <cstring>

// The 205 factory sounds, one table per voice group. Every sound of a group starts from the
// group's base block; a row then lists, in order, the block values it gives another value and
// the extra pairs it adds after the block. Parameters go by their ids and choices by their
// names, so a row reads the way the sound is described; both are looked up once, when the bank
// is built.

namespace
{
    /** A value as a table writes it: a plain number, or the name of one of the parameter's choices. */
    struct TableValue
    {
        // Implicit constructors let a row write 1, 0.8 or a choice name bare inside a pair's
        // braces. Both int and double become float, and a default-constructed value is the number
        // 0 with no choice.
        constexpr TableValue() = default;
        constexpr TableValue (int v) : number ((float) v) {}
        constexpr TableValue (double v) : number ((float) v) {}
        // A choice name leaves number at 0. resolve then ignores number and looks the name up
        // instead.
        constexpr TableValue (const char* choiceName) : choice (choiceName) {}

        float number = 0.0f;
        // Null for a plain number. When set, resolve searches the parameter's choices for this
        // name and does not use number.
        const char* choice = nullptr;
    };

    // One id and value as a table writes it. resolve turns it into the index/value pair a
    // FactoryPreset stores.
    struct TablePair
    {
        const char* id = nullptr;   // nullptr marks an unused slot of a row
        TableValue value;
    };

    // The most block values and extra pairs one row changes or adds (the chipmunk changes six).
    constexpr int maxRowChanges = 6;

    // One sound of a group. Aggregate initialisation fills changes from the front and
    // value-initialises the rest, so an empty {} row keeps the block unchanged and the first slot
    // with a null id ends the list. A row with more than maxRowChanges entries fails to compile.
    struct SoundRow
    {
        const char* name;
        const char* phrase;
        // This value is not stored in the preset. getPresetLevelTrims collects it by bank index,
        // and makePresetValues adds it to vol and then clamps it to vol's range.
        float trim;                         // level trim in dB: the volume the sound loads with
        TablePair changes[maxRowChanges];   // block values replaced in place, then extra pairs
    };

    // A group as the builders see it: pointers into the constexpr arrays plus their element
    // counts. These are filled by group(), so each count matches its array.
    struct GroupTable
    {
        const char* group;
        const TablePair* block;
        // Also the length of the prefix that makePreset searches, because the block pairs are
        // copied first and in block order.
        size_t blockSize;
        const SoundRow* sounds;
        size_t numSounds;
    };

    //==============================================================================================
    // ROBOT: dry, hard, fully tuned speech on the buzz carrier.
    constexpr TablePair robotBlock[] = {
        { "route", "Direkt" }, { "source", "Surr" }, { "autotune", 1 }, { "sharp", 0.8 }, { "bright", 0.6 },
        { "glide", 0.002 }, { "rummix", 0.12 }, { "root", 45 },
    };

    // Every row here starts from robotBlock's eight pairs. Example: Kall Logik replaces sharp and
    // bright in place and appends formant, giving nine pairs. Maskinen Lever changes no block
    // value and appends gate and ekomix, giving ten. Larm i Hall 3 carries the group's lowest
    // trim, -9.3.
    constexpr SoundRow robotSounds[] = {
        { "Verkmästaren", "ROSTVERK - ROSTVERK", -1.7f, {} },
        { "Maskinen Lever", "MASKINEN LEVER - MASKINEN LEVER", -2.4f, { { "gate", 1 }, { "ekomix", 0.2 } } },
        { "Binär Kod", "0101 - 1010", -3.1f, { { "rytm", "Euklid" }, { "div", "1/32" }, { "hits", 5 }, { "steps", 8 } } },
        { "Larm i Hall 3", "VARNING! VARNING! - hall tre", -9.3f, { { "tone", "Megafon" }, { "tonemix", 0.6 }, { "ring", 0.2 }, { "ringhz", 90 } } },
        { "Stansmaskin", "STANS STANS STANS STANS", -2.8f, { { "rytm", "Euklid" }, { "div", "1/8" }, { "hits", 3 }, { "steps", 8 } } },
        { "Systemstart", "systemet startar - ett två tre", -0.6f, { { "melody", "Arp upp" }, { "scale", "Moll" } } },
        { "Nattskift", "NATTSKIFT - nattskift -", -0.2f, { { "rummix", 0.3 }, { "taltempo", 0.7 }, { "ekomix", 0.25 }, { "ekodiv", "1/8 punkt" } } },
        { "Body Control", "BODY CONTROL - BODY CONTROL", -4.6f, { { "rytm", "Stamning" }, { "lang", "English" }, { "drive", 0.3 } } },
        { "Data Flow", "data flow data flow", -1.2f, { { "div", "1/16 T" }, { "lang", "English" }, { "taltempo", 1.6 } } },
        { "Kall Logik", "logik utan känsla", -1.6f, { { "sharp", 1 }, { "bright", 0.3 }, { "formant", -2 } } },
        { "Kontrollrum", "kontrollrummet svarar inte", -3.9f, { { "tone", "Radio" }, { "tonemix", 0.5 } } },
        { "Robotarm", "GRIP - LYFT - SLÄPP", -2.0f, { { "rytm", "Euklid" }, { "hits", 3 }, { "steps", 7 } } },
        { "Synkron", "SYNK - SYNK - SYNK", -1.4f, { { "div", "1/8" }, { "bars", "1 takt" } } },
        { "Baklänges Order", "kör maskinen baklänges", 1.7f, { { "rytm", "Baklänges" } } },
        { "Human Machine", "HUMAN MACHINE", -0.8f, { { "lang", "English" }, { "formant", 2 } } },
        { "Pulsrobot", "PULS PULS PULS", -2.6f, { { "source", "Puls" }, { "rytm", "Stamning" }, { "stammer", 0.5 } } },
        { "Kort Svar", "JA - NEJ - JA - NEJ", -1.0f, { { "rytm", "Fråga/svar" }, { "bars", "1 takt" } } },
        { "Stål och Ström", "stål och ström", -5.2f, { { "source", "Fyrkant" }, { "crush", 0.15 }, { "drive", 0.25 } } },
    };

    //==============================================================================================
    // VOCODER: the voice through the channel vocoder, the supersaw as carrier.
    constexpr TablePair vocoderBlock[] = {
        { "route", "Vocoder" }, { "source", "Supersåg" }, { "bands", 20 }, { "react", 15 }, { "sibilans", 0.4 },
        { "autotune", 0.7 }, { "glide", 0.01 }, { "rummix", 0.2 }, { "root", 48 }, { "width", 0.5 },
    };

    // vocoderBlock has ten pairs. Razivuriz only replaces source and bands, so it stays at ten.
    // Acid Vocoder replaces source and appends melody, scale, flfo and flfodiv, giving fourteen.
    constexpr SoundRow vocoderSounds[] = {
        { "Razivuriz", "RAZIVURIZ - RAZIVURIZ", -3.8f, { { "source", "Surr" }, { "bands", 12 } } },
        { "Vocoder 1982", "ROSTVERK", -4.5f, { { "source", "Puls" }, { "bands", 16 }, { "melody", "Prat" } } },
        { "Silkesvocoder", "mjuk som silke", -1.9f, { { "bands", 32 }, { "react", 30 }, { "rummix", 0.35 }, { "shimmer", 0.3 } } },
        { "Kvintvocoder", "KÄNN BASEN", -6.2f, { { "kor", "Kvint" }, { "kormix", 0.7 } } },
        { "Mollkör Vocoder", "natten är vår", -5.0f, { { "rummix", 0.35 }, { "kor", "Moll" }, { "gate", 1 } } },
        { "Pulsvocoder", "GJUTERIET", -7.3f, { { "source", "Puls" }, { "bandrytm", 0.5 } } },
        { "Brusvocoder", "viskar i bandet", 3.7f, { { "source", "Brus" }, { "bands", 24 }, { "sibilans", 0.6 } } },
        { "Bandrytm", "TECHNO TECHNO", -6.8f, { { "source", "Puls" }, { "bands", 10 }, { "bandrytm", 0.8 }, { "bandhits", 5 } } },
        { "Euklidisk Vocoder", "ett två tre fyra", -4.1f, { { "rytm", "Euklid" }, { "div", "1/8" }, { "hits", 5 }, { "steps", 8 } } },
        { "Hög Upplösning", "varje ord syns", -2.7f, { { "bands", 40 }, { "react", 8 } } },
        { "Lågupplöst", "grovt och fett", -11.4f, { { "bands", 6 }, { "sibilans", 0.2 }, { "drive", 0.3 } } },
        { "Formant Upp", "HÖGRE HÖGRE", -3.2f, { { "formant", 6 } } },
        { "Formant Ner", "djupare djupare", -5.6f, { { "formant", -7 }, { "oct", -1 } } },
        { "Mun i Takt", "WAH WAH WAH", -4.9f, { { "flfo", 0.6 }, { "flfodiv", "1/4" } } },
        { "Robotfunk", "GET DOWN - GET DOWN", -3.5f, { { "melody", "Studs" }, { "lang", "English" }, { "swing", 0.35 } } },
        { "Acid Vocoder", "SYRA SYRA", -8.2f, { { "source", "Fyrkant" }, { "melody", "Slump" }, { "scale", "Frygisk" }, { "flfo", 0.4 }, { "flfodiv", "1/8" } } },
        { "Ackord Från Tangent", "spela ackord", -5.4f, { { "autotune", 0 }, { "kor", "Tangenter" } } },
    };

    //==============================================================================================
    // TALKBOX: a saw spoken through a tube, gently tuned, with a talking melody.
    constexpr TablePair talkboxBlock[] = {
        { "route", "Direkt" }, { "source", "Supersåg" }, { "sharp", 0.35 }, { "bright", 0.75 }, { "glide", 0.06 },
        { "autotune", 0.5 }, { "melody", "Prat" }, { "drive", 0.15 }, { "root", 50 }, { "width", 0.4 },
    };

    // talkboxBlock has ten pairs. Böjd Ton replaces glide and autotune and appends vibrato, giving
    // eleven. Tangentbox appends only play, giving eleven as well.
    constexpr SoundRow talkboxSounds[] = {
        { "Gummirör", "kom igen kom igen", -4.2f, {} },
        { "Funkbox", "GET UP - GET DOWN", -5.1f, { { "melody", "Studs" }, { "lang", "English" }, { "swing", 0.4 } } },
        { "Housebox", "dansa hela natten", -4.8f, { { "melody", "Arp upp" }, { "scale", "Dur" } } },
        { "Fyrkantsbox", "fyrkant i munnen", -7.6f, { { "source", "Fyrkant" } } },
        { "Pulsbox", "PULS I RÖRET", -9.3f, { { "source", "Puls" }, { "rytm", "Euklid" }, { "hits", 5 }, { "steps", 8 } } },
        { "Talkbox Kör", "tillsammans", -6.0f, { { "kor", "Dur" }, { "kormix", 0.6 } } },
        { "Slang", "genom slangen", -3.8f, { { "glide", 0.15 }, { "formant", -4 } } },
        { "Discobox", "discomaskin", -5.3f, { { "melody", "Arp upp" }, { "scale", "Dur" }, { "ekomix", 0.2 }, { "ekodiv", "1/8 punkt" } } },
        { "Böjd Ton", "böj tonen", -4.5f, { { "glide", 0.25 }, { "autotune", 0 }, { "vibrato", 0.5 } } },
        { "Ljus Box", "ljuset tänds", -6.4f, { { "bright", 0.9 }, { "formant", 4 } } },
        { "Mörk Box", "källarklubb", -3.0f, { { "bright", 0.4 }, { "scale", "Dorisk" }, { "rummix", 0.3 } } },
        { "Robot i Röret", "jag pratar genom röret", -5.7f, { { "sharp", 0.5 }, { "glide", 0.002 }, { "autotune", 1 } } },
        { "Box Med Sväng", "svänger svänger", -4.4f, { { "swing", 0.5 } } },
        { "Box Ekar", "eko eko", -5.9f, { { "ekomix", 0.35 }, { "ekodiv", "1/8 punkt" }, { "ekofb", 0.5 } } },
        { "Sommarbox", "sommar på kajen", -3.6f, { { "vibrato", 0.3 }, { "rummix", 0.25 } } },
        { "Tangentbox", "spela med tangenterna", -4.0f, { { "play", "Tangent" } } },
        { "Oktavbox", "två oktaver", -6.6f, { { "kor", "Oktav" }, { "kormix", 0.5 } } },
    };

    //==============================================================================================
    // AUTOTUNE: hard pitch correction with vibrato and a short slapback echo.
    constexpr TablePair autotuneBlock[] = {
        { "route", "Direkt" }, { "source", "Surr" }, { "autotune", 1 }, { "glide", 0.04 }, { "vibrato", 0.5 },
        { "melody", "Prat" }, { "sharp", 0.55 }, { "bright", 0.6 }, { "rummix", 0.25 }, { "root", 52 },
        { "ekomix", 0.15 }, { "ekodiv", "1/8 punkt" },
    };

    // autotuneBlock has twelve pairs. Mjuk Tune replaces autotune and glide and stays at twelve.
    // Hög Röst appends oct and formant, giving fourteen.
    constexpr SoundRow autotuneSounds[] = {
        { "Knivskarp", "jag hör dig inte", 1.4f, {} },
        { "Trappsteg", "upp och ner och upp", 0.8f, { { "melody", "Arp upp" } } },
        { "Moll Autotune", "natten är lång", 1.1f, { { "scale", "Moll" } } },
        { "Dur Autotune", "solen går upp", 0.6f, { { "scale", "Dur" } } },
        { "Frygisk Tune", "mörker i hallen", 1.9f, { { "scale", "Frygisk" } } },
        { "Pentaton Tune", "fem toner bara", 0.2f, { { "melody", "Slump" }, { "scale", "Pentaton" } } },
        { "Harmonisk Tune", "österländsk natt", 0.9f, { { "vibrato", 0.8 }, { "melody", "Slump" }, { "scale", "Harmonisk" } } },
        { "Kromatisk Robot", "alla toner", -0.4f, { { "vibrato", 0.4 }, { "melody", "Arp upp" }, { "scale", "Kromatisk" } } },
        { "Hög Röst", "högt upp", -1.2f, { { "oct", 1 }, { "formant", 3 } } },
        { "Djup Röst", "långt ner", 2.4f, { { "oct", -1 }, { "formant", -3 } } },
        { "Autotune Kör", "vi sjunger", -3.1f, { { "kor", "Moll" }, { "kormix", 0.5 } } },
        { "Autotune Oktaver", "oktaver", -2.2f, { { "kor", "Oktaver" }, { "kormix", 0.4 } } },
        { "Mjuk Tune", "mjukt och fint", 3.3f, { { "autotune", 0.5 }, { "glide", 0.12 } } },
        { "Studs Tune", "studsa studsa", 0.5f, { { "melody", "Studs" } } },
        { "Slumptune", "vart är vi på väg", 1.0f, { { "melody", "Slump" }, { "rytm", "Slump" } } },
        { "Fråga Svar Tune", "vem är du? - jag är maskinen", 1.6f, { { "rytm", "Fråga/svar" } } },
        { "Tangent Tune", "spela melodin", 1.2f, { { "play", "Tangent" } } },
    };

    //==============================================================================================
    // KÖR: a slow, legato chord choir in a large shimmering room.
    constexpr TablePair korBlock[] = {
        { "route", "Direkt" }, { "source", "Supersåg" }, { "kor", "Moll" }, { "kormix", 0.75 }, { "spread", 20 },
        { "gate", 1 }, { "div", "1/8" }, { "taltempo", 0.7 }, { "autotune", 0.8 }, { "rummix", 0.45 },
        { "rumsize", 0.8 }, { "shimmer", 0.3 }, { "width", 0.6 }, { "root", 48 }, { "sharp", 0.4 },
        { "melody", "Prat" },
    };

    // korBlock has sixteen pairs. Vocoderkör replaces route in place, so its Vocoder is looked up
    // among route's choices, and appends bands, giving seventeen. Mörk Kör replaces kor and
    // appends oct and formant, giving eighteen.
    constexpr SoundRow korSounds[] = {
        { "Katedral av Betong", "betong och ljus", -1.5f, {} },
        { "Nattskiftets Kör", "vi arbetar i natt", -2.1f, {} },
        { "Durkör", "morgon i hamnen", -1.2f, { { "kor", "Dur" }, { "scale", "Dur" } } },
        { "Sus Kör", "svävar", -0.8f, { { "kor", "Sus4" } } },
        { "Kvintkör", "kvintar", -1.9f, { { "kor", "Kvint" } } },
        { "Oktavkör", "en röst två oktaver", -0.3f, { { "kor", "Oktaver" }, { "kormix", 0.5 } } },
        { "Klusterkör", "oro", -3.5f, { { "kor", "Kluster" } } },
        { "Vocoderkör", "tillsammans i bandet", -2.6f, { { "route", "Vocoder" }, { "bands", 28 } } },
        { "Brus Kör", "andas tillsammans", 3.1f, { { "source", "Brus" }, { "breath", 0.5 } } },
        { "Surr Kör", "surr surr", -1.0f, { { "source", "Surr" } } },
        { "Långsam Kör", "lång~~ - sam~~", 0.4f, { { "taltempo", 0.5 }, { "bars", "4 takter" } } },
        { "Kör i Hallen", "gjuteriet sjunger", -2.3f, { { "rummix", 0.55 }, { "plat", 0.4 } } },
        { "Shimmerkör", "ljuset stiger", -0.6f, { { "shimmer", 0.7 } } },
        { "Ackord Från Tangenter", "spela ackord", -1.7f, { { "kor", "Tangenter" }, { "autotune", 0 } } },
        { "Mörk Kör", "mörker", 1.2f, { { "kor", "Moll 7" }, { "oct", -1 }, { "formant", -4 } } },
        { "Ljus Kör", "änglar av stål", -2.8f, { { "shimmer", 0.5 }, { "oct", 1 }, { "formant", 4 } } },
        { "Kör Tangent", "sjung med mig", -1.4f, { { "play", "Tangent" } } },
    };

    //==============================================================================================
    // MEGAFON: announcements through a horn, a radio, a telephone or a tin pipe.
    constexpr TablePair megafonBlock[] = {
        { "route", "Direkt" }, { "source", "Surr" }, { "tone", "Megafon" }, { "tonemix", 0.85 }, { "drive", 0.25 },
        { "autotune", 0.6 }, { "sharp", 0.6 }, { "melody", "Prat" }, { "rummix", 0.2 }, { "root", 47 },
        { "ekomix", 0.2 }, { "ekodiv", "1/8 punkt" },
    };

    // megafonBlock has twelve pairs. Polismegafon only raises drive in place. Stadionutrop
    // replaces drive and rummix and appends rumsize, giving thirteen.
    constexpr SoundRow megafonSounds[] = {
        { "Fabriksutrop", "ALLA TILL HALL TRE", -6.1f, {} },
        { "Kajen 04:00", "kajen klockan fyra", -3.4f, { { "tone", "Radio" }, { "rummix", 0.45 } } },
        { "Polismegafon", "STOPP! - STOPP!", -7.1f, { { "drive", 0.5 } } },
        { "Telefonröst", "hallå hallå vem är det", 0.2f, { { "tone", "Telefon" } } },
        { "Telefonkö", "du är nummer tre i kön", -1.3f, { { "tone", "Telefon" }, { "melody", "Rak" }, { "crush", 0.2 } } },
        { "Kortvåg", "signal från andra sidan", -2.9f, { { "tone", "Radio" }, { "breath", 0.4 }, { "crush", 0.3 } } },
        { "Piratradio", "piratradio klockan tolv", -4.8f, { { "tone", "Radio" }, { "drive", 0.4 } } },
        { "Plåtrör", "genom plåtröret", -3.7f, { { "tone", "Plåtrör" }, { "plat", 0.4 } } },
        { "Ventilationstrumma", "luft i trumman", -2.2f, { { "tone", "Plåtrör" }, { "plat", 0.5 }, { "breath", 0.2 } } },
        { "Stadionutrop", "HÄNDERNA UPP", -6.5f, { { "drive", 0.5 }, { "rummix", 0.5 }, { "rumsize", 0.9 } } },
        { "Walkie Talkie", "kom in kom in - över", -1.8f, { { "tone", "Radio" }, { "rytm", "Stamning" } } },
        { "Hiss", "våning sju", -0.9f, { { "tone", "Telefon" }, { "melody", "Rak" }, { "rummix", 0.1 } } },
        { "Perrong", "tåget går nu", -3.0f, { { "melody", "Rak" }, { "rummix", 0.4 } } },
        { "Megafon Eko", "EKO - EKO - EKO", -4.4f, { { "ekomix", 0.45 }, { "ekofb", 0.55 } } },
        { "Tunnelbana", "stig på - stig av", -2.6f, { { "tone", "Plåtrör" }, { "rummix", 0.35 }, { "plat", 0.35 } } },
        { "Varvsvissla", "skiftet är slut", -3.9f, { { "plat", 0.2 } } },
        { "Rave Megafon", "DERAVEZUR DERAVEZUR", -5.5f, { { "drive", 0.4 }, { "rytm", "Euklid" }, { "hits", 5 }, { "steps", 8 } } },
    };

    //==============================================================================================
    // SPÖKE: whispers on the noise carrier, far back in a wide room with a triplet echo.
    constexpr TablePair spokeBlock[] = {
        { "route", "Direkt" }, { "source", "Brus" }, { "breath", 0.9 }, { "bright", 0.55 }, { "rummix", 0.5 },
        { "rumsize", 0.85 }, { "shimmer", 0.25 }, { "ekomix", 0.3 }, { "ekodiv", "1/4 T" }, { "gate", 0.7 },
        { "root", 48 }, { "width", 0.7 },
    };

    // spokeBlock has twelve pairs. Nattvakten replaces source, breath and gate in place and
    // appends taltempo, giving thirteen. Viskande Ventil keeps the block exactly as it is.
    constexpr SoundRow spokeSounds[] = {
        { "Viskande Ventil", "hör du mig", 7.0f, {} },
        { "Röst i Tunneln", "kom närmare", 5.2f, { { "tone", "Plåtrör" }, { "tonemix", 0.5 } } },
        { "Andetag", "andas in andas ut", 6.1f, { { "gate", 1 }, { "taltempo", 0.6 } } },
        { "Baklänges Spöke", "hemligt meddelande", 6.6f, { { "rytm", "Baklänges" } } },
        { "Spöktåg", "nästa station", 4.3f, { { "tone", "Radio" }, { "tonemix", 0.5 } } },
        { "Ekande Spöke", "eko från förr", 3.9f, { { "ekomix", 0.5 }, { "ekofb", 0.6 } } },
        { "Kornspöke", "sönderfall", 5.8f, { { "korn", 0.6 } } },
        { "Iskall Viskning", "kallt", 6.4f, { { "shimmer", 0.7 }, { "formant", 3 } } },
        { "Djup Viskning", "djupt nere", 7.9f, { { "formant", -5 } } },
        { "Halv Röst", "halvt här", 1.8f, { { "source", "Surr" }, { "breath", 0.6 } } },
        { "Slumpviskning", "vem vad var när", 6.8f, { { "rytm", "Slump" } } },
        { "Stammande Spöke", "jag jag jag", 6.0f, { { "rytm", "Stamning" } } },
        { "Viskkör", "vi viskar", 4.7f, { { "kor", "Moll" } } },
        { "Rummet Andas", "rummet andas", 5.5f, { { "rummix", 0.7 }, { "rumsize", 1 } } },
        { "Ventilationsspöke", "luften pratar", 5.0f, { { "plat", 0.4 } } },
        { "Nattvakten", "allt är lugnt", -2.5f, { { "source", "Surr" }, { "breath", 0.8 }, { "gate", 1 }, { "taltempo", 0.7 } } },
        { "Viskning Tangent", "viska med tangenter", 6.3f, { { "play", "Tangent" } } },
    };

    //==============================================================================================
    // MONSTER: the formants and octave shifted far down (giants) or up (little creatures).
    constexpr TablePair monsterBlock[] = {
        { "route", "Direkt" }, { "source", "Surr" }, { "formant", -8 }, { "oct", -1 }, { "drive", 0.35 },
        { "sharp", 0.6 }, { "autotune", 0.7 }, { "root", 40 }, { "rummix", 0.2 }, { "bright", 0.45 },
    };

    // monsterBlock has ten pairs. Chipmunk fills all six slots: formant, oct, drive, root and
    // bright are replaced in place and taltempo is appended, giving eleven pairs. Its drive of 0
    // is stored as a value rather than dropping the pair.
    constexpr SoundRow monsterSounds[] = {
        { "Grävskopa", "GRÄV GRÄV GRÄV", -0.9f, {} },
        { "Hydraulpress", "PRESS - PRESS", -3.6f, { { "rytm", "Stamning" }, { "plat", 0.4 } } },
        { "Jätten Vaknar", "jag vaknar", -2.4f, { { "formant", -11 }, { "oct", -2 }, { "taltempo", 0.7 } } },
        { "Källarmonster", "ner i källaren", -1.9f, { { "formant", -10 }, { "rummix", 0.5 } } },
        { "Pulsmonster", "PULS", -4.2f, { { "source", "Puls" } } },
        { "Monsterkör", "vi är många", -5.1f, { { "kor", "Oktaver" }, { "kormix", 0.5 } } },
        { "Distmonster", "sönder", -9.8f, { { "drive", 0.8 }, { "crush", 0.2 } } },
        { "Ringmonster", "metallmonster", -6.3f, { { "ring", 0.5 }, { "ringhz", 45 } } },
        { "Chipmunk", "snabb och liten", -1.1f, { { "formant", 8 }, { "oct", 1 }, { "drive", 0 }, { "root", 55 }, { "bright", 0.8 }, { "taltempo", 1.4 } } },
        { "Helium", "helium helium", -1.5f, { { "formant", 11 }, { "oct", 1 }, { "drive", 0 }, { "root", 48 } } },
        { "Mus i Maskinen", "pip pip", -0.8f, { { "formant", 9 }, { "oct", 2 }, { "drive", 0 }, { "root", 60 } } },
        { "Liten Robot", "jag är liten", -2.7f, { { "source", "Fyrkant" }, { "formant", 6 }, { "oct", 1 }, { "drive", 0 }, { "autotune", 1 } } },
        { "Jätterobot", "JAG ÄR STOR", -3.3f, { { "oct", -2 }, { "sharp", 0.9 }, { "autotune", 1 } } },
        { "Monster Baklänges", "baklänges monster", -1.6f, { { "rytm", "Baklänges" } } },
        { "Monster Eko", "eko i grottan", -2.1f, { { "rummix", 0.4 }, { "ekomix", 0.4 }, { "ekofb", 0.55 } } },
        { "Kross Monster", "krossa", -7.4f, { { "drive", 0.5 }, { "crush", 0.6 } } },
        { "Monster Tangent", "spela monstret", -1.3f, { { "play", "Tangent" } } },
    };

    //==============================================================================================
    // CHIP: a bit-crushed square wave playing fast upward arpeggios, almost dry and narrow.
    constexpr TablePair chipBlock[] = {
        { "route", "Direkt" }, { "source", "Fyrkant" }, { "crush", 0.55 }, { "sharp", 0.9 }, { "bright", 0.8 },
        { "autotune", 1 }, { "glide", 0.002 }, { "melody", "Arp upp" }, { "root", 55 }, { "div", "1/16" },
        { "rummix", 0.05 }, { "width", 0.1 },
    };

    // chipBlock has twelve pairs. Modem replaces source and appends ring and ringhz, giving
    // fourteen. C64 Rave appends only lang, giving thirteen.
    constexpr SoundRow chipSounds[] = {
        { "C64 Rave", "READY - RUN", -3.4f, { { "lang", "English" } } },
        { "Telex", "telex från hamnen", -5.2f, { { "crush", 0.7 }, { "div", "1/32" }, { "rytm", "Stamning" } } },
        { "Hemdator", "hemdatorn startar", -4.1f, { { "source", "Puls" }, { "crush", 0.5 } } },
        { "Pixelröst", "pixel pixel", -6.0f, { { "crush", 0.8 }, { "div", "1/16 T" } } },
        { "Arkadhall", "INSERT COIN", -3.0f, { { "melody", "Studs" }, { "lang", "English" } } },
        { "Game Over", "GAME OVER", -2.5f, { { "melody", "Arp ner" }, { "lang", "English" } } },
        { "Diskett", "laddar - laddar - klar", -4.7f, { { "crush", 0.6 }, { "gate", 1 } } },
        { "Bit för Bit", "bit för bit", -8.7f, { { "crush", 0.9 } } },
        { "Chip Kör", "chipkör", -6.8f, { { "crush", 0.4 }, { "kor", "Dur" }, { "kormix", 0.5 } } },
        { "Chip Eko", "eko i datorn", -3.9f, { { "ekomix", 0.35 }, { "ekodiv", "1/8 T" } } },
        { "Modem", "modem ansluter", -1.8f, { { "source", "Brus" }, { "ring", 0.3 }, { "ringhz", 800 } } },
        { "Kalkylator", "1 2 3 4 5 6 7 8", -2.2f, { { "div", "1/8" } } },
        { "Robotspel", "nivå två", -3.6f, { { "melody", "Slump" }, { "scale", "Pentaton" } } },
        { "Pulsdator", "puls i kretsen", -5.5f, { { "source", "Puls" } } },
        { "Euklid Chip", "chip chip chip", -2.9f, { { "rytm", "Euklid" }, { "hits", 7 }, { "steps", 12 } } },
        { "Baklänges Disk", "spela skivan baklänges", 0.0f, { { "rytm", "Baklänges" } } },
        { "Chip Tangent", "spela datorn", -3.2f, { { "play", "Tangent" } } },
    };

    //==============================================================================================
    // RAVE: shouted, stuttering minor-chord hooks through the vocoder.
    constexpr TablePair raveBlock[] = {
        { "route", "Vocoder" }, { "source", "Supersåg" }, { "bands", 18 }, { "kor", "Moll" }, { "kormix", 0.6 },
        { "autotune", 1 }, { "rytm", "Stamning" }, { "stammer", 0.35 }, { "div", "1/16" }, { "rummix", 0.3 },
        { "ekomix", 0.25 }, { "ekodiv", "1/8 punkt" }, { "width", 0.6 }, { "root", 50 }, { "drive", 0.15 },
    };

    // raveBlock has fifteen pairs. Pulsrop replaces source and appends bandrytm and bandhits,
    // giving seventeen. Rop Tangent replaces rytm with Rak and appends play, giving sixteen.
    constexpr SoundRow raveSounds[] = {
        { "Händerna Upp", "HÄNDERNA UPP", -6.7f, {} },
        { "Deravezur Kallar", "DERAVEZUR - DERAVEZUR", -7.5f, {} },
        { "Känn Basen", "KÄNN BASEN", -8.3f, { { "kor", "Oktav" } } },
        { "Mer Bas", "MER BAS MER BAS", -9.1f, { { "rytm", "Euklid" }, { "hits", 7 }, { "steps", 16 } } },
        { "Hela Natten", "hela natten lång", -5.4f, { { "kor", "Moll 7" }, { "melody", "Arp upp" } } },
        { "Rave Rave", "RAVE RAVE RAVE", -7.9f, { { "stammer", 0.6 } } },
        { "Hoover Rop", "HOOOO~ - VER", -14.0f, { { "autotune", 0.3 }, { "glide", 0.2 } } },
        { "Stabrop", "HEJ! - HEJ!", -4.6f, { { "gate", 0.4 } } },
        { "Euklid Rop", "TECHNO", -6.2f, { { "rytm", "Euklid" }, { "hits", 5 }, { "steps", 8 } } },
        { "Slumprop", "dansa svettas skrik hoppa", -5.8f, { { "rytm", "Slump" } } },
        { "Kvintrop", "GJUTERIET", -8.8f, { { "kor", "Kvint" } } },
        { "Lagerlokal", "lagerlokal klockan tre", -6.0f, { { "rummix", 0.45 }, { "plat", 0.4 } } },
        { "Fråga och Svar", "är ni med? - JA!", -5.1f, { { "rytm", "Fråga/svar" } } },
        { "Brusrop", "VISSLA", -0.7f, { { "source", "Brus" }, { "sibilans", 0.6 } } },
        { "Pulsrop", "PULSEN", -10.2f, { { "source", "Puls" }, { "bandrytm", 0.6 }, { "bandhits", 7 } } },
        { "Rave Hall", "STOCKHOLM", -7.2f, { { "rummix", 0.55 }, { "plat", 0.5 }, { "shimmer", 0.4 } } },
        { "Rop Tangent", "ropa med tangenter", -4.9f, { { "rytm", "Rak" }, { "play", "Tangent" } } },
    };

    //==============================================================================================
    // ACID: a resonant pulse with the mouth filter swept in time, random Phrygian notes on a
    // Euclidean rhythm.
    constexpr TablePair acidBlock[] = {
        { "route", "Direkt" }, { "source", "Puls" }, { "flfo", 0.55 }, { "flfodiv", "1/8" }, { "sharp", 0.95 },
        { "bright", 0.7 }, { "melody", "Slump" }, { "scale", "Frygisk" }, { "autotune", 1 }, { "glide", 0.08 },
        { "drive", 0.3 }, { "rytm", "Euklid" }, { "hits", 5 }, { "steps", 8 }, { "root", 45 },
        { "ekomix", 0.2 }, { "ekodiv", "1/8 punkt" },
    };

    // acidBlock has seventeen pairs. Acid Vocoder 2 replaces route and appends lang and bands,
    // giving nineteen. Långsam Syra replaces flfodiv and appends div, giving eighteen.
    constexpr SoundRow acidSounds[] = {
        { "303 Pratar", "syra syra syra", -11.6f, {} },
        { "Syrabad", "ner i syrabadet", -10.4f, { { "bright", 0.9 } } },
        { "Wah Mun", "wah wah wah", -9.7f, { { "flfo", 0.8 }, { "flfodiv", "1/4" } } },
        { "Kokande", "det kokar", -10.9f, { { "flfodiv", "1/16" } } },
        { "Rostig Mun", "rost", -12.3f, { { "drive", 0.6 }, { "crush", 0.3 } } },
        { "Acid Kör", "syrakör", -8.5f, { { "source", "Supersåg" }, { "kor", "Kvint" }, { "kormix", 0.5 } } },
        { "Långsam Syra", "långsam syra", -9.2f, { { "flfodiv", "1 takt" }, { "div", "1/8" } } },
        { "Snabb Syra", "snabb snabb snabb", -10.1f, { { "flfodiv", "1/16" }, { "div", "1/16 T" } } },
        { "Acid Vocoder 2", "ACID HOUSE", -5.0f, { { "route", "Vocoder" }, { "lang", "English" }, { "bands", 14 } } },
        { "Resonansmun", "resonans", -11.0f, { { "flfo", 0.7 }, { "sharp", 1 } } },
        { "Acid Monster", "syramonster", -7.8f, { { "oct", -1 }, { "formant", -6 } } },
        { "Acid Chip", "syrachip", -8.9f, { { "source", "Fyrkant" }, { "crush", 0.4 } } },
        { "Acid Fråga", "syra? - SYRA!", -9.5f, { { "rytm", "Fråga/svar" } } },
        { "Acid Stamning", "S-S-SYRA", -10.6f, { { "rytm", "Stamning" } } },
        { "Frygisk Mun", "mörk syra", -9.9f, { { "melody", "Arp ner" } } },
        { "Acid Eko", "eko av syra", -8.0f, { { "ekomix", 0.4 }, { "ekofb", 0.55 } } },
        { "Acid Tangent", "syra på tangenterna", -9.4f, { { "rytm", "Rak" }, { "play", "Tangent" } } },
    };

    //==============================================================================================
    // FRYS: slow, frozen, stretched words in a grainy chord and a long shimmering room.
    constexpr TablePair frysBlock[] = {
        { "route", "Direkt" }, { "source", "Supersåg" }, { "gate", 1 }, { "div", "1/8" }, { "bars", "4 takter" },
        { "taltempo", 0.5 }, { "korn", 0.35 }, { "rummix", 0.55 }, { "rumsize", 0.9 }, { "shimmer", 0.45 },
        { "kor", "Sus4" }, { "kormix", 0.5 }, { "width", 0.7 }, { "autotune", 0.6 }, { "glide", 0.15 },
        { "root", 48 }, { "sharp", 0.45 },
    };

    // frysBlock has seventeen pairs. Ekande Yta appends ekomix, ekofb and ekodiv, giving twenty.
    // Vocoderyta replaces route and appends bands and react, giving nineteen.
    constexpr SoundRow frysSounds[] = {
        { "Ett Ord För Evigt", "evig~~~~~~~", 0.5f, {} },
        { "Is i Strupen", "is~~~ - kall~~~", -1.2f, { { "formant", 6 } } },
        { "Kornig Yta", "sönder~~~", -2.4f, { { "korn", 0.75 } } },
        { "Långt Andetag", "aaaa~~~~~~", 5.3f, { { "source", "Brus" }, { "breath", 0.9 } } },
        { "Moln av Ord", "moln av ord", -0.8f, { { "korn", 0.6 }, { "rytm", "Slump" } } },
        { "Drönarröst", "ooo~~~~~~~", -3.1f, { { "formant", -7 }, { "oct", -1 } } },
        { "Vocoderyta", "yta~~~~~~", -5.9f, { { "route", "Vocoder" }, { "bands", 30 }, { "react", 60 } } },
        { "Kristall", "kristall~~~", -1.7f, { { "shimmer", 1 }, { "oct", 1 } } },
        { "Hallen Sover", "sov~~~ - sov~~~", 1.1f, { { "shimmer", 0.2 }, { "kor", "Moll 7" }, { "plat", 0.4 } } },
        { "Baklänges Yta", "tid~~~~ - tillbaka", -0.4f, { { "rytm", "Baklänges" } } },
        { "Molnkör", "vi svävar~~~", -2.0f, { { "korn", 0.5 }, { "formant", 3 } } },
        { "Långsam Robot", "lång~~~ - sam~~~", -3.6f, { { "source", "Surr" }, { "autotune", 1 }, { "formant", -4 } } },
        { "Isvind", "vind~~~~~", 4.2f, { { "source", "Brus" }, { "shimmer", 0.7 }, { "breath", 0.7 } } },
        { "Ekande Yta", "eko~~~~", 0.3f, { { "ekomix", 0.4 }, { "ekofb", 0.6 }, { "ekodiv", "1/4 punkt" } } },
        { "Djup Yta", "djup~~~~", -2.7f, { { "oct", -1 } } },
        { "Frys Tangent", "håll tangenten", 0.9f, { { "play", "Tangent" } } },
        { "Kosmisk", "rymden~~~~", -1.5f, { { "rumsize", 1 }, { "shimmer", 0.8 } } },
    };

    //==============================================================================================
    template <size_t blockSize, size_t numSounds>
    constexpr GroupTable group (const char* name, const TablePair (&block)[blockSize], const SoundRow (&sounds)[numSounds])
    {
        // The template parameters are deduced from the array references, so blockSize and
        // numSounds always equal the arrays' lengths. Adding or removing a row therefore needs no
        // count to be edited.
        return { name, block, blockSize, sounds, numSounds };
    }

    // In bank order.
    constexpr GroupTable groupTables[] = {
        group ("ROBOT", robotBlock, robotSounds),
        group ("VOCODER", vocoderBlock, vocoderSounds),
        group ("TALKBOX", talkboxBlock, talkboxSounds),
        group ("AUTOTUNE", autotuneBlock, autotuneSounds),
        group ("KÖR", korBlock, korSounds),
        group ("MEGAFON", megafonBlock, megafonSounds),
        group ("SPÖKE", spokeBlock, spokeSounds),
        group ("MONSTER", monsterBlock, monsterSounds),
        group ("CHIP", chipBlock, chipSounds),
        group ("RAVE", raveBlock, raveSounds),
        group ("ACID", acidBlock, acidSounds),
        group ("FRYS", frysBlock, frysSounds),
    };

    // What an unknown id or choice name in a table turns into: outside every index and range,
    // so that the bank's own checks reject the row instead of loading a wrong value.
    constexpr int unknownParam = -1;
    constexpr float unknownChoice = -1.0f;

    // Linear search of the descriptor table using exact, case-sensitive strcmp; the first matching
    // id wins. An id that is not found trips jassertfalse, which halts debug builds, and yields
    // unknownParam. This runs once per table pair each time a bank is built, at up to numParams
    // comparisons each.
    int paramIndexOf (const char* id)
    {
        const ParamDescriptor* rows = getParamDescriptors();
        for (int i = 0; i < numParams; ++i)
            if (std::strcmp (rows[i].id, id) == 0)
                return i;
        jassertfalse;
        return unknownParam;
    }

    // Turns one table pair into the stored index and plain value. A plain number passes through
    // with its index. A choice name becomes its zero-based position, so a name listed third among
    // the parameter's choices gives 2.0. An unknown id returns unknownParam with number, which is
    // 0 for a choice-name pair.
    std::pair<int32_t, float> resolve (const TablePair& pair)
    {
        const int index = paramIndexOf (pair.id);
        // Testing the index first keeps the descriptor lookup below from reading at index -1.
        if (pair.value.choice == nullptr || index == unknownParam)
            return { index, pair.value.number };

        const ParamDescriptor& row = getParamDescriptors()[index];
        // choicesBegin and choicesEnd bound a pointer range of names. The distance from
        // choicesBegin is the stored value, and the first equal name wins.
        for (auto c = row.choicesBegin; c != row.choicesEnd; ++c)
            if (std::strcmp (*c, pair.value.choice) == 0)
                return { index, (float) (c - row.choicesBegin) };
        jassertfalse;
        // An unmatched name keeps the found parameter index and stores unknownChoice as the value.
        return { index, unknownChoice };
    }

    // Builds one preset from all block pairs in block order, followed by the row's changes. A
    // change whose index already sits in the block overwrites that value in place. Any other
    // change is appended in row order, so a row never shortens the block and never reorders its
    // pairs.
    FactoryPreset makePreset (const GroupTable& table, const SoundRow& row)
    {
        FactoryPreset preset { utf8 (table.group), utf8 (row.name), utf8 (row.phrase), {} };

        for (size_t i = 0; i < table.blockSize; ++i)
            preset.values.push_back (resolve (table.block[i]));

        for (const auto& change : row.changes)
        {
            // Slots after the first null id are never read, so the loop stops at the row's listed
            // count. A row that uses all six slots runs to the end without breaking.
            if (change.id == nullptr)
                break;

            const auto pair = resolve (change);
            // The search covers only the block prefix. A row naming the same non-block parameter
            // twice therefore appends it twice, and makePresetValues writes both in order, so the
            // later value wins. Matching uses resolved indices, so two unknown ids both match at
            // -1.
            auto inBlock = std::find_if (preset.values.begin(), preset.values.begin() + (std::ptrdiff_t) table.blockSize,
                                         [&pair] (const auto& p) { return p.first == pair.first; });
            // Reaching the block's end, rather than the vector's end, means no block entry
            // matched.
            if (inBlock != preset.values.begin() + (std::ptrdiff_t) table.blockSize)
                inBlock->second = pair.second;
            else
                preset.values.push_back (pair);
        }

        return preset;
    }
}

// Appends without clearing, group by group in groupTables order and row by row inside each group.
// A sound's index is therefore the row count of all earlier groups plus its own row. Example:
// ROBOT has eighteen rows, so Razivuriz, the first VOCODER row, lands at index 18. The group texts
// match getVoiceGroups in spelling and order.
void buildFactoryBank (FactoryBank& bank)
{
    for (const auto& table : groupTables)
        for (size_t i = 0; i < table.numSounds; ++i)
            bank.push_back (makePreset (table, table.sounds[i]));
}

const std::vector<float>& getPresetLevelTrims()
{
    // Function-local static: it is built once, on the first call, and C++ guarantees a single
    // initialisation even when threads make that first call at the same time.
    static const std::vector<float> trims = []
    {
        std::vector<float> t;
        // Uses the same two loops as buildFactoryBank, so trims[i] is the trim of bank sound i and
        // the list has exactly one entry per row of every table.
        for (const auto& table : groupTables)
            for (size_t i = 0; i < table.numSounds; ++i)
                t.push_back (table.sounds[i].trim);
        return t;
    }();
    return trims;
}
