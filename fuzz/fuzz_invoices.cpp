// SPDX-License-Identifier: Apache-2.0
// Arbitrary inv.dat and 40000.dat contents, in a scratch directory, fed to
// the look-ups (through the program's own look-up forms, then both pages
// and the printout of the view flows), to the report scan and the report
// build, and to a write of the record looked up. Nothing may crash; both
// ways of reading a record must agree on every record; the look-ups, the
// printouts and the reports may change no data file; the write may change
// no byte outside the record it was asked to write; and the directory may
// hold nothing but the two data files, the form library and the reports.
//
// Input: one byte of choices (the kind, a number near the base or any,
// the look-up accepted or not, the reports by the menu's way or not, the
// look-up through the forms or straight), three bytes of a look-up number, two bytes
// that split the rest between inv.dat and 40000.dat.
#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/common/session.h"
#include "app/invoices/invoice_file.h"
#include "app/invoices/invoice_printout.h"
#include "app/invoices/invoice_reports.h"
#include "app/invoices/invoices.h"
#include "platform/headless/headless_platform.h"
#include "platform/key_names.h"
#include "platform/printer/printer.h"
#include "platform/shell/command_shell.h"
#include "platform/teletype.h"
#include "runtime/client/runtime_session.h"

namespace {

using namespace wrench;

[[noreturn]] void Fail(const char* why) {
    std::fprintf(stderr, "fuzz_invoices: %s\n", why);
    std::abort();
}

// The keys of one run, then Esc and Enter by turns, which end every form,
// message and question.
class QueueKeyboard final : public platform::Keyboard {
  public:
    platform::RawKey readKey() override {
        if (!keys.empty()) {
            const platform::KeyEvent key = keys.front();
            keys.pop_front();
            return {platform::RawKey::Kind::Key, key};
        }
        escNext_ = !escNext_;
        return {platform::RawKey::Kind::Key,
                escNext_ ? platform::NamedKey("ESC").event : platform::NamedKey("RET").event};
    }
    bool keyAvailable() override { return false; }

    std::deque<platform::KeyEvent> keys;

  private:
    bool escNext_ = false;
};

class DroppingPrinter final : public platform::Printer {
  public:
    using Printer::write;
    void write(const char*, std::size_t size) override { bytes += size; }
    bool flush(std::string&) override { return true; }
    std::size_t bytes = 0;
};

struct Program {
    platform::BasicHeadlessPlatform<QueueKeyboard> headless;
    platform::Teletype teletype{headless.console, headless.keyboard, headless.interrupts};
    DroppingPrinter printer;
    platform::CommandShell shell{headless.console, headless.keyboard, teletype, printer};
    runtime::RuntimeSession runtime{headless.platform()};
    app::Session session{headless.keyboard, teletype, shell, printer};
    app::ServiceInvoice serviceInvoice;
    app::StandaloneInvoice standaloneInvoice;
};

Program* g_program = nullptr;
std::string g_scratch;  // removed at exit

std::string ReadAll(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const char* name, const std::uint8_t* bytes, std::size_t size) {
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr || std::fwrite(bytes, 1, size, file) != size || std::fclose(file) != 0)
        Fail("cannot write a data file");
}

const std::set<std::string> kAllowed = {"inv.dat", "40000.dat", "GRAPHICS.LBR", "open.inv",
                                        "paid.inv"};

void CheckDirectory() {
    DIR* dir = opendir(".");
    if (dir == nullptr) Fail("cannot list the scratch directory");
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && kAllowed.count(name) == 0) {
            std::fprintf(stderr, "unexpected file %s\n", name.c_str());
            Fail("a file the invoices never make");
        }
    }
    closedir(dir);
}

// Every record the scan meets reads the same both ways.
void CheckBothWaysOfReading(const app::InvoiceLayout& layout, const std::string& file) {
    const std::size_t length = static_cast<std::size_t>(layout.recordLength);
    for (std::size_t at = 0; at < file.size(); at += length) {
        const std::size_t size = file.size() - at < length ? file.size() - at : length;
        app::InvoiceFields quick, stream;
        app::ReadInvoiceFields(layout, file.data() + at, size, quick);
        app::ReadInvoiceFieldsAsAStream(layout, file.data() + at, size, stream);
        for (std::size_t i = 0; i < layout.text.size(); ++i) {
            const auto a = quick.text(static_cast<int>(i)), b = stream.text(static_cast<int>(i));
            if (a.length != b.length || a.lineEnd != b.lineEnd ||
                std::memcmp(a.at, b.at, static_cast<std::size_t>(a.length)) != 0)
                Fail("the two ways of reading disagree on a text field");
        }
        for (std::size_t i = 0; i + 1 < layout.numbers.size(); ++i)
            if (quick.values[i] != stream.values[i])
                Fail("the two ways of reading disagree on a number");
    }
}

