/*
 * Lets a test receive desktop notices over D-Bus and inspect them afterwards. The constructor
 * connects, registers the handlers, takes the name and only then starts the thread that drives the
 * bus. Handlers run on that thread and append to a list that calls() copies under the same mutex.
 */
#pragma once

#include <systemd/sd-bus.h>

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orvel::testing {

// A notification service of the test's own on a private bus: it owns the
// service name, answers Notify, GetCapabilities and GetServerInformation,
// and records every notice.
class FakeNotificationServer {
public:
    // One Notify as received. A replaces of 0 asks for a new notice; answered is the id sent back.
    struct Call {
        std::string application;
        std::uint32_t replaces = 0;
        std::string title;
        std::string body;
        std::map<std::string, std::string> hints;
        std::int32_t timeout = 0;
        std::uint32_t answered = 0;
    };

    FakeNotificationServer(const std::string& address, bool readsMarkup) : readsMarkup_(readsMarkup) {
        // The address and the bus-client mark must be set before the start; the mark makes the
        // connection register with the bus daemon, which owning a name requires.
        if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address.c_str()) < 0 ||
            sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0)
            throw std::runtime_error("the fake notification server cannot connect");
        // The object is registered before the name is taken, so whoever sees the name finds the
        // methods behind it.
        if (sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                     vtable(), this) < 0 ||
            sd_bus_request_name(bus_, "org.freedesktop.Notifications", 0) < 0)
            throw std::runtime_error("the fake notification server cannot take its name");
        thread_ = std::thread([this] {
            while (!stop_) {
                const int r = sd_bus_process(bus_, nullptr);
                if (r < 0) break;
                // Waits only when nothing was processed, and at most 50 ms, so the loop notices
                // stop_ soon even on a silent bus.
                if (r == 0) sd_bus_wait(bus_, 50'000);
            }
        });
    }
    ~FakeNotificationServer() {
        stop_ = true;
        // The thread uses bus_, so it must have ended before the connection is closed.
        thread_.join();
        sd_bus_flush_close_unref(bus_);
    }

    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    static const sd_bus_vtable* vtable() {
        // Static because sd-bus keeps using the table after registration.
        static const sd_bus_vtable table[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", &FakeNotificationServer::notify, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("GetCapabilities", "", "as", &FakeNotificationServer::capabilities,
                          SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("GetServerInformation", "", "ssss", &FakeNotificationServer::information,
                          SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END};
        return table;
    }

    // Reads the arguments strictly in signature order, since a message is consumed front to back:
    // "susss", the skipped "as", the hints, then the timeout.
    static int notify(sd_bus_message* m, void* self, sd_bus_error*) {
        auto* server = static_cast<FakeNotificationServer*>(self);
        Call call;
        const char *app = nullptr, *icon = nullptr, *title = nullptr, *body = nullptr;
        int r = sd_bus_message_read(m, "susss", &app, &call.replaces, &icon, &title, &body);
        if (r < 0) return r;
        // The pointers belong to the message, so the texts are copied into the record.
        call.application = app;
        call.title = title;
        call.body = body;
        if ((r = sd_bus_message_skip(m, "as")) < 0) return r;
        if ((r = sd_bus_message_enter_container(m, 'a', "{sv}")) < 0) return r;
        while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
            const char* key = nullptr;
            sd_bus_message_read(m, "s", &key);
            const char* value = nullptr;
            // Only string hints are kept. A variant of another type is skipped whole, so that the
            // next entry is read from the right place.
            if (sd_bus_message_enter_container(m, 'v', "s") > 0) {
                sd_bus_message_read(m, "s", &value);
                sd_bus_message_exit_container(m);
                call.hints[key] = value;
            } else {
                sd_bus_message_skip(m, "v");
            }
            sd_bus_message_exit_container(m);
        }
        sd_bus_message_exit_container(m);
        sd_bus_message_read(m, "i", &call.timeout);
        {
            std::lock_guard lock(server->mutex_);
            // A replacing notice keeps its id; others count up from 1. Notices with replaces 0, 1,
            // 0 are answered 1, 1, 2.
            call.answered = call.replaces ? call.replaces : ++server->lastId_;
            server->calls_.push_back(call);
        }
        // The reply goes out after recording, so a client that has its answer can already find the
        // notice in calls().
        return sd_bus_reply_method_return(m, "u", call.answered);
    }

    static int capabilities(sd_bus_message* m, void* self, sd_bus_error*) {
        auto* server = static_cast<FakeNotificationServer*>(self);
        // The number after the signature is the array length and must match the strings that
        // follow.
        if (server->readsMarkup_) return sd_bus_reply_method_return(m, "as", 2, "body", "body-markup");
        return sd_bus_reply_method_return(m, "as", 1, "body");
    }

    static int information(sd_bus_message* m, void*, sd_bus_error*) {
        return sd_bus_reply_method_return(m, "ssss", "fake", "orvel-tests", "1.0", "1.2");
    }

    bool readsMarkup_;
    sd_bus* bus_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    std::uint32_t lastId_ = 0;
};

}  // namespace orvel::testing
