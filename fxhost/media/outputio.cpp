/*
 * Connects an FFmpeg muxer to an output file that is already open, through a custom AVIOContext
 * whose callbacks write and seek in a stdio FILE. muxerOutputOpen sets up the I/O and takes over
 * FFmpeg's log callback, then packets are written, the buffer is flushed, and muxerOutputClose
 * undoes the setup. Failures are collected on the way, as the first errno of a write or the
 * muxer's last error line, so that muxerOutputFailure can give the cause afterwards. The
 * MuxerOutput is the callbacks' context and has to stay at one address from open to close.
 */
#include "fxhost/media/outputio.h"

#include <ctype.h>
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <mutex>

extern "C" {
#include <libavutil/opt.h>
}

#include "fxhost/media/avtext.h"

namespace {

// The muxer whose error lines are kept rather than printed (one render at a time).
std::mutex gLogLock;
// Read and changed under gLogLock, since FFmpeg may log from its own threads.
MuxerOutput* gLogged = nullptr;

// Installed for the whole process, so it picks out lines logged by this muxer's context at error
// level or worse (lower levels are more severe). Other lines go on to FFmpeg's default callback,
// after the lock is released.
void keepMuxerErrors(void* from, int level, const char* format, va_list args)
{
    {
        std::lock_guard<std::mutex> hold(gLogLock);
        if (gLogged && from == gLogged->muxer && level <= AV_LOG_ERROR) {
            char line[1024];
            vsnprintf(line, sizeof line, format, args);
            // On one line, each run of white space one space.
            std::string text;
            // Leading white space is dropped, and the loop after this removes the one space that
            // can remain at the end: "bad  tag\n" becomes "bad tag".
            for (const char* c = line; *c; ++c) {
                if (!isspace((unsigned char)*c))
                    text += *c;
                else if (!text.empty() && text.back() != ' ')
                    text += ' ';
            }
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
            gLogged->refusal = text;
            return;
        }
    }
    av_log_default_callback(from, level, format, args);
}

int writeToFile(void* opaque, uint8_t* buf, int size)
{
    MuxerOutput* m = static_cast<MuxerOutput*>(opaque);
    FILE* f = m->out->file;
    // Cleared first so that an errno left by an earlier call is not taken for this write's; a
    // short write that sets none is reported as EIO.
    errno = 0;
    if (fwrite(buf, 1, (size_t)size, f) != (size_t)size) {
        // The first cause is kept, as later failures may only follow from it, and each later
        // failure returns it again.
        if (!m->writeErrno)
            m->writeErrno = errno ? errno : EIO;
        return AVERROR(m->writeErrno);
    }
    if (m->writeback.fd >= 0)
        writebackAdvance(&m->writeback, ftello(f));
    return size;
}

int64_t seekInFile(void* opaque, int64_t offset, int whence)
{
    FILE* f = static_cast<MuxerOutput*>(opaque)->out->file;
    // FFmpeg asks for the size here, not for a move, so the position is put back after measuring
    // at the end.
    if (whence == AVSEEK_SIZE) {
        const off_t here = ftello(f);
        if (here < 0 || fseeko(f, 0, SEEK_END) < 0)
            return -1;
        const off_t size = ftello(f);
        fseeko(f, here, SEEK_SET);
        return size;
    }
    // AVSEEK_FORCE is an FFmpeg flag that fseeko does not know, so it is masked off.
    if (fseeko(f, offset, whence & ~AVSEEK_FORCE) < 0)
        return AVERROR(errno);
    return ftello(f);
}

// QuickTime's family, whose streaming form is fragments after an empty header.
bool quickTimeFamily(const AVOutputFormat* format)
{
    const char* names[] = {"mov", "mp4", "ipod", "ismv", "3gp", "3g2", "psp", "f4v"};
    for (const char* n : names)
        if (!strcmp(format->name, n))
            return true;
    return false;
}

}  // namespace

