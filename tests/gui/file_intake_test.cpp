// Videos entering the queue: drags and drops on the zone, the open dialog, the extension test
// and the rule that a path is queued once.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "batch/name_text.h"
#include "gui/drop_zone.h"
#include "gui/file_queue_widget.h"
#include "gui/main_window.h"
#include "gui_test_support.h"
#include "test_video.h"

using namespace tondoreel;
using namespace tondoreel::testing;

namespace {

// Each test builds its own MainWindow and feeds it paths by synthetic drag events, by emitting
// files_dropped directly or by a scripted file dialog. It then looks at the result in two places:
// the entries in video_files and the rows in file_queue, which must agree in count and order. The
// zone filters by extension before it emits the signal, and the window drops duplicates after it.
// Looks are read from rendered pixels, so tests that check them show the window first. The
// dialog's scripted answer has to be set before the press that opens it.
const QString PENDING = QStringLiteral("\u23F3 ");

// Reads what the list shows, not what video_files holds, so a row that was never added or stands
// in the wrong place is caught.
QStringList row_texts(const MainWindow& window) {
    QStringList rows;
    for (int i = 0; i < window.file_queue->count(); ++i) {
        rows << window.file_queue->item(i)->text();
    }
    return rows;
}

// Gives the rows expected for newly queued files: {"a.mp4"} becomes the hourglass, a space and
// "a.mp4". An empty list stays empty, which is how a refused drag is checked against an untouched
// queue.
QStringList pending_rows(const QStringList& names) {
    QStringList rows;
    for (const QString& name : names) {
        rows << PENDING + name;
    }
    return rows;
}

// "https://..." stays a web link; anything else is a local path under /videos.
QList<QUrl> urls_of(const QStringList& specs) {
    QList<QUrl> urls;
    for (const QString& spec : specs) {
        // The colon alone decides, so "x.avi" becomes /videos/x.avi and a file name that holds a
        // colon cannot be used in these specs.
        urls << (spec.contains(u':') ? QUrl(spec) : local(QStringLiteral("/videos/") + spec));
    }
    return urls;
}

// IDLE and HOVER are the two faces of the idle style; which one shows depends on whether Qt
// thinks the pointer is over the zone.
enum class ZoneLook { IDLE, HOVER, HIGHLIGHTED, OTHER };

// The zone's look as drawn, read from a pixel of its background inside the border.
ZoneLook rendered_look(MainWindow& window) {
    // Pending style, layout and paint events are handled first; otherwise the grab could show the
    // zone as it was before the drag event.
    QCoreApplication::processEvents();
    const QImage image = window.grab().toImage();
    // Eight pixels in from the left edge at half height is past the frame and left of the centred
    // label texts, so the pixel shows plain background.
    const QPoint inside =
        window.drop_zone->mapTo(&window, QPoint(8, window.drop_zone->height() / 2));
    // The grabbed image is in device pixels while the point is in widget coordinates: at a ratio
    // of 2, the point (30, 90) is read at (60, 180).
    const QColor zone = image.pixelColor(inside * image.devicePixelRatio());
    const QColor outside = image.pixelColor(window.drop_zone->mapTo(&window, QPoint(-8, 0)));
    // The zone is measured against the window beside it, so the result does not depend on one
    // fixed window colour. With a window at 240, a zone at 229 gives 11 and reads as IDLE, and one
    // at 223 gives 17 and reads as HOVER.
    const int darkening = outside.red() - zone.red();
    // The tint is tested before the darkening, because a blue zone may also be darker than the
    // window by an amount that falls in one of the grey bands.
    if (zone.blue() - zone.red() > 15) {
        return ZoneLook::HIGHLIGHTED;
    }
    // A grey has equal channels; the 2 levels allow for rounding when the translucent colour is
    // blended.
    if (qAbs(zone.red() - zone.blue()) > 2) {
        return ZoneLook::OTHER;
    }
    // Grey at 0.1 over the window darkens it by about 11 levels, at 0.15 by about 17.
    if (darkening >= 9 && darkening <= 13) {
        return ZoneLook::IDLE;
    }
    if (darkening >= 15 && darkening <= 19) {
        return ZoneLook::HOVER;
    }
    // A darkening of 14 lies between the two bands and ends here, so an unclear shade fails the
    // test instead of passing as the nearer look.
    return ZoneLook::OTHER;
}

// Creates an empty file for the dialog to pick; the file object closes it on return. The path
// comes back in display form, so callers can hand it on and compare it without converting it.
QString touch(const TempDir& temp, const QString& name) {
    const QString path = display_text(temp / name.toStdString());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return path;
}

// Either idle face passes, so the tests that use this do not depend on where the pointer happens
// to rest on the machine.
bool looks_idle(MainWindow& window) {
    const ZoneLook look = rendered_look(window);
    return look == ZoneLook::IDLE || look == ZoneLook::HOVER;
}

bool looks_highlighted(MainWindow& window) {
    return rendered_look(window) == ZoneLook::HIGHLIGHTED;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name without the ending, which then runs once per row. There are no fields, so no test
// relies on an earlier one.
class FileIntakeTest : public QObject {
    Q_OBJECT

private slots:
    void zone_is_a_sunken_framed_drop_target_with_three_labels();
    void zone_styles_apply_to_the_frame();
    void drags_are_taken_only_with_a_supported_local_file_data();
    void drags_are_taken_only_with_a_supported_local_file();
    void a_drag_without_urls_is_refused();
    void a_drag_leaving_restores_the_idle_look();
    void dropped_paths_reach_the_signal_in_order();
    void a_path_is_queued_once_data();
    void a_path_is_queued_once();
    void the_same_file_in_two_drags_gives_one_entry();
    void a_left_press_opens_the_dialog_data();
    void a_left_press_opens_the_dialog();
    void a_right_press_opens_nothing();
    void dialog_picks_are_queued_without_the_extension_test();
    void a_dialog_pick_of_a_queued_file_adds_nothing();
    void a_disabled_zone_takes_nothing();
    void adding_enables_generate_and_clear_all_but_not_remove();
};

void FileIntakeTest::zone_is_a_sunken_framed_drop_target_with_three_labels() {
    MainWindow window;
    window.show();
    DropZone* zone = window.drop_zone;
    // className() includes any namespace, so moving DropZone into one would fail here, and would
    // also change the name that a style sheet's type selector has to use.
    QCOMPARE(QString::fromLatin1(zone->metaObject()->className()), QStringLiteral("DropZone"));
    QVERIFY(zone->acceptDrops());
    QCOMPARE(zone->minimumHeight(), 140);
    QCOMPARE(zone->frameShape(), QFrame::StyledPanel);
    QCOMPARE(zone->frameShadow(), QFrame::Sunken);
    // Compared as sets, so the order of the extensions is free. They are held in lower case with
    // the leading dot; the drag tests below cover names in other cases.
    QCOMPARE(
        QSet<QString>(DropZone::SUPPORTED_EXTENSIONS.begin(), DropZone::SUPPORTED_EXTENSIONS.end()),
        QSet<QString>({".mp4", ".avi", ".mkv", ".mov", ".wmv", ".flv", ".webm", ".m4v"}));

    struct Expected {
        const char* name;
        QString text;
        int pixel_size;
    };
    const Expected labels[] = {
        {"icon_label", QStringLiteral("\U0001F3AC"), 42},
        {"text_label", QStringLiteral("Drag & Drop Video Files Here\nor click to browse"), 14},
        {"formats_label", QStringLiteral("MP4, AVI, MKV, MOV, WMV, FLV, WebM, M4V"), 11},
    };
    // Starting at -1 lets the first label sit at the very top. The strict comparison below then
    // keeps the labels in order without overlap: a label at top 10 and 20 high has its bottom at
    // 29, so the next may start at 30.
    int previous_bottom = -1;
    for (const Expected& expected : labels) {
        auto* label = zone->findChild<QLabel*>(QString::fromLatin1(expected.name));
        // Leaves the test with the label's name as the message before the null pointer would be
        // used.
        QVERIFY2(label != nullptr, expected.name);
        QCOMPARE(label->text(), expected.text);
        QCOMPARE(label->textFormat(), Qt::PlainText);  // the ampersand is shown as it is
        QCOMPARE(label->alignment(), Qt::AlignCenter);
        QCOMPARE(label->font().pixelSize(), expected.pixel_size);
        QVERIFY(label->geometry().top() > previous_bottom);
        previous_bottom = label->geometry().bottom();
    }
    QCOMPARE(zone->findChild<QLabel*>("text_label")->palette().color(QPalette::WindowText),
             QColor("#888"));
    QCOMPARE(zone->findChild<QLabel*>("formats_label")->palette().color(QPalette::WindowText),
             QColor("#666"));

    // The zone keeps its own height when the window grows; the queue list takes the rest.
    const int zone_height = zone->height();
    const int queue_height = window.file_queue->height();
    window.resize(850, 950);
    // The layout may settle only after further events, hence the retrying compare. The 200 rests
    // on the window opening 750 high, as 950 - 750 = 200, and on the list alone growing, so a new
    // default height needs a new number here.
    QTRY_COMPARE(window.file_queue->height(), queue_height + 200);
    QCOMPARE(zone->height(), zone_height);
}

void FileIntakeTest::zone_styles_apply_to_the_frame() {
    MainWindow window;
    window.show();
    QCOMPARE(rendered_look(window), ZoneLook::IDLE);

    // The style goes by this attribute to choose the hover rule, so setting it stands in for
    // moving the real pointer. Setting it does not repaint the zone, which is why update()
    // follows.
    window.drop_zone->setAttribute(Qt::WA_UnderMouse, true);
    window.drop_zone->update();
    QCOMPARE(rendered_look(window), ZoneLook::HOVER);
    window.drop_zone->setAttribute(Qt::WA_UnderMouse, false);

    QVERIFY(send_drag_enter(window.drop_zone, {local("/videos/a.mp4")}));
    QCOMPARE(rendered_look(window), ZoneLook::HIGHLIGHTED);
    window.drop_zone->setAttribute(Qt::WA_UnderMouse, true);  // no hover rule while highlighted
    window.drop_zone->update();
    QCOMPARE(rendered_look(window), ZoneLook::HIGHLIGHTED);
    send_drag_leave(window.drop_zone);
}

// "dragged" holds specs for urls_of, while "queued" holds the bare names the rows should show
// afterwards. A drag is accepted if at least one of its items qualifies, and the items that do not
// qualify are left out of the queue.
void FileIntakeTest::drags_are_taken_only_with_a_supported_local_file_data() {
    QTest::addColumn<QStringList>("dragged");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("queued");

    QTest::newRow("upper-case extension")
        << QStringList{"clip.MOV"} << true << QStringList{"clip.MOV"};
    QTest::newRow("text file and mkv")
        << QStringList{"notes.txt", "film.mkv"} << true << QStringList{"film.mkv"};
    QTest::newRow("text files only") << QStringList{"a.txt", "b.txt"} << false << QStringList{};
    QTest::newRow("web link") << QStringList{"https://example.com/movie.mp4"} << false
                              << QStringList{};
    QTest::newRow("web link and a file")
        << QStringList{"https://example.com/movie.mp4", "x.avi"} << true << QStringList{"x.avi"};
    QTest::newRow("last extension counts")
        << QStringList{"archive.mp4.zip"} << false << QStringList{};
    // A name that is only a dot and letters is a hidden file without an extension, so it does not
    // count as an MP4.
    QTest::newRow("leading dot only") << QStringList{".mp4"} << false << QStringList{};
    QTest::newRow("trailing dot") << QStringList{"movie.mp4."} << false << QStringList{};
    // The trailing slash must not hide the extension. Nothing exists at this path, so the name
    // alone decides, for a folder as for a file.
    QTest::newRow("folder with a video name")
        << QStringList{"Trip.mov/"} << true << QStringList{"Trip.mov"};
    QTest::newRow("every extension, any case")
        << QStringList{"a.mp4", "b.AVI", "c.Mkv", "d.mov", "e.WMV", "f.flv", "g.WebM", "h.m4v"}
        << true
        << QStringList{"a.mp4", "b.AVI", "c.Mkv", "d.mov", "e.WMV", "f.flv", "g.WebM", "h.m4v"};
    // A duplicate does not affect whether the drag is taken. The first a.mp4 keeps its place and
    // the later one is passed over.
    QTest::newRow("twice in one drop")
        << QStringList{"a.mp4", "b.mp4", "a.mp4"} << true << QStringList{"a.mp4", "b.mp4"};
}

void FileIntakeTest::drags_are_taken_only_with_a_supported_local_file() {
    QFETCH(QStringList, dragged);
    QFETCH(bool, accepted);
    QFETCH(QStringList, queued);

    MainWindow window;
    window.show();
    // The spy counts only signals sent after it is made, so it has to be in place before the drop.
    QSignalSpy dropped(window.drop_zone, &DropZone::files_dropped);

    QCOMPARE(send_drag_enter(window.drop_zone, urls_of(dragged)), accepted);
    QCOMPARE(looks_highlighted(window), accepted);

    // A refused drag never reaches the drop.
    QCOMPARE(send_drop(window.drop_zone, urls_of(dragged)), accepted);
    QVERIFY(looks_idle(window));
    // One drop gives one signal however many files it carries, and a refused one gives none, not a
    // signal with an empty list.
    QCOMPARE(dropped.count(), accepted ? 1 : 0);
    QCOMPARE(row_texts(window), pending_rows(queued));
    QCOMPARE(static_cast<int>(window.video_files.size()), queued.size());
    for (const VideoFile& entry : window.video_files) {
        QCOMPARE(entry.status, FileStatus::PENDING);
        QCOMPARE(entry.progress, 0.0);
        QVERIFY(entry.error_message.empty());
    }
}

void FileIntakeTest::a_drag_without_urls_is_refused() {
    MainWindow window;
    window.show();
    // The text is a path with a supported extension, yet it arrives as plain text and not as a
    // URL, so the zone must refuse it.
    QVERIFY(!send_drag_enter_text(window.drop_zone, "/videos/a.mp4"));
    QVERIFY(looks_idle(window));
}

void FileIntakeTest::a_drag_leaving_restores_the_idle_look() {
    MainWindow window;
    window.show();
    QVERIFY(send_drag_enter(window.drop_zone, {local("/videos/a.mp4")}));
    QVERIFY(looks_highlighted(window));
    send_drag_leave(window.drop_zone);
    QVERIFY(looks_idle(window));
    QVERIFY(window.video_files.empty());
}

void FileIntakeTest::dropped_paths_reach_the_signal_in_order() {
    MainWindow window;
    QSignalSpy dropped(window.drop_zone, &DropZone::files_dropped);
    QVERIFY(drag_and_drop(window.drop_zone, urls_of({"b.mkv", "notes.txt", "a.mp4", "b.mkv"})));
    QCOMPARE(dropped.count(), 1);
    // The zone has removed notes.txt but passes b.mkv on twice. The window then drops the repeat,
    // so three paths in the signal become two rows.
    QCOMPARE(dropped[0][0].toStringList(),
             QStringList({"/videos/b.mkv", "/videos/a.mp4", "/videos/b.mkv"}));
    QCOMPARE(row_texts(window), pending_rows({"b.mkv", "a.mp4"}));
    QCOMPARE(window.video_files[1].path, display_path("/videos/a.mp4"));
}

// Paths are compared by their normalised text, not by looking at the disk, so none of these files
// has to exist.
void FileIntakeTest::a_path_is_queued_once_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("entries");

    QTest::newRow("identical") << "/v/a.mp4"
                               << "/v/a.mp4" << 1;
    QTest::newRow("repeated separator") << "/v/a.mp4"
                                        << "/v//a.mp4" << 1;
    QTest::newRow("dot component") << "/v/a.mp4"
                                   << "/v/./a.mp4" << 1;
    QTest::newRow("trailing separator") << "/v/a.mp4"
                                        << "/v/a.mp4/" << 1;
    // When x is a symbolic link, x/.. can lead to another folder, so cutting it out of the text
    // could merge two different files. The two spellings therefore stay two entries.
    QTest::newRow("dot-dot is not resolved") << "/v/a.mp4"
                                             << "/v/x/../a.mp4" << 2;
    QTest::newRow("other folder") << "/v/a.mp4"
                                  << "/w/a.mp4" << 2;
#ifdef Q_OS_WIN
    QTest::newRow("letter case ignored") << "C:/Videos/A.mp4"
                                         << "c:\\videos\\a.MP4" << 1;
#else
    // This branch also runs on macOS, so paths that differ only in case are two entries there,
    // even on a volume that ignores case.
    QTest::newRow("letter case counts") << "/v/A.mp4"
                                        << "/v/a.mp4" << 2;
#endif
}

void FileIntakeTest::a_path_is_queued_once() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, entries);

    // In one list...
    MainWindow one_list;
    // Emitting the signal by hand leaves out the zone's own filter and tests the window's
    // duplicate rule alone. With both paths in one list, a check made only against the entries
    // present before the call would miss the repeat.
    emit one_list.drop_zone->files_dropped({first, second});
    QCOMPARE(static_cast<int>(one_list.video_files.size()), entries);
    QCOMPARE(one_list.file_queue->count(), entries);

    // ...and across two.
    MainWindow two_lists;
    emit two_lists.drop_zone->files_dropped({first});
    emit two_lists.drop_zone->files_dropped({second});
    QCOMPARE(static_cast<int>(two_lists.video_files.size()), entries);
    QCOMPARE(two_lists.file_queue->count(), entries);
    // The entry keeps the spelling that came first; a later equivalent one does not replace it.
    QCOMPARE(two_lists.video_files[0].path, display_path(first));
}

