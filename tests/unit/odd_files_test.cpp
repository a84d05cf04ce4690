// SPDX-License-Identifier: Apache-2.0
// Odd things at the names the program opens itself: a FIFO, a character
// device, a symbolic link to a file outside the installation. None is ever
// waited on, written through or taken for the file it stands in for; and a
// printer file is never one of the installation's own files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/common/company.h"
#include "app/common/installation_files.h"
#include "app/invoices/invoice_reports.h"
#include "app/shell/installation.h"
#include "app/workorders/call_reports.h"
#include "platform/files.h"
#include "platform/printer/printer.h"
#include "platform/shell/command_shell.h"
#include "tests/support/runtime_harness.h"
#include "tests/unit/form_test_support.h"

namespace wrench {
namespace {

namespace fs = std::filesystem;

// Puts a symbolic link, a character device or a FIFO at a name the code under test opens by
// itself, runs that code, and then checks its answer and what is left on disk. The tests start
// with OutsideAndShop, which moves the process into a fresh "shop" folder, so the relative names
// used afterwards depend on it being alive. PutOdd then places the thing, and TypeAt shows whether
// it is still there or has been replaced. The text beside the shop is compared at the end, since a
// write that followed a link would change it. The last test turns to printer destinations and
// checks which spellings of the installation's own files OpenShopPrinter refuses.
const std::string kOutsideText = "outside the installation, never to be written\r\n";

enum class Odd { Fifo, Device, Link };
// Pairs each thing with the type that symlink_status reports for it, so a test can check
// afterwards that it was neither replaced nor removed.
struct OddKind {
    Odd odd;
    const char* what;
    fs::file_type type;
};
// The FIFO last: where it would be waited on, the other cases have had their say.
constexpr OddKind kOddKinds[] = {
    {Odd::Link, "a link to a file outside", fs::file_type::symlink},
    {Odd::Device, "a character device", fs::file_type::character},
    {Odd::Fifo, "a FIFO", fs::file_type::fifo},
};

// A test in the folder "shop" of a fresh directory, with a file beside it
// that links may lead to and that must stay as it is.
struct OutsideAndShop {
    // The folder member is constructed before this body runs, so the relative names here already
    // lie in the temporary directory. The text is written before the move into "shop", which is
    // why it is "../outside.txt" from then on.
    OutsideAndShop() {
        testing::WriteFile("outside.txt", kOutsideText);
        fs::create_directory("shop");
        fs::current_path("shop");
    }
    // Reads relative to the current directory, so it finds the file only while the process is
    // still in "shop".
    static std::string outside() {
        const testing::Bytes bytes = testing::ReadFile("../outside.txt");
        return {bytes.begin(), bytes.end()};
    }

    testing::TemporaryDirectory folder;
};

// Puts the odd thing at name; false when it cannot be made here (only root
// makes a device node), and the case is left out.
bool PutOdd(Odd odd, const char* name) {
    // The name must be free: mkfifo, mknod and symlink all fail on an existing name instead of
    // replacing it, and that also comes back as false.
    switch (odd) {
        case Odd::Fifo:
            return ::mkfifo(name, 0600) == 0;
        case Odd::Device:  // what /dev/null is: reads end at once, writes vanish
            return ::mknod(name, S_IFCHR | 0600, makedev(1, 3)) == 0;
        case Odd::Link:
            // A link's target is resolved from the folder that holds the link, not from the
            // current directory, so this text reaches the outside file from a name directly in
            // "shop".
            return ::symlink("../outside.txt", name) == 0;
    }
    // Reached only by a value outside the three enumerators, as each case above returns.
    return false;
}

// Looks at the name itself without following a link. With status() instead, a link to a regular
// file would look like a regular file, and the checks that tell the two apart would mean nothing.
fs::file_type TypeAt(const char* name) {
    return fs::symlink_status(name).type();
}

std::string Text(const char* name) {
    const testing::Bytes bytes = testing::ReadFile(name);
    return {bytes.begin(), bytes.end()};
}

// Keeps the job in memory.
class JobInMemory final : public platform::Printer {
  public:
    using Printer::write;
    // Appends by size, so a NUL in a job is kept and does not end it.
    void write(const char* bytes, std::size_t size) override { job.append(bytes, size); }
    // Succeeds without clearing the job, so the text can still be examined after a flush.
    bool flush(std::string&) override { return true; }

