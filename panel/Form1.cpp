#include "Form1.h"

#include "panel/PanelAccessibility.h"
#include "panel/PanelColours.h"
#include "panel/WrappingButton.h"
#include "platform/AppInfo.h"
#include "platform/DiscIcon.h"
#include "platform/JapaneseFonts.h"
#include "platform/Numbers.h"
#include "platform/ProgramFolder.h"
#include "platform/ScreenReach.h"
#include "platform/Twips.h"
#include "platform/VolumeMixer.h"
#include "platform/device/MediaControl.h"
#include "platform/dialog/CommonDialog.h"
#include "platform/settings/SettingsStore.h"
#include "tracklist/Form2.h"
#include "version/Form3.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

#include <cmath>
#include <optional>

// The end of track t is t + its length × 256. One rule for it: a play range's `To` takes PlayRangeEnd,
// so a file long enough to push that sum out of range still plays to its end; a length shown reads the
// bytes of TrackEnd. On a disc, whose lengths are small, the two agree.
using namespace Numbers;
using namespace PanelColours;

namespace {

const QString Section = QStringLiteral("setting");

QString Title()
{
    return QString::fromLatin1(AppInfo::Title);
}

// Minutes (wrapping at the hour) and seconds of a time in milliseconds, a half second going to the even side.
QString MinutesSeconds(qint32 milliseconds)
{
    const auto n = qint64(std::nearbyint(milliseconds / 1000.0));
    return TwoDigits((n / 60) % 60) + QLatin1Char(':') + TwoDigits(n % 60);
}

// The cells' pointer: a small frame around a block, its hot spot top-left.
QCursor CellCursor()
{
    QImage shape(32, 32, QImage::Format_Mono);
    shape.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)}); // 1 is black, and opaque in the mask
    shape.fill(0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 15; ++x) {
            const bool frame = x < 2 || x >= 13 || y < 2 || y >= 8;
            const bool block = x >= 3 && x < 12 && y >= 3 && y < 7;
            if (frame || block)
                shape.setPixel(x, y, 1);
        }
    const QBitmap bitmap = QBitmap::fromImage(shape);
    return QCursor(bitmap, bitmap, 0, 0);
}

// The backdrop: flat blue over the left sixth, blending to flat violet over the right quarter.
// One row: the picture is stretched over the panel when it is first painted.
QPixmap ColourRamp(int width)
{
    QPixmap ramp(width, 1);
    QLinearGradient gradient(0, 0, width, 0);
    gradient.setColorAt(0.0, QColor(0x6C, 0x76, 0xF5));
    gradient.setColorAt(1.0 / 6, QColor(0x6C, 0x76, 0xF5));
    gradient.setColorAt(0.75, QColor(0xED, 0x49, 0xEC));
    gradient.setColorAt(1.0, QColor(0xED, 0x49, 0xEC));
    QPainter(&ramp).fillRect(ramp.rect(), gradient);
    return ramp;
}

// A control that takes no focus itself passes it to its own controls that do, in their order.
QList<QWidget *> FocusTakers(QWidget *control)
{
    if (control->focusPolicy() != Qt::NoFocus)
        return {control};
    QList<QWidget *> takers;
    for (QWidget *child : control->findChildren<QWidget *>())
        if (child->focusPolicy() & Qt::TabFocus)
            takers.append(child);
    return takers;
}

// A liquid-crystal field. The font before the text: a field lays its text out in the font it has when the text is set.
LcdField *NewField(QWidget *panel, const QString &name, const QString &text, const QColor &colour,
                   Qt::Alignment alignment, const QRect &twips, const std::optional<QFont> &font = std::nullopt)
{
    auto *field = new LcdField(colour, alignment, panel);
    field->setObjectName(name);
    field->setGeometry(Twips::Rect(twips));
    if (font)
        field->setFont(*font);
    field->setText(text);
    return field;
}

// A side button in the panel's gothic.
QPushButton *NewButton(QWidget *panel, const QString &name, const QString &caption, const QRect &twips, qreal points,
                       const QString &tip)
{
    auto *button = new WrappingButton(caption, panel);
    button->setObjectName(name);
    button->setGeometry(Twips::Rect(twips));
    button->setFont(Twips::Font(QStringLiteral("ＭＳ Ｐゴシック"), points));
    button->setToolTip(tip);
    return button;
}

} // namespace

