/*
 * Checks the exact text extraction_warning makes from a report's planned and read frame counts and
 * its empty wedges. Qt Test calls warning once for each row that warning_data adds; it builds a
 * report from the row and compares the whole text. Columns are fetched by name, so names and types
 * must agree in both methods.
 */
#include "batch/extraction_warning.h"

#include <QTest>

namespace tondoreel::testing {

class ExtractionWarningTest : public QObject {
    Q_OBJECT

private slots:
    void warning_data();
    void warning();
};

void ExtractionWarningTest::warning_data() {
    QTest::addColumn<qint64>("planned");
    QTest::addColumn<qint64>("read");
    QTest::addColumn<QList<int>>("empty_wedges");
    QTest::addColumn<QString>("expected");

    QTest::newRow("every frame read") << qint64{7200} << qint64{7200} << QList<int>{} << QString();
    // 444 - 68 = 376 frames are missing, and four consecutive wedges shrink to one range.
    QTest::newRow("one range") << qint64{444} << qint64{68} << QList<int>{56, 57, 58, 59}
                               << QString::fromUtf8(
                                      "376 of 444 planned frames could not be read; "
                                      "wedges 56\u201359 are black");
    // Two neighbours, 3 and 4, are enough for a range, while 0 and 9 stand alone.
    QTest::newRow("single wedges and ranges")
        << qint64{100} << qint64{90} << QList<int>{0, 3, 4, 9}
        << QString::fromUtf8(
               "10 of 100 planned frames could not be read; wedges 0, 3\u20134, 9 are black");
    // A single wedge takes the singular, "wedge" and "is".
    QTest::newRow("one black wedge") << qint64{20} << qint64{19} << QList<int>{359}
                                     << QStringLiteral(
                                            "1 of 20 planned frames could not be read; "
                                            "wedge 359 is black");
    // Without empty wedges the text ends after the frame count, with no semicolon.
    QTest::newRow("frames missing, no wedge black")
        << qint64{20} << qint64{18} << QList<int>{}
        << QStringLiteral("2 of 20 planned frames could not be read");
}

void ExtractionWarningTest::warning() {
    QFETCH(qint64, planned);
    QFETCH(qint64, read);
    QFETCH(QList<int>, empty_wedges);
    QFETCH(QString, expected);

    const ExtractionReport report{.frames_planned = planned,
                                  .frames_read = read,
                                  .empty_wedges = {empty_wedges.begin(), empty_wedges.end()}};
    QCOMPARE(extraction_warning(report), expected);
}

}  // namespace tondoreel::testing

// Only text is compared, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(tondoreel::testing::ExtractionWarningTest)
#include "extraction_warning_test.moc"
