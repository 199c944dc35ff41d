/*
 * Runs a listening session that carries microphone audio into a speech analysis and its results
 * out as transcript events. startStream opens the analysis, then the capture, and starts a pump
 * thread between them; the returned stream reads the results on its own. stop lets the pump drain
 * and finalises the analysis, while cancel cuts both short. These three hold the operation mutex
 * throughout, and stop and cancel finish in reset, which makes room for the next session.
 */
#include "OrvelVoice/AppleSpeechTranscriber.h"

#include <algorithm>

namespace orvel {

AppleSpeechTranscriber::AppleSpeechTranscriber(std::shared_ptr<AudioCapture> capture,
                                               std::shared_ptr<SpeechRecognitionEngine> engine,
                                               VoicePermissions permissions, std::shared_ptr<const Clock> clock)
    : capture_(std::move(capture)), engine_(std::move(engine)), permissions_(std::move(permissions)),
      clock_(std::move(clock)) {}

AppleSpeechTranscriber::~AppleSpeechTranscriber() { cancel(); }

CapabilityAvailability AppleSpeechTranscriber::availability() { return permissions_.current(); }

CapabilityAvailability AppleSpeechTranscriber::requestPermission() { return permissions_.request(); }

// The caller's locale is first mapped to the one the engine supports, and that one is looked up
// among the installed locales. An unsupported locale counts as not installed.
bool AppleSpeechTranscriber::isModelInstalled(const std::string& locale) {
    auto supported = engine_->supportedLocale(locale);
    if (!supported) return false;
    auto installed = engine_->installedLocales();
    return std::find(installed.begin(), installed.end(), *supported) != installed.end();
}

void AppleSpeechTranscriber::prepareModel(const std::string& locale) {
    auto supported = engine_->supportedLocale(locale);
    if (!supported) throw SpeechError::localeUnsupported(locale);
    if (engine_->needsInstallation(*supported)) engine_->downloadAndInstall(*supported);
}

TranscriptSegment AppleSpeechTranscriber::segment(const SpeechResult& result, Instant now) {
    TranscriptSegment s;
    s.id = freshIdentifier();
    s.text = result.text;
    s.isFinal = result.isFinal;
    s.startedAt = now;
    if (result.runConfidences.empty()) {
        s.confidence = Confidence::unknown();
        return s;
    }
    // The weakest run decides: confidences 0.9, 0.5 and 0.8 give 0.5, so a medium band with score
    // 0.5. Exactly 0.4 is already medium and exactly 0.75 already high.
    const double lowest = *std::min_element(result.runConfidences.begin(), result.runConfidences.end());
    const auto band = lowest < 0.4 ? Confidence::Band::low
                      : lowest < 0.75 ? Confidence::Band::medium
                                      : Confidence::Band::high;
    s.confidence = Confidence(band, std::clamp(lowest, 0.0, 1.0));
    return s;
}

OrvelFailure AppleSpeechTranscriber::breakOff(const std::string& detail, Instant now) {
    OrvelFailure f;
    f.id = FailureID::fresh();
    f.kind = FailureKind::localService;
    f.severity = FailureSeverity::blocked;
    f.summary = "Transcription stopped unexpectedly.";
    f.detail = detail;
    f.recoveryAction = "Try listening again. If it keeps happening, restart Orvel.";
    f.occurredAt = now;
    f.actor = OrvelActor::system();
    f.attemptCount = 1;
    f.willRetry = false;
    return f;
}

AsyncStream<TranscriptEvent> AppleSpeechTranscriber::startStream(const std::string& locale) {
    std::lock_guard operation(operation_);
    // A set analyzer_ marks the session as running. It stays set after the results have run out,
    // so stop or cancel must come before the next start.
    if (analyzer_) throw SpeechError::alreadyRunning();
    shared_->isCancelling = false;

    auto supported = engine_->supportedLocale(locale);
    if (!supported) throw SpeechError::localeUnsupported(locale);
    transcriberLocale_ = *supported;
    auto format = engine_->bestAudioFormat(*supported);
    if (!format) throw SpeechError::noCompatibleAudioFormat();

    std::shared_ptr<CapturedBufferStream> audio;
    try {
        analyzer_ = engine_->startAnalysis(*supported, *format);
        audio = capture_->start(*format);
    } catch (...) {
        // When the capture fails to start, the analysis is already open and has to be ended here.
        // When the analysis itself failed, analyzer_ is still null and only reset is needed.
        if (analyzer_) {
            analyzer_->finishInput();
            analyzer_->cancelAndFinishNow();
        }
        reset();
        throw;
    }

    // The pump moves audio from the microphone into the analysis and ends
    // the analysis's input when the microphone's stream ends.
    pumpTask_ = std::jthread([audio, analysis = analyzer_](std::stop_token stop) {
        while (auto block = audio->next(stop)) analysis->feed(block->buffer);
        analysis->finishInput();
    });

    // The results task turns every reading into a segment. A reader that
    // drops the stream cancels the analysis, so the task never outlives it.
    std::weak_ptr<Shared> shared = shared_;
    // The task holds its own pointers to the analysis and the clock and only a weak one to the
    // shared flag, so it never touches the transcriber itself.
    return AsyncStream<TranscriptEvent>([analysis = analyzer_, shared, clock = clock_](StreamWriter<TranscriptEvent>& out) {
        // The task may be blocked in nextResult, where it does not look at the stop token, so the
        // callback reaches the analysis directly.
        std::stop_callback onDropped(out.stopToken(), [analysis] { analysis->cancelAndFinishNow(); });
        try {
            while (auto result = analysis->nextResult())
                if (!out.yield(TranscriptEvent::segmentEvent(segment(*result, clock->now())))) return;
            out.yield(TranscriptEvent::finished());
        } catch (const std::exception& error) {
            auto owner = shared.lock();
            // An error while cancel's flag is set is taken as the result of cancelling, and the
            // stream ends without a failed event.
            if (owner && owner->isCancelling) return;
            out.yield(TranscriptEvent::failed(breakOff(error.what(), clock->now())));
        }
    });
}

void AppleSpeechTranscriber::stop() {
    std::lock_guard operation(operation_);
    // The microphone's stream ends; the pump hands on what it still holds,
    // so the last words spoken are heard too.
    capture_->stop();
    // Joined without a stop request, so the pump runs until the audio stream is empty. The capture
    // must be stopped first, or the stream would not end and this join would keep waiting.
    if (pumpTask_.joinable()) pumpTask_.join();
    if (analyzer_) {
        // The pump has already ended the input by now, so an analysis must accept finishInput more
        // than once.
        analyzer_->finishInput();
        try {
            analyzer_->finalizeAndFinish();
        } catch (...) {
            // What was heard is delivered or not; stopping goes on.
        }
    }
    reset();
}

void AppleSpeechTranscriber::cancel() {
    std::lock_guard operation(operation_);
    // Set before anything is torn down, so that an error caused by the teardown already finds the
    // flag.
    shared_->isCancelling = true;
    capture_->stop();
    if (pumpTask_.joinable()) {
        // Unlike stop, this asks the pump to quit through its token, so blocks still queued need
        // not be fed to the analysis.
        pumpTask_.request_stop();
        pumpTask_.join();
    }
    if (analyzer_) {
        analyzer_->finishInput();
        analyzer_->cancelAndFinishNow();
    }
    reset();
}

// Expects the operation mutex to be held by the caller. That mutex is not recursive, so nothing
// here may call stop or cancel.
void AppleSpeechTranscriber::reset() {
    if (pumpTask_.joinable()) {
        pumpTask_.request_stop();
        pumpTask_.join();
    }
    analyzer_.reset();
    transcriberLocale_.reset();
}

}  // namespace orvel
