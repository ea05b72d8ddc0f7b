#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <utility>

// The contents of an INI file: sections of key=value lines. Parsing takes what
// makes sense and skips the rest; keys before the first section header belong
// to the unnamed section. Every line is kept as it was given, so writing it
// back changes only the lines of the values that were set.
class IniDocument
{
public:
    static IniDocument Parse(const QByteArray &data);
    QByteArray ToBytes() const;

    // Null when the section or key is missing. A key given twice: the last holds.
    QString Value(const QString &section, const QString &key) const;
    // Rewrites the line that holds the key, in the spelling given here; a new
    // key goes after the last line of its section's last occurrence, a new
    // section at the end.
    void SetValue(const QString &section, const QString &key, const QString &value);

private:
    struct Entry {
        qsizetype line;
        QString value;
    };
    using Name = std::pair<QString, QString>; // section and key, case-folded

    // Finds the sections and entries among the lines.
    void Index();

    bool byteOrderMark = false;
    QList<QByteArray> lines; // without their '\n'; the last is empty when the text ends with one
    QHash<Name, Entry> entries;
    QHash<QString, qsizetype> sectionEnds; // where a new key of the section goes
};
