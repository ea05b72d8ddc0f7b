#pragma once

#include "platform/disc/DiscMedium.h"

#include <QList>

#include <atomic>

// A disc medium that behaves like a real drive, for tests: it waits before its
// first read (spin-up) and for every read, and reads touching given sectors
// always fail, after a wait of their own as a drive's retries take. Everything
// else comes from the medium it wraps.
// Thread rule: as any DiscMedium, one thread at a time; reads() from any thread.
class SlowMedium : public DiscMedium
{
public:
    struct Sectors {
        int first;
        int end; // one past the last
    };

    // `failMs` -1: a failing read takes as long as any other.
    SlowMedium(std::unique_ptr<DiscMedium> inner, int spinUpMs, int readMs, const QList<Sectors> &failing = {},
               int failMs = -1);

    const Toc &toc() const override { return inner->toc(); }
    bool readAudio(int sector, int count, char *data) override;
    void eject() override { inner->eject(); }
    bool mediumChanged() override { return inner->mediumChanged(); }

    // Reads begun so far.
    int reads() const { return begun; }

private:
    const std::unique_ptr<DiscMedium> inner;
    const int spinUpMs;
    const int readMs;
    const QList<Sectors> failing;
    const int failMs;
    bool spunUp = false;
    std::atomic<int> begun = 0;
};
