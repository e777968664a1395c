#include "processor/RostverkProcessor.h"

#include "bank/FactoryBank.h"
#include "editor/RostverkEditor.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    constexpr int minimumEngineBlock = 16;   // the engine's buffers always hold at least this many samples
    constexpr int messageThreadPollMs = 50;  // a change of `lang` is heard, and a host told, within this time
    constexpr int midiEventHeaderBytes = 6;  // a juce::MidiBuffer event's time (4 bytes) and size (2 bytes)
    // Longer events are system-exclusive or meta messages, which the engine does not read
    // (it would have to copy them); they are left out of its MIDI.
    constexpr int longestEngineMidiEvent = (int) sizeof (void*);
    // The engine's MIDI buffer, reserved once. A span with more events is cut where the buffer
    // fills: the engine renders up to that event, then goes on with the next ones.
    constexpr int engineMidiBytes = 8192;
}

RostverkProcessor::RostverkProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput (utf8 ("Ingång"), juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "ROSTVERK", createParameterLayout())
{
    const ParamDescriptor* rows = getParamDescriptors();
    for (int i = 0; i < numParams; ++i)
        rawParams[i] = apvts.getRawParameterValue (rows[i].id);

    engineMidi.ensureSize ((size_t) engineMidiBytes);

    parseScore = std::make_unique<Score>();
    pendingScore = std::make_unique<Score>();
    audioScore = std::make_unique<Score>();

    random.setSeedRandomly();
    selectPreset (0);
    undoHistory.clear();

    // A host reads every value of a new instance when it connects to it.
    valuesToAnnounce = false;
    programToAnnounce = false;
    sessionChangeToAnnounce = false;
    announceAtNextBlock = false;
    cancelPendingUpdate();

    messageThreadPoll.startTimer (messageThreadPollMs);
}

RostverkProcessor::~RostverkProcessor()
{
    cancelPendingUpdate();   // a notice still pending has no sound left to tell about
}

const juce::String RostverkProcessor::getName() const { return "ROSTVERK"; }

void RostverkProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    preparedBlockSize = std::max (maximumExpectedSamplesPerBlock, minimumEngineBlock);
    engine.prepare (sampleRate, preparedBlockSize);

    const int latency = engine.limiter.getLookahead();
    if (latency != reportedLatency)
    {
        reportedLatency = latency;
        setLatencySamples (latency);
    }

    keyboardState.reset();
    onScreenKeys.clear();

    {
        const juce::ScopedLock active (hostCallLock);
        hostIsActive = true;
    }
    if (valuesToAnnounce)
        triggerAsyncUpdate();   // what was kept while the host had the instance inactive
}

// A host deactivates an instance before it lets it go: no announcement reaches it after this.
void RostverkProcessor::releaseResources()
{
    const juce::ScopedLock noAnnouncement (hostCallLock);
    hostIsActive = false;
}

void RostverkProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();

    HostTransport transport;
    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            if (const auto bpm = position->getBpm())
                transport.bpm = *bpm;
            if (const auto ppq = position->getPpqPosition())
                transport.ppqPosition = *ppq;
            transport.isPlaying = position->getIsPlaying();
        }
    }

    takePendingScore();
    onScreenKeys.showHostNotes (midiMessages);
    const int numScreenKeys = onScreenKeys.takeKeys (screenKeys, n);

    if (resetPending.exchange (false))
        engine.reset();

    announceValuesForOutputs();

    float raw[numParams] {};
    for (int i = 0; i < numParams; ++i)
        raw[i] = rawParams[i]->load();
    const ParamSnapshot snapshot = makeParamSnapshot (raw);

    gainReduction.exchange (renderPieces (buffer, midiMessages, numScreenKeys, transport, snapshot));
    outputPeak.exchange (n > 0 && buffer.getNumChannels() > 0 ? buffer.getMagnitude (0, n) : 0.0f);
}

