/*
 * Delays each read, charging spin-up to the first alone, and fails those touching a listed sector
 * without asking the wrapped medium.
 */
#include "SlowMedium.h"

#include <chrono>
#include <thread>

SlowMedium::SlowMedium(std::unique_ptr<DiscMedium> inner, int spinUpMs, int readMs, const QList<Sectors> &failing,
                       int failMs)
    : inner(std::move(inner))
    , spinUpMs(spinUpMs)
    , readMs(readMs)
    , failing(failing)
    , failMs(failMs < 0 ? readMs : failMs)
{
}

bool SlowMedium::readAudio(int sector, int count, char *data)
{
    ++begun;
    if (!spunUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(spinUpMs));
        spunUp = true;
    }
    for (const Sectors &bad : failing) {
        // Both ranges exclude their end: reading 5 sectors from 10 meets a bad 14 to 15 but not 15
        // to 16.
        if (sector < bad.end && bad.first < sector + count) {
            std::this_thread::sleep_for(std::chrono::milliseconds(failMs));
            return false;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(readMs));
    return inner->readAudio(sector, count, data);
}
