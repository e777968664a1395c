#pragma once

// Small DSP building blocks shared by the voice and the effects.
