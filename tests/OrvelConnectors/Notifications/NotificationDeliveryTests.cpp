/*
 * Tests the delivery of notices at two levels. In the bus tests a notice passes from the delivery
 * object through the real center and a private bus to a fake server, whose own thread answers it
 * and records it for the test to read back under a lock. The remaining test replaces the center
 * with an in-memory one, to check how its states become availability and that an unreachable
 * service is asked nothing. A fake server must exist before a bus test expects success, since the
 * fixture starts none.
 */
#include <gtest/gtest.h>

#include <systemd/sd-bus.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "OrvelConnectors/Notifications/FreedesktopNotificationCenter.h"
#include "OrvelConnectors/Notifications/UserNotificationDelivery.h"
#include "Support/FixedClock.h"
#include "Support/PrivateSessionBus.h"

namespace orvel {
namespace {

// A notification service of the test's own on a private bus: it owns the
// service name, answers Notify, GetCapabilities and GetServerInformation,
// and records every notice.
class FakeNotificationServer {
public:
    // One received Notify call. `answered` is the id sent back to the client, which a later call
    // can pass in `replaces`; zero there means a new notice. `hints` keeps only the hints whose
    // value is a string.
    struct Call {
        std::string application;
        std::uint32_t replaces = 0;
        std::string title;
        std::string body;
        std::map<std::string, std::string> hints;
        std::int32_t timeout = 0;
        std::uint32_t answered = 0;
    };

    // Registers the methods before requesting the name, so a client that finds the name also finds
    // them. Both are done before the constructor returns, so a test can send notices straight
    // away; calls wait on the connection until the thread handles them.
    FakeNotificationServer(const std::string& address, bool readsMarkup) : readsMarkup_(readsMarkup) {
        if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address.c_str()) < 0 ||
            sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0)
            throw std::runtime_error("the fake notification server cannot connect");
        if (sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                     vtable(), this) < 0 ||
            sd_bus_request_name(bus_, "org.freedesktop.Notifications", 0) < 0)
            throw std::runtime_error("the fake notification server cannot take its name");
        // Started last, in the constructor body, because the handlers use members declared after
        // `thread_`. From here until the join only this thread touches `bus_`, as an sd-bus
        // connection must not be used by two threads at once.
        thread_ = std::thread([this] {
            while (!stop_) {
                const int r = sd_bus_process(bus_, nullptr);
                if (r < 0) break;
                // Zero means there was nothing left to process. The wait is capped at 50,000
                // microseconds, because `stop_` is looked at only between rounds; the destructor
                // is therefore held up by about 50 ms at most when the bus is idle.
                if (r == 0) sd_bus_wait(bus_, 50'000);
            }
        });
    }
    ~FakeNotificationServer() {
        // The order matters: the loop has to end and be joined before the connection it uses is
        // closed. Closing it also gives up the service name, so another server can take it.
        stop_ = true;
        thread_.join();
        sd_bus_flush_close_unref(bus_);
    }

    // Returns a copy, so the caller can go on reading it while the server thread records more
    // calls.
    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    // sd-bus keeps using the table after registration, so it needs static storage. The object
    // itself arrives in each handler as the user pointer given at registration.
    static const sd_bus_vtable* vtable() {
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

    // Runs on the server thread. The message is read like a cursor, so every argument has to be
    // read or skipped in the order of the signature. The strings point into the message and are
    // copied into the call.
    static int notify(sd_bus_message* m, void* self, sd_bus_error*) {
        auto* server = static_cast<FakeNotificationServer*>(self);
        Call call;
        const char *app = nullptr, *icon = nullptr, *title = nullptr, *body = nullptr;
        int r = sd_bus_message_read(m, "susss", &app, &call.replaces, &icon, &title, &body);
        if (r < 0) return r;
        call.application = app;
        call.title = title;
        call.body = body;
        // The actions are not recorded, but they must be stepped over to reach the hints.
        if ((r = sd_bus_message_skip(m, "as")) < 0) return r;
        if ((r = sd_bus_message_enter_container(m, 'a', "{sv}")) < 0) return r;
        // Entering returns 0 at the end of the array, which ends the loop.
        while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
            const char* key = nullptr;
            sd_bus_message_read(m, "s", &key);
            const char* value = nullptr;
            // Entering fails without moving the cursor when the variant holds something other than
            // a string, so the whole variant can still be skipped. Either way the cursor ends up
            // behind the value, ready to leave the entry.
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
            // A replacement keeps its id and a new notice gets the next one, starting at 1 because
            // 0 means no id. Three calls replacing 0, 0 and 1 are answered 1, 2 and 1. Recording
            // comes before the reply, so a client that has its reply can count on the call being
            // in calls().
            call.answered = call.replaces ? call.replaces : ++server->lastId_;
            server->calls_.push_back(call);
        }
        return sd_bus_reply_method_return(m, "u", call.answered);
    }

