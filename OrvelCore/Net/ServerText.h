#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvel {

// Text a server sent back (an error message, an error body), made safe to
// keep: some servers echo the request's headers, so every occurrence of one
// of the request's secrets, the value after an "Authorization", "x-api-key"
// or "xi-api-key" name (a header line or a JSON member) and the token after
// "Bearer " become "[redacted]". Use it before server text reaches an error,
// the journal or any store.
std::string withoutSecrets(std::string_view text, const std::vector<std::string>& secrets = {});

}  // namespace orvel
