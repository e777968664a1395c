// Renders the instrument offline: a text or a factory sound, played by a MIDI note sequence,
// through a real processor into a WAV file, for listening and for tests.

#include "processor/RostverkProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <vector>

namespace
{
    // Added after the latest note end when --seconds is not given: notes 48:0:2 and 60:1:3 end at
    // 4 s, so 5 s are rendered.
    constexpr double defaultTailSeconds = 1.0;   // rendered after the last note ends

    // Printed after every error message by fail as well as on --help, so the sound range given
    // here must match the check on sound in main.
    const char* const usage =
        "usage: render_text [options] OUTPUT.wav\n"
        "\n"
        "Renders ROSTVERK offline through a real processor and writes a stereo 24-bit WAV file.\n"
        "\n"
        "  --text TEXT          the text to speak (UTF-8); default: the phrase of the sound\n"
        "  --sound N            factory sound 0..204 to load first (default 0)\n"
        "  --notes LIST         MIDI notes as key:start:length in seconds, comma separated\n"
        "                       (default 48:0:2, one key held for two seconds)\n"
        "  --set ID=VALUE       a parameter's plain value by its ID, e.g. --set route=1; repeatable;\n"
        "                       set before the text is read (--set lang=1 reads it in English)\n"
        "  --input FILE         an audio file fed to the input (for \"Mik / spår\")\n"
        "  --rate HZ            sample rate (default 48000)\n"
        "  --block N            block size (default 512)\n"
        "  --bpm BPM            host tempo (default 120)\n"
        "  --host-playing       the host transport runs from beat 0\n"
        "  --seconds S          length to render (default: the last note's end plus 1 s)\n";

    // Start and length are in seconds and become sample positions only in the render loop; key is
    // a MIDI key number, kept within 0..127 by parseNotes.
    struct Note
    {
        int key;
        double start;
        double length;
    };

    // Gives the processor the PositionInfo that main fills in; getPosition returns it by value, so
    // a change main makes to info between blocks is what the next block sees.
    class OfflinePlayHead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override { return info; }
        PositionInfo info;
    };

    // Clears notes first, so a given list replaces the default note instead of adding to it. Each
    // comma-separated item must have exactly three fields made only of number characters, so
    // "a:0:1" fails rather than reading as key 0. An empty list yields no notes and fails.
    // "60:0:1,64:1:1" gives two notes.
    bool parseNotes (const juce::String& list, std::vector<Note>& notes)
    {
        notes.clear();
        for (const auto& item : juce::StringArray::fromTokens (list, ",", ""))
        {
            const auto fields = juce::StringArray::fromTokens (item.trim(), ":", "");
            if (fields.size() != 3)
                return false;
            for (const auto& field : fields)
                if (field.isEmpty() || ! field.containsOnly ("0123456789.+-eE"))
                    return false;
            const Note note { fields[0].getIntValue(), fields[1].getDoubleValue(), fields[2].getDoubleValue() };
            if (note.key < 0 || note.key > 127 || note.start < 0.0 || note.length <= 0.0)
                return false;
            notes.push_back (note);
        }
        return ! notes.empty();
    }

    // Linear search by exact ID over the descriptor table; -1 for an unknown ID, which main turns
    // into an error.
    int paramIndexOf (const juce::String& id)
    {
        const auto* rows = getParamDescriptors();
        for (int i = 0; i < numParams; ++i)
            if (id == rows[i].id)
                return i;
        return -1;
    }

    // Returns the exit status so each caller can end main with return fail (...).
    int fail (const juce::String& message)
    {
        std::fprintf (stderr, "render_text: %s\n\n%s", message.toRawUTF8(), usage);
        return 1;
    }
}

