/*
 * Pins the processor's output to exact bits. Each case builds a ProcessorHarness and applies a
 * preset or parameter values. render then drives it block by block with a fixed key pattern and an
 * optional sung input, folding every output sample into a Fingerprint that is compared with a
 * stored value. A LaneChoice is made before the harness and outlives it, so the whole render uses
 * one lane setting and the default is restored afterwards. Each suite is combined with bothLanes,
 * so both the wide-lane path and the plain path must reproduce each stored value.
 */
#include <gtest/gtest.h>

#include "tests/ProcessorHarness.h"
#include "bank/FactoryBank.h"
#include "platform/WideLanes.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

// The instrument's output pinned to the bit: every factory sound, the audio input as modulator,
// odd rates and block sizes, and random automation, each rendered through the real processor and
// reduced to a 64-bit fingerprint of its samples. Work on the speed of the engine must leave all
// of them as they are. A deliberate change of the sound updates the tables: a failing case prints
// the fingerprint it heard. Every case runs twice: with the wide-lane versions that the processor
// allows and with the plain ones, which must give the same bits.

namespace
{
    /** FNV-1a over the bit patterns of the samples, so that even the sign of a zero counts. */
    struct Fingerprint
    {
        // The standard FNV-1a 64-bit starting value; a render that hashes no samples returns it
        // unchanged.
        uint64_t value = 14695981039346656037ull;

        // Each of the n samples contributes its four bytes, lowest first. The bytes are taken by
        // shifts, so the result is the same whatever byte order the machine uses.
        void add (const float* samples, int n)
        {
            for (int i = 0; i < n; ++i)
            {
                uint32_t bits;
                // Copying the bits instead of converting the value keeps distinctions such as 0.0
                // versus -0.0 that a numeric comparison would merge.
                std::memcpy (&bits, samples + i, sizeof bits);
                for (int b = 0; b < 4; ++b)
                {
                    // The byte is XORed in before the multiply, which is the FNV-1a order;
                    // swapping the two steps would change every stored fingerprint.
                    value ^= (bits >> (8 * b)) & 0xffu;
                    value *= 1099511628211ull;
                }
            }
        }
    };

    /** A sung input: a sawtooth at 196 Hz with a slow vibrato, low-passed by one pole; silent
        for the first quarter second so that the pitch detector also starts from silence. */
    float sungSample (int64_t i, double rate, double& phase, double& lowPassed)
    {
        // Vibrato moves the pitch by up to 0.3 semitone five times a second; at i = 0 the sine is
        // zero, so hz is exactly 196.
        const double hz = 196.0 * std::pow (2.0, 0.3 / 12.0 * std::sin (2.0 * 3.14159265 * 5.0 * (double) i / rate));
        // Phase advances by hz/rate cycles per sample and wraps into [0, 1); at 48000 Hz and 196
        // Hz it rises by about 0.00408 per sample.
        phase = std::fmod (phase + hz / rate, 1.0);
        // 2*phase-1 is a sawtooth in [-1, 1), and each sample moves lowPassed a fifth of the way
        // toward it. The caller holds phase and lowPassed, so the waveform continues unbroken
        // across blocks.
        lowPassed += 0.2 * ((2.0 * phase - 1.0) - lowPassed);
        // The oscillator keeps running during the silent stretch, so the sound that appears at
        // 0.25 s starts mid-cycle; at 48000 Hz, samples 0 to 11999 are silent.
        return (double) i < 0.25 * rate ? 0.0f : (float) (0.3 * lowPassed);
    }

