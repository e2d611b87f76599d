/*
 * Encodes solid-colour frames and a sine tone into one Ogg byte string. Both encoders push packets
 * into their own logical stream, whose pages are flushed to the shared output. Headers come first,
 * then each frame followed by the audio up to that frame's end, then the remaining audio and its
 * end mark. The two state holders release the library objects on every way out, including the
 * early returns when an encoder refuses.
 */
#include "support/ogg_movie.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>

namespace {

// A page comes from libogg as two separate pieces, which must be adjacent in the file.
void AppendPage(std::string& out, const ogg_page& page)
{
    out.append(reinterpret_cast<const char*>(page.header), (size_t)page.header_len);
    out.append(reinterpret_cast<const char*>(page.body), (size_t)page.body_len);
}

void FlushAll(std::string& out, ogg_stream_state* stream)
{
    // Flushing forces out pages that are not yet full, so nothing queued is left to slip behind
    // the other stream's next page.
    ogg_page page;
    while (ogg_stream_flush(stream, &page) > 0)
        AppendPage(out, page);
}

// Owns the Theora side. `buffer` points into `planes`, so the planes must keep their size once it
// is set up.
struct Video {
    th_info info;
    th_comment comment;
    th_enc_ctx* enc = nullptr;
    ogg_stream_state stream;
    std::vector<uint8_t> planes[3];
    th_ycbcr_buffer buffer;

    // The info, comment and stream are cleared unconditionally, so they must be initialised before
    // anything can return. The encoder may still be null.
    ~Video()
    {
        if (enc)
            th_encode_free(enc);
        th_comment_clear(&comment);
        th_info_clear(&info);
        ogg_stream_clear(&stream);
    }
};

struct Audio {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    // Set once `dsp` and `block` are initialised; before that the destructor must not clear them.
    bool ready = false;

    ~Audio()
    {
        // Block and analysis state go before the info, because the analysis state refers to it.
        if (ready) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
        ogg_stream_clear(&stream);
    }
};

// Feeds `count` sample frames (0 ends the stream) and moves the packets
// into the stream.
void EncodeAudio(Audio& a, const OggMovieSpec& spec, int64_t first, int count)
{
    if (count > 0) {
        float** buf = vorbis_analysis_buffer(&a.dsp, count);
        for (int i = 0; i < count; ++i) {
            // Time counts from the start of the stream, not of the chunk, so the sine runs on
            // without a jump between calls.
            const double t = (double)(first + i) / spec.rate;
            const float v = spec.amplitude * (float)std::sin(2.0 * M_PI * spec.toneHz * t);
            for (int c = 0; c < spec.channels; ++c)
                buf[c][i] = v;
        }
    }
    // Must follow the filling of the buffer. A count of 0 tells Vorbis that the input is over.
    vorbis_analysis_wrote(&a.dsp, count);
    ogg_packet packet;
    // One call may yield no block or several, as the encoder gathers samples until it has enough;
    // both loops drain whatever is ready.
    while (vorbis_analysis_blockout(&a.dsp, &a.block) == 1) {
        vorbis_analysis(&a.block, nullptr);
        vorbis_bitrate_addblock(&a.block);
        while (vorbis_bitrate_flushpacket(&a.dsp, &packet) == 1)
            ogg_stream_packetin(&a.stream, &packet);
    }
}

void FillFrame(Video& v, const OggColour& c)
{
    // Overwrites the planes in place, which keeps the pointers in `buffer` valid.
    std::memset(v.planes[0].data(), c.y, v.planes[0].size());
    std::memset(v.planes[1].data(), c.cb, v.planes[1].size());
    std::memset(v.planes[2].data(), c.cr, v.planes[2].size());
}

} // namespace

