// SPDX-License-Identifier: Apache-2.0
// What formc shows people: a form drawn as "USE" draws it, and a dump of a
// form or a library with every header field, run and entry decoded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wrench::formc {

// The 25 screen lines after "USE" of the form on a blank screen, as a
// headless --screen-out writes them; with colour, ANSI colours as well.
// A form the runtime refuses throws FormError.
std::string ShowForm(const std::vector<std::uint8_t>& bytes, bool colour);

// Every byte that is read lies within bytes, however short the file is.
std::string DumpForm(const std::vector<std::uint8_t>& bytes, std::string_view name);
// Why "USE" would refuse the form (INCORRECT FILE TYPE), or nullptr when it
// takes it.
const char* FormRefusal(const std::vector<std::uint8_t>& bytes);
std::string DumpLibrary(const std::vector<std::uint8_t>& bytes, std::string_view name);

// The bytes of the member as the runtime reads them (from its offset to the
// end of the library); false when the library has no such member.
bool FindLibraryMember(const std::vector<std::uint8_t>& library, std::string_view member,
                       std::vector<std::uint8_t>& out);

}  // namespace wrench::formc
