#pragma once

#include <chrono>

namespace tondoreel {

// How long each part of the program waits for something that may never answer, in one place.
// A stop is seen at once by every waiter (the run's one stop, processing_worker.h); these are
// only for a thread that cannot see it, being inside a call the system never returns from.

// How long the reading of one video may go without a sign of life (reading_watch.h) before
// the run gives up on it, unless the run says otherwise (--read-timeout). The longest silence
// measured on sound files is one seek of a 4K clip whose only keyframe comes 40 s of frames
// before: 4.9 to 6.8 s (bench_read_silence, Release build, two shared cores; README, "When a
// file never answers"); every other file measured stayed below 0.3 s.
inline constexpr std::chrono::seconds DEFAULT_READ_TIMEOUT{60};

// After this many videos given up on in one run on one share (file system), the run reads no
// other video of that share, whatever its folder: they fail at once ("Not read: ..."), so that
// a hung share of a thousand videos costs three read timeouts and three stuck threads, not a
// thousand of each, be they in one folder or in a folder each. Each stuck thread also holds what
// its reading opened, its decoder's threads among them.
inline constexpr int GIVE_UP_LIMIT_PER_SHARE = 3;

// How long a run's worker waits, once the stop has woken it, for the reading under way to see
// the stop and end, before it gives up on that reading. Half the signal's grace below, so that a
// run whose reading is stuck still ends by itself ("Cancelled", status 130) before that grace
// runs out; a reading that is not stuck sees the stop at its next look (see below).
inline constexpr std::chrono::milliseconds STOP_GRACE{250};

// How long a signal may take to end the command before the process ends regardless. A stop is
// seen at the next frame read, packet, wedge or band of a save. The longest step between two
// looks measured on sound files is a seek of a 4K clip, 0.28 s (bench_read_silence, README), but
// for the 4K clip with one keyframe above, whose seeks the process then ends in the middle of; a
// band of the largest save is some 21 ms on one thread (1.25 s for 60 bands, below).
inline constexpr std::chrono::milliseconds INTERRUPT_GRACE{500};

// How long a cancelled run may take to stop before the window gives up waiting for it, after
// Cancel as after a confirmed close. The worker's own thread only waits for its readings, which
// the stop wakes at once, and saves palettes; a thread still going after this is stuck in a
// call that does not return (a save into a hung network folder). Twice the signal's grace,
// since the window's event loop may itself be busy drawing when the stop comes.
inline constexpr std::chrono::milliseconds CANCEL_GRACE{1000};

// The window lets a cancelled run write the palette whose colours are known (a cancel never
// abandons the window's save). The save alone of an 8000 px RGBA palette, the largest the window
// makes, measured with bench_palette --rounds 3 (Release build, 15 cores): 0.14 s with its bands
// spread over the cores, 1.25 s on one thread ("1 band"); painting and saving it took 3.5 s on
// two cores under a load of 8. Such a run is given up on only when this much more has passed:
// over eight times that worst case, some twenty-four times the save on a single core.
inline constexpr std::chrono::milliseconds PALETTE_GRACE{30000};

}  // namespace tondoreel
