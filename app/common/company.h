// SPDX-License-Identifier: Apache-2.0
// The business's own name, address and telephone number, read from
// co_info.dat at start-up, corrected in the company form for this run only,
// and heading every printout. "wrench company" changes the file itself.
#pragma once

#include <string>

#include "app/common/file_names.h"
#include "app/common/text_field.h"

namespace wrench::app {

class Session;

enum CompanyField {
    kCompanyName,
    kCompanyAddress,
    kCompanyCity,
    kCompanyState,
    kCompanyZip,
    kCompanyPhone,
    kCompanyFieldCount
};

// In file and form order.
inline constexpr TextFieldRow kCompanyFields[kCompanyFieldCount] = {
    {"CONAME", 40}, {"COADDR", 40}, {"COCITY", 25}, {"COSTATE", 2}, {"COZIP", 5}, {"COPHONE", 20},
};

struct CompanyInfo {
    TextField fields[kCompanyFieldCount];

    std::string_view operator[](CompanyField field) const { return fields[field].view(); }
};

// The file is the fields back to back on one line.
inline constexpr int kCompanyFileSize = [] {
    int size = 0;
    for (const TextFieldRow& field : kCompanyFields) size += field.width;
    return size;
}();
static_assert(kCompanyFileSize == 132);

// Reads co_info.dat into company, field by field as a text stream reads
// it; false when the file cannot be opened or read (the fields stay as they
// were), with the reason for platform::HostFileReason in reason. Only a
// regular file is read, never through a symbolic link, and the open never
// waits (a FIFO, a device). shaped, when not null, tells whether the file
// is as the program writes it: exactly 132 characters, no line end.
bool ReadCompanyFile(const char* path, CompanyInfo& company, int* reason = nullptr,
                     bool* shaped = nullptr);

// The file's 132 characters: each field padded with blanks to its width,
// in file order, on one line: a line end in a value is written as a blank.
std::string CompanyFileText(const CompanyInfo& company);

// Puts CompanyFileText(company) at path so that a crash leaves either the
// old file or the new one: written beside it under a temporary name made
// only if it is not there (a stale one of an earlier crash is removed
// first; the caller holds the installation), flushed, renamed over path,
// the folder flushed. False with a one-line reason naming the file in error;
// path is then as it was.
bool WriteCompanyFile(const char* path, const CompanyInfo& company, std::string& error);

// How the company form was left.
enum class CompanyFormEnd { Accepted, Escaped };

// The company form on the screen with company's values; when it ends, the
// values it shows are in company, whichever key ended it. problem, when not
// null, is said on row 25 once the form is up.
CompanyFormEnd RunCompanyForm(Session& session, CompanyInfo& company, const char* problem);

// The company-information step: the file's values shown in the company
// form, the values it hands back kept for the run. A file that cannot be
// read opens the form blank and says so on row 25; one that is read but is
// not 132 characters on one line is said there too.
void RunCompanyStep(Session& session);

}  // namespace wrench::app
