/*
 * Speaks text with a cloud voice: speak stops the current answer, fetchAudio posts the text as
 * JSON and returns MPEG bytes, and these are decoded whole and played while the caller waits. One
 * mutex guards the voice, the model and the playback flags; it is released for the request and the
 * playback, so another thread can stop the speech. Each playback has its own Pending record,
 * through which a stop makes the speak under way end with an interrupted error.
 */
#include "OrvelVoice/ElevenLabsSynthesizer.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "OrvelCore/Net/HttpError.h"
#include "OrvelCore/Net/ServerText.h"
#include "OrvelCore/Support/Text.h"
#include "OrvelVoice/Mp3Decoder.h"

namespace orvel {

namespace {

// 32 MiB, or 33,554,432 bytes, set as the body limit of every speech request.
constexpr std::size_t maxAudioBytes = 32 * 1024 * 1024;

// Keeps letters, digits and - . _ ~ and writes any other byte as % and two hex digits, so "a b/c"
// becomes "a%20b%2Fc" and a slash cannot split the segment. The loop variable is unsigned because
// std::isalnum is undefined for negative values.
std::string encodePathSegment(const std::string& segment) {
    std::string out;
    for (unsigned char c : segment) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
            out += static_cast<char>(c);
        else
            out += fmt::format("%{:02X}", c);
    }
    return out;
}

}  // namespace

ElevenLabsSynthesizer::ElevenLabsSynthesizer(std::shared_ptr<SecretStore> secrets, std::string voiceID,
                                             std::string modelID, std::shared_ptr<HttpTransport> session,
                                             std::string baseURL, std::shared_ptr<AudioOutputDevice> output)
    : secrets_(std::move(secrets)), session_(std::move(session)), baseURL_(std::move(baseURL)),
      output_(std::move(output)), voiceID_(std::move(voiceID)), modelID_(std::move(modelID)) {}

// A store that throws counts as having no key, so asking never fails.
bool ElevenLabsSynthesizer::hasKey() const {
    try {
        return secrets_->contains(SecretKey::elevenLabsAPIKey());
    } catch (...) {
        return false;
    }
}

std::string ElevenLabsSynthesizer::voiceID() const {
    std::lock_guard lock(mutex_);
    return voiceID_;
}

void ElevenLabsSynthesizer::setVoiceID(std::string voiceID) {
    std::lock_guard lock(mutex_);
    voiceID_ = std::move(voiceID);
}

std::string ElevenLabsSynthesizer::modelID() const {
    std::lock_guard lock(mutex_);
    return modelID_;
}

void ElevenLabsSynthesizer::setModelID(std::string modelID) {
    std::lock_guard lock(mutex_);
    modelID_ = std::move(modelID);
}

std::string ElevenLabsSynthesizer::requestURL(const std::string& baseURL, const std::string& voiceID) {
    std::string url = baseURL;
    // The bases "api" and "api/" both give "api/text-to-speech/..."; an empty base gives a leading
    // slash.
    if (url.empty() || url.back() != '/') url += '/';
    return url + "text-to-speech/" + encodePathSegment(voiceID);
}

std::string ElevenLabsSynthesizer::reasonFor(int status, const std::string& body) {
    std::optional<std::string> message;
    // With exceptions off, a body that is not JSON gives a discarded value, which is no object, so
    // the fixed wording below is used.
    const auto envelope = nlohmann::json::parse(body, nullptr, false);
    if (envelope.is_object()) {
        auto detail = envelope.find("detail");
        if (detail != envelope.end() && detail->is_object()) {
            auto text = detail->find("message");
            if (text != detail->end() && text->is_string()) message = text->get<std::string>();
        }
    }
    // The service's own message is used only for 422 and unlisted statuses. A 500 without one
    // reads "ElevenLabs returned 500."
    switch (status) {
        case 401: return "ElevenLabs rejected the API key.";
        case 402: return "The ElevenLabs account is out of credits.";
        case 404: return "That ElevenLabs voice ID does not exist.";
        case 422: return message.value_or("ElevenLabs could not use that request.");
        case 429: return "ElevenLabs is rate-limiting Orvel.";
        default: return message.value_or(fmt::format("ElevenLabs returned {}.", status));
    }
}

