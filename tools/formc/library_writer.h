// SPDX-License-Identifier: Apache-2.0
// formc lib: form files packed into a form library, each member checked the
// way the runtime will read it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wrench::formc {

struct LibraryMember {
    std::string path;  // the form file, for messages; its base name is the member name
    std::vector<std::uint8_t> bytes;
};

// Why the file name of path (its last part) is no 8.3 name: 1 to 8
// characters, a dot, at most 3 more, no blank or comma (a command's file
// name ends there). Empty when it is one.
std::string NotEightDotThree(std::string_view path);

// The library's bytes; a member the runtime would refuse or misread, a name
// that cannot be a member's, or too many members throw std::runtime_error
// with a message that names the file.
std::vector<std::uint8_t> BuildLibrary(const std::vector<LibraryMember>& members);

}  // namespace wrench::formc