    /** Renders seconds of audio through a harness in its block size, with keys pressed and
        released on a fixed pattern and, when sung, the sung input in both channels. Returns the
        fingerprint of both output channels. A callback may change parameters before each block. */
    template <typename BeforeBlock>
    uint64_t render (ProcessorHarness& h, double seconds, bool sung, BeforeBlock&& beforeBlock)
    {
        constexpr double keyIntervalSeconds = 0.25;
        constexpr double keyLengthSeconds = 0.2;
        constexpr int keyNotes[] = { 57, 60, 64 };

        // At 48000 Hz this is 12000 samples between key presses and 9600 samples of hold; casting
        // to int truncates the values at odd rates.
        const int keyInterval = (int) (keyIntervalSeconds * h.sampleRate);
        const int keyLength = (int) (keyLengthSeconds * h.sampleRate);
        // Whole blocks are always rendered, so the hashed length can pass total: 1.5 s at 48000 Hz
        // in blocks of 128 is 562.5 blocks, which gives 563 blocks and 72064 samples per channel.
        const int64_t total = (int64_t) (seconds * h.sampleRate);

        Fingerprint print;
        double phase = 0.0, lowPassed = 0.0;
        int64_t blockIndex = 0;
        for (int64_t start = 0; start < total; start += h.blockSize, ++blockIndex)
        {
            // This runs before the block's MIDI and input are built, so a parameter change covers
            // the whole block.
            beforeBlock (blockIndex);

            juce::MidiBuffer midi;
            midi.ensureSize (4096);
            for (int s = 0; s < h.blockSize; ++s)
            {
                const int64_t t = start + s;
                // The note cycles 57, 60, 64 by interval. The note-off uses the same interval
                // index, so it always releases the note pressed at that interval's start: at 48
                // kHz, t = 12000 presses 60 and t = 21600 releases it.
                const int note = keyNotes[(t / keyInterval) % 3];
                // Events are placed by absolute sample t, so they fall on the same samples at any
                // block size; s is only their offset within this block.
                if (t % keyInterval == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), s);
                if (t % keyInterval == keyLength)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), s);
            }

            // Refers to the harness's first two channels for blockSize samples without owning
            // them, so processBlock's output lands in the harness buffer.
            juce::AudioBuffer<float> block (h.buffer.getArrayOfWritePointers(), 2, 0, h.blockSize);
            // The buffer is cleared each block so that, without the sung input, the previous
            // block's output is not fed back in as input.
            block.clear();
            if (sung)
                for (int s = 0; s < h.blockSize; ++s)
                {
                    // start + s is the absolute sample index, so the silent quarter second and the
                    // vibrato are independent of block size.
                    const float x = sungSample (start + s, h.sampleRate, phase, lowPassed);
                    block.setSample (0, s, x);
                    block.setSample (1, s, x);
                }

            h.processor->processBlock (block, midi);
            // Left then right for each block; this interleaving by block is part of every stored
            // value.
            print.add (block.getReadPointer (0), h.blockSize);
            print.add (block.getReadPointer (1), h.blockSize);

            // The position advances after processing, so each block sees the position of its first
            // sample. The step is seconds * bpm / 60 quarter notes: 128 samples at 48000 Hz and
            // 120 BPM gives about 0.00533. The PPQ position and BPM must both hold values while
            // the host is playing, because they are dereferenced here.
            if (h.playHead.info.getIsPlaying())
                h.playHead.info.setPpqPosition (*h.playHead.info.getPpqPosition()
                                                + h.blockSize / h.sampleRate * *h.playHead.info.getBpm() / 60.0);
        }
        return print.value;
    }

    // The callback for cases that change nothing between blocks.
    void noChange (int64_t) {}

    std::string hex (uint64_t value)
    {
        char text[24];
        // Sixteen hex digits plus the ull suffix, so a printed value can be pasted straight into a
        // table.
        std::snprintf (text, sizeof text, "0x%016" PRIx64 "ull", value);
        return text;
    }

    /** Which versions of the wide-lane functions a case runs through. */
    enum class Lanes
    {
        asChosen,   // the wide ones where the processor has AVX2
        plain
    };

    // Each suite is combined with these values, so every case is instantiated once per lane
    // choice.
    const auto bothLanes = ::testing::Values (Lanes::asChosen, Lanes::plain);

    std::string laneSuffix (Lanes lanes)
    {
        // Only the plain run gets a suffix, so names read, for example, Sound3 and
        // Sound3OnPlainLanes.
        return lanes == Lanes::plain ? "OnPlainLanes" : "";
    }

    /** Runs the plain versions while it lives, when asked to. */
    class LaneChoice
    {
    public:
        explicit LaneChoice (Lanes lanes)
        {
            // This is set for either choice, so the setting from an earlier case never carries
            // over. On plain it also checks that the wide versions really stopped.
            wideLanes::usePlainOnly (lanes == Lanes::plain);
            if (lanes == Lanes::plain)
            {
                EXPECT_FALSE (wideLanes::wideInUse());
            }
        }

        // The destructor also runs when an ASSERT leaves the test early, so later tests start with
        // the default again.
        ~LaneChoice() { wideLanes::usePlainOnly (false); }
        // Copying is deleted so that only one object ever restores the setting.
        LaneChoice (const LaneChoice&) = delete;
        LaneChoice& operator= (const LaneChoice&) = delete;
    };

    constexpr double soundSeconds = 1.5;

    // Each factory sound for 1.5 s at 48 kHz in blocks of 128, host playing at 120 BPM.
    const uint64_t factorySoundPrints[] = {
        0xa4587a610a8bee3full, 0x76b727bbd6cec946ull, 0x1413d38c88728ae7ull, 0xc6d224ae7a1a7cfcull,
        0xb6d233fbf8d63b6bull, 0x985028850df276a9ull, 0xd2ab55909ff3d093ull, 0xf17aa8298ec229baull,
        0xdc6fba61efdc64e9ull, 0x48d7c9275bddcd1eull, 0x5eca1c1189170e22ull, 0x91df3cd706c75a57ull,
        0xbe3ed7d7b3046f97ull, 0x9f183f286b72a7d9ull, 0xb684ffb09b4e250cull, 0x2fea738bcd507b36ull,
        0x07f0c28848c86f41ull, 0x787c1db3496968f3ull, 0xa31443f3aa7df3b6ull, 0xdddec09b6704bc5bull,
        0xe8a117f95ce93e9full, 0x88b7d9a477771c91ull, 0x157629ae441ae2e3ull, 0xdf696d3ffa3226feull,
        0x3ad762288ba336a0ull, 0x20db43c3485339a8ull, 0x8bcd291d20bb98c5ull, 0x3796178cb8c4d230ull,
        0xec7c9769789fb8c2ull, 0x705789441be7e49dull, 0xf117776a6a7fc1c1ull, 0xd87aea09d50d482full,
        0x704bb8ff9f8599e3ull, 0x61ab7c780d09f98cull, 0x067119da1fa82d2cull, 0x366d0ec3b41f8449ull,
        0xb06aaebc09d69e08ull, 0x267864f819b9786cull, 0xda00731ed656fcdbull, 0x503ddc5cac981a08ull,
        0xd0194d134ac90216ull, 0xad70d40c88f812d0ull, 0xbdda35a67842485aull, 0x6ca915f2b9b5154dull,
        0x86859906216b8362ull, 0x15a480a14fce302cull, 0x836e464cdf3a04f1ull, 0x12548d46c8a4a404ull,
        0x3d38811b79a7bfc4ull, 0x33ccbf80620d2b7eull, 0x4732c982267b5f27ull, 0xff75ec1d3fb0ce18ull,
        0xcf5eb3e6eb8e9fe1ull, 0x100108a0fe9b3714ull, 0xb120444769382a34ull, 0xef85e8d047f9cc8eull,
        0xf5177018dae81bb5ull, 0x368e0e13486fc534ull, 0xcdd7d0eeb6f0cfffull, 0x4db048282b656a3bull,
        0x44307d88c3afe1c1ull, 0x2ea1067f47b7f934ull, 0x3ffe7d6eec15726eull, 0x423bcc63dde10bb3ull,
        0x180472f3d30c2cc0ull, 0xd191b20223d2878cull, 0x788ca945985cb8f9ull, 0xf1753bf48a0ab509ull,
        0xf5261150d3b672daull, 0xc99f5196c9269a39ull, 0x8ca6e973946a155dull, 0x8f0e7b45bf3e5812ull,
        0x09a3e596c2ed9103ull, 0xd35d8057a6cf8043ull, 0x8595c323247fab9full, 0xc534ac5c6b59a97aull,
        0x386fd1f4ab3b17ffull, 0xd75d4620ec8a4568ull, 0x20b8525a32db67f3ull, 0x410f6a55afd16bb2ull,
        0x6450fb5e4b98a491ull, 0x0b59040c43e13abdull, 0x9251ad83c08c4531ull, 0x03757bae6a06dbbfull,
        0x675543f9fce31377ull, 0x6859c406bd039070ull, 0xeccc372d78646ef1ull, 0xc04ced2a348f6c15ull,
        0xeb23831007a71bb0ull, 0xd6e70cd2f1213c3dull, 0xc8b637afae27cd72ull, 0xde681ee9807c4d61ull,
        0x72c13304b3993717ull, 0x7a818992f0ec9557ull, 0x304f7be6ae1957eaull, 0x170617793fa25617ull,
        0x402a03bc5bf2855cull, 0xc5a1fe305849b374ull, 0x865d6839d35b6c63ull, 0xa213d9e9ae792352ull,
        0xb2fe642dbed96efdull, 0x90ad6bd9187681afull, 0x315c04552a9b2da9ull, 0x84553119535f7204ull,
        0x78d2d41da9f60a86ull, 0x67d510980dfeb343ull, 0x7b300b47691cfbdeull, 0x69eb70804d2e6cc2ull,
        0xfba6e9e09a088b11ull, 0x9da599a01d1e789dull, 0x28d5a8ed0e8b8584ull, 0x5e45fc518601cb6aull,
        0x980bff5811627aceull, 0x47b235cb29854dfaull, 0x884ac1464d998a5aull, 0x4661eb8640d7147dull,
        0x8d80d06124db0e12ull, 0x4bd359f7f7326ba2ull, 0xed811905b9e095afull, 0x0d4eaf6c92a4808full,
        0x3fb4ba0cbb502bd9ull, 0x553c7278ab980409ull, 0xedde282041ec0547ull, 0x83cf1e062d8666a3ull,
        0x689fa0e35d9f2e67ull, 0x4ac75640dee34f1bull, 0xb7d22fb95c86122eull, 0xc6cc787a5cea166bull,
        0x8f1c9370be98ed8aull, 0x1bde755402c51482ull, 0xf3873e9b7ebc0fbfull, 0x548cd99aed3e75e3ull,
        0x943642868fd7ab08ull, 0x5defc26d61e51c61ull, 0x1a92b56054151bcaull, 0x75f645173359ad71ull,
        0x88a07ccaf1689da1ull, 0x46a24c3d55c445a9ull, 0xb3f6ec5917305b8bull, 0x8c664e5e86403c50ull,
        0x15964e6418faca5eull, 0x832b0f118c03288dull, 0xc5b68b9b0565646full, 0xa5869260d7ef8262ull,
        0xe10317fde5074029ull, 0x4e634cb7755cf16aull, 0xfa9fd074b74d0808ull, 0xe900828b9d2d3d9full,
        0xc75e3aba1f9e77acull, 0xf67cf21cbe5490c8ull, 0x6777271ebdbb7ebdull, 0xf9d5b67eb4875caaull,
        0x227cb1b9fb51c2d2ull, 0x27850a4fc5405dbcull, 0x5b2ddc777194f8b5ull, 0x48e5159cffb6ece2ull,
        0xb43f8ec78145bc6eull, 0xacb8ddfc43307e8full, 0x701033007e90bd26ull, 0x3400be333f1ea747ull,
        0x9e8aeb058108c072ull, 0x97118b6f9078a294ull, 0xc3387a91bcb5ce14ull, 0x389cafecb3f1488full,
        0xe8bb584fd0a73de3ull, 0x7a5173b6382b72d0ull, 0x61cf83cae765fb1bull, 0x42f56f3ad94aab54ull,
        0x6e0e27ebed2b1819ull, 0x3aa3d0c28479152eull, 0x6095c8db25dcad22ull, 0x5e41a75b15b7432eull,
        0xe29009b90a421c73ull, 0x903dc28213cc7bafull, 0x88fba3cbfca7fe5full, 0x4549b378e7f1f501ull,
        0xd91a2a4c3710879full, 0xf98a9e863cdd6f6eull, 0x73eb06e69b3c406bull, 0xbd26768ab4e43883ull,
        0x42d99fd0a7a932cfull, 0x3d7c73671e6812b4ull, 0x7b0e0a728a7052afull, 0x33ae471ac1f16d3bull,
        0x7e03660b7130cd78ull, 0x25f322dde3250b9dull, 0xbe3e2450a4796e3dull, 0x5396b4e2d2b097b1ull,
        0xc0cfa385d8be8f17ull, 0xa445ebc02799e555ull, 0xb37dae9e356c90a4ull, 0x54342667787fc46bull,
        0x3dc1922a02b4b9b9ull, 0xc3cbd0c7e3db8a45ull, 0x6cff495cc81adb77ull, 0x4a38898e92c06b4full,
        0xb921bf9f622a0b80ull, 0xdc32e4e567963760ull, 0xf4872874f451a7f9ull, 0x68729c9bfa8b1fd5ull,
        0xb981398f6e5fe4e4ull, 0xfa629de869878336ull, 0xa0a4f83666bf732dull, 0xc75fafae93516030ull,
        0xc763169f841fc882ull,
    };
}