void FileIntakeTest::the_same_file_in_two_drags_gives_one_entry() {
    MainWindow window;
    QVERIFY(drag_and_drop(window.drop_zone, urls_of({"a.mp4"})));
    // The second drop is taken too: the zone does not know what the queue holds.
    QVERIFY(drag_and_drop(window.drop_zone, urls_of({"a.mp4", "b.mp4"})));
    QCOMPARE(row_texts(window), pending_rows({"a.mp4", "b.mp4"}));
}

// The targets are object names. The three labels lie on top of the zone, so a press on one of them
// has to reach the zone as well.
void FileIntakeTest::a_left_press_opens_the_dialog_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("zone") << "drop_zone";
    QTest::newRow("icon") << "icon_label";
    QTest::newRow("text") << "text_label";
    QTest::newRow("formats") << "formats_label";
}

void FileIntakeTest::a_left_press_opens_the_dialog() {
    QFETCH(QString, target);
    ModalDriver driver;
    MainWindow window;
    window.show();
    QWidget* widget = window.findChild<QWidget*>(target);
    QVERIFY(widget != nullptr);

    // The answer is set first because the dialog runs its own event loop inside the press:
    // mousePress returns only once the dialog is closed.
    driver.expect(reject_dialog());
    QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(4, 4));  // opens on the press
    QCOMPARE(driver.seen().size(), 1);
    const SeenDialog& dialog = driver.seen()[0];
    QCOMPARE(dialog.class_name, QStringLiteral("QFileDialog"));
    QCOMPARE(dialog.title, QStringLiteral("Select Video Files"));
    QCOMPARE(dialog.text,
             QStringLiteral("Video Files (*.mp4 *.avi *.mkv *.mov *.wmv *.flv *.webm *.m4v)"));
    // The parent is the zone even when the press landed on a label.
    QCOMPARE(dialog.parent, window.drop_zone);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(window.video_files.empty());  // cancelled: nothing happens
}

