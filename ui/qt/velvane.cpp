// The program's entry on Linux: the window, and nothing else. The command
// line is ignored.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QByteArray>
#include <QMessageLogger>
#include <QString>

#include "convert_hotlist.h"
#include "program.h"
#include "vcl/forms.h"

namespace {

const char* Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// Where the window would go, as the environment names it; empty if nowhere.
std::string DisplayName()
{
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM"}) {
        if (const char* value = Environment(name)) return std::string(name) + "=" + value;
    }
    return {};
}

// Qt's messages while the application object starts. A fatal one means that
// no display could be reached: Qt would abort with advice to reinstall, so the
// program says why instead and ends. The others wait until the start went well.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::vector<HeldMessage> heldMessages;

// Wayland and no X: the window can go nowhere but to the compositor.
bool OnlyWayland()
{
    return Environment("WAYLAND_DISPLAY") != nullptr && Environment("DISPLAY") == nullptr &&
           Environment("QT_QPA_PLATFORM") == nullptr;
}

// Qt's fatal message lists the platform plugins it found.
bool WaylandPluginMissing(const QString& fatalText)
{
    const QString listed = QStringLiteral("Available platform plugins are:");
    const qsizetype at = fatalText.indexOf(listed);
    return at >= 0 && !fatalText.mid(at + listed.size()).contains(QStringLiteral("wayland"));
}

void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        if (OnlyWayland() && WaylandPluginMissing(text)) {
            // Qt's own reasons first, then the way out.
            for (const HeldMessage& message : heldMessages) {
                if (message.category.isEmpty() || message.category == "default") {
                    std::fprintf(stderr, "%s\n", qUtf8Printable(message.text));
                } else {
                    std::fprintf(stderr, "%s: %s\n", message.category.constData(), qUtf8Printable(message.text));
                }
            }
            std::fprintf(stderr,
                         "velvane: cannot show the window on Wayland (%s): Qt's platform plugin \"wayland\" is "
                         "missing. Install the package qt6-wayland, or set QT_QPA_PLATFORM=xcb where XWayland "
                         "runs.\n",
                         DisplayName().c_str());
        } else {
            std::fprintf(stderr, "velvane: cannot reach the display to show the window on (%s)\n",
                         DisplayName().c_str());
        }
        std::fflush(stderr);
        std::_Exit(1);
    }
    heldMessages.push_back({type, context.category, text});
}

void ReleaseStartMessages()
{
    for (const HeldMessage& message : heldMessages) {
        const QMessageLogger logger(nullptr, 0, nullptr, message.category.constData());
        switch (message.type) {
        case QtDebugMsg:
            logger.debug("%s", qUtf8Printable(message.text));
            break;
        case QtInfoMsg:
            logger.info("%s", qUtf8Printable(message.text));
            break;
        case QtWarningMsg:
        case QtCriticalMsg:
        case QtFatalMsg:
            logger.warning("%s", qUtf8Printable(message.text));
            break;
        }
    }
    heldMessages.clear();
}

} // namespace

int main(int, char** argv)
{
    // Before Qt opens anything; ended by a signal mid-conversion, the window
    // leaves no temporary file.
    PrepareProcess();
    if (DisplayName().empty()) {
        std::fprintf(stderr, "velvane: no display to show the window on (DISPLAY is not set)\n");
        return 1;
    }
    // The program ignores its command line: Qt gets the program's name only.
    int argumentCount = 1;
    char* arguments[] = {argv[0], nullptr};
    const QtMessageHandler previousHandler = qInstallMessageHandler(HoldStartMessage);
    TApplication application(argumentCount, arguments);
    qInstallMessageHandler(previousHandler);
    ReleaseStartMessages();
    return RunProgram();
}