// The parameter is the factory sound's index and the lane choice.
class FactorySoundFingerprint : public ::testing::TestWithParam<std::tuple<int, Lanes>> {};

TEST_P (FactorySoundFingerprint, IsUnchanged)
{
    const auto [index, lanes] = GetParam();
    // A sound added to the bank without a stored print fails here instead of reading past the
    // table.
    ASSERT_LT ((size_t) index, std::size (factorySoundPrints));
    // Declared before the harness, so the lane choice covers the harness's whole life and is
    // undone only after the harness is destroyed.
    const LaneChoice choice (lanes);
    ProcessorHarness h (48000.0, 128);
    h.processor->selectPreset (index);
    // The host must be playing for render to advance the PPQ position between blocks.
    h.playHead.info.setIsPlaying (true);
    const uint64_t heard = render (h, soundSeconds, false, noChange);
    EXPECT_EQ (heard, factorySoundPrints[(size_t) index]) << "sound " << index << " now " << hex (heard);
}

// The range follows the bank's size, so adding a sound adds a case, which then fails at the size
// check until its print is stored.
INSTANTIATE_TEST_SUITE_P (FactorySounds, FactorySoundFingerprint,
                          ::testing::Combine (::testing::Range (0, (int) getFactoryBank().size()), bothLanes),
                          [] (const ::testing::TestParamInfo<std::tuple<int, Lanes>>& c)
                          {
                              return "Sound" + std::to_string (std::get<0> (c.param)) + laneSuffix (std::get<1> (c.param));
                          });

