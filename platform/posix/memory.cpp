#include "platform/memory.h"

#include <cstdlib>

namespace lv::platform {

void* AllocBlock(std::size_t size) { return std::calloc(size == 0 ? 1 : size, 1); }

void FreeBlock(void* block) { std::free(block); }

}  // namespace lv::platform
