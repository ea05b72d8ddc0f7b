// Prints what reading the settings at start-up and writing them at shut-down
// cost as the file grows to the most keys it may hold: both should grow in
// step with the number of keys.
#include "TestEnvironment.h"
#include "platform/settings/SettingsStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>

namespace {

const QString App = QStringLiteral("VantrelAudio");
const QString Section = QStringLiteral("setting");

double Milliseconds(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main()
{
    TestEnvironment environment;
    const QString path = SettingsStore::FilePath(App);
    QDir().mkpath(QFileInfo(path).path());
    for (int keys : {1000, 3000, 10000, 30000, 45000}) {
        QByteArray text = "; a comment\n[setting]\nTop=1500\nLeft=4500\nDir=/music/\n[other]\n";
        for (int i = 0; i < keys; ++i)
            text += "key" + QByteArray::number(i) + "=value " + QByteArray::number(i) + '\n';
        constexpr int Rounds = 7;
        QList<double> reads;
        QList<double> writes;
        for (int round = 0; round < Rounds; ++round) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
                return 1;
            file.close();
            // As the panel does: one store reads at start-up, another writes at shut-down.
            QElapsedTimer timer;
            timer.start();
            const SettingsStore start(App);
            const QString top = start.GetSetting(Section, "Top", "3000");
            const QString left = start.GetSetting(Section, "Left", "3000");
            const QString dir = start.GetSetting(Section, "Dir", "/");
            reads.append(Milliseconds(timer));
            timer.restart();
            SettingsStore end(App);
            end.SaveSetting(Section, "top", top);
            end.SaveSetting(Section, "Left", left);
            end.SaveSetting(Section, "Dir", dir + "x/");
            if (!end.Commit())
                return 1;
            writes.append(Milliseconds(timer));
        }
        std::sort(reads.begin(), reads.end());
        std::sort(writes.begin(), writes.end());
        std::printf("%6d keys, %7lld bytes: start-up read median %7.2f ms, shut-down write median %7.2f ms"
                    "  (%5.2f / %5.2f us per key)\n",
                    keys, qint64(text.size()), reads[Rounds / 2], writes[Rounds / 2], reads[Rounds / 2] * 1000 / keys,
                    writes[Rounds / 2] * 1000 / keys);
    }
    return 0;
}