bool muxerOutputOpen(MuxerOutput* m, OutputFile* out, AVFormatContext* muxer, std::string* error)
{
    m->out = out;
    m->muxer = muxer;
    // A file is written in large blocks, the muxer's buffer going to the file as it
    // fills with no second buffer between them: a copied frame costs what copying
    // it costs.
    struct stat st;
    const bool regular = fstat(fileno(out->file), &st) == 0 && S_ISREG(st.st_mode);
    const bool seekable = outputSeekable(out);
    // Buffering is changed only on a file this program owns, and before the muxer writes to it.
    // Writeback also needs a seekable file.
    if (regular && out->ownsFile) {
        setvbuf(out->file, nullptr, _IONBF, 0);
        if (seekable)
            writebackStart(&m->writeback, fileno(out->file));
    }
    // 262144 bytes, the size of the blocks that reach writeToFile when the buffer fills.
    const int bufferSize = 1 << 18;
    m->io = avio_alloc_context(static_cast<unsigned char*>(av_malloc(bufferSize)), bufferSize, 1, m,
                               nullptr, writeToFile, seekInFile);
    if (!m->io) {
        *error = "out of memory";
        return false;
    }
    // Elsewhere the muxer must not seek back: its seeks would land before the
    // output's start, or nowhere.
    if (!seekable) {
        m->io->seekable = 0;
        // These flags are read when the header is written, so the output has to be opened before
        // that. With them the index goes into the fragments and no seek back to fill it in is
        // needed.
        if (quickTimeFamily(muxer->oformat))
            av_opt_set(muxer->priv_data, "movflags", "+frag_keyframe+empty_moov", 0);
    }
    muxer->pb = m->io;
    std::lock_guard<std::mutex> hold(gLogLock);
    gLogged = m;
    av_log_set_callback(keepMuxerErrors);
    return true;
}

bool muxerWritePacket(MuxerOutput* m, AVPacket* packet, const char* kind, std::string* error)
{
    // The muxer may hold packets back to interleave the streams, so an error here can come from an
    // earlier packet than this one.
    const int e = av_interleaved_write_frame(m->muxer, packet);
    if (e < 0)
        *error = m->out->path + ": cannot write the " + kind + ": " + avErrorText(e);
    return e >= 0;
}

bool muxerOutputFlush(MuxerOutput* m, std::string* error)
{
    // avio_flush returns nothing; a failure shows in the context's error field or in the errno
    // that writeToFile kept.
    avio_flush(m->io);
    if (m->io->error >= 0 && !m->writeErrno)
        return true;
    *error = m->out->path + ": cannot finish it: " + avErrorText(m->io->error);
    return false;
}

void muxerOutputFailure(const MuxerOutput* m, std::string* error)
{
    const std::string& path = m->out ? m->out->path : std::string();
    // A failed write comes before the muxer's words, which may only be its consequence. When there
    // is neither, the error already in place is left alone.
    if (m->writeErrno)
        *error = path + ": write failed: " + strerror(m->writeErrno);
    else if (!m->refusal.empty())
        *error =
            path + ": the " + m->muxer->oformat->name + " muxer cannot write it: " + m->refusal;
}

void muxerOutputClose(MuxerOutput* m)
{
    {
        std::lock_guard<std::mutex> hold(gLogLock);
        // The log callback is given back only if this output still holds it, so closing one that
        // was never opened does not disturb another.
        if (gLogged == m) {
            gLogged = nullptr;
            av_log_set_callback(av_log_default_callback);
        }
    }
    writebackStop(&m->writeback);
    if (m->io) {
        // FFmpeg may have replaced the buffer since it was allocated, so it is freed through the
        // context, and separately, as avio_context_free does not release it. Nothing is flushed
        // here; that has to come earlier.
        av_freep(&m->io->buffer);
        avio_context_free(&m->io);
    }
    if (m->muxer)
        m->muxer->pb = nullptr;
}
