#pragma once

#include "TocText.h"

#include <QByteArray>

// Reads a disc image's table of contents with libcdio in a short-lived child
// process (the vantrel-disc-probe program beside ours), so that a parser
// that asserts, exits or corrupts memory on a damaged image ends only that
// child. A child that hangs is killed at a deadline.
// Thread rule: any thread but the GUI's; run() waits for the child, DeadlineMs at most.
class ImageProbe
{
public:
    static constexpr int DeadlineMs = 5000;

    // None when the child fails, dies, overruns its deadline or reports nonsense.
    static std::optional<TocText::Probed> run(const QByteArray &imagePath);
};