void FileIntakeTest::a_right_press_opens_nothing() {
    ModalDriver driver;
    MainWindow window;
    window.show();
    QTest::mouseClick(window.drop_zone, Qt::RightButton);
    QTest::mouseClick(window.drop_zone->findChild<QLabel*>("text_label"), Qt::MiddleButton);
    // No answer was set up, so a dialog of any kind recorded here is a failure. The two clicks
    // cover the right button on the zone and the middle button on a label.
    QVERIFY(driver.seen().isEmpty());
}

void FileIntakeTest::dialog_picks_are_queued_without_the_extension_test() {
    // Declared before the window, so the folder is deleted after the window is gone.
    TempDir temp;
    const QString notes = touch(temp, "notes.txt");
    const QString clip = touch(temp, "clip.mp4");

    ModalDriver driver;
    MainWindow window;
    window.show();
    driver.expect(pick_files({notes, clip}));
    QTest::mouseClick(window.drop_zone, Qt::LeftButton);
    QCOMPARE(driver.seen().size(), 1);
    // A drop would have left notes.txt out. A file picked by hand is queued whatever its
    // extension, in the order the dialog returns it.
    QCOMPARE(row_texts(window), pending_rows({"notes.txt", "clip.mp4"}));
    QCOMPARE(window.video_files[0].path, display_path(notes));
}

