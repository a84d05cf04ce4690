// SPDX-License-Identifier: Apache-2.0
#include "platform/pdf/line_printer_pdf.h"

#include <fcntl.h>
#include <hpdf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/descriptor.h"
#include "platform/io.h"
#include "platform/pdf/line_printer.h"
#include "platform/pdf/pdf_library.h"

namespace wrench::platform {

namespace {

// The page, in points.
constexpr double kPageWidth = 612;   // 8.5 in
constexpr double kPageHeight = 792;  // 11 in
constexpr double kLeftMargin = 18;   // 0.25 in
constexpr double kFontSize = 12;
constexpr double kColumnWidth = 7.2;  // Courier's 600 units at 12 pt: 10 an inch
constexpr double kLineHeight = 12;    // 6 an inch: kPrinterLines fill the page
// The baseline sits this far above the bottom of its line's band, so that
// ascenders (7.5 pt) and descenders (1.9 pt) stay inside the band.
constexpr double kBaselineRise = 3;
// Courier's underscore glyph: 0.6 pt thick, its middle 1.2 pt under the baseline.
constexpr double kUnderlineDrop = 1.2;
constexpr double kUnderlineWidth = 0.6;

// Left edge of a column counted from 0; 80 is valid too and gives the right edge of the last one,
// 18 + 576 = 594.
double ColumnX(int column) {
    return kLeftMargin + kColumnWidth * column;
}

double BaselineY(int line) {
    return kPageHeight - kLineHeight * (line + 1) + kBaselineRise;
}

std::string Reason(const std::string& subject, int error) {
    return subject + ": " + std::strerror(error);
}

// A document of the library's, and the first error it reported.
class Document {
  public:
    // The library gets this object's address for OnError, so a Document must stay where it is
    // until Free; a copy would also free doc_ twice.
    explicit Document(const PdfLibrary& pdf) : pdf_(pdf), doc_(pdf.New(OnError, this)) {}
    ~Document() {
        if (doc_ != nullptr) pdf_.Free(doc_);
    }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    HPDF_Doc get() const { return doc_; }
    bool failed() const { return doc_ == nullptr || error_ != HPDF_OK; }
    std::string reason() const {
        char text[64];
        std::snprintf(text, sizeof text, "the PDF could not be made (error %04X, %u)",
                      static_cast<unsigned>(doc_ == nullptr ? HPDF_FAILD_TO_ALLOC_MEM : error_),
                      static_cast<unsigned>(detail_));
        return text;
    }

  private:
    static void OnError(HPDF_STATUS error, HPDF_STATUS detail, void* self) {
        auto* document = static_cast<Document*>(self);
        // Calls go on after a failure and may report more errors; the first is kept so that
        // reason() names where the trouble began.
        if (document->error_ != HPDF_OK) return;
        document->error_ = error;
        document->detail_ = detail;
    }

    const PdfLibrary& pdf_;
    HPDF_Doc doc_;
    HPDF_STATUS error_ = HPDF_OK;
    HPDF_STATUS detail_ = HPDF_OK;
};

// Draws each page the line printer lays out as a page of the document.
class PdfPages final : public PageSink {
  public:
    PdfPages(const PdfLibrary& pdf, HPDF_Doc doc)
        : pdf_(pdf), doc_(doc), font_(pdf.GetFont(doc, "Courier", "WinAnsiEncoding")) {}

    void page(const PrintedPage& printed) override {
        HPDF_Page page = pdf_.AddPage(doc_);
        pdf_.Page_SetWidth(page, kPageWidth);
        pdf_.Page_SetHeight(page, kPageHeight);
        // The page has been added by now, so a blank one still takes its place in the document.
        if (printed.blank()) return;
        pdf_.Page_BeginText(page);
        pdf_.Page_SetFontAndSize(page, font_, kFontSize);
        for (int line = 0; line < kPrinterLines; ++line) drawText(page, printed, line);
        // Underlines are drawn only after the text object ends, as PDF does not allow path
        // operators inside one.
        pdf_.Page_EndText(page);
        pdf_.Page_SetLineWidth(page, kUnderlineWidth);
        for (int line = 0; line < kPrinterLines; ++line) drawUnderlines(page, printed, line);
    }

  private:
    // The line's text from its first character on, then each character
    // struck over another, where it was struck.
    void drawText(HPDF_Page page, const PrintedPage& printed, int line) const {
        const std::string text = printed.text(line);
        const std::size_t first = text.find_first_not_of(' ');
        if (first == std::string::npos) return;
        // Courier gives every glyph, blanks included, the same 7.2 pt, so one string from the
        // first character on keeps each later column at its ColumnX.
        pdf_.Page_TextOut(page, ColumnX(static_cast<int>(first)), BaselineY(line),
                          text.c_str() + first);
        for (int column = 0; column < kPrinterColumns; ++column) {
            const PrintedCell& cell = printed.cell(line, column);
            // Glyph 0 is already on the page as part of the line's text.
            for (int g = 1; g < cell.count; ++g) {
                const char glyph[2] = {cell.glyphs[g], '\0'};
                pdf_.Page_TextOut(page, ColumnX(column), BaselineY(line), glyph);
            }
        }
    }