std::string OggMovieBytes(const OggMovieSpec& spec)
{
    std::string out;
    const bool hasVideo = !spec.frames.empty();
    const bool hasAudio = spec.audioSeconds > 0.0;

    Video v;
    th_info_init(&v.info);
    th_comment_init(&v.comment);
    // The serial numbers must differ, since they are what tells the two streams' pages apart.
    ogg_stream_init(&v.stream, 0x51564b01);
    Audio a;
    vorbis_info_init(&a.info);
    vorbis_comment_init(&a.comment);
    ogg_stream_init(&a.stream, 0x51564b02);

    if (hasVideo) {
        // Theora codes whole 16-pixel blocks: a width of 40 gives a frame of 48, with the picture
        // at its corner.
        v.info.frame_width = (spec.width + 15) & ~15u;
        v.info.frame_height = (spec.height + 15) & ~15u;
        v.info.pic_width = spec.width;
        v.info.pic_height = spec.height;
        v.info.pic_x = 0;
        v.info.pic_y = 0;
        v.info.fps_numerator = spec.fpsNumerator;
        v.info.fps_denominator = spec.fpsDenominator;
        v.info.aspect_numerator = 1;
        v.info.aspect_denominator = 1;
        v.info.colorspace = TH_CS_UNSPECIFIED;
        v.info.pixel_fmt = (th_pixel_fmt)spec.pixelFormat;
        v.info.target_bitrate = 0;
        v.info.quality = 63;
        v.info.keyframe_granule_shift = 6;
        v.enc = th_encode_alloc(&v.info);
        if (!v.enc)
            return std::string();
        // Chroma size follows the format: 4:2:0 halves both directions, 4:2:2 only the width,
        // 4:4:4 neither. A 32 x 32 frame in 4:2:0 has 16 x 16 chroma planes.
        const uint32_t cw = spec.pixelFormat == TH_PF_444 ? v.info.frame_width : v.info.frame_width / 2;
        const uint32_t ch = spec.pixelFormat == TH_PF_420 ? v.info.frame_height / 2 : v.info.frame_height;
        const uint32_t pw[3] = {v.info.frame_width, cw, cw};
        const uint32_t ph[3] = {v.info.frame_height, ch, ch};
        for (int p = 0; p < 3; ++p) {
            v.planes[p].assign((size_t)pw[p] * ph[p], 0);
            v.buffer[p].width = (int)pw[p];
            v.buffer[p].height = (int)ph[p];
            v.buffer[p].stride = (int)pw[p];
            v.buffer[p].data = v.planes[p].data();
        }
    }
    if (hasAudio) {
        // On failure `ready` is still false, so only the parts already initialised are cleared.
        if (vorbis_encode_init_vbr(&a.info, spec.channels, spec.rate, 0.4f) != 0)
            return std::string();
        vorbis_analysis_init(&a.dsp, &a.info);
        vorbis_block_init(&a.dsp, &a.block);
        a.ready = true;
    }

    // Beginning pages first, one per stream, then the other headers.
    ogg_packet packet;
    if (hasVideo) {
        // The first call gives the identification header, which has to stand alone on the stream's
        // first page.
        if (th_encode_flushheader(v.enc, &v.comment, &packet) <= 0)
            return std::string();
        ogg_stream_packetin(&v.stream, &packet);
        FlushAll(out, &v.stream);
    }
    ogg_packet comment, code;
    if (hasAudio) {
        // Yields all three Vorbis headers at once; the second and third wait until both streams
        // have their first page out.
        vorbis_analysis_headerout(&a.dsp, &a.comment, &packet, &comment, &code);
        ogg_stream_packetin(&a.stream, &packet);
        FlushAll(out, &a.stream);
    }
    if (hasVideo) {
        // Theora's remaining headers must all be fetched before the first frame is submitted.
        while (th_encode_flushheader(v.enc, &v.comment, &packet) > 0)
            ogg_stream_packetin(&v.stream, &packet);
        FlushAll(out, &v.stream);
    }
    if (hasAudio) {
        ogg_stream_packetin(&a.stream, &comment);
        ogg_stream_packetin(&a.stream, &code);
        FlushAll(out, &a.stream);
    }
    if (spec.headersOnly)
        return out;

    // Data: each frame with the audio of its time span, so that the pages
    // come in time order.
    const int64_t totalSamples = hasAudio ? (int64_t)std::llround(spec.audioSeconds * spec.rate) : 0;
    int64_t samplesDone = 0;
    const size_t frameCount = spec.frames.size();
    const double frameSeconds = (double)spec.fpsDenominator / (double)spec.fpsNumerator;
    for (size_t f = 0; f < frameCount; ++f) {
        FillFrame(v, spec.frames[f]);
        if (th_encode_ycbcr_in(v.enc, v.buffer) != 0)
            return std::string();
        // The last frame passes 1, which marks its packet as the end of the video stream.
        while (th_encode_packetout(v.enc, f + 1 == frameCount ? 1 : 0, &packet) > 0)
            ogg_stream_packetin(&v.stream, &packet);
        FlushAll(out, &v.stream);
        if (hasAudio) {
            // Samples due by the end of this frame, capped at the total. At 10 frames a second and
            // 44100 Hz, frame 0 runs to 4410: four chunks of 1024, then one of 314.
            int64_t until = std::min<int64_t>(totalSamples, (int64_t)((double)(f + 1) * frameSeconds * spec.rate));
            while (samplesDone < until) {
                const int n = (int)std::min<int64_t>(1024, until - samplesDone);
                EncodeAudio(a, spec, samplesDone, n);
                samplesDone += n;
            }
            FlushAll(out, &a.stream);
        }
    }
    if (hasAudio) {
        // Audio that outlasts the frames, or all of it when there is no video.
        while (samplesDone < totalSamples) {
            const int n = (int)std::min<int64_t>(1024, totalSamples - samplesDone);
            EncodeAudio(a, spec, samplesDone, n);
            samplesDone += n;
        }
        // Ends the stream and drains the packets the encoder still held back.
        EncodeAudio(a, spec, samplesDone, 0);
        FlushAll(out, &a.stream);
    }
    return out;
}

bool WriteOggMovie(const std::string& path, const OggMovieSpec& spec)
{
    const std::string bytes = OggMovieBytes(spec);
    // Also the result for a spec with neither stream. Tested before opening, so an existing file
    // is not emptied for nothing.
    if (bytes.empty())
        return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closes the file even after a short write, and counts a failed close as failure because
    // buffered bytes may only be written then.
    return std::fclose(f) == 0 && ok;
}
