#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The contents of an INI file: sections of key=value lines. Parsing takes what
// makes sense and skips the rest; keys before the first section header belong
// to the unnamed section, which is written without a header.
class IniDocument
{
public:
    static IniDocument Parse(const QByteArray &data);
    QByteArray ToBytes() const;

    // Null when the section or key is missing.
    QString Value(const QString &section, const QString &key) const;
    // The key takes the spelling given here, replacing one that differs only in case.
    void SetValue(const QString &section, const QString &key, const QString &value);

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
    };

    // Sections match without regard to case; a missing one is added at the end.
    qsizetype SectionIndex(const QString &name);
    static void Set(Section &section, const QString &key, const QString &value);

    QList<Section> sections{Section{}};
};
