// The settings file: whatever it holds is given back byte for byte, and a
// value set in it reads back the same after writing and parsing again. The
// input's first line names the section, key and value to set, split by tabs.
#include "platform/settings/IniDocument.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype newline = bytes.indexOf('\n');
    const QList<QByteArray> words = bytes.left(newline).split('\t');
    const QByteArray text = newline < 0 ? QByteArray() : bytes.mid(newline + 1);

    IniDocument document = IniDocument::Parse(text);
    if (document.ToBytes() != text)
        std::abort();
    if (words.size() != 3)
        return 0;
    const QString section = QString::fromUtf8(words[0]);
    const QString key = QString::fromUtf8(words[1]);
    const QString value = QString::fromUtf8(words[2]);
    // No key is empty; decoding drops a byte order mark, so check after it.
    if (key.isEmpty())
        return 0;
    document.SetValue(section, key, value);
    if (document.Value(section, key) != value || IniDocument::Parse(document.ToBytes()).Value(section, key) != value)
        std::abort();
    return 0;
}