namespace
{
    namespace P = ParamIndex;

    // One configuration: the sample rate, block size, whether the sung input is fed in, the
    // parameter values and the expected fingerprint.
    struct SettingCase
    {
        const char* name;
        double sampleRate;
        int blockSize;
        bool sung;
        std::vector<std::pair<int, float>> parameters;   // plain values on top of the default sound
        uint64_t expected;
    };

    // Fixed values that withEveryEffect appends after a case's own list.
    const std::pair<int, float> everyEffect[] = {
        { P::drive, 0.5f }, { P::ring, 0.5f }, { P::crush, 0.3f }, { P::tone, 4.0f }, { P::tonemix, 0.8f },
        { P::korn, 0.8f }, { P::ekomix, 0.5f }, { P::ekofb, 0.7f }, { P::rummix, 0.6f }, { P::rumsize, 0.8f },
        { P::shimmer, 0.6f }, { P::plat, 0.6f }, { P::width, 0.6f },
    };

    std::vector<std::pair<int, float>> withEveryEffect (std::vector<std::pair<int, float>> p)
    {
        // These are appended after the given values and set in order, so for a parameter in both
        // lists the value here is the one that stays.
        p.insert (p.end(), std::begin (everyEffect), std::end (everyEffect));
        return p;
    }

    const std::vector<std::pair<int, float>> audioInputVocoder = {
        { P::input, 1.0f }, { P::route, 1.0f }, { P::source, 2.0f }, { P::kor, 6.0f }, { P::bands, 40.0f },
        { P::flfo, 0.5f }, { P::bandrytm, 0.5f },
    };

