/*
 * Keeps secrets in the desktop's keyring through libsecret's blocking calls. read, store, remove
 * and contains each hand a lambda to call(), which takes the mutex, makes the store's own
 * GMainContext current, starts the timeout and connects if need be before running it. The
 * connection is kept between calls and dropped when one ends as unavailable, so that the next call
 * starts afresh. GLib's errors leave as SecretStoreError by way of failWith, except from contains,
 * which answers false.
 */
#include "OrvelHost/Secrets/SecretServiceStore.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <condition_variable>
#include <stop_token>
#include <thread>
#include <vector>

namespace orvel {

namespace {

// The deleters here need no null check: unique_ptr calls them only for a pointer that is not null.
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using Object = std::unique_ptr<T, ObjectUnref>;

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

struct TableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, TableUnref>;

struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using Value = std::unique_ptr<SecretValue, ValueUnref>;

// A null GList is GLib's empty list, so Items holding null means that nothing was found. Freeing
// the list also drops the reference held on each item.
struct ItemsFree {
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using Items = std::unique_ptr<GList, ItemsFree>;

struct MainContextUnref {
    void operator()(GMainContext* context) const { g_main_context_unref(context); }
};

// Built once and kept for the life of the process, since callers pass its address on. The
// attributes left zeroed mark the end of the list for libsecret.
const SecretSchema* orvelSchema() {
    static const SecretSchema schema = [] {
        SecretSchema made{};
        made.name = SecretServiceStore::schemaName;
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = {SecretServiceStore::accountAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &schema;
}

// The table owns copies of both strings: g_strdup makes them, and the two g_free given at creation
// release them with the table.
Attributes attributesFor(const SecretKey& key) {
    Attributes attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    g_hash_table_insert(attributes.get(), g_strdup(SecretServiceStore::accountAttribute),
                        g_strdup(key.rawValue.c_str()));
    return attributes;
}

// `error` must not be null; failWith checks before calling. Cancellation is read as a timeout
// because Deadline's timer is what cancels the call. `otherwise` is the caller's reading of an
// error that none of the cases match.
KeyringStatus statusOf(const GError* error, KeyringStatus otherwise) {
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return KeyringStatus::timedOut;
    if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) return KeyringStatus::locked;
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
            case G_DBUS_ERROR_SERVICE_UNKNOWN:
            case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
            case G_DBUS_ERROR_NO_SERVER:
            case G_DBUS_ERROR_DISCONNECTED:
            case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
            case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
            case G_DBUS_ERROR_UNKNOWN_OBJECT:
                return KeyringStatus::notReachable;
            default:
                break;
        }
    }
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED) || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND))
        return KeyringStatus::notReachable;
    return otherwise;
}

SecretStoreError unavailable(KeyringStatus status) {
    return SecretStoreError::unavailable(static_cast<std::int32_t>(status));
}

// The keyring's message is left out: only the contract's sentence leaves the
// store.
[[noreturn]] void failWith(GError* error, KeyringStatus otherwise = KeyringStatus::refused) {
    // Owned before the throw, so the GError is freed as the stack unwinds. A null error gives the
    // fallback status.
    const Error owned(error);
    throw unavailable(error ? statusOf(error, otherwise) : otherwise);
}

