/*
 * Recognises English speech offline with PocketSphinx. The engine answers which locales and format
 * it takes, checks that the model files are there, and starts one analysis per session. In an
 * analysis, feed queues 16-bit blocks, a worker thread decodes them, and nextResult hands out
 * partial and final readings; one mutex and one condition serve both queues. finishInput lets the
 * worker drain what is queued and publish a last reading, while cancelling discards both queues.
 */
#include "OrvelVoice/PocketSphinxEngine.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <pocketsphinx.h>

#include "OrvelCore/Support/Errors.h"

#ifndef ORVEL_POCKETSPHINX_MODEL_DIR
#define ORVEL_POCKETSPHINX_MODEL_DIR "/usr/share/pocketsphinx/model/en-us"
#endif

namespace orvel {

namespace {

constexpr const char* modelLocale = "en-US";
constexpr const char* modelPackage = "pocketsphinx-en-us";

// Lowercases up to the first separator: "en_GB.UTF-8" gives "en". The cast is needed because
// std::tolower is undefined for negative values.
std::string languageOf(const std::string& locale) {
    std::string language;
    for (char c : locale) {
        if (c == '_' || c == '-' || c == '.' || c == '@') break;
        language += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return language;
}

// Leaves out the decoder's markers, such as "<s>", "<sil>" and "[NOISE]", which are not spoken
// words.
bool isWord(const char* word) {
    if (!word || !*word) return false;
    return word[0] != '<' && word[0] != '[' && std::string_view(word) != "(NULL)";
}

// The decoder runs on its own thread, fed from a queue, so feeding never
// waits on recognition.
class PocketSphinxAnalysis final : public SpeechAnalysis {
public:
    // A constructor that throws runs no destructor, so each failure frees what was made before it.
    // The thread starts last, once the decoder is ready for it.
    explicit PocketSphinxAnalysis(const std::filesystem::path& model) {
        const std::string hmm = (model / "en-us").string();
        const std::string lm = (model / "en-us.lm.bin").string();
        const std::string dict = (model / "cmudict-en-us.dict").string();
        config_ = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(), "-dict", dict.c_str(),
                              "-logfn", "/dev/null", nullptr);
        if (!config_) throw OrvelError("The speech recogniser's settings were refused.");
        decoder_ = ps_init(config_);
        if (!decoder_) {
            cmd_ln_free_r(config_);
            throw OrvelError("The speech model could not be loaded from " + model.string() + ".");
        }
        if (ps_start_utt(decoder_) < 0) {
            release();
            throw OrvelError("The speech recogniser would not start.");
        }
        worker_ = std::thread([this] { run(); });
    }

    ~PocketSphinxAnalysis() override {
        // Cancel, join, then free: the worker uses the decoder until it has returned.
        cancelAndFinishNow();
        if (worker_.joinable()) worker_.join();
        release();
    }

    void feed(const AudioBuffer& block) override {
        // Converted before the lock is taken, to hold it briefly. Samples outside the range are
        // clamped, since they would not fit 16 bits: 2.0 gives 32767, -1.0 gives -32767 and 0.25
        // gives 8192.
        std::vector<std::int16_t> pcm(block.samples.size());
        std::transform(block.samples.begin(), block.samples.end(), pcm.begin(), [](float s) {
            return static_cast<std::int16_t>(std::lrint(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        });
        std::lock_guard lock(mutex_);
        // Blocks that arrive after the end or a cancel are dropped silently.
        if (inputEnded_ || cancelled_) return;
        input_.push_back(std::move(pcm));
        changed_.notify_all();
    }

    void finishInput() override {
        std::lock_guard lock(mutex_);
        inputEnded_ = true;
        changed_.notify_all();
    }

    std::optional<SpeechResult> nextResult() override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !results_.empty() || resultsEnded_ || cancelled_; });
        // Cancelling wins over everything. Otherwise queued results are handed out first, so
        // readings made before a failure still arrive ahead of its error.
        if (cancelled_) throw OrvelError("Recognition was cancelled.");
        if (!results_.empty()) {
            SpeechResult result = std::move(results_.front());
            results_.pop_front();
            return result;
        }
        if (failure_) throw OrvelError(*failure_);
        return std::nullopt;
    }

    // Waits for the worker's end without taking results: they stay queued for nextResult, which
    // also reports a failure.
    void finalizeAndFinish() override {
        finishInput();
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return resultsEnded_ || cancelled_; });
    }

    // Does not interrupt a block being decoded; the worker sees the flag when it next looks for
    // input, and publish drops what that block still yields.
    void cancelAndFinishNow() override {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        input_.clear();
        results_.clear();
        changed_.notify_all();
    }

