// Loads the built ROSTVERK.vst3 through the framework's own VST3 host and checks what a
// host sees. Links only the framework's hosting modules, never the instrument's code.

#include <juce_audio_processors/juce_audio_processors.h>

#include <malloc.h>

#include "../tests/processor/HostileStateBlocks.h"

#include <atomic>
#include <cmath>
#include <iostream>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace
{
    int passed = 0, failed = 0;

    void check (bool condition, const juce::String& what)
    {
        if (condition)
            ++passed;
        else
        {
            ++failed;
            std::cout << "FAILED: " << what << std::endl;
        }
    }

    template <typename A, typename B>
    void checkEqual (const A& actual, const B& expected, const juce::String& what)
    {
        check (actual == expected, what + ": got \"" + juce::String (actual) + "\", expected \"" + juce::String (expected) + "\"");
    }

    juce::String utf8 (const char* s) { return juce::String::fromUTF8 (s); }

    juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (100) == name)
                return p;
        return nullptr;
    }

    std::unique_ptr<juce::AudioPluginInstance> load (juce::VST3PluginFormat& format, const juce::PluginDescription& d)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (d, 48000.0, 512, error);
        check (instance != nullptr, "the plug-in instantiates (" + error + ")");
        return instance;
    }

    struct VoiceGroupRange { const char* group; int first; int last; };

    // The factory sounds as a host lists them: twelve voice groups in bank order.
    const VoiceGroupRange voiceGroups[] = {
        { "ROBOT", 0, 17 }, { "VOCODER", 18, 34 }, { "TALKBOX", 35, 51 }, { "AUTOTUNE", 52, 68 },
        { "KÖR", 69, 85 }, { "MEGAFON", 86, 102 }, { "SPÖKE", 103, 119 }, { "MONSTER", 120, 136 },
        { "CHIP", 137, 153 }, { "RAVE", 154, 170 }, { "ACID", 171, 187 }, { "FRYS", 188, 204 },
    };
    constexpr int numFactorySounds = 205;

    juce::String groupOfProgram (int program)
    {
        for (const auto& g : voiceGroups)
            if (program >= g.first && program <= g.last)
                return utf8 (g.group);
        return {};
    }

    /** The component's part of a VST3 state: the instrument's own block, then the framework's private data. */
    juce::MemoryBlock componentBlockOf (const juce::XmlElement& hostState)
    {
        juce::MemoryBlock block;
        if (auto* component = hostState.getChildByName ("IComponent"))
            block.fromBase64Encoding (component->getAllSubText());
        return block;
    }

    /** The instrument's own state element inside what the host stores. */
    std::unique_ptr<juce::XmlElement> instrumentStateOf (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        const auto hostState = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        if (hostState == nullptr)
            return {};
        const auto component = componentBlockOf (*hostState);
        return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    }

    /** A host state whose component part is the given bytes. */
    juce::MemoryBlock withComponentBlock (const juce::MemoryBlock& state, const juce::MemoryBlock& component)
    {
        const auto hostState = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        if (hostState == nullptr || hostState->getChildByName ("IComponent") == nullptr)
            return {};

        auto* element = hostState->getChildByName ("IComponent");
        element->deleteAllTextElements();
        element->addTextElement (component.toBase64Encoding());

        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*hostState, result);
        return result;
    }

    /** A host state whose instrument text was changed, as a project with a typed text would hold it. */
    juce::MemoryBlock withInstrumentText (const juce::MemoryBlock& state, const juce::String& newText)
    {
        const auto hostState = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        if (hostState == nullptr)
            return {};
        auto component = componentBlockOf (*hostState);
        auto instrument = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
        if (instrument == nullptr)
            return {};

        // Header (8 bytes), the XML text and its terminating zero; the framework's private data follows.
        constexpr size_t headerBytes = 8;
        const size_t instrumentBytes = headerBytes + juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (component.getData(), 4)) + 1;

        instrument->setAttribute ("text", newText);
        juce::MemoryBlock rewritten;
        juce::AudioProcessor::copyXmlToBinary (*instrument, rewritten);
        if (instrumentBytes < component.getSize())
            rewritten.append (juce::addBytesToPointer (component.getData(), instrumentBytes), component.getSize() - instrumentBytes);

        return withComponentBlock (state, rewritten);
    }

    void checkPrograms (juce::AudioPluginInstance& plugin)
    {
        checkEqual (plugin.getNumPrograms(), numFactorySounds, "number of programs");
        checkEqual (plugin.getProgramName (0), utf8 ("ROBOT - Verkmästaren"), "first program name");
        checkEqual (plugin.getProgramName (numFactorySounds - 1), utf8 ("FRYS - Kosmisk"), "last program name");

        std::set<juce::String> names;
        for (const auto& g : voiceGroups)
        {
            const juce::String prefix = utf8 (g.group) + " - ";
            juce::String wrong;
            for (int i = g.first; i <= g.last; ++i)
            {
                const auto name = plugin.getProgramName (i);
                names.insert (name);
                if (wrong.isEmpty() && ! (name.startsWith (prefix) && name.length() > prefix.length()))
                    wrong = juce::String (i) + " \"" + name + "\"";
            }
            check (wrong.isEmpty(), "programs " + juce::String (g.first) + " to " + juce::String (g.last)
                                    + " are named \"" + prefix + "name\"; first wrong: " + wrong);
        }
        checkEqual ((int) names.size(), numFactorySounds, "distinct program names");
    }

    void checkProgramChanges (juce::AudioPluginInstance& plugin)
    {
        checkEqual (plugin.getCurrentProgram(), 0, "program of a new instance");
        const auto first = instrumentStateOf (plugin);
        check (first != nullptr, "the instrument's state can be read");
        if (first == nullptr)
            return;
        checkEqual (first->getStringAttribute ("text"), juce::String ("ROSTVERK - ROSTVERK"), "text of a new instance");

        for (const int program : { 188, 17, numFactorySounds - 1, 0, 120 })
        {
            plugin.setCurrentProgram (program);
            const auto what = "after the host's change to program " + juce::String (program);
            checkEqual (plugin.getCurrentProgram(), program, "current program " + what);

            const auto state = instrumentStateOf (plugin);
            check (state != nullptr, "state " + what);
            if (state == nullptr)
                continue;
            checkEqual (state->getStringAttribute ("preset"), juce::String (program), "stored preset " + what);
            checkEqual (state->getStringAttribute ("group"), groupOfProgram (program), "stored group " + what);
            if (program != 0)
                check (! state->isEquivalentTo (first.get(), false), "the sound changes " + what);
        }


        plugin.setPlayConfigDetails (2, 2, 48000.0, 512);
        plugin.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        bool fine = true;
        for (int block = 0; block < 40; ++block)
        {
            buffer.clear();
            plugin.processBlock (buffer, midi);
            midi.clear();
            fine = fine && ! std::isnan (buffer.getMagnitude (0, 512)) && buffer.getMagnitude (0, 512) <= 0.98f;
        }
        check (fine, "audio after a program change is finite and under the ceiling");
        plugin.releaseResources();
    }

    void checkStateAfterProgramAndTextChange (juce::VST3PluginFormat& format, const juce::PluginDescription& d)
    {
        auto first = load (format, d);
        auto second = load (format, d);
        if (first == nullptr || second == nullptr)
            return;

        first->setCurrentProgram (120);
        juce::MemoryBlock state;
        first->getStateInformation (state);

        // A project whose user typed a text of their own: the text travels inside the state.
        const auto typed = utf8 ("Åska över hallen - igen! <\"&\">");
        const auto changed = withInstrumentText (state, typed);
        check (changed.getSize() > 0, "the text can be changed inside the host's state");
        first->setStateInformation (changed.getData(), (int) changed.getSize());

        const auto firstState = instrumentStateOf (*first);
        check (firstState != nullptr, "state after the text change");
        if (firstState == nullptr)
            return;
        checkEqual (firstState->getStringAttribute ("text"), typed, "text after the text change");
        checkEqual (firstState->getStringAttribute ("preset"), juce::String ("120"), "preset after the text change");
        checkEqual (first->getCurrentProgram(), 120, "program after the text change");

        juce::MemoryBlock stored;
        first->getStateInformation (stored);
        second->setStateInformation (stored.getData(), (int) stored.getSize());

        const auto secondState = instrumentStateOf (*second);
        check (secondState != nullptr && secondState->isEquivalentTo (firstState.get(), false),
               "program, group, text and every parameter survive the round trip");
        checkEqual (second->getCurrentProgram(), 120, "program after the round trip");
        checkEqual (second->getProgramName (second->getCurrentProgram()), first->getProgramName (120), "program name after the round trip");

        juce::MemoryBlock again;
        second->getStateInformation (again);
        check (again == stored, "a state after a program and a text change is written back identically");
    }

    // Blocks that once made the instrument's state reader hang or read past the block, and one
    // nested deeper than a host's worker-thread stack allows, inside an otherwise valid host state.
    void checkHostileStates (juce::VST3PluginFormat& format, const juce::PluginDescription& d)
    {
        auto plugin = load (format, d);
        if (plugin == nullptr)
            return;

        plugin->setCurrentProgram (33);
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        const auto before = instrumentStateOf (*plugin);
        check (before != nullptr, "state before the hostile blocks");
        if (before == nullptr)
            return;

        std::vector<std::pair<juce::String, juce::MemoryBlock>> blocks;
        for (const auto& block : hostile::hexBlocks)
            blocks.emplace_back (block.what, hostile::fromHex (block.hex));
        blocks.emplace_back ("26 562 nested elements", hostile::deepBlock());

        for (const auto& [what, block] : blocks)
        {
            const auto hostState = withComponentBlock (state, block);
            check (hostState.getSize() > 0, "a host state can carry " + what);
            plugin->setStateInformation (hostState.getData(), (int) hostState.getSize());
            const auto after = instrumentStateOf (*plugin);
            check (after != nullptr && after->isEquivalentTo (before.get(), false), "the state is kept after " + what);
        }
        checkEqual (plugin->getCurrentProgram(), 33, "program after the hostile blocks");
    }

    // The instrument's own parameters come first in the host's list, before the wrapper's.
    constexpr int numInstrumentParameters = 52;

    std::vector<float> hostValuesOf (juce::AudioPluginInstance& plugin)
    {
        std::vector<float> values;
        const auto& params = plugin.getParameters();
        for (int i = 0; i < numInstrumentParameters && i < params.size(); ++i)
            values.push_back (params[i]->getValue());
        return values;
    }

    /** The parameters whose values the host shows differently from the expected ones, by name.
        A state stores plain values: two instances that hold the same plain value may hold
        normalised values a float step apart (one reached it from a sound, one from the state). */
    juce::String differingParameters (juce::AudioPluginInstance& plugin, const std::vector<float>& expected)
    {
        constexpr float sameValue = 1.0e-6f;
        const auto shown = hostValuesOf (plugin);
        juce::StringArray names;
        for (size_t i = 0; i < expected.size(); ++i)
            if (i >= shown.size() || std::abs (shown[i] - expected[i]) > sameValue)
                names.add (plugin.getParameters()[(int) i]->getName (100));
        return names.joinIntoString (", ");
    }

    /** What a host shows for the instrument's parameters once a state is restored: the restore
        is the host's own request, so it reads every value back. */
    std::vector<float> hostValuesAfterRestoring (juce::AudioPluginInstance& reference, const juce::MemoryBlock& state)
    {
        reference.setStateInformation (state.getData(), (int) state.getSize());
        return hostValuesOf (reference);
    }

    /** Runs the host's message loop until the host shows the expected values (then a little
        longer, so that a late notice cannot take them back) or a time limit passes; the
        parameters that still differ, by name. */
    juce::String settleOn (juce::AudioPluginInstance& plugin, const std::vector<float>& expected)
    {
        constexpr int limitMs = 5000, stepMs = 20, afterMs = 300;
        for (int waited = 0; waited < limitMs && differingParameters (plugin, expected).isNotEmpty(); waited += stepMs)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (stepMs);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (afterMs);
        return differingParameters (plugin, expected);
    }

    /** A program change as a host's worker thread makes it (validators and some hosts do). */
    void changeProgramFromWorkerThread (juce::AudioPluginInstance& plugin, int program)
    {
        std::thread worker ([&plugin, program] { plugin.setCurrentProgram (program); });
        worker.join();
    }

    void runMessageLoop (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** One block of silence with no MIDI. */
    void runBlock (juce::AudioPluginInstance& plugin)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin.processBlock (buffer, midi);
    }

    void setRandomValues (juce::AudioPluginInstance& plugin, juce::Random& random)
    {
        const auto& params = plugin.getParameters();
        for (int i = 0; i < numInstrumentParameters && i < params.size(); ++i)
            params[i]->setValueNotifyingHost (random.nextFloat());
    }

    /** Counts the plug-in's requests to read its parameters again: the framework's host passes
        each restart of the component on to its listeners as a program change. */
    struct RestartCounter : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.programChanged)
                ++restarts;
        }
        std::atomic<int> restarts { 0 };
    };

    // With no window the instrument's message thread is a private one of the plug-in: a program
    // change made from a host's worker thread must still reach the host's view of every
    // parameter, and nothing may ask the host to restart the component from there.
    void checkHostSeesProgramChangeFromWorkerThread (juce::VST3PluginFormat& format, const juce::PluginDescription& d)
    {
        auto plugin = load (format, d);
        auto reference = load (format, d);
        if (plugin == nullptr || reference == nullptr)
            return;

        RestartCounter counter;
        plugin->addListener (&counter);
        plugin->setPlayConfigDetails (2, 2, 48000.0, 512);
        plugin->prepareToPlay (48000.0, 512);
        runMessageLoop (100);
        for (const int program : { 14, 188, 0 })
        {
            counter.restarts = 0;
            changeProgramFromWorkerThread (*plugin, program);
            const auto what = " after a change to program " + juce::String (program) + " from a worker thread";

            juce::MemoryBlock state;
            plugin->getStateInformation (state);
            const auto expected = hostValuesAfterRestoring (*reference, state);
            const auto wrong = settleOn (*plugin, expected);
            check (wrong.isEmpty(), "the host shows the sound's value of every parameter" + what + "; wrong: " + wrong);
            checkEqual (counter.restarts.load(), 0, "restarts asked without a window" + what);
            checkEqual (plugin->getCurrentProgram(), program, "program" + what);
        }
        plugin->removeListener (&counter);
        plugin->releaseResources();
    }

    // A host that deletes an instance right after changing its program, while another instance
    // keeps the module loaded, must not be called back for the deleted one later: a restart that
    // it received outside its own thread would run on the freed instance once the host's message
    // loop runs. The framework's host keeps the instance's context, which holds such a restart,
    // alive through the plug-in's factory once it has asked the instance for its description.
    // (The next instance's description would release it, so the loop runs before that.)
    void checkDeletingAnInstanceRightAfterAProgramChange (juce::VST3PluginFormat& format, const juce::PluginDescription& d)
    {
        auto survivor = load (format, d);
        if (survivor == nullptr)
            return;

        constexpr int rounds = 8;
        for (int round = 0; round < rounds; ++round)
        {
            auto doomed = load (format, d);
            if (doomed == nullptr)
                return;
            check (doomed->getPluginDescription().name == d.name, "the instance describes itself");

            const bool active = round % 2 == 1;
            if (active)
            {
                doomed->setPlayConfigDetails (2, 2, 48000.0, 512);
                doomed->prepareToPlay (48000.0, 512);
                runBlock (*doomed);
            }

            const int program = 20 + round;
            if (round % 4 < 2)
            {
                doomed->setCurrentProgram (program);
            }
            else
            {
                // The host hands a worker's change to the edit controller on its own timer.
                changeProgramFromWorkerThread (*doomed, program);
                for (int waited = 0; waited < 500 && doomed->getCurrentProgram() != program; waited += 5)
                    runMessageLoop (5);
            }

            // The host goes on with other work, without running its message loop, and then
            // deletes the instance: whatever the instance asked of it meanwhile is still queued.
            juce::Thread::sleep (20);
            doomed.reset();
            runMessageLoop (150);
        }

        runMessageLoop (1000);
        survivor->setCurrentProgram (55);
        runMessageLoop (100);
        checkEqual (survivor->getCurrentProgram(), 55, "the other instance still answers after " + juce::String (rounds)
                                                       + " instances were deleted right after a program change");
    }

    // A host that reopens a project re-applies the program it remembers and then restores the
    // saved state: the restore wins, in the host's view and in the instrument, also after the
    // next audio blocks, which report the restored values rather than the program's.
    void checkRestoreWinsOverAProgramChangeJustBefore (juce::VST3PluginFormat& format, const juce::PluginDescription& d)
    {
        auto source = load (format, d);
        auto reference = load (format, d);
        if (source == nullptr || reference == nullptr)
            return;

        source->setCurrentProgram (2);
        juce::MemoryBlock sourceState;
        source->getStateInformation (sourceState);
        const auto saved = withInstrumentText (sourceState, utf8 ("hej från sessionen"));
        const auto expected = hostValuesAfterRestoring (*reference, saved);
        const auto savedInstrument = instrumentStateOf (*reference);
        check (savedInstrument != nullptr, "the saved state can be read");
        if (savedInstrument == nullptr)
            return;

        for (const bool fromWorker : { false, true })
        {
            const juce::String what = fromWorker ? " (program change from a worker thread)" : " (program change on the host's thread)";
            auto plugin = load (format, d);
            if (plugin == nullptr)
                return;
            plugin->setPlayConfigDetails (2, 2, 48000.0, 512);
            plugin->prepareToPlay (48000.0, 512);
            runBlock (*plugin);

            if (fromWorker)
                changeProgramFromWorkerThread (*plugin, 138);
            else
                plugin->setCurrentProgram (138);
            plugin->setStateInformation (saved.getData(), (int) saved.getSize());

            for (int block = 0; block < 10; ++block)
            {
                runBlock (*plugin);
                runMessageLoop (20);
            }
            runMessageLoop (200);

            const auto wrong = differingParameters (*plugin, expected);
            check (wrong.isEmpty(), "the host shows the restored values after the blocks" + what + "; wrong: " + wrong);
            const auto instrument = instrumentStateOf (*plugin);
            check (instrument != nullptr && instrument->isEquivalentTo (savedInstrument.get(), false),
                   "the instrument holds the restored sound and text after the blocks" + what);
            checkEqual (plugin->getCurrentProgram(), 2, "program after the restore" + what);
            plugin->releaseResources();
        }
    }

    // A validator's round: random values on every parameter, a program change, save, other
    // values, restore. The host must show the saved values again.
    void checkStateAfterRandomValuesAndProgramChange (juce::VST3PluginFormat& format, const juce::PluginDescription& d)
    {
        auto plugin = load (format, d);
        auto reference = load (format, d);
        if (plugin == nullptr || reference == nullptr)
            return;

        juce::Random random (20240611);
        setRandomValues (*plugin, random);
        changeProgramFromWorkerThread (*plugin, 141);

        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);
        // With no window, an instance that the host has not activated yet tells it the values
        // when it is activated, as a host does before it plays it.
        plugin->setPlayConfigDetails (2, 2, 48000.0, 512);
        plugin->prepareToPlay (48000.0, 512);
        const auto soundValues = hostValuesAfterRestoring (*reference, saved);
        const auto wrongAfterChange = settleOn (*plugin, soundValues);
        check (wrongAfterChange.isEmpty(), "the host shows the new sound after random values and a program change; wrong: " + wrongAfterChange);
        const auto shownWhenSaved = hostValuesOf (*plugin);

        setRandomValues (*plugin, random);
        plugin->setStateInformation (saved.getData(), (int) saved.getSize());
        const auto wrongAfterRestore = settleOn (*plugin, shownWhenSaved);
        check (wrongAfterRestore.isEmpty(), "a restored state gives the host back the values it showed when it saved; wrong: " + wrongAfterRestore);
        checkEqual (plugin->getCurrentProgram(), 141, "program after the restore");
        plugin->releaseResources();
    }

    void checkDescription (const juce::PluginDescription& d)
    {
        checkEqual (d.name, juce::String ("ROSTVERK"), "name");
        checkEqual (d.manufacturerName, juce::String ("Zirkofon AUDIO"), "vendor");
        checkEqual (d.version, juce::String ("0.2.0"), "version");
        checkEqual (d.category, juce::String ("Instrument|Synth"), "category");
        check (d.isInstrument, "is an instrument");
        checkEqual (d.numInputChannels, 2, "input channels");
        checkEqual (d.numOutputChannels, 2, "output channels");
    }

    void checkBusesAndTiming (juce::AudioPluginInstance& plugin)
    {
        checkEqual (plugin.getName(), juce::String ("ROSTVERK"), "instance name");
        checkEqual (plugin.getBusCount (true), 1, "input bus count");
        checkEqual (plugin.getBusCount (false), 1, "output bus count");
        if (plugin.getBusCount (true) > 0)
            checkEqual (plugin.getBus (true, 0)->getName(), utf8 ("Ingång"), "input bus name");
        if (plugin.getBusCount (false) > 0)
            checkEqual (plugin.getBus (false, 0)->getName(), juce::String ("Output"), "output bus name");
        check (plugin.acceptsMidi(), "accepts MIDI");
        check (! plugin.producesMidi(), "produces no MIDI");

        plugin.setPlayConfigDetails (2, 2, 48000.0, 512);
        plugin.prepareToPlay (48000.0, 512);
        // The plug-in tells the host about a new latency through the message thread.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        checkEqual (plugin.getLatencySamples(), 72, "latency at 48 kHz");
        const double tail = plugin.getTailLengthSeconds();
        check (std::isinf (tail) && tail > 0, "infinite tail, got " + juce::String (tail));

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        bool finite = true;
        float peak = 0.0f;
        for (int block = 0; block < 100; ++block)
        {
            buffer.clear();
            plugin.processBlock (buffer, midi);
            midi.clear();
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                {
                    const float s = buffer.getSample (c, i);
                    finite = finite && std::isfinite (s) && std::abs (s) <= 0.98f;
                    peak = std::max (peak, std::abs (s));
                }
        }
        check (finite, "audio blocks are finite and under the ceiling");
        check (peak > 0.01f, "a held key makes the instrument speak, peak " + juce::String (peak));
        plugin.releaseResources();
    }

    void checkParameters (juce::AudioPluginInstance& plugin)
    {
        struct Expected { const char* name; float plain; float min; float max; const char* text; };
        // Value texts as a host shows them, for a plain value on each kind of row.
        const Expected cases[] = {
            { "SPRÅK", 0.0f, 0.0f, 1.0f, "Svenska" },
            { "RYTM", 3.0f, 0.0f, 5.0f, "Baklänges" },
            { "STEG", 1.0f, 0.0f, 4.0f, "1/16" },
            { "TRÄFFAR", 5.0f, 1.0f, 16.0f, "5" },
            { "LÄNGD", 0.85f, 0.1f, 1.0f, "83 %" },
            { "GRUNDTON", 60.0f, 24.0f, 84.0f, "C3" },
            { "OKTAV", 1.0f, -2.0f, 2.0f, "+1" },
            { "SVÄV", 10.0f, 0.0f, 50.0f, "10 c" },
            { "FORMANT", -12.0f, -12.0f, 12.0f, "-12.0 st" },
            { "REAKTION", 200.0f, 2.0f, 200.0f, "200 ms" },
            { "RING-TON", 1200.0f, 10.0f, 1200.0f, "1.2 kHz" },
            { "VOLYM", 12.0f, -24.0f, 12.0f, "+12.0 dB" },
            { "INGÅNG", 1.0f, 0.0f, 1.0f, "Mik / spår" },
        };

        int ours = 0;
        for (auto* p : plugin.getParameters())
            if (p->isAutomatable() && ! p->getName (100).isEmpty())
                ++ours;
        check (ours >= 52, "at least the 52 parameters are automatable, got " + juce::String (ours));

        const auto& params = plugin.getParameters();
        checkEqual (params.size() > 0 ? params[0]->getName (100) : juce::String(), utf8 ("SPRÅK"), "first parameter");
        checkEqual (params.size() > 51 ? params[51]->getName (100) : juce::String(), utf8 ("VOLYM"), "52nd parameter");

        for (const auto& c : cases)
        {
            auto* p = findParameter (plugin, utf8 (c.name));
            check (p != nullptr, juce::String ("parameter ") + utf8 (c.name) + " exists");
            if (p == nullptr)
                continue;
            const float normalised = (c.plain - c.min) / (c.max - c.min);
            checkEqual (p->getText (normalised, 100), utf8 (c.text), juce::String ("value text of ") + utf8 (c.name));
        }
    }

    /** Heap bytes in use by the whole process, every arena and mapped block included. */
    size_t heapInUse()
    {
        const auto info = mallinfo2();
        return info.uordblks + info.hblkhd;
    }

    /** Opens the editor as a host does (the plug-in builds its own editor for the host's view)
        and closes it again. False when the host gets no editor of the instrument's size. */
    bool openAndCloseEditor (juce::AudioPluginInstance& plugin)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
        if (editor == nullptr)
            return false;
        const bool sized = editor->getWidth() == 1200 && editor->getHeight() == 780;
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        return sized;
    }

    void checkEditorOpensAndCloses (juce::AudioPluginInstance& plugin)
    {
        check (plugin.hasEditor(), "the plug-in has an editor");
        plugin.setCurrentProgram (120);
        juce::MemoryBlock before;
        plugin.getStateInformation (before);

        // The first openings fill the framework's caches (fonts, glyphs); after them,
        // opening and closing costs nothing that stays.
        constexpr int warmUps = 150, cycles = 100;
        bool opened = true;
        for (int i = 0; i < warmUps; ++i)
            opened = openAndCloseEditor (plugin) && opened;
        const auto heapBefore = heapInUse();
        for (int i = 0; i < cycles; ++i)
            opened = openAndCloseEditor (plugin) && opened;
        const auto heapAfter = heapInUse();

        check (opened, "the editor opens at 1200 x 780 every time");
        check (plugin.getActiveEditor() == nullptr, "no editor is left open");
        const auto growth = heapAfter > heapBefore ? heapAfter - heapBefore : 0;
        // Caches still settling add a few kilobytes; a single component left behind by every
        // cycle adds some 45 kilobytes.
        constexpr size_t allowedGrowth = 24 * 1024;
        check (growth < allowedGrowth, "opening and closing the editor " + juce::String (cycles) + " times keeps "
                                       + juce::String ((juce::int64) growth) + " bytes");

        juce::MemoryBlock after;
        plugin.getStateInformation (after);
        check (after == before, "opening and closing the editor leaves the state as it was");
        checkEqual (plugin.getCurrentProgram(), 120, "program after the editor was opened");
    }

    /** Shows the plug-in's editor in a real desktop window, as a host does, for a while, and closes
        it again; the instrument keeps playing and its state stays as it was. */
    void checkEditorInAWindow (juce::AudioPluginInstance& plugin, int holdMilliseconds)
    {
        check (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr, "a display to open the window on");
        plugin.setCurrentProgram (120);
        juce::MemoryBlock before;
        plugin.getStateInformation (before);

        for (int opening = 0; opening < 2; ++opening)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
            check (editor != nullptr, "the plug-in gives the host an editor");
            if (editor == nullptr)
                return;

            juce::DocumentWindow window ("ROSTVERK host test", juce::Colours::black, 0, true);
            window.setUsingNativeTitleBar (true);
            window.setContentNonOwned (editor.get(), true);
            window.setVisible (true);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (opening == 0 ? holdMilliseconds : 300);

            check (window.getPeer() != nullptr && editor->isShowing(), "the editor is on screen");
            checkEqual (editor->getWidth(), 1200, "width of the editor in its window");
            checkEqual (editor->getHeight(), 780, "height of the editor in its window");

            window.clearContentComponent();
            editor.reset();
            window.setVisible (false);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        }

        check (plugin.getActiveEditor() == nullptr, "no editor is left open after the window closed");
        juce::MemoryBlock after;
        plugin.getStateInformation (after);
        check (after == before, "showing the editor in a window leaves the state as it was");
    }

    /** Counts what the instrument tells its host about changes of state that no parameter shows,
        by whether it came on the host's own thread. */
    struct SessionListener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.nonParameterStateChanged)
                ++(juce::MessageManager::getInstance()->isThisTheMessageThread() ? onHostThread : elsewhere);
        }

        std::atomic<int> onHostThread { 0 }, elsewhere { 0 };
    };

    /** The musician rolls the word dice in the window: a new text, which no parameter shows, so
        the host is told that its session changed, on its own thread. A restore by the host is no
        such change. */
    void checkWordDiceInTheWindowMarksTheSession (juce::AudioPluginInstance& plugin)
    {
        SessionListener session;
        plugin.addListener (&session);
        auto* messages = juce::MessageManager::getInstance();

        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
        check (editor != nullptr, "the plug-in gives the host an editor for the word dice");
        if (editor != nullptr)
        {
            juce::DocumentWindow window ("ROSTVERK host test", juce::Colours::black, 0, true);
            window.setUsingNativeTitleBar (true);
            window.setContentNonOwned (editor.get(), true);
            window.setVisible (true);
            messages->runDispatchLoopUntil (500);

            juce::MemoryBlock before;
            plugin.getStateInformation (before);

            // ORD-TÄRNING lies at (944, 104) in the window, 136 x 40.
            const auto dice = editor->getScreenPosition() + juce::Point<int> (1012, 124);
            juce::ChildProcess click;
            const bool started = click.start (juce::StringArray { "xdotool", "mousemove", "--sync", juce::String (dice.x),
                                                                  juce::String (dice.y), "click", "1" });
            check (started, "xdotool clicks in the window");
            for (int i = 0; started && click.isRunning() && i < 250; ++i)
                messages->runDispatchLoopUntil (20);
            messages->runDispatchLoopUntil (500);

            juce::MemoryBlock after;
            plugin.getStateInformation (after);
            check (after != before, "the word dice in the window made a new text");
            checkEqual (session.onHostThread.load(), 1, "times the host heard on its thread that its session changed");

            plugin.setStateInformation (before.getData(), (int) before.getSize());
            messages->runDispatchLoopUntil (300);
            checkEqual (session.onHostThread.load(), 1, "session changes heard after a restore by the host");

            window.clearContentComponent();
            editor.reset();
            window.setVisible (false);
            messages->runDispatchLoopUntil (100);
        }

        checkEqual (session.elsewhere.load(), 0, "session changes heard off the host's thread");
        plugin.removeListener (&session);
    }

    void checkStateRoundTrip (juce::VST3PluginFormat& format, const juce::PluginDescription& d)
    {
        auto first = load (format, d);
        auto second = load (format, d);
        if (first == nullptr || second == nullptr)
            return;

        auto* gate = findParameter (*first, utf8 ("LÄNGD"));
        auto* root = findParameter (*first, utf8 ("GRUNDTON"));
        check (gate != nullptr && root != nullptr, "parameters for the state round trip");
        if (gate == nullptr || root == nullptr)
            return;

        gate->setValueNotifyingHost (0.25f);
        root->setValueNotifyingHost (0.75f);

        juce::MemoryBlock state;
        first->getStateInformation (state);
        check (state.getSize() > 0, "state is written");
        second->setStateInformation (state.getData(), (int) state.getSize());

        checkEqual (findParameter (*second, utf8 ("LÄNGD"))->getText (findParameter (*second, utf8 ("LÄNGD"))->getValue(), 100),
                    gate->getText (gate->getValue(), 100), "gate after the state round trip");
        checkEqual (findParameter (*second, utf8 ("GRUNDTON"))->getText (findParameter (*second, utf8 ("GRUNDTON"))->getValue(), 100),
                    root->getText (root->getValue(), 100), "root after the state round trip");

        juce::MemoryBlock again;
        second->getStateInformation (again);
        check (again == state, "a restored state is written back identically");

        // Garbage from a host never crashes the plug-in.
        juce::MemoryBlock garbage (997);
        juce::Random r (1);
        for (size_t i = 0; i < garbage.getSize(); ++i)
            garbage[i] = (char) r.nextInt (256);
        second->setStateInformation (garbage.getData(), (int) garbage.getSize());
        second->setStateInformation (state.getData(), (int) state.getSize() / 2);
        check (true, "garbage and truncated states are survived");
    }
}

