#include "panel/Form1.h"
#include "panel/ProcessSetup.h"
#include "platform/AppInfo.h"
#include "platform/desktop/DesktopLink.h"
#include "platform/device/DeviceControl.h"
#include "platform/dialog/CommonDialog.h"

#include <QApplication>
#include <QTimer>

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

namespace {

// How long the end of the run waits for the devices' teardowns.
constexpr int ShutDownMs = 500;

} // namespace

int main(int argc, char **argv)
{
    // The panel's first text waits for the font configuration, some forty files
    // to parse; it is read while the display is being connected, not after.
    std::thread fontConfiguration(FcInit);

    // A Wayland compositor ignores the position a window asks for; on XWayland
    // the panel comes back where it was left.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    const QString title = QString::fromLatin1(AppInfo::Title);
    QApplication::setApplicationName(title);
    ProcessSetup::Apply();
    fontConfiguration.join();

    // "Open with": the desktop passes one file or disc. A bad one is reported and
    // the panel starts as without it.
    std::optional<MediaArgument> wanted;
    if (app.arguments().size() > 1) {
        QString why;
        wanted = MediaArgument::Read(app.arguments().at(1), why);
        if (!wanted)
            qWarning().noquote() << "vantrel-audio:" << why;
    }

    auto *control = new DeviceControl(DeviceEngine::Hold::Held);
    // The disc is read once the panel is up; its cells light as soon as the disc is known.
    Form1 form(control, new CommonDialog);
    if (!form.Form_Load()) {
        if (wanted && !DesktopLink::HandOver(title, wanted->Uri()))
            qWarning().noquote() << "vantrel-audio: the running copy did not answer";
        return 0;
    }
    QObject::connect(&form, &Form1::Ended, &app, [] { QCoreApplication::exit(0); });

    DesktopLink link(form.mm);
    QObject::connect(&link, &DesktopLink::OpenRequested, &form, &Form1::OpenWith);
    QObject::connect(&link, &DesktopLink::QuitRequested, &form, &Form1::power_Click);
    QObject::connect(&link, &DesktopLink::RaiseRequested, &form, [&form] {
        form.showNormal();
        form.raise();
        form.activateWindow();
    });
    form.show();
    QTimer::singleShot(0, control, [control] { control->releaseMedia(); });
    // On the bus only once the panel is on its way to the screen: connecting
    // and registering cost milliseconds the window need not wait for.
    QTimer::singleShot(0, &link, [&link, &title, &wanted] {
        link.Start(title);
        if (wanted)
            link.Open(*wanted);
    });
    app.exec();
    // POWER has written the settings and hidden the windows; what is left must not keep the user waiting.
    link.Leave();
    if (!control->shutDown(ShutDownMs)) {
        // A decoder or drive that never answers holds a device: destructors would wait for it.
        std::fflush(nullptr);
        _exit(0);
    }
    return 0;
}
