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
            out += next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next == u't' ? QChar(u'\t') : next;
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
const QByteArrayView ByteOrderMark("\xEF\xBB\xBF");

QString Fold(const QString &name)
{
    return name.toCaseFolded();
}

} // namespace

IniDocument IniDocument::Parse(const QByteArray &data)
{
    IniDocument document;
    // Kept apart, so a key added at the very top goes after it.
    document.byteOrderMark = data.startsWith(ByteOrderMark);
    document.lines = data.sliced(document.byteOrderMark ? ByteOrderMark.size() : 0).split('\n');
    document.Index();
    return document;
}

QByteArray IniDocument::ToBytes() const
{
    const QByteArray text = lines.join('\n');
    return byteOrderMark ? ByteOrderMark.toByteArray() + text : text;
}

QString IniDocument::Value(const QString &section, const QString &key) const
{
    const auto found = entries.constFind({Fold(section), Fold(key)});
    if (found == entries.cend())
        return {};
    return found->value.isNull() ? QStringLiteral("") : found->value;
}

void IniDocument::SetValue(const QString &section, const QString &key, const QString &value)
{
    QByteArray line = (Escape(key, KeySpecials) + u'=' + Escape(value, {})).toUtf8();
    const auto found = entries.find({Fold(section), Fold(key)});
    if (found != entries.end()) {
        if (lines[found->line].endsWith('\r'))
            line += '\r';
        lines[found->line] = line;
        found->value = value;
        return;
    }
    const auto end = sectionEnds.constFind(Fold(section));
    if (end != sectionEnds.cend()) {
        lines.insert(*end, line);
    } else {
        // A new section at the end, a blank line apart from what comes before.
        if (!lines.last().isEmpty())
            lines.append(QByteArray());
        qsizetype at = lines.size() - 1;
        if (at > 0 && !lines[at - 1].trimmed().isEmpty())
            lines.insert(at++, QByteArray());
        lines.insert(at, u'[' + Escape(section, QLatin1StringView("]")).toUtf8() + ']');
        lines.insert(at + 1, line);
    }
    Index();
}

void IniDocument::Index()
{
    entries.clear();
    sectionEnds.clear();
    QString current; // the unnamed section, whose keys go at the very top
    sectionEnds.insert(current, 0);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Decoded line by line, so junk on one line cannot spoil the others.
        const QString line = QString::fromUtf8(lines[i]).trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            if (close > 0) {
                current = Fold(Unescape(line.mid(1, close - 1).trimmed()));
                sectionEnds.insert(current, i + 1);
            }
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QString key = Fold(Unescape(line.left(equals).trimmed()));
        entries.insert({current, key}, Entry{i, Unescape(line.mid(equals + 1).trimmed())});
        sectionEnds.insert(current, i + 1);
    }
}
