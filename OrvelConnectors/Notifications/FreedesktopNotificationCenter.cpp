/*
 * Talks to the desktop's notification service through sd-bus, opening a connection for each
 * operation and closing it on return. The reachability check asks the bus whether the service is
 * running or can be started, and both authorization answers rest on that alone. Adding a notice
 * asks for the service's capabilities, builds the Notify message piece by piece, sends it and
 * waits for the reply. The id in the reply is kept under the request's identifier so that a later
 * request can replace the notice; that map is the only state that changes between calls, and a
 * mutex guards it.
 */
#include "OrvelConnectors/Notifications/FreedesktopNotificationCenter.h"

#include <systemd/sd-bus.h>

#include <cstring>
#include <memory>
#include <vector>

#include "OrvelCore/Support/Errors.h"

namespace orvel {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// Ten seconds, for the Notify call alone; the other calls go by sd-bus's own default.
constexpr std::uint64_t kTimeoutMicroseconds = 10'000'000;

struct BusCloser {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using Bus = std::unique_ptr<sd_bus, BusCloser>;

struct MessageUnref {
    void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

// An sd-bus error, freed when it goes.
struct BusError {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ~BusError() { sd_bus_error_free(&error); }
    // Prefers the message sent with the error, then the error's name. Failing both, `code` is a
    // negative errno, as sd-bus returns it, hence the sign change.
    std::string text(int code) const {
        if (error.message) return error.message;
        if (error.name) return error.name;
        return std::strerror(-code);
    }
};

Bus openBus(const std::optional<std::string>& address) {
    sd_bus* bus = nullptr;
    if (!address) {
        if (sd_bus_open_user(&bus) < 0) return nullptr;
        return Bus(bus);
    }
    if (sd_bus_new(&bus) < 0) return nullptr;
    // Owned from here on, so a failed step below releases the half-prepared bus.
    Bus owned(bus);
    // A bus client introduces itself to the message bus with a Hello call when it starts, so this
    // has to be set before the start.
    if (sd_bus_set_address(bus, address->c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0)
        return nullptr;
    return owned;
}

// The pointer read from the message belongs to the message, so each string is copied before the
// reply is freed. A reply of another type gives an empty list.
std::vector<std::string> readStrings(sd_bus_message* reply) {
    std::vector<std::string> out;
    if (sd_bus_message_enter_container(reply, 'a', "s") < 0) return out;
    const char* s = nullptr;
    while (sd_bus_message_read(reply, "s", &s) > 0) out.emplace_back(s);
    sd_bus_message_exit_container(reply);
    return out;
}

// The names answered by a bus method returning a list of strings.
std::vector<std::string> callForStrings(sd_bus* bus, const char* destination, const char* path,
                                        const char* interface, const char* method) {
    BusError error;
    sd_bus_message* reply = nullptr;
    // A failed call looks the same as an empty list, so callers take it as nothing found.
    if (sd_bus_call_method(bus, destination, path, interface, method, &error.error, &reply, "") < 0) return {};
    Message owned(reply);
    return readStrings(reply);
}

// Asks first whether the service is running now, then whether the bus can start it on demand; a
// call to such a name launches it.
bool serviceIsThere(sd_bus* bus) {
    BusError error;
    sd_bus_message* reply = nullptr;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", &error.error, &reply, "s", kService) >= 0) {
        Message owned(reply);
        // sd-bus writes a D-Bus boolean into an int, so a bool here would be too small.
        int has = 0;
        if (sd_bus_message_read(reply, "b", &has) >= 0 && has) return true;
    }
    for (const auto& name : callForStrings(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", "ListActivatableNames"))
        if (name == kService) return true;
    return false;
}

}  // namespace

FreedesktopNotificationCenter::FreedesktopNotificationCenter(std::optional<std::string> busAddress,
                                                             std::string applicationName)
    : busAddress_(std::move(busAddress)), applicationName_(std::move(applicationName)) {}

bool FreedesktopNotificationCenter::isReachable() const {
    auto bus = openBus(busAddress_);
    return bus && serviceIsThere(bus.get());
}

NotificationCenter::Authorization FreedesktopNotificationCenter::authorization() const {
    return isReachable() ? Authorization::authorized : Authorization::notDetermined;
}

NotificationCenter::RequestAnswer FreedesktopNotificationCenter::requestAuthorization() {
    return isReachable() ? RequestAnswer::granted : RequestAnswer::failed;
}

// Goes over the input once, so the ampersand of an entity just written is not escaped again.
std::string FreedesktopNotificationCenter::escapedMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

void FreedesktopNotificationCenter::add(const Request& request) {
    auto bus = openBus(busAddress_);
    if (!bus) throw OrvelError("Orvel could not reach the desktop's notification service.");

    const auto capabilities = callForStrings(bus.get(), kService, kPath, kService, "GetCapabilities");
    // Stays false when the capabilities cannot be had, and the body then goes out as it is.
    bool markup = false;
    for (const auto& c : capabilities) markup |= c == "body-markup";
    const std::string body = markup ? escapedMarkup(request.body) : request.body;

    // Zero asks for a new notice; another value names the notice to replace.
    std::uint32_t replaces = 0;
    {
        // Held for the lookup only: the call further down may wait for the service, and other
        // threads should not wait with it.
        std::lock_guard lock(mutex_);
        if (auto it = shown_.find(request.identifier); it != shown_.end()) replaces = it->second;
    }

    sd_bus_message* raw = nullptr;
    int r = sd_bus_message_new_method_call(bus.get(), &raw, kService, kPath, kService, "Notify");
    Message call(raw);
    // Each step runs only while `r` is not negative, so the first failure skips the rest and is
    // reported once below. The closing 0 is the element count of the `as` argument, an empty list
    // of actions.
    if (r >= 0)
        r = sd_bus_message_append(raw, "susssas", applicationName_.c_str(), replaces, "", request.title.c_str(),
                                  body.c_str(), 0);
    // The hints are a dictionary from string to variant: each entry gives its key, the type held
    // in the variant and the value.
    if (r >= 0) r = sd_bus_message_open_container(raw, 'a', "{sv}");
    if (r >= 0) r = sd_bus_message_append(raw, "{sv}", "sound-name", "s", "message-new-instant");
    for (const auto& [key, value] : request.userInfo)
        if (r >= 0) r = sd_bus_message_append(raw, "{sv}", key.c_str(), "s", value.c_str());
    if (r >= 0) r = sd_bus_message_close_container(raw);
    // An expiry of -1 leaves it to the service how long the notice stays.
    if (r >= 0) r = sd_bus_message_append(raw, "i", -1);
    if (r < 0) throw OrvelError(std::string("Orvel could not prepare the notification: ") + std::strerror(-r));

    BusError error;
    sd_bus_message* reply = nullptr;
    r = sd_bus_call(bus.get(), raw, kTimeoutMicroseconds, &error.error, &reply);
    if (r < 0) throw OrvelError("The desktop's notification service refused the notification: " + error.text(r));
    Message owned(reply);
    std::uint32_t id = 0;
    if (sd_bus_message_read(reply, "u", &id) < 0)
        throw OrvelError("The desktop's notification service gave an answer Orvel could not read.");
    // Reached only after a readable answer, so a failed call leaves the earlier id in place.
    std::lock_guard lock(mutex_);
    shown_[request.identifier] = id;
}

}  // namespace orvel
