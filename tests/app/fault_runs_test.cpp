// SPDX-License-Identifier: Apache-2.0
// The program end to end where the disk or a file lets it down: a save whose
// last flush fails, a new record over a damaged end of its file, a menu form
// the disk will not give. wrench runs headless on a demo installation of its
// own; the fault plan (tests/faults/file_faults.c, loaded with LD_PRELOAD)
// fails one chosen file call, found first in the trace of a run without it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_runs.h"

namespace {

namespace fs = std::filesystem;

using wrench::testing::ReadAll;
using wrench::testing::Spawn;
using wrench::testing::WriteAll;

// What one run left: its exit status, the screens at which it read a key
// and what it said on standard error.
struct RunResult {
    int status = -1;
    std::string screens;
    std::string errors;
};

// The fault plan's settings for one run; at 0 it only counts.
struct Faults {
    long at = 0;
    fs::path trace;
    const char* error = "EIO";  // or ENOSPC
};

// A fresh demo installation in a folder of its own.
class Shop {
  public:
    Shop() {
        char pattern[] = "/tmp/wrench-fault-runs-XXXXXX";
        root_ = ::mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        EXPECT_EQ(Spawn({WRENCH_PROGRAM, "init", dir().string(), "--demo"}), 0);
    }
    ~Shop() { fs::remove_all(root_); }
    Shop(const Shop&) = delete;
    Shop& operator=(const Shop&) = delete;

    fs::path dir() const { return root_ / "shop"; }
    fs::path file(const std::string& name) const { return dir() / name; }

    // wrench on the installation, typed at with keys, under the fault plan.
    RunResult run(const std::string& keys, const Faults& faults = {}) const {
        WriteAll(root_ / "keys", keys);
        const fs::path screens = root_ / "screens", errors = root_ / "stderr";
        fs::remove(screens);
        const std::vector<std::string> words = {
            WRENCH_PROGRAM,  dir().string(),  "--headless", "--keys", (root_ / "keys").string(),
            "--screens-out", screens.string()};
        std::vector<std::string> settings = {std::string("LD_PRELOAD=") + WRENCH_FAULT_LIBRARY,
                                             "ASAN_OPTIONS=verify_asan_link_order=0",
                                             "WRENCH_FAULT_DIR=" + dir().string(),
                                             "WRENCH_FAULT_AT=" + std::to_string(faults.at),
                                             std::string("WRENCH_FAULT_ERRNO=") + faults.error};
        if (!faults.trace.empty())
            settings.push_back("WRENCH_FAULT_TRACE=" + faults.trace.string());
        RunResult result;
        result.status = SpawnWith(words, settings, errors);
        result.screens = ReadAll(screens);
        result.errors = ReadAll(errors);
        return result;
    }

