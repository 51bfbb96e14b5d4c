/*
 * Checks that a file name survives the trip from raw bytes to text and back, and that each kind of
 * text suits its use. Exact text carries a byte that is not UTF-8 as a lone surrogate and turns
 * back into the same bytes; display text shows U+FFFD there and loses the byte; terminal text is
 * made from exact text and escapes it visibly. The first two tests work on strings alone, while
 * the later ones create real files in a temporary folder and open them through the converted
 * names. Qt Test runs a slot once for each row that its `_data` partner adds.
 */
#include "batch/name_text.h"

#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>

#include "temp_dir.h"

namespace tondoreel::testing {

namespace fs = std::filesystem;

namespace {

// Text with UTF-16 units as written, lone surrogates included.
QString utf16(std::u16string_view units) {
    // QString copies the units without checking them, so lone surrogates survive and the view need
    // only live for this call.
    return QString(reinterpret_cast<const QChar*>(units.data()),
                   static_cast<qsizetype>(units.size()));
}

bool is_valid_utf8(const QByteArray& bytes) {
    // An invalid sequence decodes to U+FFFD, which encodes as three bytes, so the round trip
    // changes it: the two bytes of "a\xff" come back as four.
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

bool has_control_character(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F)) {
            return true;
        }
    }
    return false;
}

// 255 bytes, the longest name the usual Linux file systems take: two-byte letters with one
// stray byte in the middle.
QByteArray longest_name() {
    QByteArray name;
    while (name.size() < 120) {
        name += "\xc3\xa9";
    }
    name += '\xff';
    // 60 letters make 120 bytes and the stray byte 121; 65 more letters bring the size to exactly
    // 251, which leaves four bytes for the extension.
    while (name.size() < 251) {
        name += "\xc3\xa9";
    }
    return name + ".mp4";
}

QString longest_name_display() {
    // The counts 60 and 65 mirror the two loops of longest_name() and must change with them.
    return QString(60, QChar(0xE9)) + QChar(0xFFFD) + QString(65, QChar(0xE9)) + ".mp4";
}

QString longest_name_terminal() {
    return QString(60, QChar(0xE9)) + "\\xff" + QString(65, QChar(0xE9)) + ".mp4";
}

}  // namespace

class NameTextTest : public QObject {
    Q_OBJECT

private slots:
    void names_keep_their_bytes_data();
    void names_keep_their_bytes();
    void terminal_text_escapes_what_moves_the_cursor_data();
    void terminal_text_escapes_what_moves_the_cursor();
    void each_text_of_a_file_keeps_its_promise_data();
    void each_text_of_a_file_keeps_its_promise();
    void names_apart_only_in_stray_bytes_stay_apart_where_bytes_count();
};

void NameTextTest::names_keep_their_bytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << QByteArray("clip.mp4") << "clip.mp4";
    QTest::newRow("UTF-8, two to four bytes")
        << QByteArray("\xc3\xa9 \xe6\x9d\xb1 \xf0\x9f\x8e\xac") << QString::fromUtf8("é 東 🎬");
    // Each stray byte becomes U+DC00 plus its value, so 0xff turns into U+DCFF and the byte can be
    // read back from the low half.
    QTest::newRow("stray bytes") << QByteArray("a\xff\xfe") << utf16(u"a\xdcff\xdcfe");
    QTest::newRow("cut sequence") << QByteArray("\xe6\x9d") << utf16(u"\xdce6\xdc9d");
    // A lax decoder would read these two bytes as '/', which would put a separator into the name.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << utf16(u"\xdcc0\xdcaf");
    QTest::newRow("encoded surrogate")
        << QByteArray("\xed\xa0\x80") << utf16(u"\xdced\xdca0\xdc80");
    // These bytes would encode U+110000, one past the last code point, so all four are kept
    // singly.
    QTest::newRow("beyond U+10FFFF")
        << QByteArray("\xf4\x90\x80\x80") << utf16(u"\xdcf4\xdc90\xdc80\xdc80");
}

void NameTextTest::names_keep_their_bytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const std::string raw = bytes.toStdString();
    QCOMPARE(exact_text_from_bytes(raw), text);
    QCOMPARE(QByteArray::fromStdString(exact_bytes(text)), bytes);
    // Comparing the native string demands the same bytes, whereas comparing paths would overlook
    // differences such as doubled separators.
    QCOMPARE(exact_path(text).native(), raw);
}

