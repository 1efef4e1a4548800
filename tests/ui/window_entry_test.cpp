// The program started without a display it can use: its own message on
// standard error and status 1, never Qt's abort.
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Starts the real program as a child process in an environment that offers it no usable display,
// then compares its exit, standard error and standard output with the row. The cases differ in
// which display variable is set and in whether Qt's Wayland plugin can be found.
class WindowEntryTest : public QObject {
    Q_OBJECT

private:
    // A copy of the program beside a qt.conf that gives it Qt's platform
    // plugins without the Wayland one, as on a system without qt6-wayland.
    static QString ProgramWithoutWaylandPlugin(const QTemporaryDir& dir)
    {
        const QString program = dir.filePath(QStringLiteral("velvane"));
        const QString platforms = dir.filePath(QStringLiteral("plugins/platforms"));
        const QDir installed(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
        // An empty result stands for any failed step; the test checks for it before starting the
        // program. The copy keeps the file's permissions, so it can be run.
        if (!QFile::copy(QStringLiteral(VELVANE_PROGRAM), program) || !QDir().mkpath(platforms)) return {};
        for (const QString& plugin : installed.entryList({QStringLiteral("*.so")}, QDir::Files)) {
            // Leaves out each plugin with "wayland" in its file name. The others are linked, so
            // Qt's remaining platforms are still found.
            if (plugin.contains(QStringLiteral("wayland"))) continue;
            if (!QFile::link(installed.filePath(plugin), platforms + QLatin1Char('/') + plugin)) return {};
        }
        // Qt looks for qt.conf in the folder of the executable. This is why the program is copied:
        // a file beside the built one would change the other rows as well.
        QFile conf(dir.filePath(QStringLiteral("qt.conf")));
        if (!conf.open(QIODevice::WriteOnly)) return {};
        // Written out when conf is destroyed at the return, and so before the caller starts the
        // program.
        conf.write("[Paths]\nPlugins = " + QFile::encodeName(dir.filePath(QStringLiteral("plugins"))) + "\n");
        return program;
    }

private slots:
    void withoutADisplayItSaysSoAndEnds_data()
    {
        QTest::addColumn<QString>("variable"); // empty: no display named
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("waylandPlugin");
        QTest::addColumn<QByteArray>("qtSaid"); // held messages of Qt's shown first; empty: none
        QTest::addColumn<QByteArray>("message");
        // With variable empty, none of the display variables is set in the child's environment.
        QTest::newRow("no display") << QString() << QString() << true << QByteArray()
                                    << QByteArray("velvane: no display to show the window on (DISPLAY is not set)\n");
        // No X server answers on display 9999, and no compositor on that socket.
        QTest::newRow("display cannot be reached")
            << QStringLiteral("DISPLAY") << QStringLiteral(":9999") << true << QByteArray()
            << QByteArray("velvane: cannot reach the display to show the window on (DISPLAY=:9999)\n");
        // A relative socket name is looked up in XDG_RUNTIME_DIR, which the test points at its own
        // temporary folder, so a compositor running on the machine cannot answer by accident.
        QTest::newRow("Wayland display cannot be reached")
            << QStringLiteral("WAYLAND_DISPLAY") << QStringLiteral("velvane-none") << true << QByteArray()
            << QByteArray("velvane: cannot reach the display to show the window on (WAYLAND_DISPLAY=velvane-none)\n");
        // The one row that runs the copied program. Qt's complaint about the plugin is expected
        // ahead of the program's own message, so the row gives a piece of it to look for.
        QTest::newRow("Wayland without Qt's plugin for it")
            << QStringLiteral("WAYLAND_DISPLAY") << QStringLiteral("velvane-none") << false
            << QByteArray("platform plugin \"wayland\"")
            << QByteArray("velvane: cannot show the window on Wayland (WAYLAND_DISPLAY=velvane-none): Qt's platform "
                          "plugin \"wayland\" is missing. Install the package qt6-wayland, or set "
                          "QT_QPA_PLATFORM=xcb where XWayland runs.\n");
    }

    void withoutADisplayItSaysSoAndEnds()
    {
        QFETCH(QString, variable);
        QFETCH(QString, display);
        QFETCH(bool, waylandPlugin);
        QFETCH(QByteArray, qtSaid);
        QFETCH(QByteArray, message);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Starts from the surrounding environment, which the program may need to run at all, and
        // takes out what could name a display, a platform or another plugin folder. Only the row's
        // own variable goes back in; otherwise the result would depend on the desktop the tests
        // run on.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_PLUGIN_PATH"}) {
            environment.remove(name);
        }
        if (!variable.isEmpty()) environment.insert(variable, display);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path()); // no compositor's socket there
        const QString program = waylandPlugin ? QStringLiteral(VELVANE_PROGRAM) : ProgramWithoutWaylandPlugin(dir);
        QVERIFY(!program.isEmpty());

        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, {});
        // False for a program that never started as well as for one that hangs; the message below
        // tells them apart by the process state, giving Qt's error text for the first.
        const bool ended = process.waitForFinished(30000);
        QVERIFY2(ended, qPrintable(QStringLiteral("the program ended without a display; %1 after 30 s")
                                       .arg(process.state() == QProcess::NotRunning ? process.errorString()
                                                                                    : QStringLiteral("still running"))));
        // An abort ends the process by a signal, which counts as CrashExit. This comes before the
        // exit code, which means something only after a normal exit.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit); // no abort
        QCOMPARE(process.exitCode(), 1);
        const QByteArray said = process.readAllStandardError();
        if (qtSaid.isEmpty()) {
            // An exact match, so any extra line on standard error fails the row too.
            QCOMPARE(said, message);
        } else {
            QVERIFY2(said.endsWith(message), said.constData());
            // Looks only at what came before the program's message, since that message names the
            // plugin as well. The check above has shown that said is at least as long as message,
            // so the length cannot be negative.
            QVERIFY2(said.left(said.size() - message.size()).contains(qtSaid), said.constData());
        }
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
    }
};

// The test process opens no window itself and so runs without a display of its own.
QTEST_GUILESS_MAIN(WindowEntryTest)
#include "window_entry_test.moc"
