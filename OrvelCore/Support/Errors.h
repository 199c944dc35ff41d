#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvel {

// Base of every error Orvel throws on purpose.
class OrvelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An error the owner may see: one sentence saying what went wrong and,
// where there is one, what they can do about it.
class OwnerFacingError : public OrvelError {
public:
    using OrvelError::OrvelError;
    virtual std::string summary() const = 0;
    virtual std::optional<std::string> recoveryAction() const { return std::nullopt; }
};

enum class DecodeErrorKind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };

// A stored or received value could not be read as the record it should be.
// Carries the coding path (the keys and indexes leading to the bad value)
// and a description.
class DecodeError : public OrvelError {
public:
    DecodeError(DecodeErrorKind kind, std::vector<std::string> codingPath, std::string description);

    DecodeErrorKind kind() const noexcept { return kind_; }
    const std::vector<std::string>& codingPath() const noexcept { return codingPath_; }
    const std::string& description() const noexcept { return description_; }
    // The coding path joined with dots, "" at the top level.
    std::string pathString() const;

private:
    DecodeErrorKind kind_;
    std::vector<std::string> codingPath_;
    std::string description_;
};

// A value could not be written (a number that JSON cannot hold, say).
class EncodeError : public OrvelError {
public:
    using OrvelError::OrvelError;
};

}  // namespace orvel
