#pragma once

#include "TocText.h"

#include <QByteArray>

// Reads a disc image's table of contents with libcdio in a short-lived child
// process (the vantrel-disc-probe program beside ours), so that a parser
// that asserts, exits or corrupts memory on a damaged image ends only that
// child. A child that hangs is killed at a deadline. Blocks for as long as the
// child runs: never on the GUI thread.
class ImageProbe
{
public:
    static constexpr int DeadlineMs = 5000;

    // None when the child fails, dies, overruns its deadline or reports nonsense.
    static std::optional<TocText::Probed> run(const QByteArray &imagePath);
};
