/*
 * Measures parser throughput on long mixed texts in both interface languages. A fixed phrase is
 * repeated until the text reaches the requested length. The same text is then parsed over and over
 * into one reused `Score`, and the result is reported as characters per second.
 */
#include <benchmark/benchmark.h>

#include "engine/params/ParamTable.h"
#include "engine/text/TextParser.h"

#include <memory>

// Parser throughput on long mixed texts: Swedish and English words, signs, digits, capitals and
// a few characters the rules do not read, as a pasted text would have them.
namespace
{
    // Appends whole phrases, so the result overshoots `minimumCharacters` by up to one phrase less
    // one character. For that reason the counters use the length that comes back, not the one
    // requested.
    juce::String mixedText (int minimumCharacters)
    {
        const juce::String phrase = utf8 ("Hej-då, SKÅL för människa och skjorta! Tomat~~ *ringa 42 gånger? "
                                          "The quick nation writes these 7 notes; judge the cage (happy city). "
                                          "\xf0\x9f\x98\x80 stjärna, kör SÖT-Ärlig \"lycka\" taxi qvist phil. ");
        juce::String text;
        while (text.length() < minimumCharacters)
            text << phrase;
        return text;
    }

    void parseThroughput (benchmark::State& state, bool english)
    {
        const juce::String text = mixedText ((int) state.range (0));
        const int characters = text.length();
        // Reused on every iteration, so each `parseText` call writes over the previous result
        // rather than building a fresh `Score`.
        auto score = std::make_unique<Score>();
        juce::StringArray displayTexts;

        for (auto _ : state)
        {
            parseText (text, english, *score, &displayTexts);
            benchmark::DoNotOptimize (score->numEvents);
        }

        // Characters per iteration, times iterations, divided by elapsed time.
        state.counters["chars/s"] = benchmark::Counter ((double) characters, benchmark::Counter::kIsIterationInvariantRate);
        state.counters["chars"] = (double) characters;
    }

    void swedishParse (benchmark::State& state) { parseThroughput (state, false); }
    void englishParse (benchmark::State& state) { parseThroughput (state, true); }
}

BENCHMARK (swedishParse)->Arg (200)->Arg (2000)->Arg (100000)->Unit (benchmark::kMicrosecond);
BENCHMARK (englishParse)->Arg (200)->Arg (2000)->Arg (100000)->Unit (benchmark::kMicrosecond);

