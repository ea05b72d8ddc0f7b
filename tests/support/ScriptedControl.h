#pragma once

#include "platform/device/MediaControl.h"

#include <QHash>
#include <QStringList>

// A device control whose readings the test sets by hand and whose verbs are
// only recorded, so the panel's handlers can be checked figure by figure.
class ScriptedControl : public MediaControl
{
    Q_OBJECT

public:
    using MediaControl::MediaControl;

    // What the scripted device reports.
    qint32 tracks = 0;                  // reported while a device is open
    QHash<qint32, qint32> trackLengths; // by track; a missing track reads 0
    qint32 position = 0;
    int mode = ModeNotOpen;
    enum class OpenOutcome {
        Opens,
        Fails,      // at once: "Open" leaves no device open
        FailsLater, // as a file found unplayable once read: under way (528) until, after the caller returns, OpenFailed
    };
    OpenOutcome openOutcome = OpenOutcome::Opens;
    QString albumTitle; // CD-Text
    QString albumPerformer;
    QHash<qint32, QString> trackTitles;
    QHash<qint32, QString> trackPerformers;

    // What the panel did: every verb, and the properties as it left them.
    QStringList verbs;
    QList<Button> presses;
    QStringList insertedDiscs;

    QString DeviceType() const override { return deviceType; }
    void setDeviceType(const QString &type) override { deviceType = type; }
    QString FileName() const override { return fileName; }
    void setFileName(const QString &path) override { fileName = path; }
    void setCommand(const QString &verb) override;
    int TimeFormat() const override { return timeFormat; }
    void setTimeFormat(int format) override { timeFormat = format; }
    qint32 From() const override { return from; }
    void setFrom(qint32 value) override { from = value; }
    qint32 To() const override { return to; }
    void setTo(qint32 value) override { to = value; }
    qint32 Track() const override { return track; }
    void setTrack(qint32 value) override { track = value; }
    qint32 Tracks() const override { return mode == ModeNotOpen ? 0 : tracks; }
    qint32 TrackLengthOf(qint32 n) const override { return trackLengths.value(n); }
    qint32 Position() const override { return position; }
    int Mode() const override { return mode; }
    bool Silent() const override { return silent; }
    void setSilent(bool value) override { silent = value; }
    int UpdateInterval() const override { return updateInterval; }
    void setUpdateInterval(int milliseconds) override { updateInterval = milliseconds; }
    void Press(Button button) override { presses.append(button); }
    // The disc is read at once, and said so as the engine says it: after the caller returns.
    void InsertDisc(const QString &place) override
    {
        insertedDiscs.append(place);
        QMetaObject::invokeMethod(this, &MediaControl::DiscChanged, Qt::QueuedConnection);
    }
    QString AlbumTitle() const override { return albumTitle; }
    QString AlbumPerformer() const override { return albumPerformer; }
    QString TrackTitle(qint32 track) const override { return trackTitles.value(track); }
    QString TrackPerformer(qint32 track) const override { return trackPerformers.value(track); }

private:
    void Open();

    QString deviceType;
    QString fileName;
    int timeFormat = FormatMilliseconds;
    qint32 from = 0;
    qint32 to = 0;
    qint32 track = 0;
    bool silent = false;
    int updateInterval = 0;
};
