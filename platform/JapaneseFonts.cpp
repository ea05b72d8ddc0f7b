#include "JapaneseFonts.h"

#include <QApplication>
#include <QFontInfo>
#include <QStringList>

namespace JapaneseFonts {

namespace {

// Stand-ins for Windows' Japanese gothic, the first one present taken.
QStringList Gothic()
{
    return {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")};
}

} // namespace

void InstallSubstitutes()
{
    for (const char *family : {"ＭＳ Ｐゴシック", "MS PGothic", "MS UI Gothic"})
        QFont::insertSubstitutions(QString::fromUtf8(family), Gothic());
}

QFont DefaultWithGothic()
{
    // Left to itself the system picks a face of its own for those characters:
    // one more font to load, for a colon. The default's own name may be an alias
    // such as "Sans Serif", which a stand-in listed after it would take over
    // entirely; and a Windows name is not looked up among the substitutes there.
    QFont font = QApplication::font();
    font.setFamilies(QStringList{QFontInfo(font).family()} + Gothic());
    return font;
}

} // namespace JapaneseFonts
