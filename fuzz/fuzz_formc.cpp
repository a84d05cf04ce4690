// SPDX-License-Identifier: Apache-2.0
// Any bytes to formc's library, as a form source and as a form file or
// library. Nothing may crash or touch memory outside a buffer, and only a
// FormError (or, from the library writer, a runtime_error) may come out.
//
// As a source that builds: the form passes the runtime's check; dump, show
// and decompile take it; its decompiled source builds to the same bytes; a
// library of it (alone, and followed by another member) is taken by the
// library dump, finds it, and shows it as the form file shows; a library of
// it under a name taken from the source's first line is refused or finds it.
//
// As bytes: dump, show and decompile either take them or refuse them with a
// FormError; a form built from a decompiled source comes back, byte for
// byte, from its own decompiled source. Bytes that begin as a library are
// dumped as one, and the members named in their directory are dumped and
// shown.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/screen/form_format.h"
#include "tools/formc/form_bytes.h"
#include "tools/formc/form_source.h"
#include "tools/formc/form_views.h"
#include "tools/formc/library_writer.h"

namespace {

using namespace wrench;
using Bytes = std::vector<std::uint8_t>;

void Require(bool condition, int line = __builtin_LINE()) {
    if (condition) return;
    std::fprintf(stderr, "%s:%d: check failed\n", __FILE__, line);
    std::abort();
}

// A second member for libraries: a small type 1 form.
const Bytes& OtherMember() {
    static const Bytes other =
        formc::CompileForm(formc::ReadFormSource("form 1 at 2,2 size 3x1\n"
                                                 "picture\n"
                                                 "abc\n"
                                                 "end picture\n"));
    return other;
}

std::string Decompiled(const Bytes& bytes) {
    return formc::WriteFormSource(formc::DecompileForm(bytes), "FUZZ.AID");
}

void CheckLibraryOf(const Bytes& form) {
    const std::string shown = formc::ShowForm(form, true);
    const Bytes alone = formc::BuildLibrary({{"FUZZ.AID", form}});
    formc::DumpLibrary(alone, "ALONE.LBR");
    Bytes member;
    Require(formc::FindLibraryMember(alone, "FUZZ.AID", member) && member == form);

    // Followed by another member, the form reads as it did on its own.
    Bytes followed;
    try {
        followed = formc::BuildLibrary({{"FUZZ.AID", form}, {"OTHER.AID", OtherMember()}});
    } catch (const std::runtime_error&) {
        return;  // a form without the end mark a following member needs
    }
    formc::DumpLibrary(followed, "FOLLOWED.LBR");
    Require(formc::FindLibraryMember(followed, "FUZZ.AID", member));
    Require(formc::ShowForm(member, true) == shown);
}

// A library of the form under a name from the input (its first line): a
// name that cannot be a member's is refused, any other finds the form.
void CheckMemberName(const Bytes& form, std::string_view text) {
    std::string path(text.substr(0, std::min(text.find('\n'), std::size_t{16})));
    Bytes library;
    try {
        library = formc::BuildLibrary({{path, form}});
    } catch (const std::runtime_error&) {
        return;
    }
    for (char& c : path) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    Bytes member;
    Require(formc::FindLibraryMember(library, path, member) && member == form);
}

void CheckBuilt(const Bytes& form) {
    Require(runtime::CheckForm(form.data(), static_cast<long>(form.size()), false).ok());
    formc::DumpForm(form, "FUZZ.AID");
    formc::ShowForm(form, false);
    const std::string source = Decompiled(form);
    Require(formc::CompileForm(formc::ReadFormSource(source)) == form);
    CheckLibraryOf(form);
}

void CheckSource(std::string_view text) {
    Bytes form;
    try {
        form = formc::CompileForm(formc::ReadFormSource(text));
    } catch (const formc::FormError&) {
        return;
    }
    CheckBuilt(form);
    CheckMemberName(form, text);
}

// A form the runtime takes decompiles; where its source builds (formc
// decompile refuses, as it must, a form that holds what a source cannot say:
// a height of 0, a limit word that does not apply, a blank inside a field
// name), the form built is one whose decompiled source builds it again, byte
// for byte.
void CheckDecompile(const Bytes& bytes) {
    std::string source;
    try {
        source = Decompiled(bytes);
    } catch (const formc::FormError&) {
        return;
    }
    Bytes rebuilt;
    try {
        rebuilt = formc::CompileForm(formc::ReadFormSource(source));
    } catch (const formc::FormError&) {
        return;
    }
    Require(formc::CompileForm(formc::ReadFormSource(Decompiled(rebuilt))) == rebuilt);
}

void CheckBytes(const Bytes& bytes) {
    formc::DumpForm(bytes, "FUZZ.AID");
    try {
        formc::ShowForm(bytes, true);
    } catch (const formc::FormError&) {
    }
    CheckDecompile(bytes);
}

void CheckLibraryBytes(const Bytes& bytes) {
    if (!runtime::BeginsAsLibrary(bytes.data(), static_cast<int>(bytes.size()))) return;
    formc::DumpLibrary(bytes, "FUZZ.LBR");
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t* entry =
            runtime::DirectoryEntry(bytes.data(), static_cast<int>(bytes.size()), i);
        if (entry == nullptr) break;
        Bytes member;
        if (!formc::FindLibraryMember(bytes, runtime::DirectoryEntryName(entry), member)) continue;
        CheckBytes(member);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckSource({reinterpret_cast<const char*>(data), size});
    const Bytes bytes(data, data + size);
    CheckBytes(bytes);
    CheckLibraryBytes(bytes);
    return 0;
}