void TypeLookUp(std::int32_t number, bool accept) {
    QueueKeyboard& keys = g_program->headless.keyboard;
    keys.keys.clear();
    const std::string digits = std::to_string(number);
    for (char c : digits) keys.keys.push_back({static_cast<std::uint8_t>(c), 0});
    keys.keys.push_back(accept ? platform::NamedKey("FK0").event : platform::NamedKey("ESC").event);
    // Both pages accepted, the print question answered yes.
    keys.keys.push_back(platform::NamedKey("PGD").event);
    keys.keys.push_back(platform::NamedKey("FK0").event);
    keys.keys.push_back({'y', 0});
    keys.keys.push_back(platform::NamedKey("RET").event);
}

// The record written, and nothing else: bytes outside it as they were, a
// gap before it (when it extends the file) zero.
void CheckOnlyTheRecordChanged(const app::InvoiceLayout& layout, const std::string& before,
                               const std::string& after, std::int32_t number, bool written) {
    if (!written) {
        if (after != before) Fail("a refused write changed the file");
        return;
    }
    const std::size_t start = static_cast<std::size_t>(app::RecordOffset(layout, number));
    const std::size_t end = start + static_cast<std::size_t>(layout.recordLength);
    if (after.size() != (before.size() > end ? before.size() : end))
        Fail("the write left the file the wrong length");
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i >= start && i < end) continue;
        const char was = i < before.size() ? before[i] : '\0';
        if (after[i] != was) Fail("the write changed a byte outside its record");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/fuzz-invoices-XXXXXX";
    if (mkdtemp(pattern) == nullptr) Fail("no scratch directory");
    g_scratch = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_scratch, ignored);
    });
    std::filesystem::copy_file(std::string(WRENCH_BUILT_FORMS_DIR) + "/GRAPHICS.LBR",
                               std::string(pattern) + "/GRAPHICS.LBR");
    if (chdir(pattern) != 0) Fail("cannot enter the scratch directory");
    static Program program;
    g_program = &program;
    program.session.send("LIBRARY,GRAPHICS.LBR");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    const std::uint8_t choices = data[0];
    const std::uint32_t wide = data[1] | (data[2] << 8) | (data[3] << 16);
    const std::size_t rest = size - 6;
    const std::size_t split = rest == 0 ? 0 : ((data[4] | (data[5] << 8)) % (rest + 1));
    const std::uint8_t* files = data + 6;
    WriteAll("inv.dat", files, split);
    WriteAll("40000.dat", files + split, rest - split);
    std::remove("open.inv");
    std::remove("paid.inv");
    const std::string service = ReadAll("inv.dat"), standalone = ReadAll("40000.dat");

    CheckBothWaysOfReading(app::kServiceInvoiceLayout, service);
    CheckBothWaysOfReading(app::kStandaloneInvoiceLayout, standalone);

    // A number near the base most times, any number of five digits or more
    // now and then.
    const bool service_ = (choices & 1) != 0;
    const app::InvoiceLayout& layout =
        service_ ? app::kServiceInvoiceLayout : app::kStandaloneInvoiceLayout;
    const std::int32_t number = (choices & 2) != 0
                                    ? static_cast<std::int32_t>(wide % 120000)
                                    : layout.base + static_cast<std::int32_t>(wide % 8);
    app::InvoiceRecord& current = service_
                                      ? static_cast<app::InvoiceRecord&>(g_program->serviceInvoice)
                                      : g_program->standaloneInvoice;
    if ((choices & 16) != 0) {
        // Through the forms, which cost most of a run: every other input.
        TypeLookUp(number, (choices & 4) == 0);
        if (service_) {
            app::RunViewServiceInvoice(g_program->session, g_program->serviceInvoice);
        } else {
            app::RunViewStandaloneInvoice(g_program->session, g_program->standaloneInvoice);
        }
    } else {
        app::FileProblem problem;
        current.clear();
        if (app::ReadInvoice(current, number, problem)) {
            (service_ ? app::PrintServiceInvoice : app::PrintStandaloneInvoice)(
                g_program->printer, g_program->session.company(), current);
        } else if (problem.text[0] == 0) {
            Fail("a refused look-up said nothing");
        }
    }

    if ((choices & 8) != 0) {
        app::WriteInvoiceReports({});
    } else {
        g_program->headless.keyboard.keys.clear();
        app::BuildInvoiceReports(g_program->session);
    }
    if (ReadAll("inv.dat") != service || ReadAll("40000.dat") != standalone)
        Fail("a look-up, a printout or the reports changed a data file");

    // Saving what the look-up left: only that record's bytes may change.
    const std::string before = layout.fileName == std::string("inv.dat") ? service : standalone;
    app::FileProblem problem;
    const bool written = app::WriteInvoice(current, problem);
    if (!written && problem.text[0] == 0) Fail("a refused write said nothing");
    CheckOnlyTheRecordChanged(layout, before, ReadAll(layout.fileName), current.number, written);
    CheckDirectory();
    return 0;
}
