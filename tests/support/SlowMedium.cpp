#include "SlowMedium.h"

#include <chrono>
#include <thread>

SlowMedium::SlowMedium(std::unique_ptr<DiscMedium> inner, int spinUpMs, int readMs, const QList<Sectors> &failing)
    : inner(std::move(inner))
    , spinUpMs(spinUpMs)
    , readMs(readMs)
    , failing(failing)
{
}

bool SlowMedium::readAudio(int sector, int count, char *data)
{
    ++begun;
    if (!spunUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(spinUpMs));
        spunUp = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(readMs));
    for (const Sectors &bad : failing) {
        if (sector < bad.end && bad.first < sector + count)
            return false;
    }
    return inner->readAudio(sector, count, data);
}
