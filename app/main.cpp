#include "panel/Form1.h"
#include "platform/AppInfo.h"
#include "platform/JapaneseFonts.h"
#include "platform/device/DeviceControl.h"
#include "platform/dialog/CommonDialog.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // A Wayland compositor ignores the position a window asks for; on XWayland
    // the panel comes back where it was left.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(AppInfo::Title));
    JapaneseFonts::InstallSubstitutes();

    Form1 form(new DeviceControl, new CommonDialog);
    if (!form.Form_Load())
        return 0;
    QObject::connect(&form, &Form1::Ended, &app, [] { QCoreApplication::exit(0); });
    form.show();
    return app.exec();
}
