// The progress line within the terminal's width: cut to it (the name first, then the bar),
// measured in the columns a terminal gives each character, and drawn anew when the terminal
// is resized.
#include <QTest>

#include "progress_display.h"

using namespace tondoreel;

// Checks progress_line, terminal_columns and ProgressDisplay against one rule: with a known width,
// a line takes at most one column less than the terminal has. Qt Test calls each function ending
// in _data first, then its namesake once per row, where QFETCH reads the row by column name. The
// last test drives a display through callbacks, so the output lands in a buffer and the width is a
// local variable.
class ProgressWidthTest : public QObject {
    Q_OBJECT

private slots:
    void lines_fit_the_terminal_data();
    void lines_fit_the_terminal();
    void characters_count_by_the_columns_they_take_data();
    void characters_count_by_the_columns_they_take();
    void a_resized_terminal_gets_the_line_anew();
};

namespace {

// 72 ASCII characters, more than the 40 columns a name gets even on the 84-column line, so every
// case using it shows a cut name.
const QString LONG_NAME =
    QStringLiteral("/home/someone/Videos/Holidays 2026/Day 3 - the long walk up the hill.mp4");

}  // namespace

void ProgressWidthTest::lines_fit_the_terminal_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unknown width: as ever")
        << "clip.mp4" << 0 << "[2/3] clip.mp4 [###############---------------]  50%";
    QTest::newRow("room enough") << "clip.mp4" << 80
                                 << "[2/3] clip.mp4 [###############---------------]  50%";
    // 84 columns uncut: an ellipsis and the name's last 39 characters, and the whole bar.
    QTest::newRow("84 columns: as ever") << LONG_NAME << 85
                                         << "[2/3] \u20266/Day 3 - the long walk up the hill.mp4 "
                                            "[###############---------------]  50%";
    QTest::newRow("80 columns: the name cut from its start")
        << LONG_NAME << 80
        << "[2/3] \u2026 3 - the long walk up the hill.mp4 [###############---------------]  50%";
    // 49 columns to fill: 6 for the counter, 8 for the name, 1 space, 29 for the bar and 5 for the
    // percent. The bar has 27 cells inside its brackets, and half of them rounds down to 13
    // filled.
    QTest::newRow("50 columns: the shortest name and a shorter bar")
        << LONG_NAME << 50 << "[2/3] \u2026ill.mp4 [#############--------------]  50%";
    QTest::newRow("30 columns: no bar") << LONG_NAME << 30 << "[2/3] \u2026k up the hill.mp4  50%";
    QTest::newRow("8 columns: what fits") << LONG_NAME << 8 << "[2/3] \u2026";
}

void ProgressWidthTest::lines_fit_the_terminal() {
    QFETCH(QString, name);
    QFETCH(int, columns);
    QFETCH(QString, expected);
    const QString line = progress_line(QStringLiteral("[2/3] "), name, 50, columns);
    QCOMPARE(line, expected);
    // A width of 0 stands for unknown and sets no limit to check.
    if (columns > 0) {
        QVERIFY2(terminal_columns(line) <= columns - 1, qPrintable(line));
    }
}

void ProgressWidthTest::characters_count_by_the_columns_they_take_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("columns");
    QTest::newRow("plain") << "clip.mp4" << 8;
    QTest::newRow("accented") << "Caf\u00E9.mkv" << 8;
    QTest::newRow("combining accent") << "Cafe\u0301.mkv" << 8;
    // Two characters of two columns each and four of one: 2 * 2 + 4 = 8.
    QTest::newRow("Japanese") << "\u6620\u753B.mp4" << 8;
    QTest::newRow("Korean") << "\uC601\uD654.mp4" << 8;
    QTest::newRow("emoji") << "\U0001F3AC.mp4" << 6;
}

void ProgressWidthTest::characters_count_by_the_columns_they_take() {
    QFETCH(QString, text);
    QFETCH(int, columns);
    QCOMPARE(terminal_columns(text), columns);
    // Cut lines never split a character, and stay within the width.
    const QString name = QString(12, QChar(0x6620)) + QStringLiteral(".mp4");
    // The name takes 12 * 2 + 4 = 28 columns. A two-column character may not fit the last free
    // column, so a line can end short of the limit.
    for (int width = 8; width <= 60; ++width) {
        const QString line = progress_line(QStringLiteral("[1/1] "), name, 7, width);
        QVERIFY2(terminal_columns(line) <= width - 1, qPrintable(line));
        QVERIFY(!line.isEmpty() && !line.back().isHighSurrogate());
    }
}

void ProgressWidthTest::a_resized_terminal_gets_the_line_anew() {
    QByteArray written;
    int columns = 80;
    ProgressDisplay display([&](const QByteArray& b) { written += b; }, true, false);
    // The callback captures by reference, so assigning to columns below acts as a resize.
    display.set_columns([&] { return columns; });
    display.start(1, 1, LONG_NAME);
    QVERIFY(written.startsWith("\r\x1b[K[1/1] \xe2\x80\xa6"));
    written.clear();
    display.update(0.5);  // same percent, same width: nothing
    QCOMPARE(written, QByteArray());
    columns = 40;  // the terminal was narrowed
    display.update(0.5);
    QCOMPARE(written, ("\r\x1b[K" + progress_line("[1/1] ", LONG_NAME, 0, 40)).toUtf8());
    // The first four bytes are the carriage return and the erase sequence, which take no columns.
    QVERIFY(terminal_columns(QString::fromUtf8(written.mid(4))) <= 39);
}

QTEST_MAIN(ProgressWidthTest)
#include "progress_width_test.moc"