void NameTextTest::terminal_text_escapes_what_moves_the_cursor_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QString::fromUtf8("a b/é 🎬.mp4") << QString::fromUtf8("a b/é 🎬.mp4");
    QTest::newRow("line breaks and tabs") << "a\nb\rc\td"
                                          << "a\\nb\\rc\\td";
    QTest::newRow("escape, bell, DEL") << "\x1b[2J\x07\x7f"
                                       << "\\x1b[2J\\x07\\x7f";
    QTest::newRow("C1 control") << utf16(u"a\x009b") << "a\\u009b";
    // These two characters reorder the text around them although they lie outside the ranges
    // has_control_character() tests, so only this row covers them.
    QTest::newRow("text reordering") << utf16(u"\x202e\x2066") << "\\u202e\\u2066";
    QTest::newRow("stray byte") << utf16(u"a\xdcff") << "a\\xff";
}

void NameTextTest::terminal_text_escapes_what_moves_the_cursor() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(terminal_text(text), shown);
}

// A real file under each name: the exact text finds the file again, the display text reads as
// the window shows it, and the terminal text shows every byte without a control character.
void NameTextTest::each_text_of_a_file_keeps_its_promise_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("terminal");
    QTest::newRow("ASCII") << QByteArray("Beach Day.mp4") << "Beach Day.mp4"
                           << "Beach Day.mp4";
    QTest::newRow("UTF-8") << QByteArray("\xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x8e\xac.mkv")
                           << QString::fromUtf8("東京 🎬.mkv") << QString::fromUtf8("東京 🎬.mkv");
    QTest::newRow("byte 0xff") << QByteArray("a\xff.mp4") << QString::fromUtf8("a\uFFFD.mp4")
                               << "a\\xff.mp4";
    QTest::newRow("Latin-1 letter")
        << QByteArray("caf\xe9.avi") << QString::fromUtf8("caf\uFFFD.avi") << "caf\\xe9.avi";
    // Display text keeps the line break as it is; only terminal text escapes it.
    QTest::newRow("newline") << QByteArray("two\nlines.mp4") << "two\nlines.mp4"
                             << "two\\nlines.mp4";
    QTest::newRow("escape sequence and tab")
        << QByteArray("\x1b[31mred\t.mov") << "\x1b[31mred\t.mov"
        << "\\x1b[31mred\\t.mov";
    QTest::newRow("longest name") << longest_name() << longest_name_display()
                                  << longest_name_terminal();
}

void NameTextTest::each_text_of_a_file_keeps_its_promise() {
    QFETCH(QByteArray, name);
    QFETCH(QString, display);
    QFETCH(QString, terminal);
    const TempDir dir;
    const fs::path path = dir.path() / name.toStdString();
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next check.
    std::ofstream(path) << "x";
    // A file system that refuses the name stops the test here, before any conversion is blamed.
    QVERIFY(fs::is_regular_file(path));

    const QString exact = exact_text(path);
    QCOMPARE(exact_path(exact), path);
    QVERIFY(fs::is_regular_file(exact_path(exact)));
    QCOMPARE(QByteArray::fromStdString(exact_bytes(exact_text(last_component(path)))), name);

    QCOMPARE(display_file_name(path), display);
    QCOMPARE(display_text(path), display_text(dir.path()) + '/' + display);
    QCOMPARE(display_text_from_bytes(path.native()), display_text(path));
    // Display text names the file again only when the name is UTF-8; otherwise it is for the eye.
    QCOMPARE(display_path(display_text(path)) == path, is_valid_utf8(name));

    QCOMPARE(terminal_text(exact_text(last_component(path))), terminal);
    // This takes the whole path, so the folder's part must come out without control characters
    // too.
    QVERIFY(!has_control_character(terminal_text(exact)));
}

// Two files whose names differ only in a byte that is not UTF-8 look alike in the window, but a
// script reading the command's output must tell them apart and open each.
void NameTextTest::names_apart_only_in_stray_bytes_stay_apart_where_bytes_count() {
    const TempDir dir;
    const fs::path first = dir.path() / "clip\xfe.mp4";
    const fs::path second = dir.path() / "clip\xff.mp4";
    std::ofstream(first) << "first";
    std::ofstream(second) << "second";

    QCOMPARE(display_file_name(first), display_file_name(second));
    QVERIFY(exact_text(first) != exact_text(second));
    QVERIFY(terminal_text(exact_text(first)) != terminal_text(exact_text(second)));
    std::string content;
    // If the path opened nothing, content would stay empty; if it opened the other file, it would
    // hold "first". Both fail the comparison.
    std::ifstream(exact_path(exact_text(second))) >> content;
    QCOMPARE(QString::fromStdString(content), QStringLiteral("second"));
}

}  // namespace tondoreel::testing

// The guiless main needs no display, and the .moc include after it is required because the
// Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(tondoreel::testing::NameTextTest)
#include "name_text_test.moc"
