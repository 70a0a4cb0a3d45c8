// SPDX-License-Identifier: MIT
// Whether another launch could take the viewer's start lock now.
#pragma once

namespace lv::test {

// Asked from a thread of its own: a named mutex is recursive within the thread that
// holds it, so the calling thread's own hold must not count as free.
bool StartLockIsFree();

}  // namespace lv::test