// The standalone player can hand over a device buffer longer than the prepared size: it is cut
// into prepared-size pieces, each with its own MIDI and host position. The engine's MIDI of a
// piece is the host's events merged with the on-screen keys (host events first at the same
// sample, as the framework merges them), copied into a buffer reserved once.
float RostverkProcessor::renderPieces (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& hostMidi, int numScreenKeys,
                                       const HostTransport& transport, const ParamSnapshot& snapshot) noexcept
{
    const int n = buffer.getNumSamples();
    const int inputChannels = getTotalNumInputChannels();
    const double beatsPerSample = transport.bpm / 60.0 / getSampleRate();
    float largestReduction = 0.0f;

    const int chunk = preparedBlockSize > 0 ? preparedBlockSize : std::max (n, minimumEngineBlock);
    auto hostEvent = hostMidi.cbegin();
    const auto hostEnd = hostMidi.cend();
    int screenIndex = 0;
    int start = 0;

    do
    {
        const int pieceEnd = std::min (n, start + chunk);
        const bool lastPiece = pieceEnd == n;   // also takes the events that lie beyond the block
        int renderedTo = start;
        int usedBytes = 0;
        engineMidi.clear();

        auto renderTo = [&] (int end)
        {
            HostTransport piece = transport;
            if (transport.isPlaying && std::isfinite (beatsPerSample))
                piece.ppqPosition += renderedTo * beatsPerSample;
            renderSubBlock (buffer, renderedTo, end - renderedTo, engineMidi, piece, snapshot, inputChannels);
            largestReduction = std::max (largestReduction, engine.gainReduction);
            engineMidi.clear();
            usedBytes = 0;
            renderedTo = end;
        };

        auto add = [&] (const juce::uint8* data, int size, int position)
        {
            if (usedBytes + midiEventHeaderBytes + size > engineMidiBytes)
                renderTo (std::clamp (position, renderedTo, pieceEnd));
            engineMidi.addEvent (data, size, std::max (0, position - renderedTo));
            usedBytes += midiEventHeaderBytes + size;
        };

        for (;;)
        {
            while (hostEvent != hostEnd && (*hostEvent).numBytes > longestEngineMidiEvent)
                ++hostEvent;
            const bool hostLeft = hostEvent != hostEnd && (lastPiece || (*hostEvent).samplePosition < pieceEnd);
            const bool keyLeft = screenIndex < numScreenKeys && (lastPiece || screenKeys[(size_t) screenIndex].samplePosition < pieceEnd);

            if (hostLeft && (! keyLeft || (*hostEvent).samplePosition <= screenKeys[(size_t) screenIndex].samplePosition))
            {
                const auto event = *hostEvent;
                add (event.data, event.numBytes, event.samplePosition);
                ++hostEvent;
            }
            else if (keyLeft)
            {
                const auto& key = screenKeys[(size_t) screenIndex++];
                add (key.bytes, (int) sizeof (key.bytes), key.samplePosition);
            }
            else
            {
                break;
            }
        }

        if (renderedTo < pieceEnd || usedBytes > 0 || n == 0)
            renderTo (pieceEnd);
        start = pieceEnd;
    }
    while (start < n);

    return largestReduction;
}

void RostverkProcessor::renderSubBlock (juce::AudioBuffer<float>& buffer, int start, int numSamples,
                                        const juce::MidiBuffer& midi, const HostTransport& transport,
                                        const ParamSnapshot& snapshot, int inputChannels) noexcept
{
    // A buffer that refers to the block's own channels: no copy and no allocation.
    juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, numSamples);

    const float* inputLeft = inputChannels >= 1 && buffer.getNumChannels() >= 1 ? piece.getReadPointer (0) : nullptr;
    const float* inputRight = inputChannels >= 2 && buffer.getNumChannels() >= 2 ? piece.getReadPointer (1) : inputLeft;

    engine.process (piece, inputLeft, inputRight, midi, transport, snapshot, *audioScore, {});
}

double RostverkProcessor::getTailLengthSeconds() const { return std::numeric_limits<double>::infinity(); }
bool RostverkProcessor::acceptsMidi() const { return true; }
bool RostverkProcessor::producesMidi() const { return false; }
bool RostverkProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* RostverkProcessor::createEditor()
{
    return new RostverkEditor (*this);
}

bool RostverkProcessor::hasEditor() const { return true; }

int RostverkProcessor::getNumPrograms() { return (int) getFactoryBank().size(); }

int RostverkProcessor::getCurrentProgram()
{
    return std::max (0, currentPreset.load());
}

void RostverkProcessor::setCurrentProgram (int index)
{
    loadFactorySound (index, ChangeOrigin::hostProgram);
}

const juce::String RostverkProcessor::getProgramName (int index)
{
    if (! isBankIndex (index))
        return {};
    const auto& preset = getFactoryBank()[(size_t) index];
    return preset.group + " - " + preset.name;
}

void RostverkProcessor::changeProgramName (int, const juce::String&) {}

bool RostverkProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;

    const auto input = layouts.getMainInputChannelSet();
    return input.isDisabled() || input == juce::AudioChannelSet::mono() || input == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new RostverkProcessor();
}
