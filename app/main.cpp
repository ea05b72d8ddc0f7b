#include "panel/Form1.h"
#include "platform/AppInfo.h"
#include "platform/device/DeviceControl.h"
#include "platform/dialog/CommonDialog.h"

#include <QApplication>
#include <QFont>

int main(int argc, char **argv)
{
    // A Wayland compositor ignores the position a window asks for; on XWayland
    // the panel comes back where it was left.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(AppInfo::Title));
    QApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(AppInfo::Major).arg(AppInfo::Minor).arg(AppInfo::Revision));
    // The panel names Windows' Japanese fonts; these are their look-alikes here.
    const QStringList gothic{QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")};
    for (const char *family : {"ＭＳ Ｐゴシック", "MS PGothic", "MS UI Gothic"})
        QFont::insertSubstitutions(QString::fromUtf8(family), gothic);

    Form1 form(new DeviceControl, new CommonDialog);
    if (!form.Form_Load())
        return 0;
    QObject::connect(&form, &Form1::Ended, &app, [] { QCoreApplication::exit(0); });
    form.show();
    return app.exec();
}