    static int capabilities(sd_bus_message* m, void* self, sd_bus_error*) {
        auto* server = static_cast<FakeNotificationServer*>(self);
        // The number before the strings is the length of the array. Only the `body-markup` entry
        // tells a client that the body is read as markup.
        if (server->readsMarkup_) return sd_bus_reply_method_return(m, "as", 2, "body", "body-markup");
        return sd_bus_reply_method_return(m, "as", 1, "body");
    }

    static int information(sd_bus_message* m, void*, sd_bus_error*) {
        return sd_bus_reply_method_return(m, "ssss", "fake", "orvel-tests", "1.0", "1.2");
    }

    // Set before the thread starts and not changed afterwards, so it is read without the lock.
    bool readsMarkup_;
    sd_bus* bus_ = nullptr;
    // Atomic because the test's thread sets it while the server thread reads it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // Guards `calls_` and `lastId_`; mutable so that the const calls() can lock it.
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    std::uint32_t lastId_ = 0;
};

// Subject and time are the same for every notice, so the tests differ only in id and reference.
OrvelNotification notice(std::string id, std::optional<OrvelReference> reference = std::nullopt) {
    return OrvelNotification{.id = std::move(id),
                             .subject = OrvelNotification::Subject::interruption(InterruptionLevel::important),
                             .permission = {},
                             .reference = std::move(reference),
                             .raisedAt = testing::at("2026-12-16T09:30:00Z")};
}

// The member order is needed: the center takes its address from the bus, and the delivery takes
// the center. Destruction runs in reverse, so the bus outlives both.
class NotificationBusTest : public ::testing::Test {
protected:
    testing::PrivateSessionBus bus;
    std::shared_ptr<FreedesktopNotificationCenter> center =
        std::make_shared<FreedesktopNotificationCenter>(bus.address());
    UserNotificationDelivery delivery{center};
};

TEST_F(NotificationBusTest, NoticesReachTheServiceWithTheirReferenceAndReplaceByIdentifier) {
    FakeNotificationServer server(bus.address(), false);
    EXPECT_EQ(delivery.authorization(), CapabilityAvailability::available());
    EXPECT_EQ(delivery.requestAuthorization(), CapabilityAvailability::available());

    const auto withReference = notice("item.42", OrvelReference(OrvelReference::Kind::briefItem, "42", "secret label"));
    delivery.deliver(withReference);
    delivery.deliver(notice("brief.1"));
    delivery.deliver(notice("item.42", OrvelReference(OrvelReference::Kind::briefItem, "42")));

    const auto calls = server.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].application, "Orvel");
    EXPECT_EQ(calls[0].title, withReference.title());
    EXPECT_EQ(calls[0].body, withReference.body());
    // In the notification protocol, -1 leaves the expiry time to the service.
    EXPECT_EQ(calls[0].timeout, -1);
    EXPECT_EQ(calls[0].replaces, 0u);
    EXPECT_EQ(calls[0].hints.at("orvel.reference.kind"), "briefItem");
    EXPECT_EQ(calls[0].hints.at("orvel.reference.id"), "42");
    for (const auto& [key, value] : calls[0].hints) EXPECT_NE(value, "secret label");  // the label is not sent

    EXPECT_EQ(calls[1].replaces, 0u);
    EXPECT_FALSE(calls[1].hints.contains("orvel.reference.kind"));
    EXPECT_FALSE(calls[1].hints.contains("orvel.reference.id"));
    EXPECT_NE(calls[1].answered, calls[0].answered);

    EXPECT_EQ(calls[2].replaces, calls[0].answered);  // the same id replaces the earlier notice
}

