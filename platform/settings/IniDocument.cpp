#include "IniDocument.h"

namespace {

// Characters that would change how a line reads are written as \uHHHH, so any
// text comes back as it was given; everything else stays readable UTF-8.
QString Escape(const QString &text, QLatin1StringView specials)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool edgeBlank = c.isSpace() && (i == 0 || i == text.size() - 1);
        if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c == u'\t')
            out += QLatin1String("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f || edgeBlank
                 || (c.unicode() < 0x80 && specials.contains(c.toLatin1())))
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// An escape it does not know is kept as it stands.
QString Unescape(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (c != u'\\') {
            out += c;
        } else if (next == u'\\' || next == u'n' || next == u'r' || next == u't') {
            out += next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r')
                 : next == u't' ? QChar(u'\t') : next;
            ++i;
        } else {
            const QString hex = text.mid(i + 2, 4);
            bool ok = false;
            const ushort code = next == u'u' && hex.size() == 4 ? hex.toUShort(&ok, 16) : 0;
            out += ok ? QChar(code) : c;
            i += ok ? 5 : 0;
        }
    }
    return out;
}

const QLatin1StringView KeySpecials("=[];#");
const QLatin1StringView SectionSpecials("]");

} // namespace

IniDocument IniDocument::Parse(const QByteArray &data)
{
    IniDocument document;
    qsizetype current = 0;
    QByteArray bytes = data;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    for (const QByteArray &rawLine : bytes.split('\n')) {
        // Decoded line by line, so junk on one line cannot spoil the others.
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            if (close > 0)
                current = document.SectionIndex(Unescape(line.mid(1, close - 1).trimmed()));
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QString key = Unescape(line.left(equals).trimmed());
        Set(document.sections[current], key, Unescape(line.mid(equals + 1).trimmed()));
    }
    return document;
}

QByteArray IniDocument::ToBytes() const
{
    QString text;
    for (const Section &section : sections) {
        if (section.entries.isEmpty())
            continue;
        if (!text.isEmpty())
            text += u'\n';
        if (!section.name.isEmpty())
            text += u'[' + Escape(section.name, SectionSpecials) + QLatin1String("]\n");
        for (const Entry &entry : section.entries)
            text += Escape(entry.key, KeySpecials) + u'=' + Escape(entry.value, {}) + u'\n';
    }
    return text.toUtf8();
}

QString IniDocument::Value(const QString &section, const QString &key) const
{
    for (const Section &candidate : sections) {
        if (candidate.name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        for (const Entry &entry : candidate.entries) {
            if (entry.key.compare(key, Qt::CaseInsensitive) == 0)
                return entry.value.isNull() ? QStringLiteral("") : entry.value;
        }
    }
    return {};
}

void IniDocument::SetValue(const QString &section, const QString &key, const QString &value)
{
    Set(sections[SectionIndex(section)], key, value);
}

qsizetype IniDocument::SectionIndex(const QString &name)
{
    for (qsizetype i = 0; i < sections.size(); ++i) {
        if (sections[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    sections.append(Section{name, {}});
    return sections.size() - 1;
}

void IniDocument::Set(Section &section, const QString &key, const QString &value)
{
    for (Entry &entry : section.entries) {
        if (entry.key.compare(key, Qt::CaseInsensitive) == 0) {
            entry = Entry{key, value};
            return;
        }
    }
    section.entries.append(Entry{key, value});
}
