// SPDX-License-Identifier: Apache-2.0
// libharu, loaded the first time a PDF is made rather than when the program
// starts: a run that prints nothing maps neither it nor the image and
// compression libraries it brings (about a third of a megabyte of a start).
#pragma once

#include <hpdf.h>

#include <string>

namespace wrench::platform {

// The library's calls the line printer uses, by their names without the
// HPDF_ prefix; each is typed as hpdf.h declares it.
// clang-format off
#define WRENCH_PDF_CALLS(X) \
    X(New) \
    X(Free) \
    X(GetFont) \
    X(AddPage) \
    X(SetCompressionMode) \
    X(SetInfoAttr) \
    X(SaveToStream) \
    X(GetStreamSize) \
    X(ReadFromStream) \
    X(Page_SetWidth) \
    X(Page_SetHeight) \
    X(Page_BeginText) \
    X(Page_EndText) \
    X(Page_SetFontAndSize) \
    X(Page_TextOut) \
    X(Page_SetLineWidth) \
    X(Page_MoveTo) \
    X(Page_LineTo) \
    X(Page_Stroke)
// clang-format on

struct PdfLibrary {
// The argument names the member, which no parentheses may hold.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define WRENCH_PDF_MEMBER(name) decltype(&HPDF_##name) name = nullptr;
    WRENCH_PDF_CALLS(WRENCH_PDF_MEMBER)
#undef WRENCH_PDF_MEMBER
};

// The library, loaded on the first call and kept for the run; nullptr with
// the reason when it cannot be loaded or lacks a call.
const PdfLibrary* LoadPdfLibrary(std::string& error);

}  // namespace wrench::platform
