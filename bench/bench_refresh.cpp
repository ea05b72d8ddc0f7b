// Prints what one display refresh costs with a disc image open and playing,
// and with a WAV file open: the handler runs twice a second for the whole run.
#include "AudioCapture.h"
#include "ScriptedDialog.h"
#include "TestEnvironment.h"
#include "TestMedia.h"
#include "panel/Form1.h"
#include "panel/ProcessSetup.h"
#include "platform/device/DeviceControl.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

void Measure(const char *label, Form1 &form)
{
    constexpr int Rounds = 20;
    constexpr int CallsPerRound = 200;
    QList<double> microseconds;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < CallsPerRound; ++i)
            form.mm_StatusUpdate();
        microseconds.append(timer.nsecsElapsed() / 1000.0 / CallsPerRound);
        QTest::qWait(20); // let the pipeline run between rounds
    }
    std::sort(microseconds.begin(), microseconds.end());
    std::printf("%-28s median %7.1f us/call   best %7.1f us   worst %7.1f us\n", label, microseconds[Rounds / 2],
                microseconds.front(), microseconds.back());
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ProcessSetup::Apply();
    TestEnvironment environment;
    const QDir media(environment.MediaDir());
    if (!TestMedia::WriteStandardSet(media.path()))
        return 1;
    qputenv("VANTREL_CD_DEVICE", QFile::encodeName(media.filePath(QStringLiteral("disc10.cue"))));

    AudioCapture capture;
    auto *mm = new DeviceControl(DeviceEngine::Hold::Released);
    capture.attach(*mm);
    auto *dlg = new ScriptedDialog;
    Form1 form(mm, dlg);
    form.Form_Load();
    form.show();
    mm->setUpdateInterval(0); // only the measured calls refresh

    form.no_Click(3);
    QTest::qWait(300);
    form.mm_StatusUpdate(); // Text1 now names track 3: cells are relit on every call
    Measure("disc image, playing", form);

    dlg->answers = {media.filePath(QStringLiteral("tone.wav"))};
    form.Command1_Click();
    mm->setCommand(QStringLiteral("Play"));
    QTest::qWait(300);
    Measure("wav file, playing", form);
    return 0;
}