// UTF-8 throughout; a NUL is a character like any other.
bool isText(const std::string& bytes) {
    const char* start = bytes.data();
    const char* const stop = bytes.data() + bytes.size();
    while (start < stop) {
        const char* end = nullptr;
        // Given a length, g_utf8_validate fails at a NUL and leaves `end` on it, so the text is
        // checked piece by piece: for `a`, NUL, `b` the first round stops at index 1 and the
        // second accepts `b`.
        if (g_utf8_validate(start, stop - start, &end)) return true;
        if (end == stop || *end != '\0') return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

// Cancels the call's GCancellable once the timeout passes, unless the call
// ended first.
class SecretServiceStore::Deadline {
public:
    explicit Deadline(std::chrono::milliseconds timeout)
        : cancellable_(g_cancellable_new()),
          timer_([cancellable = cancellable_.get(), timeout](std::stop_token stop) {
              std::mutex mutex;
              std::condition_variable_any wake;
              std::unique_lock lock(mutex);
              // The predicate never holds, so a spurious wakeup goes back to waiting. The wait
              // ends at the timeout or at the stop request that jthread's destructor makes, so a
              // quick call does not sit out the full timeout.
              wake.wait_for(lock, stop, timeout, [] { return false; });
              if (!stop.stop_requested()) g_cancellable_cancel(cancellable);
          }) {}

    GCancellable* cancellable() const { return cancellable_.get(); }

private:
    // Must stay declared before the timer: members are destroyed in reverse order, so the thread
    // is joined while the cancellable it points to still exists.
    Object<GCancellable> cancellable_;
    std::jthread timer_;
};

// The bus is held beside the service so that connection() can ask whether it has closed since the
// last call.
struct SecretServiceStore::Connection {
    Object<GDBusConnection> bus;
    Object<SecretService> service;
};

struct SecretServiceStore::Context {
    std::unique_ptr<GMainContext, MainContextUnref> context{g_main_context_new()};
};

namespace {

// Makes the store's main context current on this thread for one call, and
// runs what the call left queued on it (signals for the proxies) on leaving.
class CurrentContext {
public:
    explicit CurrentContext(GMainContext* context) : context_(context) { g_main_context_push_thread_default(context_); }
    ~CurrentContext() {
        // FALSE keeps each iteration from blocking; the loop ends once nothing more is ready.
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_main_context_pop_thread_default(context_);
    }
    // A copy would pop the context a second time.
    CurrentContext(const CurrentContext&) = delete;
    CurrentContext& operator=(const CurrentContext&) = delete;

private:
    GMainContext* context_;
};

}  // namespace

SecretServiceStore::SecretServiceStore() : SecretServiceStore(Options{}) {}

SecretServiceStore::SecretServiceStore(Options options)
    : options_(std::move(options)), context_(std::make_unique<Context>()) {}

SecretServiceStore::~SecretServiceStore() {
    // The context is made current while the proxies are released, and whatever that leaves queued
    // is run before the context itself is destroyed.
    const CurrentContext current(context_->context.get());
    connection_.reset();
}

// Expects mutex_ held and the store's context current, as call() arranges. connection_ is set only
// when both bus and service are there, so a failure half way leaves it empty and the next call
// tries again.
SecretServiceStore::Connection& SecretServiceStore::connection(Deadline& deadline) {
    if (connection_ && !g_dbus_connection_is_closed(connection_->bus.get())) return *connection_;
    connection_.reset();

    auto made = std::make_unique<Connection>();
    GError* error = nullptr;
    made->bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, deadline.cancellable(), &error));
    if (!made->bus) failWith(error, KeyringStatus::notReachable);
    // The shared connection ends the process when the bus goes away unless
    // told otherwise; a keyring that goes away must only make calls fail.
    g_dbus_connection_set_exit_on_close(made->bus.get(), FALSE);
    // The shared connection handed out may be one that has already closed.
    if (g_dbus_connection_is_closed(made->bus.get())) throw unavailable(KeyringStatus::notReachable);
    made->service.reset(secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION,
                                                 deadline.cancellable(), &error));
    if (!made->service) failWith(error, KeyringStatus::notReachable);
    connection_ = std::move(made);
    return *connection_;
}

// The return type is deduced, so this definition has to stay above the methods that use it.
template <class Operation>
auto SecretServiceStore::call(Operation&& operation) {
    std::lock_guard lock(mutex_);
    const CurrentContext current(context_->context.get());
    // One timeout covers connecting and the operation together. On leaving, the timer is joined
    // first, then the context is drained and popped, and the mutex is released last.
    Deadline deadline(options_.timeout);
    try {
        auto& service = *connection(deadline).service;
        return operation(&service, deadline.cancellable());
    } catch (const SecretStoreError& error) {
        // A locked keyring or a timeout also counts as unavailable and costs the connection. A
        // malformed value does not, since the keyring did answer.
        if (error.kind() == SecretStoreError::Case::unavailable) connection_.reset();
        throw;
    }
}