    // One stroke under each run of characters struck over with an underscore.
    void drawUnderlines(HPDF_Page page, const PrintedPage& printed, int line) const {
        auto underlined = [&](int column) {
            const PrintedCell& cell = printed.cell(line, column);
            // An underscore on its own is already drawn, as text() gives '_' for it.
            return cell.underscore && cell.count > 0;
        };
        const double y = BaselineY(line) - kUnderlineDrop;
        for (int column = 0; column < kPrinterColumns;) {
            if (!underlined(column)) {
                ++column;
                continue;
            }
            const int start = column;
            while (column < kPrinterColumns && underlined(column)) ++column;
            pdf_.Page_MoveTo(page, ColumnX(start), y);
            // column is now one past the run, so the stroke reaches the last cell's right edge:
            // columns 10 to 14 give a line from 90 to 126 pt.
            pdf_.Page_LineTo(page, ColumnX(column), y);
            pdf_.Page_Stroke(page);
        }
    }

    const PdfLibrary& pdf_;
    HPDF_Doc doc_;
    HPDF_Font font_;
};

// Writes a new file beside path and renames it to path; 0 or the errno.
int ReplaceFile(const std::string& path, const std::string& bytes) {
    const std::filesystem::path target(path);
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    const std::string stem =
        folder + "/." + target.filename().string() + "." + std::to_string(::getpid()) + "-";
    std::string temporary;
    Descriptor file;
    for (unsigned n = 0; file.get() < 0; ++n) {
        temporary = stem + std::to_string(n) + ".tmp";
        file = Descriptor(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (file.get() < 0 && errno != EEXIST) return errno;
    }
    int error = WriteAll(file.get(), bytes.data(), bytes.size());
    if (error == 0 && ::fsync(file.get()) != 0) error = errno;
    if (!file.close() && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(temporary.c_str());
    return error;
}

// Anything but a regular file or a folder, as ReadWholeFile tells it.
constexpr int kNotRegular = -1;

// The whole of a regular file; 0, the errno (EISDIR for a folder) or kNotRegular.
int ReadWholeFile(const char* path, std::string& bytes) {
    // Non-blocking, so that a FIFO is refused rather than waited on.
    const Descriptor file(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) return errno;
    struct stat about {};
    if (::fstat(file.get(), &about) != 0) return errno;
    if (S_ISDIR(about.st_mode)) return EISDIR;
    if (!S_ISREG(about.st_mode)) return kNotRegular;
    return ReadToEnd(file.get(), bytes);
}

}  // namespace

bool MakeLinePrinterPdf(const char* bytes, std::size_t size, std::string& pdf, std::string& error) {
    const PdfLibrary* library = LoadPdfLibrary(error);
    if (library == nullptr) return false;
    const PdfLibrary& lib = *library;
    Document document(lib);
    if (!document.failed()) {
        HPDF_Doc doc = document.get();
        lib.SetCompressionMode(doc, HPDF_COMP_NONE);
        lib.SetInfoAttr(doc, HPDF_INFO_CREATOR, "wrench");
        lib.SetInfoAttr(doc, HPDF_INFO_PRODUCER, "wrench");
        PdfPages pages(lib, doc);
        LayOutLinePrinter(bytes, size, pages);
        lib.SaveToStream(doc);
    }
    // This one test covers the library calls above, as error_ stays set once something has failed.
    if (document.failed()) {
        error = document.reason();
        return false;
    }
    pdf.assign(lib.GetStreamSize(document.get()), '\0');
    for (std::size_t at = 0; at < pdf.size();) {
        // got goes in as the room left and comes back as the bytes delivered, so the PDF may
        // arrive in pieces.
        auto got = static_cast<HPDF_UINT32>(pdf.size() - at);
        lib.ReadFromStream(document.get(), reinterpret_cast<HPDF_BYTE*>(pdf.data() + at), &got);
        if (got == 0 || document.failed()) {
            error = document.reason();
            return false;
        }
        at += got;
    }
    return true;
}

bool RenderLinePrinterPdf(const char* bytes, std::size_t size, const char* pdfPath,
                          std::string& error) {
    std::string pdf;
    if (!MakeLinePrinterPdf(bytes, size, pdf, error)) {
        error = std::string(pdfPath) + ": " + error;
        return false;
    }
    // Reached only with a complete PDF in memory, so a failed rendering leaves pdfPath untouched.
    const int failure = ReplaceFile(pdfPath, pdf);
    if (failure != 0) error = Reason(pdfPath, failure);
    return failure == 0;
}

bool RenderLinePrinterFile(const char* streamPath, const char* pdfPath, std::string& error) {
    std::string stream;
    const int failure = ReadWholeFile(streamPath, stream);
    // kNotRegular is no errno, so it must be caught before Reason passes the value to strerror.
    if (failure == kNotRegular) {
        error = std::string(streamPath) + ": not a regular file";
        return false;
    }
    if (failure != 0) {
        error = Reason(streamPath, failure);
        return false;
    }
    return RenderLinePrinterPdf(stream.data(), stream.size(), pdfPath, error);
}

std::string PdfPathBeside(const std::string& streamPath) {
    // Only the last extension is replaced: a.b.prn becomes a.b.pdf.
    return std::filesystem::path(streamPath).replace_extension(".pdf").string();
}

}  // namespace wrench::platform
