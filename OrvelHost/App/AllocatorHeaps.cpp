#include "OrvelHost/App/AllocatorHeaps.h"

#include <malloc.h>

namespace orvel {

// glibc gives each thread that allocates while the others' heaps are busy a
// heap of its own, up to eight per core (64 here). The app's workers, the
// six threads of each search read and the threads a search starts per kind
// of record each decode and free hundreds of megabytes over a big Vault, and
// each of their heaps keeps what was freed in it until `malloc_trim`, which
// the app runs only once the window has been left alone (IdleMemoryTrim):
// spread over twenty heaps, that was 200 to 400 MB more while the owner
// moved between sections. With a few heaps the freed memory is found again
// by the next read, whichever thread makes it. Threads then share heaps,
// the screen thread's too, but a heap's lock is held only inside one
// allocation or free (small ones do not take it: the thread's own cache),
// unlike a trim, which holds each lock while it walks the whole heap.
//
// The allocator's size thresholds are left to glibc's own rule: fixed ones
// (M_MMAP_THRESHOLD, M_TRIM_THRESHOLD) hand memory back sooner but make
// every large block freed and made again come from fresh pages, and a
// search in a 10 MB note became three to four times slower.
//
// Under AddressSanitizer the call is the sanitizer's and does nothing.
void limitAllocatorHeaps() {
    static const bool once = [] {
        mallopt(M_ARENA_MAX, allocatorHeapsCap);
        return true;
    }();
    (void)once;
}

}  // namespace orvel
