/*
 * The block's effect chain: the limiter runs and its gain reduction is kept.
 */
#include "VoiceEngine.h"

void VoiceEngine::processEffects (float* left, float* right, int numSamples, const ParamSnapshot&, double) noexcept
{
    gainReduction = limiter.process (left, right, numSamples);
}
