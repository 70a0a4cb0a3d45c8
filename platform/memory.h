// The library's allocator: zero-filled blocks, released only by FreeBlock.
#pragma once

#include <cstddef>

namespace lv::platform {

void* AllocBlock(std::size_t size);  // nullptr on failure
void FreeBlock(void* block);         // nullptr is accepted

}  // namespace lv::platform