    // The file calls of a run with none failing, one line each ("N CALL WHAT").
    std::vector<std::string> trace(const std::string& keys) const {
        const fs::path path = root_ / "trace";
        fs::remove(path);
        run(keys, {0, path});
        std::vector<std::string> lines;
        std::istringstream in(ReadAll(path));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // A copy of the installation as it is, to start each run from.
    void keep() const { fs::copy(dir(), root_ / "kept", fs::copy_options::recursive); }
    void putBack() const {
        fs::remove_all(dir());
        fs::copy(root_ / "kept", dir(), fs::copy_options::recursive);
    }

  private:
    // The program with settings added to the environment, its standard
    // output thrown away and its standard error into errors.
    static int SpawnWith(const std::vector<std::string>& words,
                         const std::vector<std::string>& settings, const fs::path& errors) {
        std::vector<char*> argv;
        for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (char** variable = environ; *variable != nullptr; ++variable) envp.push_back(*variable);
        for (const std::string& setting : settings)
            envp.push_back(const_cast<char*>(setting.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid = 0;
        const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path root_;
};

// The number of the first traced call after the one numbered from whose
// line is one wanted; 0 when none is.
long FirstCallAfter(const std::vector<std::string>& trace, long from,
                    const std::function<bool(const std::string& line)>& wanted) {
    for (const std::string& line : trace) {
        const long number = std::strtol(line.c_str(), nullptr, 10);
        if (number > from && wanted(line)) return number;
    }
    return 0;
}

// A call of that name on what ends the line.
std::function<bool(const std::string&)> Call(const std::string& call, const std::string& on) {
    return [=](const std::string& line) {
        return line.find(" " + call + " ") != std::string::npos && line.ends_with(" " + on);
    };
}

// ---- a save whose last flush fails ---------------------------------------------

struct UnconfirmedCase {
    const char* what;
    const char* save;  // the keys of a new record up to its save's answer
    const char* file;
    bool closeFails;    // else the flush of the folder after the journal's removal
    const char* error;  // the failing call's
    const char* said;
};

constexpr UnconfirmedCase kUnconfirmed[] = {
    {"a stand-alone invoice, the folder's flush", "xx{FK0}12{PGD}1{TAB}{TAB}{TAB}5{FK0}y{RET}",
     "40000.dat", false, "ENOSPC",
     "Invoice 40003 may not have reached the disk: No space left on device"},
    {"a stand-alone invoice, the file's close", "xx{FK0}12{PGD}1{TAB}{TAB}{TAB}5{FK0}y{RET}",
     "40000.dat", true, "EIO", "Invoice 40003 may not have reached the disk: Input/output error"},
    {"a service invoice, the folder's flush", "xx{FK0}13{PGD}{FK0}y{RET}", "inv.dat", false,
     "ENOSPC", "Invoice 60003 may not have reached the disk: No space left on device"},
    {"a service invoice, the file's close", "xx{FK0}13{PGD}{FK0}y{RET}", "inv.dat", true, "EIO",
     "Invoice 60003 may not have reached the disk: Input/output error"},
    {"a work order, the folder's flush", "xx{FK0}11Bob{FK0}y{RET}", "wo.dat", false, "ENOSPC",
     "Work order 10005 may not have reached the disk: No space left on device"},
    {"a work order, the file's close", "xx{FK0}11Bob{FK0}y{RET}", "wo.dat", true, "EIO",
     "Work order 10005 may not have reached the disk: Input/output error"},
};

// The record is in the file, so the clerk must not be told it is not: the
// message says what is true, and the print question follows as after any save.
TEST(SaveUnderAFailingDisk,
     ARecordWrittenWhoseLastFlushFailsIsSaidToBeUnconfirmedAndTheFlowGoesOn) {
    for (const UnconfirmedCase& c : kUnconfirmed) {
        SCOPED_TRACE(c.what);
        Shop shop;
        shop.keep();
        const std::string file = c.file;
        // Without the fault: the save, then the print question answered yes.
        const std::vector<std::string> trace = shop.trace(std::string(c.save) + "y{RET}5");
        const std::string saved = ReadAll(shop.file(file));
        const long removal = FirstCallAfter(trace, 0, Call("unlink", file + "-journal"));
        ASSERT_GT(removal, 0);
        const long failing =
            FirstCallAfter(trace, removal, c.closeFails ? Call("close", file) : Call("fsync", "."));
        ASSERT_GT(failing, 0);

        shop.putBack();
        const RunResult run =
            shop.run(std::string(c.save) + "{IDLE}xy{RET}5", {failing, {}, c.error});
        EXPECT_EQ(run.status, 0) << run.errors;
        const std::size_t said = run.screens.find(c.said);
        ASSERT_NE(said, std::string::npos) << run.screens.substr(run.screens.size() / 2);
        EXPECT_EQ(run.screens.find("Not saved"), std::string::npos);
        EXPECT_NE(run.screens.find("Print this record?", said), std::string::npos);
        EXPECT_TRUE(fs::exists(shop.file("print/0001.prn")));
        // The record is there as the run without the fault left it.
        const std::string left = ReadAll(shop.file(file));
        EXPECT_EQ(left.size(), saved.size());
        EXPECT_EQ(left.substr(left.size() - 7), saved.substr(saved.size() - 7));
        EXPECT_FALSE(fs::exists(shop.file(file + "-journal")));
        EXPECT_EQ(Spawn({WRENCH_PROGRAM, "check", shop.dir().string()}), 0);
    }
}

// ---- a new record over a damaged end of its file -------------------------------

struct DamagedEndCase {
    const char* what;
    const char* save;  // the keys of a new record up to its save's answer
    const char* file;
    const char* tail;  // the file's last number put back to its base
    const char* said;
};

constexpr DamagedEndCase kDamagedEnds[] = {
    {"a work order", "xx{FK0}11Bob{FK0}y{RET}", "wo.dat", "10000",
     "Not saved: 10001 is already in wo.dat; its end is damaged: run wrench check"},
    {"a service invoice", "xx{FK0}13{PGD}{FK0}y{RET}", "inv.dat", "60000\r\n",
     "Not saved: 60001 is already in inv.dat; its end is damaged: run wrench check"},
    {"a stand-alone invoice", "xx{FK0}12{PGD}1{TAB}{TAB}{TAB}5{FK0}y{RET}", "40000.dat",
     "40000\r\n", "Not saved: 40001 is already in 40000.dat; its end is damaged: run wrench check"},
};

TEST(NewRecordOverADamagedEnd, IsRefusedOnRow25AndTheStoredRecordStaysAsItWas) {
    for (const DamagedEndCase& c : kDamagedEnds) {
        SCOPED_TRACE(c.what);
        Shop shop;
        std::string damaged = ReadAll(shop.file(c.file));
        const std::size_t tail = std::strlen(c.tail);
        damaged.replace(damaged.size() - tail, tail, c.tail);
        WriteAll(shop.file(c.file), damaged);

        const RunResult run = shop.run(std::string(c.save) + "{IDLE}x5");
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_NE(run.screens.find(c.said), std::string::npos)
            << run.screens.substr(run.screens.size() / 2);
        EXPECT_TRUE(ReadAll(shop.file(c.file)) == damaged);
        EXPECT_FALSE(fs::exists(shop.file("print")));
    }
}

// ---- a menu form the disk will not give ----------------------------------------

// The fault plan leaves the reading of GRAPHICS.LBR alone; under a name in
// small letters, which the runtime finds as well, its calls count.
TEST(MenuFormUnreadable, IsSaidUntilAKeyAndTheProgramEndsWithStatus2NamingTheForm) {
    Shop shop;
    fs::rename(shop.file("GRAPHICS.LBR"), shop.file("graphics.lbr"));
    shop.keep();
    // Up to the company form's key, then on to the main menu and its end.
    const long companyForm = static_cast<long>(shop.trace("xx").size());
    const std::vector<std::string> trace = shop.trace("xx{FK0}5");
    const long menuForm = FirstCallAfter(trace, companyForm, [](const std::string& line) {
        return line.ends_with(" graphics.lbr");
    });
    ASSERT_GT(menuForm, 0);

    shop.putBack();
    const RunResult run = shop.run("xx{FK0}{IDLE}x5", {menuForm, {}});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors,
              "wrench: menu form VELMAINW.AID cannot be used: the disk could not be read\n");
    // A key was read with the message on row 25.
    EXPECT_NE(run.screens.find("Menu form VELMAINW.AID cannot be used: the disk could not be read"),
              std::string::npos)
        << run.screens.substr(run.screens.size() / 2);
}

}  // namespace
