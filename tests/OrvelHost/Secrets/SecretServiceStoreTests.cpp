#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "OrvelCore/Net/CurlHttpTransport.h"
#include "OrvelCore/Vocabulary/JournalRepository.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelHost/Program/OrvelProgram.h"
#include "OrvelIntelligence/Models/ModelError.h"
#include "OrvelIntelligence/Providers/AnthropicProvider.h"
#include "OrvelHost/Secrets/SecretServiceStore.h"
#include "OrvelHost/Settings/FileSettingsStore.h"
#include "OrvelHost/Vault/VaultOpener.h"
#include "Support/ContextSamples.h"
#include "Support/FixedClock.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/PrivateSessionBus.h"
#include "Support/SecretStoreContractTests.h"
#include "Support/TemporaryDirectory.h"
#include "TestKeyring.h"

namespace orvel::testing {

using namespace std::chrono_literals;

// The session bus, for the rest of the object's life: a private one that
// starts nothing by itself.
struct SessionBus {
    PrivateSessionBus bus{false};
    SessionBus() { bus.exportToEnvironment(); }
};

// A private session bus with an unlocked keyring on it.
struct KeyringOnPrivateBus : SessionBus {
    TestKeyring keyring{bus.address()};

    std::shared_ptr<SecretServiceStore> make(std::chrono::milliseconds timeout = 20s) {
        return std::make_shared<SecretServiceStore>(SecretServiceStore::Options{timeout});
    }
};

struct KeyringStoreFactory : KeyringOnPrivateBus {
    std::shared_ptr<SecretStore> make() { return KeyringOnPrivateBus::make(); }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Keyring, SecretStoreContract, ::testing::Types<KeyringStoreFactory>);

namespace {

// A plain Secret Service client on the given bus, for looking at the keyring
// as other programs see it.
struct KeyringClient {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    SecretService* service = nullptr;

    KeyringClient() {
        if (!bus) throw std::runtime_error("could not reach the test bus");
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, nullptr);
        if (!service) throw std::runtime_error("could not reach the test keyring");
    }
    ~KeyringClient() {
        g_object_unref(service);
        g_object_unref(bus);
    }
};

// Owns the Secret Service's name on the bus and never answers a call.
class SilentSecretService {
public:
    explicit SilentSecretService(const std::string& address) : connection_(openBusConnection(address)) {
        g_dbus_connection_add_filter(connection_, &SilentSecretService::dropCalls, nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.freedesktop.secrets", 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
        if (!reply) throw std::runtime_error("could not take the Secret Service's name");
        g_variant_unref(reply);
    }
    ~SilentSecretService() {
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
    }
    SilentSecretService(const SilentSecretService&) = delete;
    SilentSecretService& operator=(const SilentSecretService&) = delete;

private:
    static GDBusMessage* dropCalls(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
        if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
            g_object_unref(message);
            return nullptr;
        }
        return message;
    }

