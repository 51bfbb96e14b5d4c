#pragma once

#include <QByteArray>
#include <string_view>

#include "batch/wedge_colors.h"
#include "core/video/wedge_times.h"

namespace tondoreel {

// The colours of --colors-only --csv as one table, for a spreadsheet or pandas: comma-separated
// as RFC 4180 has it, fields quoted where they must be, each line ending in a line feed.

// The first line: video,wedge,start,end,r,g,b,hex.
QByteArray csv_header();

// One row per wedge, wedge 0 first: the video's name as given (`video`: its bytes, every one
// kept), the wedge's number from 0, where it starts and ends in seconds (six decimals), its
// colour's three channels and the colour as "#rrggbb".
QByteArray csv_rows(std::string_view video, const WedgeColors& colors, const WedgeTimes& times);

// A field as CSV writes it: in double quotes, with its quotes doubled, when it holds a comma,
// a quote or a line end, or begins with a blank; with a ' in front, inside quotes, when it
// begins as a formula does (=, +, -, @, a tab or a carriage return), so that a spreadsheet shows
// a hostile name instead of evaluating it.
QByteArray csv_field(std::string_view text);

}  // namespace tondoreel
