/*
 * Draws and saves one palette per entry, in order, on its own thread, and reports each step by
 * signal. Lines, outputs and clashes are matched by index, which the signals carry too. A failed
 * entry does not stop the ones after it; a cancel does.
 */
#include "render_worker.h"

#include <exception>

#include "batch/name_text.h"
#include "batch/palette_folder.h"
#include "core/render/palette_renderer.h"
#include "core/save/save_cancelled.h"

namespace tondoreel {

RenderWorker::RenderWorker(std::vector<ColorLine> lines, std::vector<std::filesystem::path> outputs,
                           int resolution, bool transparent_bg, std::vector<QString> clashes,
                           bool make_folders, QObject* parent)
    : QThread(parent),
      _lines(std::move(lines)),
      _outputs(std::move(outputs)),
      _clashes(std::move(clashes)),
      _resolution(resolution),
      _transparent_bg(transparent_bg),
      _make_folders(make_folders) {
    // A queued connection to another thread copies its arguments by registered type, under the
    // name the signal declares.
    qRegisterMetaType<WedgeColors>("tondoreel::WedgeColors");
}

RenderWorker::~RenderWorker() {
    // The thread reads the members, so it must end before they go; cancelling first shortens the
    // wait.
    cancel();
    wait();
}

void RenderWorker::cancel() {
    _cancelled.store(true);
}

void RenderWorker::run() {
    const PaletteRenderer renderer(_resolution);
    const auto should_cancel = [this] { return _cancelled.load(); };
    for (std::size_t i = 0; i < _lines.size() && !_cancelled.load(); ++i) {
        if (_outputs[i].empty()) {
            continue;
        }
        const int index = static_cast<int>(i);
        emit file_started(index);
        // Sent before the clash check, so an entry whose palette is refused still reports its
        // colours.
        emit file_colors(index, _lines[i].colors);
        if (i < _clashes.size() && !_clashes[i].isEmpty()) {
            emit file_error(index, _clashes[i]);
            continue;
        }
        try {
            const PaletteImage image = renderer.render(_lines[i].colors, _transparent_bg);
            if (_make_folders) {
                make_folder_of(_outputs[i]);
            }
            renderer.save(image, _outputs[i], should_cancel);
            emit file_completed(index, exact_text(_outputs[i]));
        } catch (const SaveCancelled&) {
            // Must be caught ahead of std::exception, so that a cancel is not reported as a
            // failure.
            break;
        } catch (const std::exception& e) {
            emit file_error(index, display_text_from_bytes(e.what()));
        }
    }
    emit all_completed();
}

}  // namespace tondoreel