private:
    void release() {
        if (decoder_) ps_free(decoder_);
        decoder_ = nullptr;
        if (config_) cmd_ln_free_r(config_);
        config_ = nullptr;
    }

    void publish(SpeechResult result) {
        std::lock_guard lock(mutex_);
        if (cancelled_) return;
        results_.push_back(std::move(result));
        changed_.notify_all();
    }

    // Ends the current utterance and publishes its final reading, with the
    // posterior probability of each word as that word's confidence.
    void endUtterance() {
        // The utterance has to be ended before its final reading and word probabilities are asked
        // for.
        ps_end_utt(decoder_);
        const char* hyp = ps_get_hyp(decoder_, nullptr);
        if (hyp && *hyp) {
            SpeechResult result{hyp, {}, true};
            ps_get_prob(decoder_);
            logmath_t* lmath = ps_get_logmath(decoder_);
            for (ps_seg_t* seg = ps_seg_iter(decoder_); seg; seg = ps_seg_next(seg)) {
                if (!isWord(ps_seg_word(seg))) continue;
                int32 ascr = 0, lscr = 0, lback = 0;
                const int32 posterior = ps_seg_prob(seg, &ascr, &lscr, &lback);
                // The posterior is a logarithm; this turns it into a plain probability, so a log
                // of 0 gives 1.0.
                result.runConfidences.push_back(logmath_exp(lmath, posterior));
            }
            publish(std::move(result));
        }
        // Forgotten so that the next utterance may open with the same partial text and still be
        // published.
        lastPartial_.clear();
    }

    void run() {
        // Remembers the previous block's state to find the end of speech. For silence, speech,
        // speech, silence, partials may come from the second and third blocks and the final
        // reading from the fourth.
        bool wasInSpeech = false;
        for (;;) {
            std::vector<std::int16_t> block;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return !input_.empty() || inputEnded_ || cancelled_; });
                if (cancelled_) return;
                if (input_.empty()) break;  // input ended and drained
                block = std::move(input_.front());
                input_.pop_front();
            }
            // The two FALSE values ask for a full search and say that the block is only part of an
            // utterance.
            if (ps_process_raw(decoder_, block.data(), block.size(), FALSE, FALSE) < 0) {
                std::lock_guard lock(mutex_);
                failure_ = "The recogniser could not read the audio.";
                // Set along with the failure, so that waiting readers wake and finalizeAndFinish
                // returns.
                resultsEnded_ = true;
                changed_.notify_all();
                return;
            }
            const bool inSpeech = ps_get_in_speech(decoder_) != 0;
            if (wasInSpeech && !inSpeech) {
                endUtterance();
                // The decoder takes audio only inside a started utterance, so the next one is
                // opened at once.
                ps_start_utt(decoder_);
            } else if (inSpeech) {
                const char* partial = ps_get_hyp(decoder_, nullptr);
                // Publishes a partial only when its text has changed, not for every block.
                if (partial && *partial && lastPartial_ != partial) {
                    lastPartial_ = partial;
                    publish(SpeechResult{partial, {}, false});
                }
            }
            wasInSpeech = inSpeech;
        }
        // Runs before the lock is taken, because publish locks the same mutex. The end is flagged
        // afterwards, so a reader meets the last result first.
        endUtterance();
        std::lock_guard lock(mutex_);
        resultsEnded_ = true;
        changed_.notify_all();
    }

    cmd_ln_t* config_ = nullptr;
    ps_decoder_t* decoder_ = nullptr;
    std::thread worker_;
    std::string lastPartial_;

    // Guards the queues and flags below. The worker and the readers wait on the same condition,
    // hence notify_all.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<std::int16_t>> input_;
    std::deque<SpeechResult> results_;
    bool inputEnded_ = false;
    bool resultsEnded_ = false;
    bool cancelled_ = false;
    std::optional<std::string> failure_;
};

}  // namespace

PocketSphinxEngine::PocketSphinxEngine(std::filesystem::path modelDirectory)
    : modelDirectory_(std::move(modelDirectory)) {}

std::filesystem::path PocketSphinxEngine::defaultModelDirectory() { return ORVEL_POCKETSPHINX_MODEL_DIR; }

bool PocketSphinxEngine::modelInstalled() const {
    // With an error code these checks return false instead of throwing when a path cannot be read.
    std::error_code ignored;
    return std::filesystem::is_directory(modelDirectory_ / "en-us", ignored) &&
           std::filesystem::is_regular_file(modelDirectory_ / "en-us.lm.bin", ignored) &&
           std::filesystem::is_regular_file(modelDirectory_ / "cmudict-en-us.dict", ignored);
}

// Every English locale maps to the one model: "en_GB" gives "en-US", while "de-DE" gives nothing.
std::optional<std::string> PocketSphinxEngine::supportedLocale(const std::string& locale) {
    if (languageOf(locale) == "en") return std::string(modelLocale);
    return std::nullopt;
}

std::vector<std::string> PocketSphinxEngine::installedLocales() {
    if (modelInstalled()) return {modelLocale};
    return {};
}

bool PocketSphinxEngine::needsInstallation(const std::string&) { return !modelInstalled(); }

// Downloads nothing: without the model it throws, telling the owner which package to install.
void PocketSphinxEngine::downloadAndInstall(const std::string& supportedLocale) {
    if (modelInstalled()) return;
    throw OrvelError("The speech model for " + supportedLocale + " is not installed. Install the system package " +
                     modelPackage + " (for instance: sudo apt install " + modelPackage + ").");
}

std::optional<AudioFormat> PocketSphinxEngine::bestAudioFormat(const std::string&) { return AudioFormat{16'000, 1}; }

std::shared_ptr<SpeechAnalysis> PocketSphinxEngine::startAnalysis(const std::string& supportedLocale,
                                                                  const AudioFormat& format) {
    // The same format that bestAudioFormat names; nothing here resamples.
    if (format != AudioFormat{16'000, 1}) throw OrvelError("The speech recogniser takes 16 kHz mono audio only.");
    // Throws when the model is absent, so the analysis below is not built without its files.
    if (!modelInstalled()) downloadAndInstall(supportedLocale);
    return std::make_shared<PocketSphinxAnalysis>(modelDirectory_);
}

}  // namespace orvel
