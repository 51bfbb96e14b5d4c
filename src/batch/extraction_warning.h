#pragma once

#include <QString>

#include "core/video/extraction_report.h"

namespace tondoreel {

// What a person should know about an extraction that could not read all its frames, e.g.
// "376 of 444 planned frames could not be read; wedges 56–359 are black". Empty when every
// planned frame was read. The command line prints it as a warning, the window as a tooltip.
QString extraction_warning(const ExtractionReport& report);

}  // namespace tondoreel
