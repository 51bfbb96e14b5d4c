#pragma once

// The window's looks: style sheets laid over Qt's "Fusion" style, one constant per widget state.

namespace tondoreel::styles {

// The drop zone is addressed by its class name so that the frame takes the border and the
// background while the labels inside it keep their own looks.
inline constexpr const char* DROP_ZONE_IDLE = R"(
DropZone {
    border: 2px dashed #666;
    border-radius: 10px;
    background-color: rgba(128, 128, 128, 0.1);
}
DropZone:hover {
    border: 2px dashed #999;
    background-color: rgba(128, 128, 128, 0.15);
}
)";

inline constexpr const char* DROP_ZONE_HIGHLIGHTED = R"(
DropZone {
    border: 2px dashed #4a9eff;
    border-radius: 10px;
    background-color: rgba(74, 158, 255, 0.15);
}
)";

inline constexpr const char* DROP_ZONE_ICON = "font-size: 42px;";
inline constexpr const char* DROP_ZONE_TEXT = "font-size: 14px; color: #888;";
inline constexpr const char* DROP_ZONE_FORMATS = "font-size: 11px; color: #666;";

inline constexpr const char* FILE_QUEUE = R"(
QListWidget {
    border: 1px solid #444;
    border-radius: 5px;
    background-color: rgba(0, 0, 0, 0.1);
}
QListWidget::item {
    padding: 6px;
    border-bottom: 1px solid #333;
}
QListWidget::item:selected {
    background-color: rgba(74, 158, 255, 0.3);
}
)";

inline constexpr const char* TITLE = "font-size: 24px; font-weight: bold;";
inline constexpr const char* VERSION_LABEL = "font-size: 12px; color: #666;";
inline constexpr const char* QUEUE_LABEL = "font-weight: bold; margin-top: 5px;";
inline constexpr const char* PROFILE_DESCRIPTION =
    "color: #888; font-style: italic; margin-top: 5px;";
inline constexpr const char* CPU_HINT = "color: #666; font-size: 11px;";

inline constexpr const char* CANCEL_BUTTON = R"(
QPushButton {
    background-color: #cc4444;
    color: white;
    padding: 10px 30px;
    font-size: 14px;
    border-radius: 5px;
}
QPushButton:hover {
    background-color: #dd5555;
}
)";

inline constexpr const char* GENERATE_BUTTON = R"(
QPushButton {
    background-color: #4a9eff;
    color: white;
    padding: 15px 40px;
    font-size: 16px;
    font-weight: bold;
    border-radius: 8px;
}
QPushButton:hover {
    background-color: #5aafff;
}
QPushButton:disabled {
    background-color: #555;
    color: #888;
}
)";

// The About button beside the version: as small and quiet as the version itself.
inline constexpr const char* ABOUT_BUTTON = "font-size: 12px; color: #888; padding: 2px 6px;";
// The note of files handed over during a run.
inline constexpr const char* HELD_FILES = "color: #888; font-style: italic;";

// The status line's colour: grey while nothing has run, then the colour of the last summary.
inline constexpr const char* STATUS_READY = "color: #888;";
inline constexpr const char* STATUS_SUCCESS = "color: #4a4;";
inline constexpr const char* STATUS_WITH_ERRORS = "color: #a84;";

}  // namespace tondoreel::styles
