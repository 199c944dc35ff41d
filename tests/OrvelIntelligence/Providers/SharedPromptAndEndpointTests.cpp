/*
 * Pins the text sent to a model and the rules for the address it goes to. The prompt tests build a
 * request or a bundle from the samples, render it and compare strings, so a changed space or line
 * break can fail them. The endpoint tests go through ModelEndpoint::make, which throws an
 * EndpointRejection or yields an endpoint whose host, residency, sensitivity ceiling and URL
 * follow from the address. The last test saves endpoints, edits the stored JSON and reads it back.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Support/Json.h"
#include "OrvelIntelligence/Providers/ModelEndpointStore.h"
#include "OrvelIntelligence/Providers/SharedPrompt.h"
#include "Support/ContextSamples.h"
#include "Support/InMemorySettingsStore.h"

namespace orvel {
namespace {

using testing::sampleBundle;
using testing::sampleItem;
using testing::sampleRequest;

// A request with no items still gets a context bundle. Leaving out the contract gives a default
// OutputContract, which adds no format line to the message.
ModelRequest requestWith(std::vector<ContextItem> items, std::string instruction, OutputContract output = {}) {
    ModelRequest r;
    r.context = sampleBundle(std::move(items));
    r.instruction = std::move(instruction);
    r.expectedOutput = std::move(output);
    return r;
}

TEST(SharedPrompt, UserMessagePieces) {
    EXPECT_EQ(userPrompt(requestWith({}, "Plan my day.")), "Plan my day.");
    EXPECT_EQ(userPrompt(requestWith({}, "List them.", OutputContract::json("[string]"))),
              "List them.\n\nRespond with JSON matching: [string]");
    // With an empty instruction the message is the heading, the rendered context and the blank
    // line that would have come before the instruction. That trailing separator stays, as nothing
    // trims the result.
    auto withContext = requestWith({sampleItem("a", "Board meeting at 10")}, "");
    const std::string rendered = withContext.context.renderedForModel();
    ASSERT_FALSE(rendered.empty());
    EXPECT_EQ(userPrompt(withContext), "Context Orvel selected for this task:\n\n" + rendered + "\n\n");
}

TEST(SharedPrompt, AuthorityLineAndTheOnDeviceForm) {
    struct Case {
        AuthorityTier tier;
        const char* line;
    };
    for (auto c : {Case{AuthorityTier::observe, "A0 — Observe"}, Case{AuthorityTier::prepare, "A1 — Prepare"},
                   Case{AuthorityTier::confirmToAct, "A2 — Confirm to Act"},
                   Case{AuthorityTier::delegatedAutonomy, "A3 — Delegated Autonomy"},
                   Case{AuthorityTier::prohibited, "AX — Prohibited / Special Control"}}) {
        auto request = sampleRequest();
        request.authorityTier = c.tier;
        auto context = sampleBundle({}, request);
        const std::string full = systemPrompt(context);
        EXPECT_NE(full.find(std::string("\n\nAuthority for this task: ") + c.line +
                            ". You may recommend. You may not act.\n\n"),
                  std::string::npos);
        std::string onDevice = onDeviceSystemPrompt(context);
        EXPECT_EQ(onDevice.find("Keep responses focused and brief."), std::string::npos);
        // The leading space belongs to the sentence. Erasing both from the full prompt must give
        // the on-device prompt exactly, so the two forms may differ here and nowhere else.
        const std::string brief = " Keep responses focused and brief.";
        std::string restored = full;
        restored.erase(restored.find(brief), brief.size());
        EXPECT_EQ(restored, onDevice);
    }
    auto context = sampleBundle({});
    const std::string full = systemPrompt(context);
    EXPECT_EQ(full.rfind("You are Orvel, a personal executive operating system acting as Chief of Staff.\n\n", 0), 0u);
    EXPECT_EQ(full.substr(full.size() - 10), "inside it.");
}

TEST(ModelEndpoint, ValidationInOrder) {
    const Uuid id = *Uuid::parse("0A1B2C3D-0000-4000-8000-00000000000F");
    struct Case {
        std::string model, url;
        std::optional<EndpointRejection> rejection;
    };
    const Case cases[] = {
        {"  ", "::bad", EndpointRejection::missingModelName()},
        {"m", "no scheme here", EndpointRejection::unusableAddress("no scheme here")},
        {"m", "ftp://host/", EndpointRejection::unsupportedScheme("ftp")},
        {"m", "FTP://host/", EndpointRejection::unsupportedScheme("ftp")},
        {"m", "http:nohost", EndpointRejection::unusableAddress("http:nohost")},
        {"m", "https://", EndpointRejection::unusableAddress("https://")},
        {"m", "http://127.0.0.2:8080", EndpointRejection::plaintextEgress("127.0.0.2")},
        {"m", "http://192.168.1.5/v1", EndpointRejection::plaintextEgress("192.168.1.5")},
        {"m", "https://user:pw@host.example/", EndpointRejection::credentialsInAddress()},
        // Text that is not an address at all never becomes an endpoint's name.
        {"m", "http://local host:8080", EndpointRejection::unusableAddress("http://local host:8080")},
        {"m", "https://models.example.com/v1\nX-Injected: 1",
         EndpointRejection::unusableAddress("https://models.example.com/v1\nX-Injected: 1")},
        {"m", "http://localhost:80a", EndpointRejection::unusableAddress("http://localhost:80a")},
        {"m", "http://localhost:99999", EndpointRejection::unusableAddress("http://localhost:99999")},
        {"m", "https://models.example.com\t/", EndpointRejection::unusableAddress("https://models.example.com\t/")},
        {"m", "https://bad<host>/", EndpointRejection::unusableAddress("https://bad<host>/")},
        {"m", "http://[::1]x/", EndpointRejection::unusableAddress("http://[::1]x/")},
        {"m", "http://localhost:/v1", std::nullopt},
        {"m", "https://models.example.com:8443/v1", std::nullopt},
        {"m", "HTTP://LOCALHOST.:11434", std::nullopt},
        {"m", "http://[::1]:8080/", std::nullopt},
        {"m", "http://[0:0:0:0:0:0:0:1]/", std::nullopt},
        {"m", "Https://models.example.com", std::nullopt},
    };
    for (const auto& c : cases) {
        if (c.rejection) {
            try {
                ModelEndpoint::make(id, c.model, c.url);
                ADD_FAILURE() << c.url << " was accepted";
            } catch (const EndpointRejection& e) {
                EXPECT_EQ(e, *c.rejection) << c.url;
            }
        } else {
            EXPECT_NO_THROW(ModelEndpoint::make(id, c.model, c.url)) << c.url;
        }
    }
    EXPECT_EQ(EndpointRejection::plaintextEgress("10.0.0.2").summary().substr(0, 28), "10.0.0.2 is not this machine");
    EXPECT_EQ(EndpointRejection::missingModelName().summary(),
              "An endpoint needs the model's name — what you would type after `ollama run`.");
}

TEST(ModelEndpoint, DerivedValues) {
    const Uuid id = *Uuid::parse("0a1b2c3d-0000-4000-8000-00000000000f");
    // A window of 0 is raised to 1024, while the 1025 given further down is kept. The spaces and
    // line break around the name are trimmed.
    auto local = ModelEndpoint::make(id, "  llama3 \n", "http://[::1]:8080/", 0);
    EXPECT_EQ(local.model(), "llama3");
    EXPECT_EQ(local.contextWindowTokens(), 1024);
    EXPECT_TRUE(local.isOnThisMachine());
    EXPECT_EQ(local.host(), "[::1]");
    EXPECT_EQ(local.dataResidency(), DataResidency::onDevice());
    EXPECT_EQ(local.sensitivityCeiling(), Sensitivity::restricted);
    EXPECT_EQ(local.displayName(), "llama3 · on this computer");
    // The id was parsed from lower case but is written in upper case, so the provider id does not
    // depend on how the UUID was typed.
    EXPECT_EQ(local.providerID().rawValue, "openai.compatible.0A1B2C3D-0000-4000-8000-00000000000F");
    EXPECT_EQ(local.completionsURL(), "http://[::1]:8080/v1/chat/completions");

    // The path is extended and the query stays behind it: /openai?tenant=a becomes
    // /openai/v1/chat/completions?tenant=a. This host also makes the endpoint cloud, with a
    // ceiling of confidential where the local one has restricted.
    auto remote = ModelEndpoint::make(id, "big", "https://models.example.com/openai?tenant=a", 1025);
    EXPECT_EQ(remote.contextWindowTokens(), 1025);
    EXPECT_EQ(remote.dataResidency(), DataResidency::cloud("models.example.com"));
    EXPECT_EQ(remote.sensitivityCeiling(), Sensitivity::confidential);
    EXPECT_EQ(remote.displayName(), "big · models.example.com");
    EXPECT_EQ(remote.completionsURL(), "https://models.example.com/openai/v1/chat/completions?tenant=a");

    struct Path {
        const char *base, *completions;
    };
    // The path is completed, not blindly appended to. A base ending in v1 gains chat/completions,
    // one already ending in chat/completions gains nothing, and a trailing slash makes no
    // difference.
    for (auto p : {Path{"https://h", "https://h/v1/chat/completions"}, Path{"https://h/", "https://h/v1/chat/completions"},
                   Path{"https://h/v1/", "https://h/v1/chat/completions"},
                   Path{"https://h/api/chat/completions/", "https://h/api/chat/completions"}})
        EXPECT_EQ(ModelEndpoint::make(id, "m", p.base).completionsURL(), p.completions);
}

TEST(ModelEndpointStore, KeepsWhatStillReads) {
    auto settings = std::make_shared<testing::InMemorySettingsStore>();
    ModelEndpointStore store(settings);
    EXPECT_TRUE(store.endpoints().empty());
    const auto a = ModelEndpoint::make(Uuid::random(), "a", "http://localhost:1234");
    const auto b = ModelEndpoint::make(Uuid::random(), "b", "https://b.example");
    store.save({a, b});
    EXPECT_EQ(store.endpoints(), (std::vector<ModelEndpoint>{a, b}));

    Json list = parseJson(*settings->data(ModelEndpointStore::key));
    list[0]["model"] = "   ";
    list[1].erase("contextWindowTokens");
    settings->setData(ModelEndpointStore::key, dumpJson(list));
    // A blank name drops that entry without losing its neighbour, and a missing window falls back
    // to 8192, so one bad entry does not cost the owner the rest.
    auto loaded = store.endpoints();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].contextWindowTokens(), 8192);
    EXPECT_EQ(loaded[0].providerID(), b.providerID());

    // JSON that parses but is not an array reads as no endpoints, with no exception reaching the
    // caller.
    settings->setData(ModelEndpointStore::key, "{\"not\": \"a list\"}");
    EXPECT_TRUE(store.endpoints().empty());
}

}  // namespace
}  // namespace orvel
