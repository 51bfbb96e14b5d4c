// A test process as ctest starts it: HOME and the XDG folders are its own, under the build's
// test-homes folder, not the user's, and what Qt keeps for "the user" lands there.
#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

namespace {

// The user's home as the system records it, whatever HOME says.
QString real_home() {
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr ? QDir::cleanPath(QString::fromLocal8Bit(entry->pw_dir)) : QString();
}

QString variable(const char* name) {
    return QDir::cleanPath(qEnvironmentVariable(name));
}

}  // namespace

class IsolatedHomeTest : public QObject {
    Q_OBJECT

private slots:
    void home_and_xdg_folders_are_this_tests_own_data();
    void home_and_xdg_folders_are_this_tests_own();
    void qt_keeps_its_user_settings_in_the_tests_folder();
};

void IsolatedHomeTest::home_and_xdg_folders_are_this_tests_own_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("users_own");  // the user's folder of that kind
    const QString home = real_home();
    QTest::newRow("HOME") << QByteArray("HOME") << home;
    QTest::newRow("XDG_CONFIG_HOME") << QByteArray("XDG_CONFIG_HOME") << home + "/.config";
    QTest::newRow("XDG_DATA_HOME") << QByteArray("XDG_DATA_HOME") << home + "/.local/share";
    QTest::newRow("XDG_CACHE_HOME") << QByteArray("XDG_CACHE_HOME") << home + "/.cache";
    QTest::newRow("XDG_RUNTIME_DIR")
        << QByteArray("XDG_RUNTIME_DIR") << QStringLiteral("/run/user/%1").arg(getuid());
}

void IsolatedHomeTest::home_and_xdg_folders_are_this_tests_own() {
    QFETCH(QByteArray, name);
    QFETCH(QString, users_own);
    QVERIFY2(qEnvironmentVariableIsSet(name.constData()), name.constData());
    const QString value = variable(name.constData());
    QVERIFY(!real_home().isEmpty());
    QVERIFY2(value != users_own, qPrintable(value));
    // build/<preset>/test-homes/<this test's name>-<hash of it>/<folder>
    const QFileInfo own_folder(QFileInfo(value).absolutePath());
    QCOMPARE(own_folder.absolutePath(), QDir::cleanPath(QStringLiteral(TEST_HOMES)));
    QVERIFY2(own_folder.fileName().startsWith(QStringLiteral("test_isolated_home-")),
             qPrintable(own_folder.fileName()));
    QVERIFY2(QFileInfo(value).isDir(), qPrintable(value));
}

void IsolatedHomeTest::qt_keeps_its_user_settings_in_the_tests_folder() {
    // The file dialog's memory of the last folder goes to QtProject.conf in the user's
    // configuration folder; here that must be the test's own.
    const QString config = variable("XDG_CONFIG_HOME");
    {
        QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
        QCOMPARE(settings.fileName(), config + "/QtProject.conf");
        settings.setValue(QStringLiteral("isolation_check"), 1);
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }
    QVERIFY(QFileInfo::exists(config + "/QtProject.conf"));
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
             variable("XDG_RUNTIME_DIR"));
    QVERIFY(QStandardPaths::writableLocation(QStandardPaths::HomeLocation) != real_home());
}

QTEST_GUILESS_MAIN(IsolatedHomeTest)

#include "test_isolated_home.moc"