Form1::Form1(MediaControl *mm, CommonDialog *dlg)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , mm(mm)
    , dlg(dlg)
    , instance(Title())
{
    mm->setParent(this);
    dlg->setParent(this);
    setWindowTitle(QStringLiteral("Vantrel Audio"));
    setWindowIcon(DiscIcon::Icon(true));
    setFixedSize(Twips::ToPixels(6525), Twips::ToPixels(1980));
    setFont(JapaneseFonts::DefaultWithGothic());
    BuildFields();
    BuildCells();
    BuildButtons();
    StackControls();
    DescribeForAccessibility();

    connect(power, &QPushButton::clicked, this, &Form1::power_Click);
    connect(mm, &MediaControl::StatusUpdate, this, &Form1::mm_StatusUpdate);
    connect(comCD, &QPushButton::clicked, this, &Form1::comCD_Click);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(comAVI, &QPushButton::clicked, this, &Form1::comAVI_Click);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    for (int i = 1; i <= 16; ++i)
        connect(no[i], &LcdField::Clicked, this, [this, i] { no_Click(i); });
    connect(mm, &MediaControl::PauseClick, this, &Form1::mm_PauseClick);
    connect(mm, &MediaControl::StopClick, this, &Form1::mm_StopClick);
    connect(mm, &MediaControl::EjectClick, this, &Form1::mm_EjectClick);
    connect(Com_Mute, &QPushButton::clicked, this, &Form1::Com_Mute_Click);
    connect(Com_Vol, &QPushButton::clicked, this, &Form1::Com_Vol_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(help, &QAction::triggered, this, &Form1::help_Click);
    connect(ver, &QAction::triggered, this, &Form1::ver_Click);
    connect(mm, &MediaControl::DiscChanged, this, &Form1::mm_DiscChanged);
    connect(mm, &MediaControl::OpenFailed, this, &Form1::mm_OpenFailed);
}

// Building the panel

void Form1::BuildFields()
{
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(Twips::Rect(0, 0, 6465, 1935));
    Image1->setScaledContents(true);
    Image1->setPixmap(ColourRamp(Image1->width()));

    Text1 = NewField(this, "Text1", QStringLiteral("[00] 00:00"), FieldText, Qt::AlignLeft | Qt::AlignTop,
                     {570, 80, 5835, 1320}, Twips::Font(QStringLiteral("ＭＳ Ｐゴシック"), 24));
    Text1->setFrame(true);
    track = NewField(this, "track", QStringLiteral("Track"), FieldText, Qt::AlignCenter, {675, 600, 735, 270});
    // The substitute font is wider than the one the field was laid out for.
    const QString remein = QStringLiteral("ReMein 00:00");
    mmlen = NewField(
        this, "mmlen", remein, FieldText, Qt::AlignCenter, {1600, 600, 1095, 270},
        Twips::NarrowedToFit(Twips::Font(QStringLiteral("MS UI Gothic"), 9), remein, Twips::ToPixels(1095) - 4));
    Mode = NewField(this, "Mode", QStringLiteral("Mode"), FieldText, Qt::AlignLeft, {1200, 810, 1080, 270});
    mmfile =
        NewField(this, "mmfile", QStringLiteral("File ： No Name"), FieldText, Qt::AlignLeft, {645, 1050, 2175, 270});
    cdaudio = NewField(this, "cdaudio", QStringLiteral("CDAudio"), FieldText, Qt::AlignCenter, {4080, 180, 840, 270});
    mute = NewField(this, "mute", QStringLiteral("MUTE"), LampDesign, Qt::AlignCenter, {4920, 180, 600, 270});
    avi = NewField(this, "avi", QStringLiteral("AVI"), LampDesign, Qt::AlignCenter, {4200, 470, 600, 270});
    midi = NewField(this, "midi", QStringLiteral("MIDI"), LampDesign, Qt::AlignCenter, {4200, 750, 600, 285},
                    Twips::Font(QStringLiteral("ＭＳ Ｐゴシック"), 9.75));
    wav = NewField(this, "wav", QStringLiteral("WAV"), LampDesign, Qt::AlignCenter, {4200, 1030, 600, 270});
}

void Form1::BuildCells()
{
    static constexpr int lefts[] = {3000, 3240, 3480, 3720};
    static constexpr int tops[] = {200, 470, 740, 995};
    const QCursor cellCursor = CellCursor();
    for (int n = 1; n <= 16; ++n) {
        no[n] = NewField(this, QStringLiteral("no%1").arg(n), QString::number(n), FieldText, Qt::AlignCenter,
                         {lefts[(n - 1) % 4], tops[(n - 1) / 4], 240, 270});
        no[n]->setBackgroundColour(CellNoTrack);
        no[n]->setToolTip(QStringLiteral("このトラックを再生"));
        no[n]->setCursor(cellCursor);
    }
}

// The side buttons, the device control's strip of transport buttons and the menu "?" pops up.
void Form1::BuildButtons()
{
    power = NewButton(this, "power", QStringLiteral("ＰＯＷＥＲ"), {120, 80, 375, 1320}, 9, QStringLiteral("電源"));
    QFont bold = power->font();
    bold.setBold(true);
    power->setFont(bold);
    power->setDefault(true);
    comCD = NewButton(this, "comCD", QStringLiteral("DISC"), {5640, 180, 650, 255}, 8.25, QStringLiteral("CDの演奏"));
    comAVI = NewButton(this, "comAVI", QStringLiteral("AVI"), {5640, 470, 650, 255}, 8.25, QStringLiteral("AVIの再生"));
    Command3 =
        NewButton(this, "Command3", QStringLiteral("MIDI"), {5640, 750, 650, 255}, 8.25, QStringLiteral("MIDIの演奏"));
    Command1 =
        NewButton(this, "Command1", QStringLiteral("WAV"), {5640, 1030, 650, 255}, 8.25, QStringLiteral("WAVの演奏"));
    Com_Mute =
        NewButton(this, "Com_Mute", QStringLiteral("MUTE"), {4980, 750, 650, 255}, 8.25, QStringLiteral("ミュート"));
    Com_Vol =
        NewButton(this, "Com_Vol", QStringLiteral("Vol"), {4980, 1030, 650, 255}, 8.25, QStringLiteral("ボリューム"));
    Command2 = new QPushButton(QStringLiteral("?"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(Twips::Rect(6100, 1560, 300, 255));
    // The panel buttons' face at the desktop's default size.
    QFont question = Command2->font();
    question.setFamily(QStringLiteral("ＭＳ Ｐゴシック"));
    Command2->setFont(question);

    mm->setObjectName(QStringLiteral("mm"));
    mm->setGeometry(Twips::Rect(600, 1500, 5385, 375));

    menu = new QMenu(QStringLiteral("メニュー"), this);
    help = menu->addAction(QStringLiteral("ヘルプ"));
    ver = menu->addAction(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
}

// Which control lies over which, and the order Tab visits them in.
void Form1::StackControls()
{
    // Listed from the bottom of the stack to its top.
    const QList<QWidget *> stacking{Image1, Text1,  mm,       comCD,  comAVI, Command3, cdaudio, midi,  no[1],
                                    no[2],  no[10], no[9],    no[8],  no[7],  no[4],    no[6],   no[5], no[3],
                                    no[11], no[12], no[13],   no[14], no[15], no[16],   avi,     wav,   Command1,
                                    track,  mmfile, Command2, power,  mmlen,  Com_Mute, Com_Vol, mute,  Mode};
    for (QWidget *w : stacking)
        w->raise();

    QList<QWidget *> tabOrder{power};
    tabOrder.append(FocusTakers(mm));
    tabOrder.append({Command2, Com_Mute, Com_Vol, comCD, comAVI, Command3, Text1, Command1, cdaudio, midi});
    for (int n = 1; n <= 16; ++n)
        tabOrder.append(no[n]);
    tabOrder.append({avi, wav, track, mmfile, mmlen, mute, Mode});
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    power->setFocus();
}

// What a screen reader says of the controls whose drawing alone shows what they are.
void Form1::DescribeForAccessibility()
{
    power->setAccessibleName(QStringLiteral("POWER"));
    Text1->setAccessibleName(QStringLiteral("Track and time"));
    mmlen->setAccessibleName(QStringLiteral("Track length"));
    Mode->setAccessibleName(QStringLiteral("Mode"));
    mmfile->setAccessibleName(QStringLiteral("File"));
    auto *accessibility = new PanelAccessibility(this);
    for (int n = 1; n <= 16; ++n)
        accessibility->AddTrackCell(no[n], n);
    accessibility->AddLamp(cdaudio, QStringLiteral("CD lamp"));
    accessibility->AddLamp(midi, QStringLiteral("MIDI lamp"));
    accessibility->AddLamp(avi, QStringLiteral("AVI lamp"));
    accessibility->AddLamp(wav, QStringLiteral("WAV lamp"));
    accessibility->AddLamp(mute, QStringLiteral("MUTE lamp"));
}

// Panel operations

void Form1::LightTrackCells()
{
    for (int i = 1; i <= mm->Tracks() && i <= 16; ++i)
        no[i]->setBackgroundColour(CellAvailable);
}

void Form1::ShowFileInfo()
{
    mmfile->setText(QStringLiteral("File Name： ") + dlg->FileTitle);
    track->hide();
    mmlen->setText(QStringLiteral("ReMein 00:00"));
}

void Form1::LightSourceLamp(LcdField *lamp)
{
    for (LcdField *each : {cdaudio, midi, avi, wav})
        each->setTextColour(each == lamp ? LampOn : LampOff());
}

Form2 *Form1::TrackList()
{
    if (!form2)
        form2 = new Form2(mm, this);
    return form2;
}

Form3 *Form1::VersionWindow()
{
    if (!form3)
        form3 = new Form3(this);
    return form3;
}

// Start-up and shut-down

bool Form1::Form_Load()
{
    if (instance.AnotherIsRunning())
        return false;
    const SettingsStore settings(Title());
    const QString top = settings.GetSetting(Section, QStringLiteral("Top"), QStringLiteral("3000"));
    const QString left = settings.GetSetting(Section, QStringLiteral("Left"), QStringLiteral("3000"));
    // A place left on a screen since unplugged would put the panel out of the user's reach.
    move(ScreenReach::Place(QPointF(LeadingNumber(left), LeadingNumber(top)), size(), QPoint(3000, 3000)));
    dlg->InitDir = settings.GetSetting(Section, QStringLiteral("Dir"), ProgramFolder::Path() + u'/');
    Image1->resize(frameGeometry().size());
    mm->setCommand(QStringLiteral("Step"));
    mm->setDeviceType(QStringLiteral("CDAudio"));
    mm->setTimeFormat(MediaControl::FormatTmsf);
    for (int i = 1; i <= mm->Tracks(); ++i)
        TrackList()->AddTrack(i);
    mm->setCommand(QStringLiteral("Open"));
    Text1->setText(QString());
    mm->setUpdateInterval(500);
    LightTrackCells();
    return true;
}

void Form1::power_Click()
{
    mm->setCommand(QStringLiteral("Stop"));
    mm->setCommand(QStringLiteral("Close"));
    mm->setFileName(QString());
    SettingsStore settings(Title());
    settings.SaveSetting(Section, QStringLiteral("top"), QString::number(Twips::FromPixels(y())));
    settings.SaveSetting(Section, QStringLiteral("Left"), QString::number(Twips::FromPixels(x())));
    // A run without a chosen file keeps the folder remembered from before, so one idle run does not lose it.
    const QString dir = dlg->FileName.isEmpty() ? dlg->InitDir : dlg->FileName.chopped(dlg->FileTitle.size());
    settings.SaveSetting(Section, QStringLiteral("Dir"), dir);
    settings.Commit();
    // The end of the run: the program's entry ends it on Ended, without waiting for a device.
    mm->setUpdateInterval(0);
    if (form2)
        form2->hide();
    if (form3)
        form3->hide();
    hide();
    instance.Release();
    emit Ended();
}

void Form1::closeEvent(QCloseEvent *event)
{
    power_Click();
    event->accept();
}

// POWER, the default button, takes Enter itself; the panel, being no dialog, passes it on from elsewhere.
void Form1::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return QWidget::keyPressEvent(event);
    // Enter presses the focused button, and POWER from anywhere else.
    if (auto *focused = qobject_cast<QAbstractButton *>(focusWidget()))
        focused->click();
    else
        power->click();
}

// Display refresh

void Form1::mm_StatusUpdate()
{
    const auto t = qint32(LeadingNumber(Text1->text().mid(1, 3)));
    mm->setFrom(t);
    mm->setTrack(t);
    mm->setTo(PlayRangeEnd(t, mm->TrackLength()));
    const bool disc = mm->DeviceType() == QLatin1String("CDAudio");
    if (disc) {
        const qint32 s = TrackEnd(t, mm->TrackLength());
        mmlen->setText(QStringLiteral("ReMein ") + TwoDigits(ByteOf(s, 1)) + u':' + TwoDigits(ByteOf(s, 2)));
    } else {
        // A file's length is in milliseconds, whose bytes are no minutes and seconds: it shows as its time does.
        mmlen->setText(QStringLiteral("ReMein ") + MinutesSeconds(mm->TrackLength()));
    }
    Com_Mute->setEnabled(mm->DeviceType() != QString() && mm->DeviceType() != QLatin1String("WaveAudio"));
    if (!disc) {
        mm->setTimeFormat(MediaControl::FormatMilliseconds);
        Text1->setText(QStringLiteral("     ") + MinutesSeconds(mm->Position()));
    } else {
        mm->setTimeFormat(MediaControl::FormatTmsf);
        const qint32 p = mm->Position();
        Text1->setText(u'[' + TwoDigits(ByteOf(p, 0)) + QStringLiteral("] ") + TwoDigits(ByteOf(p, 1)) + u':'
                       + TwoDigits(ByteOf(p, 2)));
        const qint32 current = mm->Track();
        if (current != 0) {
            LightTrackCells();
            // An open tray has no current track, whatever Text1 still says.
            if (current >= 1 && current <= 16 && current <= mm->Tracks())
                no[current]->setBackgroundColour(CellCurrent);
        }
    }
    switch (mm->Mode()) {
    case MediaControl::ModeStopped:
        Mode->setText(QStringLiteral("Mode  Stop"));
        break;
    case MediaControl::ModePlaying:
        Mode->setText(QStringLiteral("Mode  Play"));
        break;
    case MediaControl::ModePaused:
        Mode->setText(QStringLiteral("Mode  Pause"));
        break;
    case MediaControl::ModeOpen:
        Mode->setText(QStringLiteral("Mode  Open"));
        break;
    default:
        break;
    }
    if (windowState() & Qt::WindowMinimized)
        setWindowTitle(Title() + u' ' + Text1->text());
    else
        setWindowTitle(Title() + u' ' + QString::number(AppInfo::Major) + u'.' + QString::number(AppInfo::Minor)
                       + QString::number(AppInfo::Revision));
}

// Source selection

void Form1::comCD_Click()
{
    mm->setFileName(QString());
    mm->setDeviceType(QStringLiteral("CDAudio"));
    mm->setTimeFormat(MediaControl::FormatTmsf);
    mm->setCommand(QStringLiteral("Open"));
    for (int i = 1; i <= mm->Tracks(); ++i)
        TrackList()->AddTrack(i);
    TrackList()->move(x(), y() + frameGeometry().height());
    TrackList()->show();
    LightTrackCells();
    LightSourceLamp(cdaudio);
    track->show();
}

void Form1::Command3_Click()
{
    OpenFileSource(MidiSource());
}

void Form1::comAVI_Click()
{
    OpenFileSource(AviSource());
}

void Form1::Command1_Click()
{
    OpenFileSource(WavSource());
}

Form1::FileSource Form1::MidiSource() const
{
    return {QString(), QStringLiteral("Midiｼｰｹﾝｻｰ|*.mid"), midi, CloseDevice::BeforeDialog};
}

Form1::FileSource Form1::AviSource() const
{
    return {QStringLiteral("AVIVideo"), QStringLiteral("Video for Windows|*.avi"), avi, CloseDevice::AfterDialog};
}

Form1::FileSource Form1::WavSource() const
{
    return {QStringLiteral("WaveAudio"), QStringLiteral("Wavﾌｧｲﾙ|*.wav"), wav, CloseDevice::BeforeDialog};
}

// The file buttons' shared shape. The first failure, a cancelled dialog or a
// file plainly not there to play, ends it silently with the steps before it done.
void Form1::OpenFileSource(const FileSource &source, const std::optional<QString> &given)
{
    // A file that is there but will not play fails only once tried, after this
    // handler: what the panel shows now is what mm_OpenFailed shows again.
    beforeFileOpen = ShownSource();
    mm->setCommand(QStringLiteral("Stop"));
    if (source.close == CloseDevice::BeforeDialog)
        mm->setCommand(QStringLiteral("Close"));
    mm->setDeviceType(source.deviceType);
    dlg->Filter = source.filter;
    if (!ChooseFile(given))
        return;
    if (source.close == CloseDevice::AfterDialog)
        mm->setCommand(QStringLiteral("Close"));
    mm->setFileName(dlg->FileName);
    mm->setCommand(QStringLiteral("Open"));
    if (mm->Mode() == MediaControl::ModeNotOpen)
        return;
    LightSourceLamp(source.lamp);
    ShowFileInfo();
}

// The user's choice in the dialog, or the file given in its place, which then
// counts as chosen there: its folder is the one remembered. False when cancelled.
bool Form1::ChooseFile(const std::optional<QString> &given)
{
    if (!given)
        return dlg->ShowOpen();
    dlg->FileName = *given;
    dlg->FileTitle = QFileInfo(*given).fileName();
    return true;
}

// Track cells and transport reactions

void Form1::no_Click(int n)
{
    if (n > mm->Tracks())
        return;
    mm->setCommand(QStringLiteral("Stop"));
    mm->setFileName(QString());
    mm->setDeviceType(QStringLiteral("CDAudio"));
    mm->setTimeFormat(MediaControl::FormatTmsf);
    mm->setCommand(QStringLiteral("Open"));
    LightTrackCells();
    LightSourceLamp(cdaudio);
    track->show();
    mm->setFrom(n);
    mm->setTrack(n);
    mm->setTo(PlayRangeEnd(n, mm->TrackLength()));
    mm->setCommand(QStringLiteral("Play"));
}

void Form1::mm_PauseClick()
{
    mm->setCommand(QStringLiteral("Open"));
    mm->setCommand(QStringLiteral("Play"));
}

void Form1::mm_StopClick()
{
    mmfile->setText(QStringLiteral("File Name： No Name"));
    mm->setCommand(QStringLiteral("Stop"));
    mm->setCommand(QStringLiteral("Prev"));
}

void Form1::mm_EjectClick()
{
    for (int i = 1; i <= 16; ++i)
        no[i]->setBackgroundColour(CellNoTrack);
}

// Mute, volume and the panel menu

void Form1::Com_Mute_Click()
{
    const bool s = mm->Silent();
    mm->setSilent(!s);
    mute->setTextColour(s ? LampDesign : LampOn);
}

void Form1::Com_Vol_Click()
{
    // Sndvol32 is not there to start: the desktop's own mixer stands in.
    VolumeMixer::Open();
}

void Form1::Command2_Click()
{
    menu->popup(QCursor::pos());
}

void Form1::help_Click()
{
    dlg->HelpCommand = 3;
    // Folders here are separated by a slash.
    dlg->HelpFile = ProgramFolder::Path() + u'/' + QStringLiteral("audio.hlp");
    dlg->ShowHelp();
}

void Form1::ver_Click()
{
    VersionWindow()->move(x() + Twips::ToPixels(500), y() + Twips::ToPixels(500));
    VersionWindow()->exec();
}

// Beyond the panel's own handlers: what the desktop, the device and the
// command line bring that a click never does.

// The fields in the default font follow the desktop's, with the gothic behind it.
bool Form1::event(QEvent *event)
{
    if (event->type() == QEvent::ApplicationFontChange)
        setFont(JapaneseFonts::DefaultWithGothic());
    return QWidget::event(event);
}

// A disc read after its "Open" (a drive spinning up, a disc put in): its cells light once it is known.
void Form1::mm_DiscChanged()
{
    if (mm->DeviceType() == QLatin1String("CDAudio"))
        LightTrackCells();
}

// A file the file buttons' guard let through (the open goes on off this thread)
// but that nothing could play: the panel shows again the source it showed before.
// A disc's failure leaves the panel as DISC or the cell left it: they have no guard.
void Form1::mm_OpenFailed()
{
    if (mm->DeviceType() != QLatin1String("CDAudio") && beforeFileOpen)
        ShowSource(*beforeFileOpen);
}

Form1::SourceShown Form1::ShownSource() const
{
    return {{cdaudio->TextColour(), midi->TextColour(), avi->TextColour(), wav->TextColour()},
            mmfile->text(),
            !track->isHidden()};
}

// The length field is not put back: the next refresh writes it from the device.
void Form1::ShowSource(const SourceShown &shown)
{
    const std::array lamps{cdaudio, midi, avi, wav};
    for (std::size_t i = 0; i < lamps.size(); ++i)
        lamps[i]->setTextColour(shown.lamps[i]);
    mmfile->setText(shown.file);
    track->setVisible(shown.trackShown);
}

// "Open with": a file opens as its source button opens it, the file given in
// place of the dialog's choice, a disc as DISC does; then it plays.
void Form1::OpenWith(const MediaArgument &media)
{
    switch (media.kind) {
    case MediaArgument::Disc:
        comCD_Click();
        // From the first track on; a drive still spinning up plays once it is ready.
        mm->setFrom(1);
        break;
    case MediaArgument::Wave:
        OpenFileSource(WavSource(), media.path);
        break;
    case MediaArgument::Midi:
        OpenFileSource(MidiSource(), media.path);
        break;
    case MediaArgument::Video:
        OpenFileSource(AviSource(), media.path);
        break;
    }
    mm->setCommand(QStringLiteral("Play"));
}
