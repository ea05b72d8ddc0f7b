#include "Form2.h"

#include "platform/DiscIcon.h"
#include "platform/Numbers.h"
#include "platform/Twips.h"
#include "platform/device/MediaControl.h"

#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenuBar>

using namespace Numbers;

Form2::Form2(MediaControl *mm, QWidget *owner)
    : QMainWindow(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , mm(mm)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("CD 選曲 Window"));
    setWindowIcon(DiscIcon::Icon(false));

    m_Close = menuBar()->addAction(QStringLiteral("閉じる"));
    connect(m_Close, &QAction::triggered, this, &QWidget::hide);

    auto *client = new QWidget(this);
    client->setFixedSize(Twips::ToPixels(2130), Twips::ToPixels(2610));
    setCentralWidget(client);
    // The client area and the menu bar above it make the window's one size.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    List1 = new QListWidget(client);
    List1->setGeometry(Twips::Rect(0, 0, 2115, 2220));
    List1->setToolTip(QStringLiteral("トラックリスト"));
    List1->setAccessibleName(QStringLiteral("Track list"));
    connect(List1, &QListWidget::itemClicked, this, &Form2::List1_Click);
    connect(List1, &QListWidget::itemDoubleClicked, this, &Form2::List1_DblClick);

    song = new QLabel(client);
    song->setGeometry(Twips::Rect(0, 2350, 2130, 255));
    song->setAlignment(Qt::AlignCenter);

    List1->setFocus();
}

void Form2::AddTrack(int i)
{
    auto *entry = new QListWidgetItem(QLatin1String("Track") + TwoDigits(i), List1);
    // The disc's own names for the track, where it has them.
    const QString performer = mm->TrackPerformer(i);
    entry->setToolTip(performer.isEmpty() ? mm->TrackCaption(i) : mm->TrackCaption(i) + u'\n' + performer);
}

void Form2::List1_Click(QListWidgetItem *entry)
{
    mm->setFileName(QString());
    mm->setDeviceType(QStringLiteral("CDAudio"));
    const qint32 n = qint32(LeadingNumber(entry->text().right(2)));
    mm->setFrom(n);
    mm->setTrack(n);
    // As the panel's refresh does: a range that would end before it starts (a file of 2 h 19 min or
    // more) runs to the end instead; the length shown reads the bytes of the sum as it is.
    mm->setTo(PlayRangeEnd(n, mm->TrackLength()));
    const qint32 s = TrackEnd(n, mm->TrackLength());
    song->setText(entry->text() + QLatin1String("  ") + TwoDigits(ByteOf(s, 1)) + u':' + TwoDigits(ByteOf(s, 2)));
}

void Form2::List1_DblClick(QListWidgetItem *entry)
{
    List1_Click(entry);
    mm->setCommand(QStringLiteral("Play"));
}
