#pragma once

#include <cstddef>

// Asks the kernel to back a large, not yet touched block with huge pages.
// Loading a big table touches tens of megabytes of fresh memory, and taking
// it one small page at a time can cost more than the parsing itself.
// Small blocks and systems without the feature are left as they are.
void AdviseHugePages(void *data, size_t size);