int main (int argc, char** argv)
{
    // Keeps JUCE's message manager and related singletons alive for all of main, including while
    // the processor exists.
    juce::ScopedJuceInitialiser_GUI framework;

    juce::String text, outputPath, inputPath;
    bool hasText = false, hostPlaying = false;
    int sound = 0, blockSize = 512;
    double sampleRate = 48000.0, bpm = 120.0, seconds = -1.0;
    // Kept unless --notes replaces it.
    std::vector<Note> notes { { 48, 0.0, 2.0 } };
    // Pairs of descriptor index and plain value, applied in command-line order, so a later --set
    // of the same ID wins.
    std::vector<std::pair<int, float>> settings;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg = juce::String::fromUTF8 (argv[i]);
        // An option's value is the next argument; checking first means argv is never read past
        // argc.
        const bool hasValue = i + 1 < argc;
        const juce::String value = hasValue ? juce::String::fromUTF8 (argv[i + 1]) : juce::String();

        if (arg == "--help" || arg == "-h")
        {
            std::printf ("%s", usage);
            return 0;
        }
        if (arg == "--host-playing")
        {
            hostPlaying = true;
            continue;
        }
        // Any argument not starting with -- is the output path; if several are given, the last one
        // is used.
        if (! arg.startsWith ("--"))
        {
            outputPath = arg;
            continue;
        }
        if (! hasValue)
            return fail ("missing value for " + arg);
        // Skips the value just consumed so it is not parsed as an argument.
        ++i;

        if (arg == "--text")
        {
            text = value;
            hasText = true;
        }
        else if (arg == "--sound")
            sound = value.getIntValue();
        else if (arg == "--notes")
        {
            if (! parseNotes (value, notes))
                return fail ("notes must be key:start:length in seconds, e.g. 60:0:1,64:1:1");
        }
        else if (arg == "--set")
        {
            // The ID is the text before the first "="; with no "=" the whole argument is taken as
            // the ID, so the contains check is still needed for "--set route". A value that is not
            // a number reads as 0.
            const int index = paramIndexOf (value.upToFirstOccurrenceOf ("=", false, false));
            if (index < 0 || ! value.contains ("="))
                return fail ("unknown parameter in " + value);
            settings.emplace_back (index, value.fromFirstOccurrenceOf ("=", false, false).getFloatValue());
        }
        else if (arg == "--input")
            inputPath = value;
        else if (arg == "--rate")
            sampleRate = value.getDoubleValue();
        else if (arg == "--block")
            blockSize = value.getIntValue();
        else if (arg == "--bpm")
            bpm = value.getDoubleValue();
        else if (arg == "--seconds")
            seconds = value.getDoubleValue();
        else
            return fail ("unknown option " + arg);
    }

    if (outputPath.isEmpty())
        return fail ("no output file given");
    if (sound < 0 || sound >= 205)
        return fail ("sound must be 0..204");
    if (sampleRate < 8000.0 || sampleRate > 384000.0 || blockSize < 1 || blockSize > 65536)
        return fail ("rate or block size out of range");

    // A negative length means --seconds was not given, since it starts at -1.
    if (seconds < 0.0)
    {
        seconds = 0.0;
        for (const auto& note : notes)
            seconds = std::max (seconds, note.start + note.length);
        seconds += defaultTailSeconds;
    }

    // An optional input signal, mixed to the processor's stereo input.
    juce::AudioBuffer<float> input;
    if (inputPath.isNotEmpty())
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File::getCurrentWorkingDirectory().getChildFile (inputPath)));
        if (reader == nullptr)
            return fail ("cannot read " + inputPath);
        // The whole file is read into memory, relative to the working directory, before rendering
        // starts.
        input.setSize (2, (int) reader->lengthInSamples);
        reader->read (&input, 0, (int) reader->lengthInSamples, 0, true, true);
    }

    RostverkProcessor processor;
    // The preset is loaded before the settings so each --set overrides the preset's value.
    processor.selectPreset (sound);
    for (const auto& [index, value] : settings)
    {
        auto* parameter = processor.apvts.getParameter (getParamDescriptors()[index].id);
        // The plain value is converted to the parameter's normalised 0..1 range before it is set.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // After the settings: "lang" decides which letter rules read the text, and the sound's own
    // phrase is read again when the setting changed the language.
    if (! hasText)
    {
        const auto read = processor.readState();
        text = processor.text;
    }
    processor.setText (text, false);

    OfflinePlayHead playHead;
    playHead.info.setBpm (bpm);
    playHead.info.setIsPlaying (hostPlaying);
    playHead.info.setPpqPosition (0.0);
    processor.setPlayHead (&playHead);
    // Two inputs and two outputs at the chosen rate; prepareToPlay must come before the first
    // processBlock.
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    // Rounded up: 3 s at 48000 Hz is 144000 samples, processed as 282 blocks of 512, the last one
    // of 128.
    const int total = (int) std::ceil (seconds * sampleRate);
    juce::AudioBuffer<float> output (2, total);
    juce::AudioBuffer<float> block (2, blockSize);

    for (int pos = 0; pos < total; pos += blockSize)
    {
        const int n = std::min (blockSize, total - pos);
        // Views the first n samples of the reusable block, so the last, shorter block is passed at
        // its true length.
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, 0, n);
        view.clear();
        // Copies input only while it still has samples at pos; min (ch, channels - 1) feeds a mono
        // file to both channels, and after the input ends the view stays silent.
        for (int ch = 0; ch < 2 && input.getNumSamples() > pos; ++ch)
            view.copyFrom (ch, 0, input, std::min (ch, input.getNumChannels() - 1), pos, std::min (n, input.getNumSamples() - pos));

        juce::MidiBuffer midi;
        for (const auto& note : notes)
        {
            // Each event goes into the one block that holds its sample, at its offset there: a
            // start of 1.0 s at 48000 Hz is sample 48000, in the block at 47616, offset 384. An
            // end at or past total is never sent.
            const auto on = (int) std::llround (note.start * sampleRate);
            const auto off = (int) std::llround ((note.start + note.length) * sampleRate);
            if (on >= pos && on < pos + n)
                midi.addEvent (juce::MidiMessage::noteOn (1, note.key, (juce::uint8) 100), on - pos);
            if (off >= pos && off < pos + n)
                midi.addEvent (juce::MidiMessage::noteOff (1, note.key), off - pos);
        }

        // The processor overwrites view in place, which is then copied into the output at pos.
        processor.processBlock (view, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, pos, view, ch, 0, n);
        // Moves the transport to the start of the next block only while it runs: 48000 samples at
        // 48000 Hz and 120 bpm is beat 2.
        if (hostPlaying)
            playHead.info.setPpqPosition ((pos + n) / sampleRate * bpm / 60.0);
    }
    processor.releaseResources();

    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (outputPath);
    // Deleting first makes the stream start an empty file rather than writing onto an existing
    // one.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    if (stream == nullptr)
        return fail ("cannot write " + outputPath);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
    if (writer == nullptr)
        return fail ("cannot write " + outputPath);
    // Released only once the writer exists, so the stream is freed by the writer and not also by
    // this pointer.
    stream.release();   // the writer owns the stream now
    writer->writeFromAudioSampleBuffer (output, 0, total);

    // The reported peak is the largest absolute sample over both channels of the whole render.
    std::printf ("%s: %.2f s at %.0f Hz, peak %.3f\n", file.getFullPathName().toRawUTF8(), seconds, sampleRate,
                 (double) output.getMagnitude (0, total));
    return 0;
}
