#pragma once

#include "DiscMedium.h"

#include <QByteArray>

typedef struct _CdIo CdIo_t;

// A disc read through libcdio: a real drive, or an NRG image that a
// child process has already read once without harm (ImageProbe).
// Thread rule: as any DiscMedium: opened on the worker, read by a DiscSource's reader, ejected on a thread of its own.
class CdioMedium : public DiscMedium
{
public:
    // A drive's device node, through libcdio's drive driver only; none without a readable disc.
    static std::unique_ptr<CdioMedium> openDrive(const QByteArray &device);
    // An image opened with the driver `probed` names, its table of contents as the probe read it.
    static std::unique_ptr<CdioMedium> openImage(const QByteArray &path, int driver, const Toc &probed);
    ~CdioMedium() override;

    const Toc &toc() const override { return table; }
    bool readAudio(int sector, int count, char *data) override;
    void eject() override;
    bool mediumChanged() override;

private:
    CdioMedium(CdIo_t *cdio, const QByteArray &device, const Toc &toc);

    // Reads fail without reaching a drive whose node has gone: it was unplugged.
    bool vanished();

    CdIo_t *cdio;
    const bool drive;
    const Toc table;
    const QByteArray device; // the drive's node; empty for an image
    bool speedAsked = false; // reader only
    bool gone = false;       // reader only
};
