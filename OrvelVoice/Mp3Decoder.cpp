/*
 * Decodes a complete MP3 held in memory: the handle is set to float output, fed all the bytes at
 * once, then read block by block into one buffer. The handle is freed on the common path at the
 * end, so the steps after its creation must not return early.
 */
#include "OrvelVoice/Mp3Decoder.h"

#include <mutex>

#include <mpg123.h>

namespace orvel {

std::optional<AudioBuffer> decodeMp3(std::string_view bytes) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });
    if (bytes.empty()) return std::nullopt;

    int error = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (!handle) return std::nullopt;
    std::optional<AudioBuffer> result;
    // Every rate, float samples, mono or stereo as the stream is.
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);

    if (mpg123_open_feed(handle) == MPG123_OK &&
        mpg123_feed(handle, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == MPG123_OK) {
        AudioBuffer audio;
        unsigned char block[16384];
        for (;;) {
            size_t done = 0;
            const int status = mpg123_read(handle, block, sizeof block, &done);
            // Reports the stream's format, which has to be known before the samples can be counted
            // as frames.
            if (status == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat(handle, &rate, &channels, &encoding);
                audio.format = AudioFormat{static_cast<double>(rate), static_cast<std::uint32_t>(channels)};
            }
            const auto* samples = reinterpret_cast<const float*>(block);
            // done counts bytes: a full block of 16384 is 4096 floats, or 2048 stereo frames.
            audio.samples.insert(audio.samples.end(), samples, samples + done / sizeof(float));
            // Nothing more will be fed, so a request for more input is the end too.
            if (status == MPG123_NEED_MORE || status == MPG123_DONE) break;
            if (status != MPG123_OK && status != MPG123_NEW_FORMAT) break;
        }
        if (audio.format.isUsable() && audio.frameLength() > 0) {
            // Keeps whole frames only.
            audio.samples.resize(static_cast<std::size_t>(audio.frameLength()) * audio.format.channelCount);
            result = std::move(audio);
        }
    }
    mpg123_delete(handle);
    return result;
}

}  // namespace orvel
