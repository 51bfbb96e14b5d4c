#pragma once

// The row loops of the tone mapping are built twice, for the baseline x86-64 and for AVX2, and
// the processor's own is chosen when the program starts: AVX2 reads eight table entries in one
// instruction and works on eight pixels at once. Both compute each value alike (no fused
// multiply-add: the -ffp-contract=off of every build holds), so the colours do not depend on the
// processor. TONDOREEL_ROW_LOOPS also builds every call within such a function into it.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__clang__)
#define TONDOREEL_ROW_LOOP __attribute__((target_clones("avx2", "default")))
#define TONDOREEL_ROW_LOOPS __attribute__((target_clones("avx2", "default"), flatten))
#else
#define TONDOREEL_ROW_LOOP
#define TONDOREEL_ROW_LOOPS
#endif
