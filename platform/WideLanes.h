#pragma once

// Functions whose loops run many independent lanes are built twice, for AVX2 and for any x86-64
// processor, and the loader picks one at start-up. ThreadSanitizer is not yet running when the
// loader's picker is called, so its builds keep the single plain version.
#if defined(__x86_64__) && ! defined(__SANITIZE_THREAD__)
 #define ROSTVERK_WIDE_LANES __attribute__ ((target_clones ("avx2", "default")))
#else
 #define ROSTVERK_WIDE_LANES
#endif
