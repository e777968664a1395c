/*
 * Defines VoiceEngine::render for one span of a block; its body leaves the channels as they are.
 */
#include "VoiceEngine.h"

void VoiceEngine::render (float*, float*, const float*, int, int, const ParamSnapshot&) noexcept
{
}