    GDBusConnection* connection_ = nullptr;
};

SecretStoreError unavailableError(const std::function<void()>& call) {
    try {
        call();
    } catch (const SecretStoreError& error) {
        return error;
    }
    ADD_FAILURE() << "the call did not fail";
    return SecretStoreError::malformedValue();
}

void expectEveryOperationUnavailable(SecretStore& store, KeyringStatus status) {
    const auto key = SecretKey::slackUserToken();
    const auto expected = SecretStoreError::unavailable(static_cast<std::int32_t>(status));
    for (const auto& call : std::vector<std::function<void()>>{[&] { (void)store.read(key); },
                                                              [&] { store.store("xoxp-1", key); },
                                                              [&] { store.remove(key); }}) {
        const auto error = unavailableError(call);
        EXPECT_EQ(error, expected) << error.what();
        EXPECT_STREQ(error.what(), expected.summary().c_str());
    }
    EXPECT_FALSE(store.contains(key));
}

TEST(SecretServiceStore, WithNoSecretServiceEveryOperationIsUnavailable) {
    {
        SessionBus empty;
        SecretServiceStore onEmptyBus({10s});
        expectEveryOperationUnavailable(onEmptyBus, KeyringStatus::notReachable);
        EXPECT_EQ(std::string(unavailableError([&] { (void)onEmptyBus.read(SecretKey::emailPassword()); }).what()),
                  "The system keyring refused the request (status 1).");
    }
    TemporaryDirectory nowhere;
    const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (nowhere / "no-bus").string()).c_str(), 1);
    SecretServiceStore withoutBus({10s});
    expectEveryOperationUnavailable(withoutBus, KeyringStatus::notReachable);
    if (saved) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved->c_str(), 1);
    else ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST(SecretServiceStore, AKeyringThatNeverAnswersTimesOut) {
    SessionBus session;
    SilentSecretService silent(session.bus.address());
    SecretServiceStore store({300ms});
    const auto started = std::chrono::steady_clock::now();
    expectEveryOperationUnavailable(store, KeyringStatus::timedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST(SecretServiceStore, AKeyringThatGoesAwayIsUnavailableAndOneThatComesBackIsUsedAgain) {
    SessionBus session;
    auto keyring = std::make_unique<TestKeyring>(session.bus.address());
    SecretServiceStore store({10s});
    store.store("first", SecretKey::anthropicAPIKey());

    keyring->stop();
    expectEveryOperationUnavailable(store, KeyringStatus::notReachable);

    keyring = std::make_unique<TestKeyring>(session.bus.address());
    store.store("second", SecretKey::anthropicAPIKey());
    EXPECT_EQ(store.read(SecretKey::anthropicAPIKey()), "second");
}

TEST(SecretServiceStore, ALockedKeyringThatStaysLockedIsUnavailable) {
    KeyringOnPrivateBus keyring;
    auto store = keyring.make(5s);
    store->store("sk-kept", SecretKey::anthropicAPIKey());
    keyring.keyring.lock();

    // The unlock the store asks for cannot be granted: there is no one to
    // ask on this bus.
    const auto started = std::chrono::steady_clock::now();
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { (void)store->read(SecretKey::anthropicAPIKey()); },
             [&] { store->store("sk-new", SecretKey::anthropicAPIKey()); },
             [&] { store->remove(SecretKey::anthropicAPIKey()); }}) {
        const auto error = unavailableError(call);
        EXPECT_EQ(error, SecretStoreError::unavailable(static_cast<std::int32_t>(KeyringStatus::locked))) << error.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    // Still there, and known to be there without unlocking.
    EXPECT_TRUE(store->contains(SecretKey::anthropicAPIKey()));
}

TEST(SecretServiceStore, KeepsEachKeyAsAnOrvelItemNamedAfterIt) {
    KeyringOnPrivateBus keyring;
    auto store = keyring.make();
    const auto key = SecretKey::openAICompatibleAPIKey(*Uuid::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    store->store("sk-endpoint", key);

    // Another program's item with the same account name is not ours.
    KeyringClient client;
    SecretSchema other{};
    other.name = "org.example.Other";
    other.attributes[0] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    const auto otherAccount = SecretKey::emailPassword().rawValue;
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(otherAccount.c_str()));
    SecretValue* value = secret_value_new("not-ours", -1, "text/plain");
    ASSERT_TRUE(secret_service_store_sync(client.service, &other, attributes, SECRET_COLLECTION_DEFAULT, "other", value,
                                          nullptr, nullptr));
    secret_value_unref(value);
    EXPECT_EQ(store->read(SecretKey::emailPassword()), std::nullopt);
    EXPECT_FALSE(store->contains(SecretKey::emailPassword()));

    // What the keyring's own tool shows for ours.
    g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(key.rawValue.c_str()));
    GList* items = secret_service_search_sync(client.service, nullptr, attributes, SECRET_SEARCH_ALL, nullptr, nullptr);
    ASSERT_EQ(g_list_length(items), 1u);
    auto* item = static_cast<SecretItem*>(items->data);
    gchar* label = secret_item_get_label(item);
    EXPECT_STREQ(label, ("Orvel: " + key.rawValue).c_str());
    gchar* schema = secret_item_get_schema_name(item);
    EXPECT_STREQ(schema, SecretServiceStore::schemaName);
    g_free(label);
    g_free(schema);
    g_list_free_full(items, g_object_unref);
    g_hash_table_unref(attributes);
}

