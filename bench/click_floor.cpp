// bench_peers.sh's floor for a click's sound: a track of a disc image's BIN
// through the chain the player's disc plays through, prerolled and its
// sound-server stream made and corked before the window shows. Its one button
// sets the pipeline playing, and on the next click paused and prerolled at the
// track's start again: nothing the player does after a click can reach sound sooner.
// Usage: click_floor <bin> <track start, s>
#include <QApplication>
#include <QPushButton>

#include <gst/gst.h>

#include <cstdio>

namespace {

// Waits, at most 10 s, for the pipeline to reach the state it was last given.
bool Settled(GstElement *pipeline)
{
    return gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND) == GST_STATE_CHANGE_SUCCESS;
}

} // namespace

int main(int argc, char **argv)
{
    gst_init(&argc, &argv);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fputs("usage: click_floor <bin> <track start, s>\n", stderr);
        return 2;
    }
    gchar *location = g_strescape(args.at(1).toUtf8().constData(), nullptr);
    // The player's chain, its sink being what autoaudiosink picks on a sound
    // server, but unsynchronised: a synchronised sink that waited corked writes
    // its first samples behind as much silence as it waited.
    const QByteArray description = QByteArray("filesrc location=\"") + location
                                   + "\" ! rawaudioparse format=pcm pcm-format=s16le sample-rate=44100 num-channels=2"
                                     " ! volume ! audioconvert ! audioresample ! pulsesink sync=false";
    g_free(location);
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.constData(), &error);
    if (!pipeline) {
        std::fprintf(stderr, "click_floor: %s\n", error->message);
        return 1;
    }
    // A flushing seek also starts the running time afresh: playing again needs nothing of the pause.
    const auto rewind = [pipeline, start = gint64(args.at(2).toDouble() * GST_SECOND)] {
        return gst_element_seek_simple(pipeline, GST_FORMAT_TIME,
                                       GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), start);
    };
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    const bool ready = Settled(pipeline) && rewind() && Settled(pipeline);
    if (!ready) {
        std::fputs("click_floor: the pipeline did not preroll at the track's start\n", stderr);
        return 1;
    }
    QPushButton button(QStringLiteral("Play"));
    bool playing = false;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        playing = !playing;
        gst_element_set_state(pipeline, playing ? GST_STATE_PLAYING : GST_STATE_PAUSED);
        if (!playing)
            rewind();
    });
    button.setFixedSize(120, 60);
    button.show();
    const int status = app.exec();
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return status;
}