    std::string job;
};

TEST(CommandShell, AFifoADeviceOrALinkIsNotThereForTypeAndNothingWaitsOnIt) {
    for (const OddKind& kind : kOddKinds) {
        // One line sends the text through the pager and the other to the printer, so both ways out
        // of "type" are tried, each in a fresh shop.
        for (const char* line : {"type readme.txt|more", "type readme.txt > prn"}) {
            OutsideAndShop shop;
            if (!PutOdd(kind.odd, "readme.txt")) continue;
            platform::HeadlessConsole console;
            platform::ScriptedKeyboard keys;
            platform::Interrupts interrupts;
            platform::Teletype teletype{console, keys, interrupts};
            JobInMemory printer;
            platform::CommandShell shell{console, keys, teletype, printer};
            // The message is looked for on row 0 below, so the screen has to be empty before the
            // command runs.
            shell.clearScreen();
            shell.run(line);
            // The expected text is 27 characters long; substr drops whatever fills the rest of the
            // screen row.
            EXPECT_EQ(testing::RowText(console, 0).substr(0, 27), "File not found - readme.txt")
                << kind.what << ", " << line;
            // For the "> prn" line this shows that neither the file's contents nor the error
            // message went to the printer.
            EXPECT_EQ(printer.job, "") << kind.what << ", " << line;
            EXPECT_EQ(shell.systemFailure(), nullptr) << kind.what << ", " << line;
            EXPECT_EQ(TypeAt("readme.txt"), kind.type) << kind.what;
            EXPECT_EQ(shop.outside(), kOutsideText) << kind.what;
        }
    }
}

TEST(CompanyFile, AFifoADeviceOrALinkIsRefusedAtOnceAndTheFieldsStayAsTheyWere) {
    struct Case {
        Odd odd;
        int reason;
        const char* said;
    };
    // A link has a reason code of its own, while the FIFO and the device share one; the code and
    // its wording are both checked.
    for (const Case& c : {Case{Odd::Fifo, platform::kNotARegularFile, "not a regular file"},
                          Case{Odd::Device, platform::kNotARegularFile, "not a regular file"},
                          Case{Odd::Link, platform::kASymbolicLink, "a symbolic link"}}) {
        OutsideAndShop shop;
        if (!PutOdd(c.odd, "co_info.dat")) continue;
        app::CompanyInfo company;
        // A known value is set first, so that a refused read which cleared or partly filled the
        // fields would show.
        company.fields[app::kCompanyName].assign("Kept", 40);
        int reason = 0;
        EXPECT_FALSE(app::ReadCompanyFile("co_info.dat", company, &reason)) << c.said;
        EXPECT_EQ(reason, c.reason) << c.said;
        EXPECT_STREQ(platform::HostFileReason(reason), c.said);
        EXPECT_EQ(company.fields[app::kCompanyName].view(), "Kept") << c.said;
    }
}

// The reports' names are the program's own: a link there gives way to the
// report, anything else that is no regular file is refused and stays.
template <typename Build>
void ALinkGivesWayAndTheRestIsRefused(const char* report, const char* heading,
                                      const std::string& refusal, Build build) {
    for (const OddKind& kind : kOddKinds) {
        OutsideAndShop shop;
        std::string error;
        // The installation is made in "shop" before the odd thing is placed, so the report is
        // built in a complete one.
        ASSERT_TRUE(app::MakeInstallation(".", true, error)) << error;
        if (!PutOdd(kind.odd, report)) continue;
        const std::string problem = build();
        // A regular file at the name, holding the heading, together with the unchanged outside
        // text shows that the link itself was replaced and not written through.
        if (kind.odd == Odd::Link) {
            EXPECT_EQ(problem, "") << report;
            EXPECT_EQ(TypeAt(report), fs::file_type::regular) << report;
            EXPECT_NE(Text(report).find(heading), std::string::npos) << report;
        } else {
            EXPECT_EQ(problem, refusal) << kind.what;
            EXPECT_EQ(TypeAt(report), kind.type) << kind.what;
        }
        EXPECT_EQ(shop.outside(), kOutsideText) << report << ", " << kind.what;
    }
}

TEST(ServiceCallReports, ALinkAtAReportGivesWayToItAndAFifoOrADeviceThereIsRefusedAtOnce) {
    ALinkGivesWayAndTheRestIsRefused(
        "open.rep", "Report of Open Calls", "open.rep could not be written: not a regular file",
        [] {
            // The buffer is read only when the call returns false. The refusal expected here has
            // 49 characters, so it fits in the 81 bytes with its ending NUL.
            char problem[81] = {};
            return app::WriteServiceCallReports(problem, sizeof problem) ? std::string()
                                                                         : std::string(problem);
        });
}

TEST(InvoiceReports, ALinkAtAReportGivesWayToItAndAFifoOrADeviceThereIsRefusedAtOnce) {
    ALinkGivesWayAndTheRestIsRefused(
        "paid.inv", "Report of Paid Invoices", "paid.inv cannot be written: not a regular file",
        [] {
            std::string said;
            // Messages are added together, not overwritten, so the exact comparison in the helper
            // also fails if a second problem is reported.
            app::WriteInvoiceReports({[](void* context, const char* text) {
                                          *static_cast<std::string*>(context) += text;
                                      },
                                      &said});
            return said;
        });
}

// Gives one string for either outcome. The printer is closed again on return, so this tests
// opening alone.
std::string Opened(std::string_view destination) {
    std::string error;
    const std::unique_ptr<platform::Printer> printer = platform::OpenPrinter(destination, error);
    return printer != nullptr ? "opened" : error;
}

std::string Sent(platform::Printer& printer, const char* job) {
    printer.write(job);
    std::string error;
    return printer.flush(error) ? "sent" : error;
}

TEST(Printer, AFifoALinkOrABlockDeviceIsRefusedAtOpeningAndACharacterDeviceTakesJobs) {
    OutsideAndShop shop;
    // Refusals name the file by its absolute path even though the destinations are given relative.
    const std::string here = fs::current_path().string() + "/";
    ASSERT_EQ(::mkfifo("fifo.prn", 0600), 0);
    ASSERT_EQ(::symlink("../outside.txt", "link.prn"), 0);
    EXPECT_EQ(Opened("fifo.prn"),
              here + "fifo.prn: a FIFO cannot be the printer; '|command' sends jobs to a program");
    EXPECT_EQ(Opened("link.prn"), here + "link.prn: a symbolic link; name the file itself");
    EXPECT_EQ(shop.outside(), kOutsideText);
    if (::geteuid() == 0) {  // only root makes device nodes
        ASSERT_EQ(::mknod("disk", S_IFBLK | 0600, makedev(7, 250)), 0);
        EXPECT_EQ(Opened("disk"), here + "disk: neither a regular file nor a character device");
        ASSERT_EQ(::mknod("port", S_IFCHR | 0600, makedev(1, 3)), 0);
        std::string error;
        const auto port = platform::OpenPrinter("port", error);
        ASSERT_NE(port, nullptr) << error;
        EXPECT_EQ(Sent(*port, "job\f"), "sent");  // a device has nothing to sync
        EXPECT_EQ(TypeAt("port"), fs::file_type::character);
    }

    // Put at the name after the start: the job is refused without waiting.
    std::string error;
    const auto later = platform::OpenPrinter("later.prn", error);
    ASSERT_NE(later, nullptr) << error;
    // mkfifo succeeds only on a free name, so this also shows that opening the printer did not
    // create the file.
    ASSERT_EQ(::mkfifo("later.prn", 0600), 0);
    EXPECT_EQ(Sent(*later, "job"), here + "later.prn: not a regular file");
    // The FIFO must go before the link can take its name. The same open printer gets the second
    // job, so the name has to be examined again at each flush.
    fs::remove("later.prn");
    ASSERT_EQ(::symlink("../outside.txt", "later.prn"), 0);
    EXPECT_EQ(Sent(*later, "job"), here + "later.prn: a symbolic link");
    EXPECT_EQ(shop.outside(), kOutsideText);
}

TEST(Printer, ASpoolFolderThatIsALinkOrNoFolderIsRefusedAndNoJobGoesThroughALink) {
    for (const OddKind& kind : kOddKinds) {
        OutsideAndShop shop;
        if (kind.odd == Odd::Link) {
            // The link leads to a real folder, so a job that followed it would succeed and leave a
            // file there; the refusal must come from "print" being a link.
            fs::create_directory("../elsewhere");
            ASSERT_EQ(::symlink("../elsewhere", "print"), 0);
        } else if (!PutOdd(kind.odd, "print")) {
            continue;
        }
        std::string error;
        const auto spool = platform::OpenPrinter("", error);
        // Opening the spool succeeds even with the odd thing in place; the refusal comes only when
        // a job is sent.
        ASSERT_NE(spool, nullptr) << error;
        EXPECT_EQ(Sent(*spool, "job"),
                  kind.odd == Odd::Link
                      ? "print: a symbolic link, not the installation's own folder"
                      : "print: Not a directory")
            << kind.what;
        EXPECT_EQ(TypeAt("print"), kind.type) << kind.what;
        if (kind.odd == Odd::Link) {
            EXPECT_TRUE(fs::is_empty("../elsewhere"));
        }
    }

    // Odd things at a job's name are passed over: the job takes the next number.
    for (const OddKind& kind : kOddKinds) {
        OutsideAndShop shop;
        fs::create_directory("print");
        if (!PutOdd(kind.odd, "print/0001.prn")) continue;
        std::string error;
        const auto spool = platform::OpenPrinter("", error);
        ASSERT_NE(spool, nullptr) << error;
        EXPECT_EQ(Sent(*spool, "job"), "sent") << kind.what;
        EXPECT_EQ(Text("print/0002.prn"), "job") << kind.what;
        EXPECT_EQ(shop.outside(), kOutsideText) << kind.what;
    }
}

TEST(InstallationFiles, APrinterFileThatIsOneOfTheInstallationsOwnFilesIsRefusedByAnyName) {
    OutsideAndShop shop;
    std::string error;
    ASSERT_TRUE(app::MakeInstallation(".", true, error)) << error;
    fs::create_directory("sub");
    // A hard link is the same file under an unrelated name, so comparing paths alone would not
    // recognise it.
    fs::create_hard_link("wo.dat", "../alias.dat");
    fs::create_hard_link("inv.dat", "sub/copy.txt");
    // A second way into the shop: "../door/co_info.dat" has a different path but ends at the
    // shop's own file.
    fs::create_directory_symlink(fs::current_path(), "../door");
    // These two links lie in the parent folder, so their targets start with "shop/".
    ASSERT_EQ(::symlink("shop/40000.dat", "../link.dat"), 0);
    ASSERT_EQ(::symlink("shop/wo.dat-journal", "../journal-to-be"), 0);
    const std::string shopPath = fs::current_path().string();
    struct Case {
        std::string destination;
        bool refused;
    };
    // The refused rows vary the spelling, the letter case and the route to the file. The accepted
    // ones show the limits: "sub/wo.dat" has an own file's name but lies in another folder, and
    // "wo.dat.txt" merely begins with one.
    for (const Case& c : {
             Case{"wo.dat", true},
             Case{"./wo.dat", true},
             Case{"WO.DAT", true},
             Case{"sub/../inv.dat", true},
             Case{shopPath + "/40000.dat", true},
             Case{"../door/co_info.dat", true},
             Case{"../alias.dat", true},
             Case{"sub/copy.txt", true},
             Case{"../link.dat", true},
             Case{"../journal-to-be", true},
             Case{"wo.dat-journal", true},
             Case{".wrench-lock", true},
             Case{"readme.txt", true},
             Case{"GRAPHICS.LBR", true},
             Case{"vel10.aid", true},
             Case{"WIN-A.$HS", true},
             Case{"open.rep", true},
             Case{"Paid.Inv", true},
             Case{"printed.prn", false},
             Case{"sub/wo.dat", false},
             Case{"../outside.txt", false},
             Case{"wo.dat.txt", false},
             Case{"|cat", false},
             Case{"", false},
         }) {
        std::string said;
        const auto printer = app::OpenShopPrinter(c.destination, said);
        EXPECT_EQ(printer == nullptr, c.refused) << c.destination << ": " << said;
        if (c.refused) {
            // The message repeats the destination as it was given, not the file it resolves to:
            // "../alias.dat" is named as such, not as "wo.dat".
            EXPECT_EQ(said,
                      c.destination +
                          ": one of the installation's own files, which a printer never writes");
        }
    }
}

}  // namespace
}  // namespace wrench