    // Block sizes such as 37, 333 and 1 make key events fall inside blocks at many offsets. 8192
    // samples at 8000 Hz spans about four key intervals of 2000 samples in one block.
    const SettingCase settingCases[] = {
        { "DefaultSoundAt44100InBlocksOf1000", 44100.0, 1000, false, {}, 0xfd26ac978c6c0e1eull },
        { "DefaultSoundAt96000InBlocksOf37", 96000.0, 37, false, {}, 0x7620e43727e3b583ull },
        { "DefaultSoundAt8000InBlocksOf8192", 8000.0, 8192, false, {}, 0x3003f5f02e32a7abull },
        { "DefaultSoundAt192000InSingleSamples", 192000.0, 1, false, {}, 0x3e25752a8b30f313ull },
        { "LargestRoomWithFullShimmerAt22050InBlocksOf333", 22050.0, 333, false,
          { { P::rummix, 1.0f }, { P::rumsize, 1.0f }, { P::shimmer, 1.0f }, { P::plat, 1.0f } }, 0x5f131ba9e52bcb02ull },
        { "AudioInputVocoderAt48000InBlocksOf128", 48000.0, 128, true, audioInputVocoder, 0xe4a311f1bc800577ull },
        { "AudioInputVocoderWithEveryEffectAt44100InBlocksOf256", 44100.0, 256, true, withEveryEffect (audioInputVocoder), 0x15fb952d35ed5570ull },
        { "AudioInputDirectAt32000InBlocksOf100", 32000.0, 100, true, { { P::input, 1.0f } }, 0xad874bc8fbf1b479ull },
        { "TextVocoderWithEveryEffectAt48000InBlocksOf128", 48000.0, 128, false,
          withEveryEffect ({ { P::route, 1.0f }, { P::source, 2.0f }, { P::kor, 6.0f }, { P::bands, 40.0f },
                             { P::flfo, 0.5f }, { P::bandrytm, 0.5f } }), 0x94fdd6f2db6a30d3ull },
    };
}

