/*
 * Serves random reads of CD audio from a FLAC file by keeping one decoded frame in memory. A read
 * copies what it can from that block and has decodeAt fetch the frame for the rest. libFLAC then
 * pulls compressed bytes through the callbacks, which move the read position, and pushes samples
 * back into the block. The stream's metadata must be processed before any audio, since it sets the
 * length that bounds each read.
 */
#include "FlacFile.h"

#include "DiscTime.h"

#include <QtEndian>

#include <cstring>

// libFLAC's callbacks, reading through the image file and filling the block.
struct FlacFile::Callbacks {
    static FLAC__StreamDecoderReadStatus read(const FLAC__StreamDecoder *, FLAC__byte buffer[], size_t *bytes,
                                              void *data)
    {
        auto *self = static_cast<FlacFile *>(data);
        // Clipped to what is left, because readAt refuses a range that runs past the end instead
        // of reading part of it.
        const qint64 n = std::min<qint64>(qint64(*bytes), self->file->size() - self->position);
        if (n <= 0 || !self->file->readAt(reinterpret_cast<char *>(buffer), n, self->position)) {
            *bytes = 0;
            return n == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        }
        *bytes = size_t(n);
        // Moves only after a read that succeeded; tell and eof answer from this same position.
        self->position += n;
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }
    static FLAC__StreamDecoderSeekStatus seek(const FLAC__StreamDecoder *, FLAC__uint64 offset, void *data)
    {
        auto *self = static_cast<FlacFile *>(data);
        // An offset equal to the size is allowed: the next read then reports the end of the
        // stream.
        if (offset > FLAC__uint64(self->file->size()))
            return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
        self->position = qint64(offset);
        return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
    }
    static FLAC__StreamDecoderTellStatus tell(const FLAC__StreamDecoder *, FLAC__uint64 *offset, void *data)
    {
        *offset = FLAC__uint64(static_cast<FlacFile *>(data)->position);
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }
    static FLAC__StreamDecoderLengthStatus length(const FLAC__StreamDecoder *, FLAC__uint64 *bytes, void *data)
    {
        *bytes = FLAC__uint64(static_cast<FlacFile *>(data)->file->size());
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }
    static FLAC__bool eof(const FLAC__StreamDecoder *, void *data)
    {
        auto *self = static_cast<FlacFile *>(data);
        return self->position >= self->file->size();
    }
    static FLAC__StreamDecoderWriteStatus write(const FLAC__StreamDecoder *, const FLAC__Frame *frame,
                                                const FLAC__int32 *const channels[], void *data)
    {
        auto *self = static_cast<FlacFile *>(data);
        // Checked for each frame, as a frame header carries its own shape and the loop below reads
        // exactly two channels.
        if (frame->header.channels != 2 || frame->header.bits_per_sample != 16)
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        const unsigned n = frame->header.blocksize;
        self->block.resize(size_t(n) * 4);
        for (unsigned i = 0; i < n; ++i) {
            // Four bytes a sample: sample 1 has its left half in bytes 4 and 5, its right half in
            // bytes 6 and 7.
            qToLittleEndian(qint16(channels[0][i]), &self->block[i * 4]);
            qToLittleEndian(qint16(channels[1][i]), &self->block[i * 4 + 2]);
        }
        self->blockFirst = qint64(frame->header.number.sample_number);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
    static void metadata(const FLAC__StreamDecoder *, const FLAC__StreamMetadata *metadata, void *data)
    {
        auto *self = static_cast<FlacFile *>(data);
        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        const auto &info = metadata->data.stream_info;
        self->cdShaped = info.sample_rate == DiscTime::SampleRate && info.channels == 2 && info.bits_per_sample == 16;
        // FLAC writes 0 here when the length is unknown, which open() refuses.
        self->total = qint64(info.total_samples);
    }
    // libFLAC may carry on after an error it reports here, so the flag is what tells open() and
    // decodeAt() of it.
    static void error(const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus, void *data)
    {
        static_cast<FlacFile *>(data)->failed = true;
    }
};

FlacFile::FlacFile(std::unique_ptr<ImageFile> file)
    : file(std::move(file))
    , decoder(FLAC__stream_decoder_new())
{
}

FlacFile::~FlacFile()
{
    // Runs before the members are destroyed, so the image file is still there for as long as the
    // decoder is.
    FLAC__stream_decoder_delete(decoder);
}

std::unique_ptr<SampleFile> FlacFile::open(std::unique_ptr<ImageFile> file, const QString &path)
{
    // The callbacks keep this object's address, so it stays where it is on the heap and only the
    // pointer to it moves to the caller.
    std::unique_ptr<FlacFile> flac(new FlacFile(std::move(file)));
    // Each step runs only if the one before succeeded; the last one calls metadata(), which fills
    // cdShaped and total for the test below.
    const bool started = flac->decoder
                         && FLAC__stream_decoder_init_stream(
                                flac->decoder, &Callbacks::read, &Callbacks::seek, &Callbacks::tell, &Callbacks::length,
                                &Callbacks::eof, &Callbacks::write, &Callbacks::metadata, &Callbacks::error, flac.get())
                                == FLAC__STREAM_DECODER_INIT_STATUS_OK
                         && FLAC__stream_decoder_process_until_end_of_metadata(flac->decoder);
    if (!started || flac->failed || !flac->cdShaped || flac->total <= 0) {
        qWarning("CD: %s is no FLAC file of 44.1 kHz 16-bit stereo audio of known length", qPrintable(path));
        return nullptr;
    }
    return flac;
}

bool FlacFile::decodeAt(qint64 sample)
{
    // Cleared so that an error in an earlier read does not fail this one.
    failed = false;
    const qint64 blockEnd = blockFirst + qint64(block.size() / 4);
    // Decoding on from the last frame is cheaper than a seek, which searches the file.
    const bool next = !block.empty() && sample >= blockEnd && sample < blockEnd + qint64(block.size() / 4);
    if (next) {
        // Frames may differ in size, and a seek can leave a block cut short at its front, so
        // reaching the sample may take more than one frame.
        while (sample >= blockFirst + qint64(block.size() / 4)) {
            const qint64 before = blockFirst;
            // At the end of the stream libFLAC reports success without a new frame; an unchanged
            // blockFirst catches that, or the loop would not end.
            if (!FLAC__stream_decoder_process_single(decoder) || failed || blockFirst == before)
                return false;
        }
        return true;
    }
    if (!FLAC__stream_decoder_seek_absolute(decoder, FLAC__uint64(sample))) {
        // A failed seek leaves the decoder needing a flush before it decodes again.
        FLAC__stream_decoder_flush(decoder);
        block.clear();
        return false;
    }
    // The seek delivers the frame through write(). Making sure that it holds the sample is what
    // lets read() copy at least one sample each round.
    return !failed && sample >= blockFirst && sample < blockFirst + qint64(block.size() / 4);
}

bool FlacFile::read(qint64 first, qint64 count, char *data)
{
    if (first < 0 || count < 0 || first + count > total)
        return false;
    while (count > 0) {
        // An empty block holds nothing, so the first read decodes even though blockFirst starts at
        // 0.
        const bool held = first >= blockFirst && first < blockFirst + qint64(block.size() / 4);
        if (!held && !decodeAt(first))
            return false;
        // With 4096 samples held from 4096, a read of 588 from 8000 takes 192 here, then the other
        // 396 from the frame at 8192. If that frame fails, the caller's buffer is already partly
        // filled.
        const qint64 n = std::min(count, blockFirst + qint64(block.size() / 4) - first);
        std::memcpy(data, block.data() + (first - blockFirst) * 4, size_t(n * 4));
        data += n * 4;
        first += n;
        count -= n;
    }
    return true;
}
