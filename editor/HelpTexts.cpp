/*
 * Maps a parameter index to its one-line Swedish help text. The text table is ordered by parameter
 * index, and a compile-time check keeps its length equal to the parameter count. The lookup
 * returns an empty string for any index out of range. Two parameters have empty entries, so
 * callers get an empty string for those as well, and cannot tell them apart from a bad index by
 * the text alone.
 */
#include "editor/HelpTexts.h"

#include "engine/params/ParamTable.h"

#include <iterator>

namespace
{
    // By parameter index; the translation table pairs each with its English text.
    const char* const helpTexts[] = {
        "Vilket språk texten läses på",                                                          // lang
        "Takt: följer Bitwig (eller håll en tangent). Fras: varje tangent startar texten. "
        "Tangent: varje tangent säger nästa stavelse och håller vokalen.",                        // play
        "Rak: en stavelse per steg. Euklid: utspridda träffar. Stamning: upprepar stavelser. "
        "Baklänges. Slump: blandar orden. Fråga/svar: varannan gång högre.",                      // rytm
        "Hur långa stegen är",                                                                   // div
        "Euklid: antal träffar...",                                                              // hits
        "...av så här många steg",                                                               // steps
        "Texten börjar om var så här många takter. Fri: texten loopar så fort den är slut.",     // bars
        "Varannat steg kommer lite senare",                                                      // swing
        "Hur länge varje stavelse låter (kort = staccato)",                                      // gate
        "Chans att en stavelse upprepas",                                                        // stammer
        "Hur snabbt konsonanterna sägs",                                                         // taltempo
        "Grundton när inga tangenter hålls",                                                     // root
        "Rak: samma ton. Prat: talmelodi. Arp: upp eller ner. Studs: oktavhopp. Slump: toner ur skalan.", // melody
        "Skalan som melodin och autotunen håller sig till",                                      // scale
        "0 = naturligt glid. 100 = knivskarpa, trappiga toner.",                                 // autotune
        "Hur snabbt tonen glider mellan stavelser",                                              // glide
        "Vibrato som kommer in efter en stund",                                                  // vibrato
        "",                                                                                      // oct
        "Fler röster: oktav, kvint, ackord. Tangenter = ackordet du håller.",                    // kor
        "Hur starka körens extra röster är",                                                     // kormix
        "Rösterna svävar isär i stereo",                                                         // spread
        "Text: talmotorn. Mik / spår: ljud in i pluginet (sidokedja i Bitwig) går genom vocodern med tonföljning.", // input
        "Direkt: rösten formas av munnen (talkbox, robot). Vocoder: rösten styr en synth genom banden.",           // route
        "Vad som låter i munnen. Surr: röst. Fyrkant: chip. Supersåg: talkbox och rave. Brus: viskning. Puls: nasal.", // source
        "Munnens storlek. Ner = monster, upp = chipmunk.",                                       // formant
        "Munnen öppnas och stängs i takt (wah)",                                                 // flfo
        "Hur snabbt munnen rör sig",                                                             // flfodiv
        "Andning och viskning i rösten",                                                         // breath
        "Mörk eller ljus röst",                                                                  // bright
        "Mjuk (bred) eller robotskarp (smal) resonans",                                          // sharp
        "Antal vocoderband. Få = grovt 80-tal. Många = tydliga ord.",                            // bands
        "Hur snabbt banden följer rösten",                                                       // react
        "Banden tänds och släcks i takt",                                                        // bandrytm
        "Hur många av 16 steg banden är tända",                                                  // bandhits
        "",                                                                                      // frys
        "S, T och K rakt igenom, så att orden hörs",                                             // sibilans
        "Ringmodulator: metallisk dalek-röst",                                                   // ring
        "Ringmodulatorns ton",                                                                   // ringhz
        "Bitkross: gamla datorer",                                                               // crush
        "Megafon, telefon, radio eller plåtrör",                                                 // tone
        "Hur mycket av luren",                                                                   // tonemix
        "Små bitar av ljudet strös ut runt omkring",                                             // korn
        "Eko i takt",                                                                            // ekomix
        "Ekots tid",                                                                             // ekodiv
        "Hur många gånger ekot upprepas (har tak, skenar aldrig)",                               // ekofb
        "Rumsklang",                                                                             // rummix
        "Rummets storlek",                                                                       // rumsize
        "Rummet växer en oktav uppåt",                                                           // shimmer
        "Plåtväggar som skramlar, som på Deravezur",                                             // plat
        "Bredare stereo",                                                                        // width
        "Mättnad",                                                                               // drive
        "Volym",                                                                                 // vol
    };

    // The build fails if a parameter is added or removed without the table changing to match. Only
    // the length is checked, not the order: an entry moved by one place would still compile and
    // would describe the wrong parameter. When adding a parameter, insert its text at the same
    // position as its parameter index and keep the trailing name comments in step.
    static_assert (std::size (helpTexts) == numParams, "one help text per parameter");
}

// Returns a pointer into the static table, so the text stays valid for the whole program and the
// caller must not free it.
const char* parameterHelpText (int parameterIndex)
{
    // The cast to unsigned turns a negative index into a very large value, so this one comparison
    // rejects negatives and indexes at or past `numParams`. For example, −1 becomes the largest
    // unsigned value and returns the empty string.
    if ((unsigned int) parameterIndex >= (unsigned int) numParams)
        return "";
    // In range, the index reads the table directly, relying on the table's order matching the
    // parameter indices.
    return helpTexts[parameterIndex];
}
