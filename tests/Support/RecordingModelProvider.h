/*
 * Wraps another provider so a test can see what was asked of it without changing the answers.
 * complete() and stream() first copy the request into a list under a mutex and then forward it;
 * the descriptive calls and availability() are forwarded without being recorded.
 */
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "OrvelIntelligence/Models/ModelProvider.h"

namespace orvel::testing {

// Passes every call on to another provider and keeps each request it was
// given (of complete() and stream() alike). Thread-safe.
class RecordingModelProvider : public ModelProvider {
public:
    // The inner provider is shared, and must not be null, since every forwarded call dereferences
    // it unchecked.
    explicit RecordingModelProvider(std::shared_ptr<const ModelProvider> inner) : inner_(std::move(inner)) {}

    ModelProviderID identifier() const override { return inner_->identifier(); }
    std::string displayName() const override { return inner_->displayName(); }
    ModelCapabilities capabilities() const override { return inner_->capabilities(); }
    DataResidency dataResidency() const override { return inner_->dataResidency(); }
    Sensitivity maxSensitivityAccepted() const override { return inner_->maxSensitivityAccepted(); }
    ProviderAvailability availability(std::stop_token stop) const override { return inner_->availability(stop); }
    ModelResponse complete(const ModelRequest& request, std::stop_token stop) const override {
        // Recording comes first, so a request is kept even when the inner call throws. keep() has
        // released the mutex by then, so a slow inner call does not block requests().
        keep(request);
        return inner_->complete(request, stop);
    }
    ModelStream stream(const ModelRequest& request) const override {
        // Kept when the stream is asked for, whether or not anyone reads it.
        keep(request);
        return inner_->stream(request);
    }

    // Returns a copy, so the caller can inspect it while other threads go on recording.
    std::vector<ModelRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void keep(const ModelRequest& request) const {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }

    std::shared_ptr<const ModelProvider> inner_;
    // Mutable because the recording happens inside const overrides.
    mutable std::mutex mutex_;
    mutable std::vector<ModelRequest> requests_;
};

}  // namespace orvel::testing
