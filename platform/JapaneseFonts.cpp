#include "JapaneseFonts.h"

#include <QFont>
#include <QStringList>

namespace JapaneseFonts {

void InstallSubstitutes()
{
    const QStringList gothic{QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")};
    for (const char *family : {"ＭＳ Ｐゴシック", "MS PGothic", "MS UI Gothic"})
        QFont::insertSubstitutions(QString::fromUtf8(family), gothic);
}

} // namespace JapaneseFonts