TEST_F(NotificationBusTest, TheBodyIsEscapedOnlyForServicesThatReadMarkup) {
    const NotificationCenter::Request request{"x", "Tea <now> & cake", "<b>Tea</b> & \"cake\"", {}};
    {
        // The inner scope ends this server before the next one starts, since both claim the same
        // name on one bus.
        FakeNotificationServer plain(bus.address(), false);
        center->add(request);
        ASSERT_EQ(plain.calls().size(), 1u);
        EXPECT_EQ(plain.calls()[0].body, request.body);
    }
    FakeNotificationServer markup(bus.address(), true);
    // A new center, so nothing the first one may have kept about the plain service can affect the
    // result.
    FreedesktopNotificationCenter fresh(bus.address());
    fresh.add(request);
    ASSERT_EQ(markup.calls().size(), 1u);
    EXPECT_EQ(markup.calls()[0].body, "&lt;b&gt;Tea&lt;/b&gt; &amp; &quot;cake&quot;");
    EXPECT_EQ(markup.calls()[0].title, request.title);
}

TEST_F(NotificationBusTest, WithoutAServiceEveryOperationGivesTheUnreachableText) {
    const auto unsupported = CapabilityAvailability::unsupported(UserNotificationDelivery::unreachableText());
    // Two ways to be unreachable: the fixture's bus runs but nobody owns the service name, while
    // this address has no bus behind it. Both must look the same to the caller.
    UserNotificationDelivery nowhere(std::make_shared<FreedesktopNotificationCenter>("unix:path=/nonexistent/bus"));
    for (auto* d : {&delivery, &nowhere}) {
        EXPECT_EQ(d->authorization(), unsupported);
        EXPECT_EQ(d->requestAuthorization(), unsupported);
        try {
            d->deliver(notice("item.1"));
            FAIL() << "expected the notice to be refused";
        } catch (const UserNotificationDelivery::Failure& e) {
            EXPECT_EQ(e.kind(), UserNotificationDelivery::Failure::Kind::unavailable);
            EXPECT_EQ(e.what(), UserNotificationDelivery::unreachableText());
        }
    }
}

// A service whose states the test sets, counting what is asked of it.
class FakeCenter final : public NotificationCenter {
public:
    bool reachable = true;
    Authorization state = Authorization::notDetermined;
    Authorization afterRequest = Authorization::denied;
    // Counts every call except isReachable(), which the delivery has to make before it can know
    // whether to ask anything else.
    int asked = 0;
    std::vector<Request> added;

    bool isReachable() const override { return reachable; }
    Authorization authorization() const override {
        // The interface makes this method const; the cast is valid because the test creates the
        // object itself as non-const.
        const_cast<FakeCenter*>(this)->asked++;
        return state;
    }
    // Reports a failure and still changes the state, so a test can tell whether the caller used
    // the answer or read the state again.
    RequestAnswer requestAuthorization() override {
        ++asked;
        state = afterRequest;
        return RequestAnswer::failed;
    }
    void add(const Request& request) override {
        ++asked;
        if (request.identifier == "refused") throw OrvelError("Notifications are off.");
        added.push_back(request);
    }
};

TEST(UserNotificationDeliveryTest, AuthorizationFollowsTheServicesState) {
    using A = NotificationCenter::Authorization;
    const auto denied = CapabilityAvailability::denied({PermissionDenial::Capability::notifications, true});
    auto center = std::make_shared<FakeCenter>();
    UserNotificationDelivery delivery(center);
    // A state the center cannot name counts as denied, not as a permission still to be asked for.
    for (const auto& [state, expected] : std::vector<std::pair<A, CapabilityAvailability>>{
             {A::notDetermined, CapabilityAvailability::needsPermission(PermissionDenial::Capability::notifications)},
             {A::denied, denied},
             {A::authorized, CapabilityAvailability::available()},
             {A::provisional, CapabilityAvailability::available()},
             {A::ephemeral, CapabilityAvailability::available()},
             {A::unknown, denied},
         }) {
        center->state = state;
        EXPECT_EQ(delivery.authorization(), expected) << static_cast<int>(state);
    }

    // A failed request is no error: the state read afterwards is the answer.
    center->state = A::notDetermined;
    EXPECT_EQ(delivery.requestAuthorization(), denied);

    // The service's refusal reaches the caller unchanged.
    EXPECT_THROW(delivery.deliver(notice("refused")), OrvelError);

    // The earlier steps raised the counter, so it is reset before the unreachable case is
    // measured.
    center->reachable = false;
    center->asked = 0;
    delivery.authorization();
    delivery.requestAuthorization();
    EXPECT_THROW(delivery.deliver(notice("item.1")), UserNotificationDelivery::Failure);
    EXPECT_EQ(center->asked, 0);  // nothing asked of an unreachable service
}

}  // namespace
}  // namespace orvel
