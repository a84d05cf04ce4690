// SPDX-License-Identifier: Apache-2.0
// 16-bit words as every stored layout of the runtime keeps them (form
// headers, number formats, library directories, the variable space, window
// save files): low byte first.
#pragma once

#include <cstdint>

namespace wrench::runtime {

constexpr std::uint16_t ReadWord(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

constexpr void WriteWord(std::uint8_t* bytes, std::uint16_t value) {
    bytes[0] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace wrench::runtime
