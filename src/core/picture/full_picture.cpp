/*
 * Finds the smallest halving that meets the pixel budget.
 */
#include "core/picture/full_picture.h"

namespace tondoreel {

int block_shift(int width, int height, int side) {
    int shift = 0;
    // 1920 × 1080 is over 524288, 960 × 540 = 518400 is not: shift 1, if side allows.
    while (static_cast<long long>(width >> shift) * (height >> shift) > MOST_CONVERTED_PIXELS &&
           (width >> (shift + 1)) >= side && (height >> (shift + 1)) >= side) {
        ++shift;
    }
    return shift;
}

}  // namespace tondoreel