std::string ElevenLabsSynthesizer::fetchAudio(const std::string& text) {
    std::optional<std::string> key;
    try {
        key = secrets_->read(SecretKey::elevenLabsAPIKey());
    } catch (...) {
        key.reset();
    }
    if (!key || key->empty()) throw SpeechSynthesisError::unavailable("no ElevenLabs API key is stored");

    HttpRequest request;
    request.method = "POST";
    {
        // Held only while the voice and model are copied into the request, so a setter on another
        // thread cannot change them halfway.
        std::lock_guard lock(mutex_);
        request.url = requestURL(baseURL_, voiceID_);
        nlohmann::ordered_json body;
        body["text"] = text;
        body["model_id"] = modelID_;
        request.body = body.dump();
    }
    request.headers.set("xi-api-key", *key);
    request.headers.set("content-type", "application/json");
    request.headers.set("accept", "audio/mpeg");
    request.idleTimeout = std::chrono::seconds(30);
    // The audio is read whole: twice the silence limit, which already covers
    // the wait while the speech is made.
    request.totalTimeout = std::chrono::seconds(60);
    request.maxBodyBytes = maxAudioBytes;

    HttpResponse response;
    try {
        response = session_->send(request);
    } catch (const HttpError& error) {
        throw SpeechSynthesisError::unavailable(error.what());
    }
    // Tested before the general status check, which would otherwise report "ElevenLabs returned
    // 0."
    if (response.status == 0) throw SpeechSynthesisError::unavailable("ElevenLabs returned no response");
    // A server may echo the request's headers: the key never goes further.
    if (response.status != 200)
        throw SpeechSynthesisError::unavailable(withoutSecrets(reasonFor(response.status, response.body), {*key}));
    if (response.body.empty()) throw SpeechSynthesisError::unavailable("ElevenLabs returned no audio");
    // A member of a local is not moved implicitly; without the move the whole audio would be
    // copied.
    return std::move(response.body);
}

void ElevenLabsSynthesizer::speak(const std::string& text) {
    const std::string trimmed = text::trimmed(text);
    if (trimmed.empty()) return;
    // Silences the previous answer before the network wait, not after it.
    stopSpeaking();

    // Fetching and decoding come before any playback state is set, so a failure in either leaves
    // nothing to undo.
    const std::string mpeg = fetchAudio(trimmed);
    auto audio = decodeMp3(mpeg);
    if (!audio) throw SpeechSynthesisError::unavailable("the audio ElevenLabs returned could not be played");

    auto call = std::make_shared<Pending>();
    {
        std::unique_lock lock(mutex_);
        // An older answer still on the device is stopped, and this one starts
        // only once that playback has returned: clearing the abort before it
        // has seen it would let it play on over this one.
        if (devicePlaying_) {
            if (pending_) pending_->wasCancelled = true;
            pending_.reset();
            output_->abort();
            deviceFree_.wait(lock, [this] { return !devicePlaying_; });
        }
        output_->reset();  // before the call is visible, so a stop from now on cuts the playback
        pending_ = call;
        playing_ = true;
        devicePlaying_ = true;
    }
    // Played without the lock: stopSpeaking needs the mutex to reach the abort.
    output_->play(*audio);
    bool cancelled = false;
    {
        std::lock_guard lock(mutex_);
        devicePlaying_ = false;
        // A stop may already have cleared pending_; this call's own shared pointer keeps the
        // record alive, so the cancel mark can still be read.
        if (pending_ == call) pending_.reset();
        playing_ = pending_ != nullptr;
        cancelled = call->wasCancelled;
    }
    deviceFree_.notify_all();
    if (cancelled) throw SpeechSynthesisError::interrupted();
}

// Marks the record before aborting, so the speak that wakes finds itself cancelled. devicePlaying_
// stays true until play has returned, which is what the next speak waits for.
void ElevenLabsSynthesizer::stopSpeaking() {
    {
        std::lock_guard lock(mutex_);
        if (!playing_ && !pending_) return;
        if (pending_) pending_->wasCancelled = true;
        pending_.reset();
        playing_ = false;
    }
    output_->abort();
}

}  // namespace orvel
