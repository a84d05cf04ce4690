// The business's own name, address and telephone number, read from
// co_info.dat at start-up, corrected in the company form for this run only,
// and heading every printout.
#pragma once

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

inline constexpr const char* kCompanyFile = "co_info.dat";
inline constexpr int kCompanyFileSize = 132;

// Reads co_info.dat into company, field by field as a text stream reads
// it; false when the file cannot be opened or read (the fields stay as they
// were), with the reason for platform::HostFileReason in reason. Only a
// regular file is read, never through a symbolic link, and the open never
// waits (a FIFO, a device).
bool ReadCompanyFile(const char* path, CompanyInfo& company, int* reason = nullptr);

// The company-information step: the file's values shown in the company
// form, the values it hands back kept for the run. A file that cannot be
// read opens the form blank and says so on row 25.
void RunCompanyStep(Session& session);

}  // namespace wrench::app
