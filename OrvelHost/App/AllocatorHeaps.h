#pragma once

namespace orvel {

// Caps how many heaps the C library's allocator keeps for the app's
// threads, once, before the app's own threads start (OrvelApp's making).
// Why, and what was measured: ARCHITECTURE.md, "A section's screen is built
// afresh"; PERFORMANCE.md, "Fewer heaps for the workers".
void limitAllocatorHeaps();

// The cap set: a few heaps for all the workers beside the screen thread's.
inline constexpr int allocatorHeapsCap = 4;

}  // namespace orvel
