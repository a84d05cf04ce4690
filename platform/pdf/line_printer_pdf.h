// SPDX-License-Identifier: Apache-2.0
// Printer streams as PDF: each page the line printer would print (see
// line_printer.h) becomes a Letter page (612 x 792 pt) in Courier 12 pt, 10
// characters and 6 lines an inch, so that 66 lines fill the 11 inches from
// the top edge to the bottom edge and line N's cell is the band from
// 12(N-1) to 12N points below the top. Column 1 begins 0.25 in from the left
// edge (80 columns in the middle of 8.5 in). A character struck over with an
// underscore is drawn with a line under it, where the underscore glyph would
// be; an underscore alone is the glyph.
//
// The same bytes always give the same PDF, byte for byte: it carries no
// date, no document id, and the producer is "wrench".
#pragma once

#include <cstddef>
#include <string>

namespace wrench::platform {

// The PDF of a printer stream, in memory; false with a one-line reason.
bool MakeLinePrinterPdf(const char* bytes, std::size_t size, std::string& pdf, std::string& error);

// The PDF of a printer stream written to pdfPath. It is written to a new
// file in the same folder and renamed into place, so that nobody sees half
// a PDF; pdfPath is left as it was when that fails. False with a one-line
// reason naming the file.
bool RenderLinePrinterPdf(const char* bytes, std::size_t size, const char* pdfPath,
                          std::string& error);

// The same from a stream saved in a file (a regular file; never a folder or
// a FIFO).
bool RenderLinePrinterFile(const char* streamPath, const char* pdfPath, std::string& error);

// Where the PDF of a saved stream goes by default: beside it, the extension
// replaced by ".pdf" ("print/0007.prn" -> "print/0007.pdf"), or ".pdf" added.
std::string PdfPathBeside(const std::string& streamPath);

}  // namespace wrench::platform
