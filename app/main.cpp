#include "panel/Form1.h"
#include "platform/AppInfo.h"
#include "platform/JapaneseFonts.h"
#include "platform/desktop/DesktopLink.h"
#include "platform/device/DeviceControl.h"
#include "platform/dialog/CommonDialog.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    // A Wayland compositor ignores the position a window asks for; on XWayland
    // the panel comes back where it was left.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    const QString title = QString::fromLatin1(AppInfo::Title);
    QApplication::setApplicationName(title);
    JapaneseFonts::InstallSubstitutes();

    // "Open with": the desktop passes one file or disc. A bad one is reported and
    // the panel starts as without it.
    std::optional<MediaArgument> wanted;
    if (app.arguments().size() > 1) {
        QString why;
        wanted = MediaArgument::Read(app.arguments().at(1), why);
        if (!wanted)
            qWarning().noquote() << "vantrel-audio:" << why;
    }

    auto *control = new DeviceControl;
    // The disc is read while the panel maps; its cells light as soon as it is known.
    control->setOpenWait(0);
    Form1 form(control, new CommonDialog);
    const bool loaded = form.Form_Load();
    control->setOpenWait(DeviceEngine::BriefWaitMs);
    if (!loaded) {
        if (wanted && !DesktopLink::HandOver(title, wanted->Uri()))
            qWarning().noquote() << "vantrel-audio: the running copy did not answer";
        return 0;
    }
    QObject::connect(&form, &Form1::Ended, &app, [] { QCoreApplication::exit(0); });

    DesktopLink link(form.mm);
    QObject::connect(&link, &DesktopLink::openRequested, &form, &Form1::OpenWith);
    QObject::connect(&link, &DesktopLink::quitRequested, &form, &Form1::power_Click);
    QObject::connect(&link, &DesktopLink::raiseRequested, &form, [&form] {
        form.showNormal();
        form.raise();
        form.activateWindow();
    });
    form.show();
    // On the bus only once the panel is on its way to the screen: connecting
    // and registering cost milliseconds the window need not wait for.
    QTimer::singleShot(0, &link, [&link, &title, &wanted] {
        link.Start(title);
        if (wanted)
            link.Open(*wanted);
    });
    return app.exec();
}
