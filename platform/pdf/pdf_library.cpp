// SPDX-License-Identifier: Apache-2.0
#include "platform/pdf/pdf_library.h"

#include <dlfcn.h>

namespace wrench::platform {

namespace {

struct Loaded {
    PdfLibrary library;
    std::string error;  // empty once loaded
};

Loaded Load() {
    Loaded loaded;
    // The soname of the library the build found, so that the package's
    // dependency and the library loaded are one and the same.
    void* handle = ::dlopen(WRENCH_PDF_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        loaded.error = std::string("the PDF library cannot be loaded: ") +
                       (why != nullptr ? why : WRENCH_PDF_LIBRARY);
        return loaded;
    }
#define WRENCH_PDF_FIND(name)                                                      \
    loaded.library.name =                                                          \
        reinterpret_cast<decltype(&HPDF_##name)>(::dlsym(handle, "HPDF_" #name));  \
    if (loaded.library.name == nullptr) {                                          \
        loaded.error = "the PDF library " WRENCH_PDF_LIBRARY " lacks HPDF_" #name; \
        return loaded;                                                             \
    }
    WRENCH_PDF_CALLS(WRENCH_PDF_FIND)
#undef WRENCH_PDF_FIND
    return loaded;
}

}  // namespace

const PdfLibrary* LoadPdfLibrary(std::string& error) {
    static const Loaded loaded = Load();
    if (!loaded.error.empty()) {
        error = loaded.error;
        return nullptr;
    }
    return &loaded.library;
}

}  // namespace wrench::platform