void FileIntakeTest::a_dialog_pick_of_a_queued_file_adds_nothing() {
    TempDir temp;
    const QString clip = touch(temp, "clip.mp4");

    ModalDriver driver;
    MainWindow window;
    window.show();
    emit window.drop_zone->files_dropped({clip});
    window.video_files[0].status = FileStatus::COMPLETE;  // finished in an earlier run

    driver.expect(pick_files({clip}));
    QTest::mouseClick(window.drop_zone, Qt::LeftButton);
    QCOMPARE(driver.seen().size(), 1);
    QCOMPARE(static_cast<int>(window.video_files.size()), 1);
    QCOMPARE(window.file_queue->count(), 1);
    // A repeated pick neither adds an entry nor sets the old one back to PENDING, so picking a
    // finished file again does not queue it for another run.
    QCOMPARE(window.video_files[0].status, FileStatus::COMPLETE);
}

void FileIntakeTest::a_disabled_zone_takes_nothing() {
    ModalDriver driver;
    MainWindow window;
    window.show();
    window.drop_zone->setEnabled(false);
    QSignalSpy dropped(window.drop_zone, &DropZone::files_dropped);

    QVERIFY(!send_drag_enter(window.drop_zone, urls_of({"a.mp4"})));
    QVERIFY(!send_drop(window.drop_zone, urls_of({"a.mp4"})));
    QTest::mouseClick(window.drop_zone, Qt::LeftButton);
    QCOMPARE(dropped.count(), 0);
    QVERIFY(driver.seen().isEmpty());
    QVERIFY(window.video_files.empty());

    // A drag that entered before the zone was disabled is not taken at the drop either.
    window.drop_zone->setEnabled(true);
    QVERIFY(send_drag_enter(window.drop_zone, urls_of({"a.mp4"})));
    window.drop_zone->setEnabled(false);
    QVERIFY(!send_drop(window.drop_zone, urls_of({"a.mp4"})));
    // Disabling the zone in the middle of a drag must also end the highlight, since the refused
    // drop sends no signal that could do so.
    QVERIFY(looks_idle(window));
    QCOMPARE(dropped.count(), 0);
    QVERIFY(window.video_files.empty());
}

void FileIntakeTest::adding_enables_generate_and_clear_all_but_not_remove() {
    MainWindow window;
    window.show();
    QVERIFY(drag_and_drop(window.drop_zone, urls_of({"a.mp4", "b.mp4"})));
    QCOMPARE(row_texts(window), pending_rows({"a.mp4", "b.mp4"}));
    QVERIFY(window.generate_btn->isEnabled());
    QVERIFY(window.clear_btn->isEnabled());
    QVERIFY(!window.remove_btn->isEnabled());
    // New rows are not selected, which is why the remove button stays disabled while the other two
    // are enabled.
    QVERIFY(window.file_queue->selectedItems().isEmpty());
}

// The macro supplies main() with the application object that widgets need. The moc file is
// included after it because a class with Q_OBJECT that is defined in a source file needs its
// generated code in the same file.
QTEST_MAIN(FileIntakeTest)
#include "file_intake_test.moc"
