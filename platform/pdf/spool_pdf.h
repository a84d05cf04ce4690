// SPDX-License-Identifier: Apache-2.0
// The spool folder's PDFs: beside each NNNN.prn the spool printer writes,
// NNNN.pdf rendered from the same bytes (see line_printer_pdf.h).
#pragma once

#include <functional>
#include <utility>

namespace wrench::platform {

class Printer;

// Hooks itself to a spool printer; on any other printer it does nothing. A
// PDF that cannot be made never costs the job: the .prn stays as written,
// and the reason goes, as one line, to the reporter, or to standard error
// while none is set.
// The lifetime of this object must exceed the printer's flushes, and the
// printer's must exceed this object's.
class SpoolPdfs {
  public:
    using Reporter = std::function<void(const char* problem)>;

    explicit SpoolPdfs(Printer& printer);
    ~SpoolPdfs();
    SpoolPdfs(const SpoolPdfs&) = delete;
    SpoolPdfs& operator=(const SpoolPdfs&) = delete;

    void reportTo(Reporter reporter) { reporter_ = std::move(reporter); }

    // Makes the PDF of one spool job, as the hook does; false once the
    // problem is reported. Files are named from the current directory when
    // they lie under it ("PDF not made: print/0003.pdf: ...").
    bool render(const char* prnPath);

  private:
    Printer& printer_;
    Reporter reporter_;
};

}  // namespace wrench::platform
