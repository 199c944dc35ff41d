#pragma once

#include <map>
#include <string>

namespace orvel {

// The desktop's notification service as the notification delivery needs
// it. Implementations are thread-safe.
class NotificationCenter {
public:
    enum class Authorization { notDetermined, denied, authorized, provisional, ephemeral, unknown };
    enum class RequestAnswer { granted, refused, failed };

    // A notice shown at once.
    struct Request {
        std::string identifier;  // a later request with the same identifier replaces it
        std::string title;
        std::string body;
        std::map<std::string, std::string> userInfo{};
    };

    virtual ~NotificationCenter() = default;

    // Whether this program can reach a notification service at all; nothing
    // else is asked when it cannot.
    virtual bool isReachable() const = 0;
    virtual Authorization authorization() const = 0;
    // Asks for alerts with sound.
    virtual RequestAnswer requestAuthorization() = 0;
    // Shows the notice with the default sound. Throws OrvelError when the
    // service refuses it.
    virtual void add(const Request& request) = 0;
};

}  // namespace orvel
