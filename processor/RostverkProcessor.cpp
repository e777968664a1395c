#include "processor/RostverkProcessor.h"

#include "bank/FactoryBank.h"
#include "editor/RostverkEditor.h"

#include <cmath>
#include <limits>

namespace
{
    constexpr int minimumEngineBlock = 16;   // the engine's buffers always hold at least this many samples
    constexpr int midiBytesPerSample = 4;    // room reserved for a sub-block's MIDI before playback
    constexpr int textLanguagePollMs = 50;   // a change of `lang` is heard within this time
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

    parseScore = std::make_unique<Score>();
    pendingScore = std::make_unique<Score>();
    audioScore = std::make_unique<Score>();

    random.setSeedRandomly();
    selectPreset (0);
    undoHistory.clear();

    textLanguageWatch.startTimer (textLanguagePollMs);
}

RostverkProcessor::~RostverkProcessor() = default;

const juce::String RostverkProcessor::getName() const { return "ROSTVERK"; }

void RostverkProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    preparedBlockSize = std::max (maximumExpectedSamplesPerBlock, minimumEngineBlock);
    engine.prepare (sampleRate, preparedBlockSize);
    subBlockMidi.ensureSize ((size_t) preparedBlockSize * midiBytesPerSample);

    const int latency = engine.limiter.getLookahead();
    if (latency != reportedLatency)
    {
        reportedLatency = latency;
        setLatencySamples (latency);
    }

    keyboardState.reset();
}

void RostverkProcessor::releaseResources() {}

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
    keyboardState.processNextMidiBuffer (midiMessages, 0, n, true);

    if (resetPending.exchange (false))
        engine.reset();

    float raw[numParams] {};
    for (int i = 0; i < numParams; ++i)
        raw[i] = rawParams[i]->load();
    const ParamSnapshot snapshot = makeParamSnapshot (raw);

    const int inputChannels = getTotalNumInputChannels();

    // The standalone player can hand over a device buffer longer than the prepared size:
    // cut it into prepared-size pieces, each with its own MIDI and host position.
    const int chunk = preparedBlockSize > 0 ? preparedBlockSize : std::max (n, minimumEngineBlock);
    float largestReduction = 0.0f;

    if (n <= chunk)
    {
        renderSubBlock (buffer, 0, n, midiMessages, transport, snapshot, inputChannels);
        largestReduction = engine.gainReduction;
    }
    else
    {
        const double beatsPerSample = transport.bpm / 60.0 / getSampleRate();
        for (int start = 0; start < n; start += chunk)
        {
            const int length = std::min (chunk, n - start);
            subBlockMidi.clear();
            subBlockMidi.addEvents (midiMessages, start, length, -start);

            HostTransport piece = transport;
            if (transport.isPlaying && std::isfinite (beatsPerSample))
                piece.ppqPosition += start * beatsPerSample;

            renderSubBlock (buffer, start, length, subBlockMidi, piece, snapshot, inputChannels);
            largestReduction = std::max (largestReduction, engine.gainReduction);
        }
    }

    gainReduction.exchange (largestReduction);
    outputPeak.exchange (n > 0 && buffer.getNumChannels() > 0 ? buffer.getMagnitude (0, n) : 0.0f);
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
    selectPreset (index);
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
