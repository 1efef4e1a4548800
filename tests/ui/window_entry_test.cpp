// The program started without a display it can use: its own message on
// standard error and status 1, never Qt's abort.
#include <QProcess>
#include <QTest>

class WindowEntryTest : public QObject {
    Q_OBJECT

private slots:
    void withoutADisplayItSaysSoAndEnds_data()
    {
        QTest::addColumn<QString>("display"); // empty: not set
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("no display") << QString() << QByteArray("velvane: no display to show the window on"
                                                                " (DISPLAY is not set)\n");
        // No X server answers on display 9999.
        QTest::newRow("display cannot be reached")
            << QStringLiteral(":9999")
            << QByteArray("velvane: cannot reach the display to show the window on (DISPLAY=:9999)\n");
    }

    void withoutADisplayItSaysSoAndEnds()
    {
        QFETCH(QString, display);
        QFETCH(QByteArray, message);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
        if (!display.isEmpty()) environment.insert(QStringLiteral("DISPLAY"), display);

        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(VELVANE_PROGRAM), {});
        const bool ended = program.waitForFinished(30000);
        QVERIFY2(ended, qPrintable(QStringLiteral("the program ended without a display; %1 after 30 s")
                                       .arg(program.state() == QProcess::NotRunning ? program.errorString()
                                                                                    : QStringLiteral("still running"))));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit); // no abort
        QCOMPARE(program.exitCode(), 1);
        QCOMPARE(program.readAllStandardError(), message);
        QCOMPARE(program.readAllStandardOutput(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(WindowEntryTest)
#include "window_entry_test.moc"
