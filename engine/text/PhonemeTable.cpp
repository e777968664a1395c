#include "engine/text/PhonemeTable.h"

// Indexed by phoneme code; the comment names the code and its sound in IPA.
const PhonemeRow PhonemeTable[numPhonemeCodes] = {
    // kind                                   f1       f2       f3       b1       b2       b3  voicing    noise   centre    width       ms
    { PhonemeKind::silence,               500.0f, 1500.0f, 2500.0f,   90.0f,  110.0f,  140.0f,    0.0f,    0.0f,    0.0f,    0.0f,   60.0f },   // 0 silence
    { PhonemeKind::vowel,                 280.0f, 2250.0f, 2950.0f,   50.0f,  100.0f,  140.0f,    1.0f,    0.0f,    0.0f,    0.0f,  120.0f },   // 1 /i/
    { PhonemeKind::vowel,                 380.0f, 2000.0f, 2650.0f,   60.0f,  100.0f,  140.0f,    1.0f,    0.0f,    0.0f,    0.0f,   90.0f },   // 2 /ɪ/
    { PhonemeKind::vowel,                 270.0f, 1950.0f, 2450.0f,   50.0f,  100.0f,  140.0f,    1.0f,    0.0f,    0.0f,    0.0f,  120.0f },   // 3 /y/
    { PhonemeKind::vowel,                 380.0f, 2200.0f, 2700.0f,   60.0f,  100.0f,  140.0f,    1.0f,    0.0f,    0.0f,    0.0f,  120.0f },   // 4 /e/
    { PhonemeKind::vowel,                 560.0f, 1800.0f, 2500.0f,   70.0f,  100.0f,  140.0f,    1.0f,    0.0f,    0.0f,    0.0f,  100.0f },   // 5 /ɛ/
    { PhonemeKind::vowel,                 720.0f, 1650.0f, 2450.0f,   80.0f,  110.0f,  140.0f,    1.0f,    0.0f,    0.0f,    0.0f,  110.0f },   // 6 /æ/
    { PhonemeKind::vowel,                 380.0f, 1600.0f, 2250.0f,   60.0f,  100.0f,  140.0f,    1.0f,    0.0f,    0.0f,    0.0f,  120.0f },   // 7 /ø/
    { PhonemeKind::vowel,                 560.0f, 1400.0f, 2350.0f,   70.0f,  100.0f,  140.0f,    1.0f,    0.0f,    0.0f,    0.0f,  100.0f },   // 8 /œ/
    { PhonemeKind::vowel,                 640.0f, 1000.0f, 2450.0f,   80.0f,   90.0f,  140.0f,    1.0f,    0.0f,    0.0f,    0.0f,  130.0f },   // 9 /ɑ/
    { PhonemeKind::vowel,                 760.0f, 1300.0f, 2450.0f,   90.0f,  100.0f,  140.0f,    1.0f,    0.0f,    0.0f,    0.0f,  100.0f },   // 10 /a/
    { PhonemeKind::vowel,                 620.0f, 1200.0f, 2550.0f,   80.0f,  100.0f,  140.0f,    1.0f,    0.0f,    0.0f,    0.0f,   90.0f },   // 11 /ʌ/
    { PhonemeKind::vowel,                 300.0f,  620.0f, 2250.0f,   50.0f,   80.0f,  140.0f,    1.0f,    0.0f,    0.0f,    0.0f,  120.0f },   // 12 /u/
    { PhonemeKind::vowel,                 440.0f,  760.0f, 2450.0f,   60.0f,   80.0f,  140.0f,    1.0f,    0.0f,    0.0f,    0.0f,  110.0f },   // 13 /ɔ/
    { PhonemeKind::vowel,                 600.0f,  900.0f, 2400.0f,   80.0f,   90.0f,  140.0f,    1.0f,    0.0f,    0.0f,    0.0f,  100.0f },   // 14 /ɒ/
    { PhonemeKind::vowel,                 320.0f, 1650.0f, 2150.0f,   50.0f,  100.0f,  140.0f,    1.0f,    0.0f,    0.0f,    0.0f,  120.0f },   // 15 /ʉ/
    { PhonemeKind::vowel,                 420.0f, 1350.0f, 2300.0f,   60.0f,  100.0f,  140.0f,    1.0f,    0.0f,    0.0f,    0.0f,   90.0f },   // 16 /ɵ/
    { PhonemeKind::vowel,                 500.0f, 1450.0f, 2450.0f,   70.0f,  100.0f,  140.0f,    1.0f,    0.0f,    0.0f,    0.0f,   80.0f },   // 17 /ə/
    { PhonemeKind::vowel,                 320.0f,  900.0f, 2250.0f,   50.0f,   80.0f,  140.0f,    1.0f,    0.0f,    0.0f,    0.0f,  120.0f },   // 18 /ʊ/
    { PhonemeKind::nasal,                 280.0f, 1100.0f, 2300.0f,  100.0f,  200.0f,  300.0f,    0.6f,    0.0f,    0.0f,    0.0f,   70.0f },   // 19 /m/
    { PhonemeKind::nasal,                 280.0f, 1600.0f, 2600.0f,  100.0f,  200.0f,  300.0f,    0.6f,    0.0f,    0.0f,    0.0f,   65.0f },   // 20 /n/
    { PhonemeKind::nasal,                 280.0f, 2100.0f, 2700.0f,  100.0f,  200.0f,  300.0f,    0.6f,    0.0f,    0.0f,    0.0f,   70.0f },   // 21 /ŋ/
    { PhonemeKind::liquid,                360.0f, 1250.0f, 2750.0f,   80.0f,  120.0f,  200.0f,    0.8f,    0.0f,    0.0f,    0.0f,   60.0f },   // 22 /l/
    { PhonemeKind::liquid,                450.0f, 1350.0f, 1750.0f,   90.0f,  130.0f,  200.0f,    0.7f,    0.1f, 1800.0f, 1500.0f,   40.0f },   // 23 /r/
    { PhonemeKind::liquid,                400.0f, 1150.0f, 1650.0f,   80.0f,  120.0f,  150.0f,    0.8f,    0.0f,    0.0f,    0.0f,   60.0f },   // 24 /ɹ/
    { PhonemeKind::glide,                 270.0f, 2200.0f, 3000.0f,   60.0f,  120.0f,  200.0f,    0.8f,    0.0f,    0.0f,    0.0f,   55.0f },   // 25 /j/
    { PhonemeKind::glide,                 300.0f,  650.0f, 2250.0f,   60.0f,  100.0f,  200.0f,    0.8f,    0.0f,    0.0f,    0.0f,   55.0f },   // 26 /w/
    { PhonemeKind::voicelessFricative,    400.0f, 1200.0f, 2500.0f,  200.0f,  200.0f,  300.0f,    0.0f,   0.55f, 5500.0f, 4500.0f,   90.0f },   // 27 /f/
    { PhonemeKind::voicelessFricative,    400.0f, 1600.0f, 2600.0f,  200.0f,  200.0f,  300.0f,    0.0f,    1.0f, 6500.0f, 2600.0f,  100.0f },   // 28 /s/
    { PhonemeKind::voicelessFricative,    400.0f, 1700.0f, 2500.0f,  200.0f,  200.0f,  300.0f,    0.0f,    0.9f, 2400.0f, 1800.0f,  100.0f },   // 29 /ʃ/
    { PhonemeKind::voicelessFricative,    400.0f, 2100.0f, 2800.0f,  200.0f,  200.0f,  300.0f,    0.0f,    0.9f, 4200.0f, 2000.0f,  100.0f },   // 30 /ɕ/
    { PhonemeKind::voicelessFricative,    400.0f, 1500.0f, 2600.0f,  200.0f,  200.0f,  300.0f,    0.0f,    0.4f, 6000.0f, 5000.0f,   80.0f },   // 31 /θ/
    { PhonemeKind::h,                     500.0f, 1500.0f, 2500.0f,  150.0f,  150.0f,  200.0f,    0.0f,    0.6f,    0.0f,    0.0f,   60.0f },   // 32 /h/
    { PhonemeKind::voicedFricative,       300.0f, 1100.0f, 2400.0f,  100.0f,  150.0f,  250.0f,    0.5f,    0.3f, 4000.0f, 4000.0f,   70.0f },   // 33 /v/
    { PhonemeKind::voicedFricative,       300.0f, 1600.0f, 2600.0f,  100.0f,  150.0f,  250.0f,   0.45f,    0.6f, 6500.0f, 2600.0f,   80.0f },   // 34 /z/
    { PhonemeKind::voicedFricative,       300.0f, 1400.0f, 2600.0f,  100.0f,  150.0f,  250.0f,    0.5f,   0.25f, 5000.0f, 4000.0f,   60.0f },   // 35 /ð/
    { PhonemeKind::voicedFricative,       300.0f, 1700.0f, 2500.0f,  100.0f,  150.0f,  250.0f,   0.45f,   0.55f, 2600.0f, 1800.0f,   80.0f },   // 36 /ʒ/
    { PhonemeKind::voicelessPlosive,      400.0f, 1000.0f, 2400.0f,  200.0f,  200.0f,  300.0f,    0.0f,    0.8f,  900.0f, 1600.0f,   75.0f },   // 37 /p/
    { PhonemeKind::voicelessPlosive,      400.0f, 1700.0f, 2600.0f,  200.0f,  200.0f,  300.0f,    0.0f,    0.9f, 4000.0f, 2600.0f,   70.0f },   // 38 /t/
    { PhonemeKind::voicelessPlosive,      400.0f, 1800.0f, 2400.0f,  200.0f,  200.0f,  300.0f,    0.0f,    0.9f, 2000.0f, 1300.0f,   75.0f },   // 39 /k/
    { PhonemeKind::voicedPlosive,         300.0f, 1000.0f, 2400.0f,  150.0f,  200.0f,  300.0f,   0.25f,    0.6f,  900.0f, 1600.0f,   65.0f },   // 40 /b/
    { PhonemeKind::voicedPlosive,         300.0f, 1700.0f, 2600.0f,  150.0f,  200.0f,  300.0f,   0.25f,    0.7f, 4000.0f, 2600.0f,   60.0f },   // 41 /d/
    { PhonemeKind::voicedPlosive,         300.0f, 1800.0f, 2400.0f,  150.0f,  200.0f,  300.0f,   0.25f,    0.7f, 2000.0f, 1300.0f,   65.0f },   // 42 /g/
};
