/*
 * Decodes MP3 files with libmpg123 so that tests can check what a real decoder makes of them. One
 * path walks frame by frame and records errors; the others read the whole stream as 16-bit or
 * float samples, or just count them. Each call makes its own handle, opens the file, drains it,
 * then closes and deletes the handle. Failures are not thrown: the result keeps its defaults or
 * whatever was gathered so far, so callers have to look at the fields.
 */
#include "decoder.h"

#include <mpg123.h>

namespace mevrada::test {

// Strict on purpose: without resync the decoder reports damage between frames instead of skipping
// to the next good header, so a bad join shows up as an error.
Decoded DecodeFile(const std::string& path)
{
    Decoded result;
    // A function-local static, so the library is initialised once, on the first call.
    static const int init = mpg123_init();
    (void)init;
    int error = 0;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (handle == nullptr)
        return result;
    // MPG123_FLAGS replaces the whole set of flags, unlike MPG123_ADD_FLAGS used further down, so
    // only these two remain in force.
    mpg123_param(handle, MPG123_FLAGS, MPG123_NO_RESYNC | MPG123_QUIET, 0.0);
    if (mpg123_open(handle, path.c_str()) == MPG123_OK) {
        result.Opened = true;
        long rate = 0;
        int channels = 0, encoding = 0;
        // Makes the decoder parse up to the first frame, so the information read next describes
        // the real stream.
        mpg123_getformat(handle, &rate, &channels, &encoding);
        result.Rate = rate;
        mpg123_frameinfo info{};
        if (mpg123_info(handle, &info) == MPG123_OK)
            result.Vbr = info.vbr != MPG123_CBR;
        const off_t frames = mpg123_framelength(handle);
        // Taken before decoding, so it can be compared with the number of frames really decoded.
        // Each failure becomes -1.
        result.HeaderFrames = frames < 0 ? -1 : static_cast<long>(frames);
        for (;;) {
            off_t number = 0;
            unsigned char* audio = nullptr;
            size_t bytes = 0;
            const int status = mpg123_decode_frame(handle, &number, &audio, &bytes);
            if (status == MPG123_DONE)
                break;
            // Announces a format and delivers no frame, so it must not be counted.
            if (status == MPG123_NEW_FORMAT)
                continue;
            // The first error ends the loop, so one call adds at most one. The code is read while
            // the handle still exists.
            if (status != MPG123_OK) {
                ++result.Errors;
                result.ErrorCode = mpg123_errcode(handle);
                break;
            }
            ++result.FramesDecoded;
        }
        mpg123_close(handle);
    }
    mpg123_delete(handle);
    return result;
}

namespace {

// A quiet decoder that gives signed 16-bit samples at every rate, with or without the trimming
// of the encoder's delay and padding; nullptr when libmpg123 cannot make one.
mpg123_handle* NewPcmDecoder(bool gapless)
{
    int error = 0;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (handle == nullptr)
        return nullptr;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    if (!gapless)
        mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
    // Clears the default output formats, then allows just 16-bit for each rate. Mono and stereo
    // are both allowed, so the file's own channel count is kept. CountSamples depends on this when
    // it takes two bytes per sample.
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    return handle;
}

} // namespace

// A decoding error ends the loop just as the end of the file does, so the bytes may be only the
// part before the damage.
Pcm DecodePcm(const std::string& path, bool gapless)
{
    Pcm result;
    mpg123_handle* handle = NewPcmDecoder(gapless);
    if (handle == nullptr)
        return result;
    if (mpg123_open(handle, path.c_str()) == MPG123_OK) {
        int encoding = 0;
        mpg123_getformat(handle, &result.Rate, &result.Channels, &encoding);
        unsigned char block[8192];
        for (;;) {
            size_t got = 0;
            const int status = mpg123_read(handle, block, sizeof block, &got);
            // Appended before the status is tested, because the read that reports the end can
            // still deliver bytes.
            result.Bytes.insert(result.Bytes.end(), block, block + got);
            if (status != MPG123_OK && status != MPG123_NEW_FORMAT)
                break;
        }
        mpg123_close(handle);
    }
    mpg123_delete(handle);
    return result;
}

// Counts samples per channel, with the encoder's delay and padding included because trimming is
// switched off.
SampleCount CountSamples(const std::string& path)
{
    SampleCount result;
    mpg123_handle* handle = NewPcmDecoder(false);
    if (handle == nullptr)
        return result;
    if (mpg123_open(handle, path.c_str()) == MPG123_OK) {
        int channels = 0, encoding = 0;
        mpg123_getformat(handle, &result.Rate, &channels, &encoding);
        std::int64_t bytes = 0;
        unsigned char block[8192];
        int status = MPG123_OK;
        while (status == MPG123_OK || status == MPG123_NEW_FORMAT) {
            size_t got = 0;
            status = mpg123_read(handle, block, sizeof block, &got);
            bytes += static_cast<std::int64_t>(got);
        }
        // Set only if the stream was read to its end. A stereo frame of 1152 samples gives 4608
        // bytes, and 4608 / (2 * 2) is 1152 again. The channel test prevents a division by zero.
        if (status == MPG123_DONE && channels > 0)
            result.Samples = bytes / (2 * channels);
        mpg123_close(handle);
    }
    mpg123_delete(handle);
    return result;
}

// Leaves the library's default for trimming delay and padding as it is. Samples of a stereo file
// are interleaved.
FloatPcm DecodeFloat(const std::string& path)
{
    FloatPcm result;
    int error = 0;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (handle == nullptr)
        return result;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_open(handle, path.c_str()) == MPG123_OK) {
        int encoding = 0;
        long rate = 0;
        mpg123_getformat(handle, &rate, &result.Channels, &encoding);
        float block[4096];
        int status = MPG123_OK;
        while (status == MPG123_OK || status == MPG123_NEW_FORMAT) {
            size_t got = 0;
            status = mpg123_read(handle, block, sizeof block, &got);
            // The library counts bytes, the vector floats: a full block of 16,384 bytes is 4096
            // values.
            result.Samples.insert(result.Samples.end(), block, block + got / sizeof(float));
        }
        // The rate doubles as the sign of success: it is set only after a complete decode to
        // float, while samples read before an error stay in the result.
        if (status == MPG123_DONE && encoding == MPG123_ENC_FLOAT_32)
            result.Rate = rate;
        mpg123_close(handle);
    }
    mpg123_delete(handle);
    return result;
}

} // namespace mevrada::test
