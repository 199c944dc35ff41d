/*
 * Captures microphone audio through PortAudio and passes it on as float blocks to a single tap.
 * start opens the default input stream, whose callback hands its samples to deliver, which copies
 * them and calls the tap on the audio thread. The block size is read when the stream opens, so
 * installTap must run before start for its size to count.
 */
#include "OrvelVoice/PortAudioInputDevice.h"

#include <portaudio.h>

namespace orvel {

PortAudioInputDevice::PortAudioInputDevice() { initialised_ = Pa_Initialize() == paNoError; }

PortAudioInputDevice::~PortAudioInputDevice() {
    stop();
    // Pa_Terminate must balance a successful Pa_Initialize only, and the stream has to be closed
    // before it.
    if (initialised_) Pa_Terminate();
}

AudioFormat PortAudioInputDevice::inputFormat() {
    if (!initialised_) return {};
    PaDeviceIndex device = Pa_GetDefaultInputDevice();
    if (device == paNoDevice) return {};
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    if (!info || info->maxInputChannels < 1) return {};
    return AudioFormat{info->defaultSampleRate, 1};
}

void PortAudioInputDevice::installTap(std::uint32_t framesPerBlock, Tap tap) {
    std::lock_guard lock(tapMutex_);
    framesPerBlock_ = framesPerBlock;
    tap_ = std::move(tap);
}

void PortAudioInputDevice::removeTap() {
    std::lock_guard lock(tapMutex_);
    tap_ = nullptr;
}

namespace {

int captured(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags,
             void* device) {
    if (input) static_cast<PortAudioInputDevice*>(device)->deliver(static_cast<const float*>(input), frames);
    return paContinue;
}

}  // namespace

void PortAudioInputDevice::deliver(const float* samples, unsigned long frames) {
    AudioBuffer block{format_, {}};
    // PortAudio counts frames, not samples: 512 frames of one channel make 512 floats.
    block.samples.assign(samples, samples + frames * format_.channelCount);
    std::lock_guard lock(tapMutex_);
    if (tap_) tap_(block);
}

void PortAudioInputDevice::start() {
    std::lock_guard lock(mutex_);
    if (stream_) return;
    if (!initialised_) throw AudioDeviceError("the audio system could not be initialised");
    format_ = inputFormat();
    if (!format_.isUsable()) throw AudioDeviceError("no input device");
    PaStream* stream = nullptr;
    PaError error = Pa_OpenDefaultStream(&stream, static_cast<int>(format_.channelCount), 0, paFloat32,
                                         format_.sampleRate, framesPerBlock_, &captured, this);
    if (error != paNoError) throw AudioDeviceError(Pa_GetErrorText(error));
    error = Pa_StartStream(stream);
    if (error != paNoError) {
        // The stream is not yet in stream_, so stop could not find it; it has to be closed here.
        Pa_CloseStream(stream);
        throw AudioDeviceError(Pa_GetErrorText(error));
    }
    stream_ = stream;
}

void PortAudioInputDevice::stop() {
    std::lock_guard lock(mutex_);
    if (!stream_) return;
    // Waits for pending buffers; deliver locks tapMutex_, not mutex_.
    Pa_StopStream(static_cast<PaStream*>(stream_));
    Pa_CloseStream(static_cast<PaStream*>(stream_));
    stream_ = nullptr;
}

}  // namespace orvel
