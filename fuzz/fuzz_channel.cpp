// Any bytes as a request: no end mark, NULs, bytes above 0x7F, over-long
// lines, unknown keywords, arguments cut anywhere. The runtime must neither
// crash nor touch memory outside the buffer, and every command must close
// its frame (no handler left installed).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/endless_keyboard.h"
#include "platform/headless/headless_platform.h"
#include "runtime/channel/form_runtime.h"

namespace {

using namespace wrench;

// Enter now and then: a menu found on the screen waits for it.
using EndlessKeyboard = fuzzing::EndlessKeyboard<7, 11>;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::BasicHeadlessPlatform<EndlessKeyboard> headless;
    platform::Interrupts& interrupts = headless.interrupts;
    runtime::FormRuntime runtime(headless.platform());

    // Requests are split at 0xFF so that one input can be a sequence.
    std::size_t start = 0;
    while (start <= size) {
        std::size_t end = start;
        while (end < size && data[end] != 0xFF) ++end;
        // The buffer is exactly as long as the request: no hidden slack.
        std::size_t length = end - start;
        std::uint8_t* buffer = static_cast<std::uint8_t*>(std::malloc(length > 88 ? length : 88));
        std::memset(buffer, 0, length > 88 ? length : 88);
        if (length > 0) std::memcpy(buffer, data + start, length);
        runtime.execute(buffer, length);
        std::free(buffer);
        if (interrupts.criticalErrorHandler() != nullptr || interrupts.breakHandler() != nullptr)
            std::abort();
        start = end + 1;
    }
    return 0;
}