namespace
{
    /** Runs every check and returns the number of failures. */
    int runChecks (const juce::StringArray& arguments)
    {
        // With --in-window (on a display) the editor is shown in a real window instead of the other
        // checks; the heap check among those would count bytes that the window system keeps.
        const bool inWindow = arguments.size() >= 2 && arguments[1] == "--in-window";
        const int holdMilliseconds = arguments.size() >= 3 ? arguments[2].getIntValue() : 1000;

        // CTest hands over the module file; walk up to the bundle.
        juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (arguments[0]));
        while (bundle.exists() && ! bundle.hasFileExtension ("vst3") && bundle != bundle.getParentDirectory())
            bundle = bundle.getParentDirectory();

        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());
        check (found.size() == 1, "the bundle holds one plug-in: " + bundle.getFullPathName());

        if (found.size() == 1 && inWindow)
        {
            if (auto plugin = load (format, *found[0]))
            {
                checkEditorInAWindow (*plugin, holdMilliseconds);
                checkWordDiceInTheWindowMarksTheSession (*plugin);
            }
        }
        else if (found.size() == 1)
        {
            checkDescription (*found[0]);
            if (auto plugin = load (format, *found[0]))
            {
                checkBusesAndTiming (*plugin);
                checkParameters (*plugin);
                checkPrograms (*plugin);
                checkProgramChanges (*plugin);
                checkEditorOpensAndCloses (*plugin);
            }
            checkStateRoundTrip (format, *found[0]);
            checkStateAfterProgramAndTextChange (format, *found[0]);
            checkHostileStates (format, *found[0]);
            checkHostSeesProgramChangeFromWorkerThread (format, *found[0]);
            checkStateAfterRandomValuesAndProgramChange (format, *found[0]);
            checkRestoreWinsOverAProgramChangeJustBefore (format, *found[0]);
            checkDeletingAnInstanceRightAfterAProgramChange (format, *found[0]);
        }

        std::cout << passed << " passed, " << failed << " failed" << std::endl;
        return failed;
    }
}

// An application, as a host is: the framework then sets up the window system for a program of
// its own (thread support, and X errors reported instead of ending the process), which a window
// on screen needs.
class HostTestApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "rostverk_host_test"; }
    const juce::String getApplicationVersion() override { return "1"; }

    void initialise (const juce::String&) override
    {
        const auto arguments = getCommandLineParameterArray();
        if (arguments.isEmpty())
        {
            std::cout << "usage: rostverk_host_test <path to ROSTVERK.vst3> [--in-window [milliseconds]]" << std::endl;
            setApplicationReturnValue (2);
        }
        else
        {
            setApplicationReturnValue (runChecks (arguments) == 0 ? 0 : 1);
        }
        quit();
    }

    void shutdown() override {}
};

START_JUCE_APPLICATION (HostTestApplication)
