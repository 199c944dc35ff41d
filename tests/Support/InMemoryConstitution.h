#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "OrvelCore/Authority/ConstitutionRepository.h"

namespace orvel::testing {

// The reference constitution store. It keeps the constitution in its JSON
// form, as a Vault would, so a stored text that cannot be read fails load()
// as a whole. Thread-safe.
class InMemoryConstitution final : public ConstitutionRepository {
public:
    std::optional<Constitution> load() const override;
    void save(const Constitution& constitution) override;
    void clear() override;

    // Puts a stored text in place as if an earlier build had written it.
    void storeText(std::string json);
    // Makes the next save throw an OrvelError and store nothing.
    void failNextSave();

private:
    mutable std::mutex mutex_;
    std::optional<std::string> stored_;
    bool failNextSave_ = false;
};

}  // namespace orvel::testing