std::optional<std::string> SecretServiceStore::read(const SecretKey& key) {
    return call([&](SecretService* service, GCancellable* cancellable) -> std::optional<std::string> {
        GError* error = nullptr;
        const auto attributes = attributesFor(key);
        const Items items(secret_service_search_sync(
            service, orvelSchema(), attributes.get(),
            static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
            cancellable, &error));
        // An empty result is a null list too, so the error and not the list tells a failed search.
        if (error) failWith(error);
        bool locked = false;
        bool unreadable = false;
        // The first item whose secret can be had decides. Locked and unreadable ones are passed
        // over and matter only when no item gives a value: one locked and one holding `abc` gives
        // `abc`.
        for (GList* entry = items.get(); entry; entry = entry->next) {
            auto* item = static_cast<SecretItem*>(entry->data);
            if (secret_item_get_locked(item)) {
                locked = true;
                continue;
            }
            const Value value(secret_item_get_secret(item));
            if (!value) {
                unreadable = true;
                continue;
            }
            gsize length = 0;
            const gchar* bytes = secret_value_get(value.get(), &length);
            // Built from the length, so a NUL inside the secret does not cut it short.
            std::string text(bytes, length);
            if (!isText(text)) throw SecretStoreError::malformedValue();
            return text;
        }
        // A secret that is there but could not be had is not "nothing stored".
        if (locked) throw unavailable(KeyringStatus::locked);
        if (unreadable) throw unavailable(KeyringStatus::refused);
        return std::nullopt;
    });
}

void SecretServiceStore::store(const std::string& value, const SecretKey& key) {
    call([&](SecretService* service, GCancellable* cancellable) {
        GError* error = nullptr;
        const auto attributes = attributesFor(key);
        const Value secret(secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain"));
        const auto label = "Orvel: " + key.rawValue;
        // libsecret updates an item in that collection whose attributes match, so storing under
        // the same key again replaces the value.
        if (!secret_service_store_sync(service, orvelSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                       label.c_str(), secret.get(), cancellable, &error)) {
            failWith(error);
        }
    });
}

void SecretServiceStore::remove(const SecretKey& key) {
    call([&](SecretService* service, GCancellable* cancellable) {
        GError* error = nullptr;
        const auto attributes = attributesFor(key);
        const Items items(secret_service_search_sync(service, orvelSchema(), attributes.get(),
                                                     static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK),
                                                     cancellable, &error));
        if (error) failWith(error);
        // A locked item cannot be deleted; report it rather than leave it behind.
        for (GList* entry = items.get(); entry; entry = entry->next) {
            if (secret_item_get_locked(static_cast<SecretItem*>(entry->data))) throw unavailable(KeyringStatus::locked);
        }
        // Deleting starts only after every item was seen unlocked, so one locked among three
        // leaves all three in place. A deletion that fails part way does not bring back those
        // already deleted.
        for (GList* entry = items.get(); entry; entry = entry->next) {
            if (!secret_item_delete_sync(static_cast<SecretItem*>(entry->data), cancellable, &error)) failWith(error);
        }
    });
}

// Asks for neither unlocking nor the secrets, so a locked item counts as present. A failure also
// gives false, so false does not prove that nothing is stored; read() tells the two apart by
// throwing.
bool SecretServiceStore::contains(const SecretKey& key) {
    try {
        return call([&](SecretService* service, GCancellable* cancellable) {
            GError* error = nullptr;
            const auto attributes = attributesFor(key);
            const Items items(
                secret_service_search_sync(service, orvelSchema(), attributes.get(), SECRET_SEARCH_ALL, cancellable, &error));
            if (error) failWith(error);
            return items != nullptr;
        });
    } catch (const SecretStoreError&) {
        return false;
    }
}

}  // namespace orvel