TEST(SecretServiceStore, ReadsBackAnyTextAndRefusesAValueThatIsNotText) {
    KeyringOnPrivateBus keyring;
    auto store = keyring.make();
    const std::string text = std::string("line one\nline two\0after a NUL ✓", 33);
    store->store(text, SecretKey::emailPassword());
    EXPECT_EQ(store->read(SecretKey::emailPassword()), text);
    store->store("", SecretKey::slackUserToken());
    EXPECT_EQ(store->read(SecretKey::slackUserToken()), "");

    store->store("\xff\xfe not text", SecretKey::elevenLabsAPIKey());
    EXPECT_EQ(unavailableError([&] { (void)store->read(SecretKey::elevenLabsAPIKey()); }),
              SecretStoreError::malformedValue());
}

// The key goes to the provider it belongs to and nowhere else: never in the
// clear anywhere Orvel or the keyring writes, nor in what an error says.
TEST(SecretServiceStore, AKeyNeverReachesTheVaultTheSettingsTheLogsOrTheKeyringFiles) {
    const std::string secret = "sk-ant-never-in-the-clear-7f3a";
    TemporaryDirectory root;
    FixedClock clock;
    std::string capturedErrors;
    {
        KeyringOnPrivateBus keyring;
        const auto logFile = root / "stderr.log";
        const int savedErrors = ::dup(STDERR_FILENO);
        const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(log, STDERR_FILENO);

        auto store = keyring.make();
        store->store(secret, SecretKey::anthropicAPIKey());
        ASSERT_EQ(store->read(SecretKey::anthropicAPIKey()), secret);

        const VaultLocation location(root / "vault");
        // The provider reads the key from the keyring for its call; the
        // refusal it gets back is journaled as a failure.
        LoopbackHttpServer provider;
        provider.enqueue(ScriptedReply::canned(
            401, {{"Content-Type", "application/json"}},
            R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})"));
        const AnthropicProvider anthropic(ClaudeModel::sonnet5, store, std::make_shared<CurlHttpTransport>(),
                                          provider.url("/v1/messages"));
        ModelRequest request;
        request.context = sampleBundle({sampleItem("i1", "Board meeting at 10")});
        request.instruction = "What is next?";
        try {
            (void)anthropic.complete(request, {});
            ADD_FAILURE() << "the provider took a refused key";
        } catch (const ModelError& error) {
            capturedErrors += error.summary() + error.underlying() + error.recoveryText();
            const auto vault = openVault(location, clock);
            OrvelFailure failure{.kind = FailureKind::model, .summary = error.summary(), .detail = error.underlying(),
                                 .occurredAt = clock.now()};
            vault.store->journal()->append(OrvelEvent::failed(failure));
        }
        ASSERT_EQ(provider.requests().size(), 1u);
        EXPECT_EQ(provider.requests()[0].header("x-api-key"), secret);
        EXPECT_EQ(provider.requests()[0].body.find(secret), std::string::npos);

        std::ostringstream out, err;
        const auto environment = [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
        EXPECT_EQ(runOrvel({"--vault", location.directory.string()}, out, err, environment, clock), 0);
        FileSettingsStore settings(root / "config" / "orvel" / "settings.json");
        settings.setBoolean("orvel.providers.anthropic.enabled", true);

        // A save that fails is journaled as the settings screen would: the
        // owner's entry is never kept as the failure's preserved input.
        keyring.keyring.stop();
        try {
            store->store(secret, SecretKey::anthropicAPIKey());
            ADD_FAILURE() << "the store worked without a keyring";
        } catch (const SecretStoreError& error) {
            const auto vault = openVault(location, clock);
            OrvelFailure failure{.kind = FailureKind::localService, .summary = error.summary(), .occurredAt = clock.now()};
            vault.store->journal()->append(OrvelEvent::failed(failure));
        }
        ::fflush(stderr);
        ::dup2(savedErrors, STDERR_FILENO);
        ::close(savedErrors);
        ::close(log);
        capturedErrors += out.str() + err.str();
        // Everything the keyring daemon wrote, its log included, stays for the search.
        std::filesystem::copy(keyring.keyring.folder(), root / "keyring", std::filesystem::copy_options::recursive);
    }

    EXPECT_EQ(capturedErrors.find(secret), std::string::npos);
    std::size_t searched = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find(secret), std::string::npos) << entry.path();
        ++searched;
    }
    EXPECT_TRUE(std::filesystem::exists(root / "keyring" / "data" / "keyrings" / "login.keyring"));
    EXPECT_GE(searched, 4u);  // the Vault's store and manifest, the settings, the keyring, the logs
}

}  // namespace
}  // namespace orvel::testing
