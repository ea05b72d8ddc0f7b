#pragma once

#include "panel/LcdField.h"
#include "platform/InstanceLock.h"
#include "platform/desktop/MediaArgument.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class CommonDialog;
class Form2;
class Form3;
class MediaControl;
class QAction;
class QLabel;
class QMenu;
class QPushButton;

// The player's panel: a liquid-crystal display with the track cells, source
// lamps and buttons, driving the device control `mm`.
class Form1 : public QWidget
{
    Q_OBJECT

public:
    // Takes ownership of both: the panel owns its device control and dialog for the whole run.
    Form1(MediaControl *mm, CommonDialog *dlg);

    // Restores the settings and opens the disc. False when another copy already
    // runs: then nothing may be shown and nothing saved.
    bool Form_Load();

    // Panel operations the handlers share.
    void LightTrackCells();
    void ShowFileInfo();
    void LightSourceLamp(LcdField *lamp);

    // The track list and version windows, made on first use.
    Form2 *TrackList();
    Form3 *VersionWindow();

    MediaControl *const mm;
    CommonDialog *const dlg;

    QLabel *Image1;
    LcdField *Text1;
    LcdField *track;
    LcdField *mmlen;
    LcdField *Mode;
    LcdField *mmfile;
    LcdField *cdaudio;
    LcdField *mute;
    LcdField *avi;
    LcdField *midi;
    LcdField *wav;
    std::array<LcdField *, 17> no{}; // no[1] to no[16]

    QPushButton *power;
    QPushButton *comCD;
    QPushButton *comAVI;
    QPushButton *Command3;
    QPushButton *Command1;
    QPushButton *Com_Mute;
    QPushButton *Com_Vol;
    QPushButton *Command2;

    QMenu *menu;
    QAction *help;
    QAction *ver;

signals:
    // The run is over: the settings are written and every window is hidden.
    void Ended();

public slots:
    // The panel's own handlers, in the order the panel's parts come in.
    void power_Click();
    void mm_StatusUpdate();
    void comCD_Click();
    void Command3_Click();
    void comAVI_Click();
    void Command1_Click();
    void no_Click(int n);
    void mm_PauseClick();
    void mm_StopClick();
    void mm_EjectClick();
    void Com_Mute_Click();
    void Com_Vol_Click();
    void Command2_Click();
    void help_Click();
    void ver_Click();

    // Beyond them: what the device and the desktop bring that a click never does.
    // A disc is read after its "Open" returns (a drive spinning up, a disc put in).
    void mm_DiscChanged();
    // A file that passed the file buttons' guard may turn out later, once tried, to be unplayable.
    void mm_OpenFailed();
    // The desktop or the command line asks for a file or disc to play.
    void OpenWith(const MediaArgument &media);

protected:
    // The close request and Enter press POWER.
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Beyond the panel's own handlers: the desktop's font changed.
    bool event(QEvent *event) override;

private:
    enum class CloseDevice { BeforeDialog, AfterDialog };
    // What sets one file button apart from the others.
    struct FileSource {
        QString deviceType;
        QString filter;
        LcdField *lamp;
        CloseDevice close;
    };
    FileSource MidiSource() const;
    FileSource AviSource() const;
    FileSource WavSource() const;
    // The file buttons' shared shape; `given` stands in for the dialog's choice.
    void OpenFileSource(const FileSource &source, const std::optional<QString> &given = std::nullopt);
    bool ChooseFile(const std::optional<QString> &given);

    // What the panel shows of its source: the source lamps, the file line and whether the track field shows.
    struct SourceShown {
        std::array<QColor, 4> lamps; // cdaudio, midi, avi, wav
        QString file;
        bool trackShown;
    };
    SourceShown ShownSource() const;
    void ShowSource(const SourceShown &shown);

    void BuildFields();
    void BuildCells();
    void BuildButtons();
    void StackControls();
    void DescribeForAccessibility();

    InstanceLock instance;
    QPointer<Form2> form2;
    Form3 *form3 = nullptr;
    // The source shown when the latest file button was pressed, shown again should its open fail.
    std::optional<SourceShown> beforeFileOpen;
};
