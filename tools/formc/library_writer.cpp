// SPDX-License-Identifier: Apache-2.0
#include "tools/formc/library_writer.h"

#include <stdexcept>

#include "platform/ascii_case.h"
#include "runtime/screen/form_format.h"

namespace wrench::formc {

namespace {

// Packs form files into one library image: the magic and the directory first, then the members,
// each starting at a multiple of runtime::kMemberAlignment. BuildLibrary goes through the members
// twice, first to check names and contents, then to lay them out, so no byte is placed until every
// member has passed. Names are compared and stored in the upper-case form made here. Problems are
// thrown as std::runtime_error, except in NotEightDotThree, which returns the reason as text for
// its caller to report.
std::string MemberName(const std::string& path) {
    std::string name(runtime::MemberBaseName(path));
    for (char& c : name) c = platform::AsciiUpper(c);
    return name;
}

// Rounds up to the next multiple and leaves an exact one alone: with an alignment of 16, 33
// becomes 48 and 48 stays 48.
long Aligned(long offset) {
    return (offset + runtime::kMemberAlignment - 1) / runtime::kMemberAlignment *
           runtime::kMemberAlignment;
}

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
    throw std::runtime_error(path + ": " + why);
}

}  // namespace

// Returns the first reason that applies, worded to follow "but" in the caller's message.
std::string NotEightDotThree(std::string_view path) {
    const std::string_view name = runtime::MemberBaseName(path);
    const std::size_t dot = name.find('.');
    if (name.find_first_of(" ,") != std::string_view::npos)
        return "it holds a blank or a comma, where a command's file name ends";
    if (dot == std::string_view::npos) return "it has no dot";
    // The position of the first dot is also the length of the name before it, so ".AID" gives 0
    // and is refused.
    if (dot == 0 || dot > 8)
        return "its name before the dot has " + std::to_string(dot) + " characters, not 1 to 8";
    const std::string_view extension = name.substr(dot + 1);
    if (extension.find('.') != std::string_view::npos) return "it has more than one dot";
    // An empty extension passes, so "DEMO." counts as 8.3.
    if (extension.size() > 3)
        return "its extension has " + std::to_string(extension.size()) +
               " characters, not at most 3";
    return "";
}

std::vector<std::uint8_t> BuildLibrary(const std::vector<LibraryMember>& members) {
    if (members.empty()) throw std::runtime_error("a library needs at least one form file");
    if (members.size() > static_cast<std::size_t>(runtime::kMaxLibraryMembers)) {
        throw std::runtime_error("a library holds at most 199 members; " +
                                 std::to_string(members.size()) + " form files were given");
    }
    std::vector<std::string> names;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const LibraryMember& member = members[i];
        const std::string name = MemberName(member.path);
        // 12 characters are 8, the dot and 3.
        if (name.empty() || name.size() > static_cast<std::size_t>(runtime::kMemberNameLength))
            Refuse(member.path, "a member name has 1 to 12 characters, as an 8.3 file name does");
        if (name.find_first_of(" ,") != std::string::npos || name.find('\0') != std::string::npos)
            Refuse(
                member.path,
                "a member name cannot hold a blank or a comma: a command's file name ends there");
        // Both names are in upper case by now, so "a/demo.aid" and "b/DEMO.AID" clash even though
        // they are different files.
        for (const std::string& other : names) {
            if (other == name)
                Refuse(member.path, "a second member named " + name + " would never be found");
        }
        names.push_back(name);
        // Every member but the last is followed by another, whose bytes the
        // runtime would read on into without an end mark.
        const bool followed = i + 1 < members.size();
        const runtime::FormCheck check = runtime::CheckForm(
            member.bytes.data(), static_cast<long>(member.bytes.size()), followed);
        if (!check.ok()) {
            Refuse(member.path, std::string(runtime::DescribeFormFault(check.fault)) +
                                    " (at offset " + std::to_string(check.offset) + ")");
        }
    }

    // Room for one entry more than there are members. The loop below writes only the members'
    // entries, so the extra one stays zero.
    const long directoryEnd = runtime::kDirectoryStart + static_cast<long>(members.size() + 1) *
                                                             runtime::kDirectoryEntryLength;
    // Filled with zeros up to the alignment, so the first member starts on a boundary.
    std::vector<std::uint8_t> library(static_cast<std::size_t>(Aligned(directoryEnd)), 0);
    std::copy(std::begin(runtime::kLibraryMagic), std::end(runtime::kLibraryMagic),
              library.begin());
    for (std::size_t i = 0; i < members.size(); ++i) {
        // The size is a multiple of the alignment at each turn, thanks to the padding of the
        // directory and of each member before this one, so the division below loses nothing.
        const long offset = static_cast<long>(library.size());
        // The directory stores the start in 16 bits, counted in alignment units. The check has to
        // come before the cast, which would silently wrap a larger value.
        if (offset / runtime::kMemberAlignment > 65535)
            Refuse(members[i].path,
                   "the library would pass 65535 x 16 bytes, the farthest a member can start");
        // Written before the insert below, which may move the buffer; library.data() is therefore
        // asked for anew each time.
        runtime::EncodeDirectoryEntry(
            names[i], static_cast<std::uint16_t>(offset / runtime::kMemberAlignment),
            library.data() + runtime::kDirectoryStart + i * runtime::kDirectoryEntryLength);
        library.insert(library.end(), members[i].bytes.begin(), members[i].bytes.end());
        // Pads only between members, so the library ends with the last byte of its last member.
        if (i + 1 < members.size())
            library.resize(static_cast<std::size_t>(Aligned(static_cast<long>(library.size()))), 0);
    }
    // The check in the loop covers where a member starts; this one covers how far the last one
    // reaches.
    if (static_cast<long>(library.size()) > runtime::kMaxLibrarySize)
        throw std::runtime_error("the library would pass 65535 x 16 bytes");
    return library;
}

}  // namespace wrench::formc
