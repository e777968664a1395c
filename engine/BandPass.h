#pragma once

// The band-pass resonator shared by the formant voice and the vocoder.
