// A sanitizer build's reports reach the standard error the command was started with, whatever
// its filter of the libraries' lines does, and a halt ends the process with a status of its
// own: a test that expects the command's status 1 cannot pass over a halt.

#include <QProcess>
#include <QTest>

#include "sanitizer_reports.h"

namespace tondoreel::testing {

namespace {

// A halted run that is not seen through once would show up now and then only: each case runs
// this often.
constexpr int ROUNDS = 5;

constexpr int WATCHDOG_MS = 60000;

}  // namespace

class CliSanitizerReportsTest : public QObject {
    Q_OBJECT

private slots:
    void a_report_reaches_the_standard_error_data();
    void a_report_reaches_the_standard_error();
};

void CliSanitizerReportsTest::a_report_reaches_the_standard_error_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QByteArray>("report");
    for (const char* filter : {"pass", "drop"}) {
        QTest::addRow("undefined behaviour, %s", filter)
            << "undefined" << filter << QByteArray("runtime error: signed integer overflow");
        QTest::addRow("heap overflow, %s", filter)
            << "address" << filter << QByteArray("ERROR: AddressSanitizer: heap-buffer-overflow");
        QTest::addRow("leak at the exit, %s", filter)
            << "leak" << filter << QByteArray("ERROR: LeakSanitizer: detected memory leaks");
    }
}

void CliSanitizerReportsTest::a_report_reaches_the_standard_error() {
    QFETCH(QString, fault);
    QFETCH(QString, filter);
    QFETCH(QByteArray, report);
    for (int round = 0; round < ROUNDS; ++round) {
        QProcess child;
        child.start(QStringLiteral(SANITIZER_REPORT_CHILD), {fault, filter});
        QVERIFY(child.waitForFinished(WATCHDOG_MS));
        const QByteArray err = child.readAllStandardError();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(err.contains(report), qPrintable(QStringLiteral("round %1, standard error: %2")
                                                      .arg(round)
                                                      .arg(QString::fromUtf8(err))));
        QCOMPARE(child.exitCode(), SANITIZER_EXIT_STATUS);
    }
}

}  // namespace tondoreel::testing

QTEST_GUILESS_MAIN(tondoreel::testing::CliSanitizerReportsTest)
#include "cli_sanitizer_reports_test.moc"
