/*
 * Runs the shared repository contract tests against the in-memory context store.
 */
#include "Support/ContextRepositoryContract.h"
#include "Support/InMemoryContext.h"

namespace orvel::testing {
INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, ContextRepositoryContract, ::testing::Types<InMemoryContext>);
}  // namespace orvel::testing
