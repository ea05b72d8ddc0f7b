#pragma once

#include <QMainWindow>

class MediaControl;
class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;

// The track list window: the disc's tracks, one entry each. A click on an entry
// sets the panel's device to that track and shows its length; a double click
// also plays it. Closing it by its close box destroys it.
class Form2 : public QMainWindow
{
    Q_OBJECT

public:
    Form2(MediaControl *mm, QWidget *owner);

    // Appends "Track" and the track number in two digits, its tooltip the
    // track's CD-Text title and performer ("Track NN" where it has no title).
    void AddTrack(int i);

    QListWidget *List1;
    QLabel *song;
    QAction *m_Close;

private:
    void List1_Click(QListWidgetItem *entry);
    void List1_DblClick(QListWidgetItem *entry);

    MediaControl *mm;
};