class SettingFingerprint : public ::testing::TestWithParam<std::tuple<SettingCase, Lanes>> {};

TEST_P (SettingFingerprint, IsUnchanged)
{
    const auto& [c, lanes] = GetParam();
    const LaneChoice choice (lanes);
    ProcessorHarness h (c.sampleRate, c.blockSize);
    // Values are set once before playback, in list order.
    for (const auto& [index, value] : c.parameters)
        h.setParameter (index, value);
    h.playHead.info.setIsPlaying (true);
    const uint64_t heard = render (h, 2.0, c.sung, noChange);
    EXPECT_EQ (heard, c.expected) << c.name << " now " << hex (heard);
}

INSTANTIATE_TEST_SUITE_P (Settings, SettingFingerprint, ::testing::Combine (::testing::ValuesIn (settingCases), bothLanes),
                          [] (const ::testing::TestParamInfo<std::tuple<SettingCase, Lanes>>& c)
                          {
                              return std::get<0> (c.param).name + laneSuffix (std::get<1> (c.param));
                          });

// Every parameter thrown about at random every few blocks, with the sung input: the room's
// smoothed size, the echo's glide, the horn's mode changes and the vocoder's layouts all move.
class RandomAutomationFingerprint : public ::testing::TestWithParam<Lanes> {};

TEST_P (RandomAutomationFingerprint, IsUnchanged)
{
    constexpr uint64_t expected = 0x844ffa884e9477c8ull;
    const LaneChoice choice (GetParam());
    ProcessorHarness h (24000.0, 200);
    h.playHead.info.setIsPlaying (true);
    // The fixed seed makes every run draw the same values. Changing the seed, the order of the
    // draws or the 0.3 threshold changes the fingerprint.
    juce::Random random (77031);
    const ParamDescriptor* rows = getParamDescriptors();
    const uint64_t heard = render (h, 30.0, true, [&] (int64_t blockIndex)
    {
        // Every seventh block: at 200 samples and 24000 Hz, that is once per 1400 samples, about
        // 58 ms.
        if (blockIndex % 7 != 0)
            return;
        // Every parameter takes one draw whether it changes or not, and a chosen one takes a
        // second draw mapped linearly onto its range: a row from -24 to 12 with a draw of 0.5 gets
        // -6.
        for (int i = 0; i < numParams; ++i)
            if (random.nextFloat() < 0.3f)
                h.setParameter (i, rows[i].minValue + random.nextFloat() * (rows[i].maxValue - rows[i].minValue));
    });
    EXPECT_EQ (heard, expected) << "now " << hex (heard);
}

// Names the two runs Render and RenderOnPlainLanes.
INSTANTIATE_TEST_SUITE_P (RandomAutomation, RandomAutomationFingerprint, bothLanes,
                          [] (const ::testing::TestParamInfo<Lanes>& c) { return "Render" + laneSuffix (c.param); });
