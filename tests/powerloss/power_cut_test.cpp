// SPDX-License-Identifier: Apache-2.0
// The record saves and the company file's save under power cuts. Each save
// runs once in a demo installation under the power-cut layer
// (power_cut_layer.h), which writes down every call that changed the
// folder. A cut after each of those calls in turn (a call that changes
// nothing, a read or an open, leaves what the call before it left) and
// after the save returned gives every state the model allows; on each, the
// roll-back the program runs at its start (RollBackJournals in the folder),
// then "wrench check". The folder must then be the old one or the new one
// exactly (the new one once the save has returned): the record wholly old
// or wholly new, every other record and file as it was, no journal left,
// and the check clean. A flush taken away must make some state fail: else
// the layer is too kind or the flush not needed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/common/company.h"
#include "app/common/record_journal.h"
#include "app/common/record_journal_seam.h"
#include "app/invoices/invoice_file.h"
#include "app/invoices/invoice_record.h"
#include "app/shell/installation.h"
#include "app/tools/check_tool.h"
#include "app/workorders/work_order_file.h"
#include "tests/powerloss/power_cut_layer.h"

namespace wrench {
namespace {

namespace fs = std::filesystem;
using powerloss::Files;
using powerloss::PowerCutState;
using powerloss::Recording;
using powerloss::StateCount;

// ---- folders -----------------------------------------------------------------

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The folder's regular files; the lock file, which the program makes and
// never removes, is no part of what a save leaves.
Files ReadFolder(const fs::path& dir) {
    Files files;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name == ".wrench-lock" || !entry.is_regular_file()) continue;
        files[name] = ReadText(entry.path());
    }
    return files;
}

void WriteFolder(const fs::path& dir, const Files& files) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& [name, bytes] : files) {
        std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

// In dir for its lifetime.
class InFolder {
  public:
    explicit InFolder(const fs::path& dir) : previous_(fs::current_path()) {
        fs::current_path(dir);
    }
    ~InFolder() { fs::current_path(previous_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

  private:
    fs::path previous_;
};

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::vector<std::string> JournalsIn(const Files& files) {
    std::vector<std::string> journals;
    for (const auto& [name, bytes] : files)
        if (EndsWith(name, app::kJournalSuffix)) journals.push_back(name);
    return journals;
}

Files Without(Files files, const std::vector<std::string>& names) {
    for (const std::string& name : names) files.erase(name);
    return files;
}

// Where a file first differs from another, for messages.
std::string Difference(const Files& got, const Files& wanted, const char* what) {
    std::string text;
    std::set<std::string> names;
    for (const auto& [name, bytes] : got) names.insert(name);
    for (const auto& [name, bytes] : wanted) names.insert(name);
    for (const std::string& name : names) {
        const auto g = got.find(name), w = wanted.find(name);
        if (g == got.end()) {
            text += " " + name + " missing (the " + what + " folder has it);";
        } else if (w == wanted.end()) {
            text += " " + name + " there (the " + what + " folder has none);";
        } else if (g->second != w->second) {
            std::size_t at = 0;
            while (at < g->second.size() && at < w->second.size() && g->second[at] == w->second[at])
                ++at;
            text += " " + name + " " + std::to_string(g->second.size()) + " bytes (the " + what +
                    " one " + std::to_string(w->second.size()) + "), first unlike it at byte " +
                    std::to_string(at) + ";";
        }
    }
    return text;
}

// ---- the installation and what runs on it -----------------------------------

fs::path g_root;  // this run's folders
Files g_base;     // a demo installation's record and company files

class PowerLoss : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/wrench-powerloss-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        g_root = made;
        std::string error;
        ASSERT_TRUE(app::MakeInstallation((g_root / "base").string(), true, error)) << error;
        // The forms and the read-me take no part in a save; each state is
        // smaller without them. "wrench check" reads only the record files.
        fs::remove(g_root / "base" / "GRAPHICS.LBR");
        fs::remove(g_root / "base" / "readme.txt");
        g_base = ReadFolder(g_root / "base");
        ASSERT_EQ(g_base.size(), 4u);
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(g_root, ignored);
    }
};

struct RollBackRun {
    bool ok = false;
    std::string text;
};

// The program's start: the journals of the folder rolled back.
RollBackRun RollBackIn(const fs::path& dir) {
    const InFolder in(dir);
    app::JournalReport report;
    const bool ok = app::RollBackJournals(".", report);
    return {ok, report.text};
}

struct CheckRun {
    int status = 0;
    std::string output;
};

// "wrench check DIR", its listing caught.
CheckRun CheckIn(const fs::path& dir) {
    std::fflush(stdout);
    const int saved = ::dup(1);
    const fs::path out = g_root / "check.out";
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ::dup2(fd, 1);
    ::close(fd);
    std::string argument = dir.string();
    char* argv[] = {argument.data(), nullptr};
    const fs::path previous = fs::current_path();
    const int status = app::RunCheckTool(1, argv);
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    fs::current_path(previous);
    return {status, ReadText(out)};
}

// ---- the saves -----------------------------------------------------------------

// A value for every field of an edited record, unlike any it held, so
// that each of the record's sectors changes: a tear at any sector boundary
// then leaves a record that is neither the old nor the new one.
std::string EditedValue(const char* name, int field) {
    return std::string(name) + " " + std::to_string(field) + " edited";
}

// A demo work order as stored, every field changed.
bool EditWorkOrder(std::int32_t number, const char* name) {
    app::WorkOrder order;
    app::WorkOrderProblem problem;
    order.clearFields();
    order.number = number;
    if (!app::ReadWorkOrder(number, order, problem)) return false;
    for (int field = 0; field < app::kWorkOrderFieldCount; ++field)
        order.set(static_cast<app::WorkOrderField>(field), EditedValue(name, field));
    return app::WriteWorkOrder(order, problem);
}

// A new work order: the next number, or that many past it (a gap of NULs
// between).
bool NewWorkOrder(int past) {
    app::WorkOrder order;
    app::WorkOrderProblem problem;
    if (!app::TakeNextWorkOrderNumber(order, problem)) return false;
    order.number += past;
    order.set(app::kWoName, "Power Cut Customer");
    order.set(app::kWoCity, "Waterloo, IA 50701");
    order.set(app::kWoDesc1, "Lost power during the save");
    return app::WriteNewWorkOrder(order, problem);
}

bool EditInvoice(const app::InvoiceLayout& layout, const char* name) {
    app::InvoiceRecord record(layout);
    app::FileProblem problem;
    std::int32_t last = 0;
    if (!app::ReadLastInvoiceNumber(layout, last, problem) ||
        !app::ReadInvoice(record, last, problem))
        return false;
    for (int field = 0; field < record.textCount(); ++field)
        record.setPadded(field, EditedValue(name, field));
    return app::WriteInvoice(record, problem);
}

bool NewInvoice(const app::InvoiceLayout& layout, const char* name) {
    app::InvoiceRecord record(layout);
    app::FileProblem problem;
    if (!app::TakeNextInvoiceNumber(record, problem)) return false;
    record.setPadded(0, name);
    return app::WriteNewInvoice(record, problem);
}

bool SaveCompany(const char* name) {
    app::CompanyInfo company;
    std::string error;
    app::ReadCompanyFile(app::kCompanyFile, company);
    company.fields[app::kCompanyName].assign(name, app::kCompanyFields[app::kCompanyName].width);
    company.fields[app::kCompanyPhone].assign("(319) 555-0199",
                                              app::kCompanyFields[app::kCompanyPhone].width);
    return app::WriteCompanyFile(app::kCompanyFile, company, error);
}

// A save stopped by a crash in a child just before its journal's removal:
// the record new, the journal there, as a save whose failure could not be
// undone leaves them for the next save to roll back first.
void LeaveAJournal() {
    const pid_t child = ::fork();
    if (child == 0) {
        app::SetJournalStepHook(
            [](void*, const app::JournalStep& step) {
                if (step.boundary == app::JournalBoundary::RemoveJournal) ::_exit(0);
            },
            nullptr);
        EditWorkOrder(10001, "Before");
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(fs::exists(std::string("wo.dat") + app::kJournalSuffix));
}

struct SaveCase {
    const char* what;
    const char* file;                         // the one file the save changes
    std::function<bool()> save;               // in the installation
    std::function<void()> prepare = nullptr;  // in it, before the save
    std::vector<std::string> debris = {};     // names a cut may leave, which the next save removes
};

const std::vector<SaveCase>& RecordSaves() {
    static const std::vector<SaveCase> cases = {
        {"wo.dat, a work order edited in place", "wo.dat",
         [] { return EditWorkOrder(10002, "Edit"); }},
        {"wo.dat, a new work order past the end", "wo.dat", [] { return NewWorkOrder(0); }},
        {"wo.dat, a new work order past a gap", "wo.dat", [] { return NewWorkOrder(3); }},
        {"inv.dat, a service invoice edited in place", "inv.dat",
         [] { return EditInvoice(app::kServiceInvoiceLayout, "EDIT"); }},
        {"inv.dat, a new service invoice past the end", "inv.dat",
         [] { return NewInvoice(app::kServiceInvoiceLayout, "NEW CUSTOMER"); }},
        {"40000.dat, a stand-alone invoice edited in place", "40000.dat",
         [] { return EditInvoice(app::kStandaloneInvoiceLayout, "EDIT"); }},
        {"40000.dat, a new stand-alone invoice past the end", "40000.dat",
         [] { return NewInvoice(app::kStandaloneInvoiceLayout, "NEW CUSTOMER"); }},
    };
    return cases;
}

const SaveCase& SaveAfterAFailedOne() {
    static const SaveCase save = {
        "wo.dat, a work order edited after a failed save left its journal", "wo.dat",
        [] { return EditWorkOrder(10003, "After"); }, LeaveAJournal};
    return save;
}

const std::vector<SaveCase>& CompanySaves() {
    static const std::vector<SaveCase> cases = {
        {"co_info.dat replaced",
         "co_info.dat",
         [] { return SaveCompany("Power Cut Repair"); },
         nullptr,
         {"co_info.dat.new"}},
        {"co_info.dat made, none there before",
         "co_info.dat",
         [] { return SaveCompany("Power Cut Repair"); },
         [] { fs::remove(app::kCompanyFile); },
         {"co_info.dat.new"}},
        {"co_info.dat replaced over a stale co_info.dat.new",
         "co_info.dat",
         [] { return SaveCompany("Power Cut Repair"); },
         [] { std::ofstream(std::string(app::kCompanyFile) + ".new") << "half of a company file"; },
         {"co_info.dat.new"}},
    };
    return cases;
}

// ---- a save recorded -------------------------------------------------------------

struct RecordedSave {
    Recording recording;
    bool saved = false;
    Files old;      // the folder before the save, its journals rolled back
    Files changed;  // the folder once the save returned
    // The journal's own count of the calls by which it changes or flushes a
    // file (record_journal_seam.h): the layer must have seen as many.
    std::size_t journalSteps = 0;
};

RecordedSave RecordSave(const SaveCase& c, int dropSync = -1) {
    RecordedSave run;
    const fs::path dir = g_root / "save";
    WriteFolder(dir, g_base);
    if (c.prepare) {
        const InFolder in(dir);
        c.prepare();
    }
    // What a start would make of the folder before the save.
    const fs::path before = g_root / "before";
    WriteFolder(before, ReadFolder(dir));
    RollBackIn(before);
    run.old = ReadFolder(before);
    {
        const InFolder in(dir);
        app::SetJournalStepHook(
            [](void* steps, const app::JournalStep&) { ++*static_cast<std::size_t*>(steps); },
            &run.journalSteps);
        powerloss::StartRecording(dir.string(), dropSync);
        run.saved = c.save();
        run.recording = powerloss::StopRecording();
        app::SetJournalStepHook(nullptr, nullptr);
    }
    run.changed = ReadFolder(dir);
    return run;
}

struct Tally {
    std::size_t cuts = 0, built = 0, distinct = 0, checked = 0;
    std::size_t rollBacks = 0, rollBackCuts = 0, rollBackBuilt = 0, rollBackChecked = 0;
};

// What is wrong with a state once the start's roll-back ran on it: the
// folder must be the changed one (or, unless the save had returned, the old
// one), with no journal, and clean. Empty when all is well; after, the
// folder rolled back. unlike says that the folder is not the one it must be.
std::string Judge(
    const Files& state, const Files& old, const Files& changed, bool returned,
    const std::vector<std::string>& debris, Files* after = nullptr,
    const char* unlike = "the save had returned, yet the folder is not the new one:") {
    const fs::path dir = g_root / "state";
    WriteFolder(dir, state);
    const RollBackRun rolled = RollBackIn(dir);
    if (!rolled.ok) return "the roll-back failed: " + rolled.text;
    const Files left = ReadFolder(dir);
    if (after != nullptr) *after = left;
    std::string problems;
    for (const std::string& journal : JournalsIn(left)) problems += journal + " left behind; ";
    const Files kept = Without(left, debris);
    const Files oldKept = Without(old, debris), changedKept = Without(changed, debris);
    if (kept != changedKept && (returned || kept != oldKept)) {
        problems += returned ? unlike : "the folder is neither the old one nor the new one:";
        problems += Difference(kept, changedKept, "new");
        if (!returned) problems += " against the old:" + Difference(kept, oldKept, "old");
        problems += "; ";
    }
    const CheckRun check = CheckIn(dir);
    if (check.status != 0)
        problems += "wrench check exit " + std::to_string(check.status) + ": " + check.output;
    return problems;
}

// A state's roll-back itself cut by power after each of its calls, then the
// roll-back of the next start: each must give what the whole roll-back
// gave. The first problem; empty when none.
std::string JudgeCutRollBacks(const Files& state, const Files& rolledBack, Tally& tally,
                              int dropSync = -1, std::string* trace = nullptr) {
    const fs::path dir = g_root / "rollback";
    WriteFolder(dir, state);
    Recording recording;
    {
        const InFolder in(dir);
        powerloss::StartRecording(dir.string(), dropSync);
        app::JournalReport report;
        app::RollBackJournals(".", report);
        recording = powerloss::StopRecording();
    }
    if (trace != nullptr) *trace = recording.trace();
    if (!recording.problems.empty()) return "the layer cannot follow: " + recording.problems[0];
    ++tally.rollBacks;
    std::set<Files> seen;
    for (std::size_t calls = 0; calls <= recording.changes.size(); ++calls) {
        StateCount count;
        const std::vector<PowerCutState> states = powerloss::StatesAfter(recording, calls, count);
        if (count.capped)
            return "more than the limit of states after call " + std::to_string(calls);
        ++tally.rollBackCuts;
        tally.rollBackBuilt += count.built;
        for (const PowerCutState& cut : states) {
            if (!seen.insert(cut.files).second) continue;
            ++tally.rollBackChecked;
            const std::string problem =
                Judge(cut.files, rolledBack, rolledBack, true, {}, nullptr,
                      "the folder is not what the whole roll-back made of it:");
            if (!problem.empty()) return "the roll-back " + cut.how + ": " + problem;
        }
    }
    return {};
}

struct Verdict {
    std::vector<std::string> failures;  // each: the state and what is wrong with it
    Tally tally;
};

// Every state of every cut of a recorded save judged; with rollBacks, each
// state that keeps a journal also has its roll-back cut. Stops at the
// first failure when firstOnly.
Verdict JudgeEveryCut(const SaveCase& c, const RecordedSave& run, bool rollBacks, bool firstOnly,
                      int rollBackDrop = -1) {
    Verdict verdict;
    std::set<std::pair<Files, bool>> seen;
    std::set<Files> rolled;
    const std::size_t calls = run.recording.changes.size();
    for (std::size_t cut = 0; cut <= calls; ++cut) {
        const bool returned = cut == calls;
        StateCount count;
        const std::vector<PowerCutState> states = powerloss::StatesAfter(run.recording, cut, count);
        ++verdict.tally.cuts;
        verdict.tally.built += count.built;
        verdict.tally.distinct += count.distinct;
        if (count.capped) {
            verdict.failures.push_back("more than the limit of states after call " +
                                       std::to_string(cut));
            return verdict;
        }
        for (const PowerCutState& state : states) {
            if (!seen.insert({state.files, returned}).second) continue;
            ++verdict.tally.checked;
            Files after;
            std::string problem =
                Judge(state.files, run.old, run.changed, returned, c.debris, &after);
            if (problem.empty() && rollBacks && !JournalsIn(state.files).empty() &&
                rolled.insert(state.files).second)
                problem = JudgeCutRollBacks(state.files, after, verdict.tally, rollBackDrop);
            if (!problem.empty()) {
                verdict.failures.push_back(state.how + ": " + problem);
                if (firstOnly) return verdict;
            }
        }
    }
    return verdict;
}

// The sectors from the first byte a save changed in file to its last that
// hold no change: a tear there would not show.
std::string UnchangedSectors(const std::string& old, const std::string& changed) {
    constexpr std::size_t kSector = 512;
    const auto differs = [&](std::size_t at) {
        return at >= old.size() || at >= changed.size() || old[at] != changed[at];
    };
    const std::size_t end = std::max(old.size(), changed.size());
    std::size_t first = 0, last = 0;
    bool any = false;
    for (std::size_t at = 0; at < end; ++at)
        if (differs(at)) {
            if (!any) first = at;
            last = at;
            any = true;
        }
    std::string unchanged;
    if (!any) return unchanged;
    for (std::size_t sector = first / kSector; sector <= last / kSector; ++sector) {
        bool changedHere = false;
        for (std::size_t at = std::max(first, sector * kSector);
             at <= std::min(last, sector * kSector + kSector - 1) && !changedHere; ++at)
            changedHere = differs(at);
        if (!changedHere) unchanged += " " + std::to_string(sector);
    }
    return unchanged;
}

// The recorded save did what it should: saved, changed one file (in each
// of the sectors it wrote, so that a tear shows), left no journal, and the
// layer followed every call.
void ExpectAWholeSave(const SaveCase& c, const RecordedSave& run, const char* file) {
    EXPECT_TRUE(run.recording.problems.empty())
        << "the layer cannot follow: " << run.recording.problems.front();
    EXPECT_TRUE(run.saved);
    EXPECT_TRUE(JournalsIn(run.changed).empty());
    // A record save goes through the journal, whose every call the layer saw.
    if (std::string(file) != app::kCompanyFile) {
        EXPECT_EQ(run.recording.changes.size(), run.journalSteps)
            << "the layer saw calls the journal does not count, or missed some";
    }
    EXPECT_NE(Without(run.old, c.debris), Without(run.changed, c.debris));
    Files otherOld = Without(run.old, c.debris), otherNew = Without(run.changed, c.debris);
    otherOld.erase(file);
    otherNew.erase(file);
    EXPECT_EQ(otherOld, otherNew) << "the save changed more than " << file;
    const auto old = run.old.find(file), changed = run.changed.find(file);
    if (old != run.old.end() && changed != run.changed.end()) {
        EXPECT_EQ(UnchangedSectors(old->second, changed->second), "")
            << "sectors of " << file << " the save wrote without a change";
    }
    const CheckRun check = CheckIn(g_root / "save");
    EXPECT_EQ(check.status, 0) << check.output;
}

void ExpectEveryCutOldOrNew(const std::vector<SaveCase>& cases, bool rollBacks) {
    Tally total;
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordedSave run = RecordSave(c);
        ExpectAWholeSave(c, run, c.file);
        const Verdict verdict = JudgeEveryCut(c, run, rollBacks, false);
        for (std::size_t i = 0; i < verdict.failures.size() && i < 5; ++i)
            ADD_FAILURE() << verdict.failures[i];
        if (verdict.failures.size() > 5)
            ADD_FAILURE() << verdict.failures.size() << " states failed in all";
        std::printf("%s: %zu calls that change the folder:\n%s", c.what,
                    run.recording.changes.size(), run.recording.trace().c_str());
        std::printf("  %zu cuts, %zu states built, %zu distinct within their cut, %zu judged",
                    verdict.tally.cuts, verdict.tally.built, verdict.tally.distinct,
                    verdict.tally.checked);
        if (rollBacks)
            std::printf("; %zu roll-backs cut at %zu calls: %zu states built, %zu judged",
                        verdict.tally.rollBacks, verdict.tally.rollBackCuts,
                        verdict.tally.rollBackBuilt, verdict.tally.rollBackChecked);
        std::printf("\n");
        total.cuts += verdict.tally.cuts;
        total.built += verdict.tally.built;
        total.checked += verdict.tally.checked;
        total.rollBackBuilt += verdict.tally.rollBackBuilt;
        total.rollBackChecked += verdict.tally.rollBackChecked;
    }
    std::printf("in all: %zu cuts, %zu states built, %zu judged", total.cuts, total.built,
                total.checked);
    if (rollBacks)
        std::printf("; roll-backs cut: %zu states built, %zu judged", total.rollBackBuilt,
                    total.rollBackChecked);
    std::printf("\n");
}

// ---- the tests -------------------------------------------------------------------

TEST_F(PowerLoss, ASaveCutByPowerAtEveryCallLeavesTheRecordOldOrNew) {
    std::vector<SaveCase> cases = RecordSaves();
    cases.push_back(SaveAfterAFailedOne());
    ExpectEveryCutOldOrNew(cases, false);
}

TEST_F(PowerLoss, ARollBackCutByPowerAtEveryCallGivesWhatTheWholeRollBackGives) {
    std::vector<SaveCase> cases = RecordSaves();
    cases.push_back(SaveAfterAFailedOne());
    ExpectEveryCutOldOrNew(cases, true);
}

TEST_F(PowerLoss, TheCompanyFileCutByPowerIsTheOldOrTheNewNeverACutOne) {
    ExpectEveryCutOldOrNew(CompanySaves(), false);
}

// What a flush is, for messages: its call and the change before it.
std::string FlushName(const Recording& recording, int sync) {
    for (std::size_t i = 0; i < recording.changes.size(); ++i) {
        const powerloss::Change& change = recording.changes[i];
        if (change.sync != sync) continue;
        std::string name = "flush " + std::to_string(sync) + " (call " + std::to_string(i + 1) +
                           ", " + change.call;
        if (i > 0) name += ", after " + recording.changes[i - 1].call;
        return name + ")";
    }
    return "flush " + std::to_string(sync);
}

// Each flush of a save taken away in turn: some state must then fail.
void ExpectEveryFlushNeeded(const std::vector<SaveCase>& cases) {
    int flushes = 0;
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordedSave whole = RecordSave(c);
        ASSERT_TRUE(whole.recording.problems.empty());
        ASSERT_GT(whole.recording.syncs, 0);
        std::printf("%s:\n", c.what);
        for (int sync = 0; sync < whole.recording.syncs; ++sync) {
            const RecordedSave run = RecordSave(c, sync);
            ASSERT_TRUE(run.saved);
            ASSERT_EQ(run.recording.changes.size(), whole.recording.changes.size());
            const Verdict verdict = JudgeEveryCut(c, run, false, true);
            const std::string flush = FlushName(run.recording, sync);
            ++flushes;
            EXPECT_FALSE(verdict.failures.empty())
                << flush << " taken away, yet every state of every cut is old or new";
            if (!verdict.failures.empty())
                std::printf("  %s taken away: caught by %s\n", flush.c_str(),
                            verdict.failures.front().c_str());
        }
    }
    std::printf("%d flushes taken away in turn\n", flushes);
}

TEST_F(PowerLoss, EverySyncOfTheSaveIsNeeded) {
    std::vector<SaveCase> cases = RecordSaves();
    for (const SaveCase& c : CompanySaves()) cases.push_back(c);
    ExpectEveryFlushNeeded(cases);
}

// ---- the roll-back's own flushes ---------------------------------------------

// A flush of a roll-back, by what it follows: the data file's once its old
// bytes are back, or the folder's once the journal is gone.
std::string RollBackFlush(const Recording& recording, int sync) {
    for (std::size_t i = 0; i < recording.changes.size(); ++i) {
        const powerloss::Change& change = recording.changes[i];
        if (change.sync != sync) continue;
        if (change.kind == powerloss::ChangeKind::SyncFile)
            return "the flush of the data file once its old bytes are back";
        if (i > 0 && recording.changes[i - 1].kind == powerloss::ChangeKind::Unlink)
            return "the flush of the folder once the journal is gone";
        return "flush " + std::to_string(sync) + " (" + change.call + ")";
    }
    return "flush " + std::to_string(sync);
}

// The roll-back's flushes the power cuts cannot tell from none, with why.
// The folder's flush after the journal's removal: a journal whose removal
// did not reach the disk comes back whole (its bytes were flushed before
// its save wrote anything), and rolling it back again writes the very bytes
// already there; every later save flushes the folder (for its own
// journal's name) before it writes a record, which makes the removal last
// first. So, with a folder's changes reaching the disk in order as the
// layer has it, no state tells the flush from none. It is kept all the
// same: were a folder's changes to land out of order, a later rename into
// the folder (wrench restore's, flushed only after its last rename) could
// land without the removal before it, and the journal come back to be
// rolled into the restored file.
const char* const kNotNeededByAnyState[] = {"the flush of the folder once the journal is gone"};

bool NotNeeded(const std::string& flush) {
    for (const char* name : kNotNeededByAnyState)
        if (flush == name) return true;
    return false;
}

TEST_F(PowerLoss, TheRollBackNeedsItsFlushOfTheOldBytesNotItsLastFolderFlush) {
    std::map<std::string, std::string> caught;  // a flush -> the first state that failed without it
    std::map<std::string, int> tried;
    // The start's roll-back of every state a cut save leaves with a journal.
    std::vector<SaveCase> cases = RecordSaves();
    cases.push_back(SaveAfterAFailedOne());
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordedSave run = RecordSave(c);
        ASSERT_TRUE(run.recording.problems.empty());
        std::set<Files> seen;
        for (std::size_t cut = 0; cut <= run.recording.changes.size(); ++cut) {
            StateCount count;
            for (const PowerCutState& state : powerloss::StatesAfter(run.recording, cut, count)) {
                if (JournalsIn(state.files).empty() || !seen.insert(state.files).second) continue;
                Files after;
                ASSERT_EQ(Judge(state.files, run.old, run.changed, false, c.debris, &after), "");
                Tally tally;
                std::string trace;
                ASSERT_EQ(JudgeCutRollBacks(state.files, after, tally, -1, &trace), "");
                // Its flushes, each taken away in turn.
                const fs::path dir = g_root / "rollback";
                Recording whole;
                {
                    WriteFolder(dir, state.files);
                    const InFolder in(dir);
                    powerloss::StartRecording(dir.string());
                    app::JournalReport report;
                    app::RollBackJournals(".", report);
                    whole = powerloss::StopRecording();
                }
                for (int sync = 0; sync < whole.syncs; ++sync) {
                    const std::string flush = RollBackFlush(whole, sync);
                    ++tried[flush];
                    const std::string problem = JudgeCutRollBacks(state.files, after, tally, sync);
                    if (!problem.empty() && caught.count(flush) == 0)
                        caught[flush] = std::string(c.what) + ", " + state.how + "; " + problem;
                }
            }
        }
    }
    // The roll-back a save makes first of a journal a failed save left:
    // the save's first two flushes.
    const SaveCase& after = SaveAfterAFailedOne();
    const RecordedSave whole = RecordSave(after);
    for (int sync = 0; sync < 2; ++sync) {
        const std::string flush = "in the save, " + RollBackFlush(whole.recording, sync);
        ++tried[flush];
        const RecordedSave run = RecordSave(after, sync);
        ASSERT_TRUE(run.saved);
        const Verdict verdict = JudgeEveryCut(after, run, false, true);
        if (!verdict.failures.empty()) caught[flush] = verdict.failures.front();
    }
    for (const auto& [flush, times] : tried) {
        const std::string plain = flush.rfind("in the save, ", 0) == 0 ? flush.substr(13) : flush;
        const auto found = caught.find(flush);
        if (NotNeeded(plain)) {
            EXPECT_TRUE(found == caught.end())
                << flush
                << " is listed as needed by no state, yet taking it away failed: " << found->second;
            std::printf("%s, taken away in %d roll-backs: no state tells it from none\n",
                        flush.c_str(), times);
        } else {
            EXPECT_TRUE(found != caught.end())
                << flush << " taken away in " << times
                << " roll-backs, yet every state of every cut rolls back right";
            if (found != caught.end())
                std::printf("%s, taken away in %d roll-backs: caught by %s\n", flush.c_str(), times,
                            found->second.c_str());
        }
    }
    EXPECT_EQ(tried.size(), 4u) << "the roll-back flushes are not the ones known";
}

// ---- the layer itself -------------------------------------------------------------

std::set<Files> StatesOf(const std::vector<PowerCutState>& states) {
    std::set<Files> files;
    for (const PowerCutState& state : states) files.insert(state.files);
    return files;
}

std::set<Files> LastCut(const Recording& recording) {
    StateCount count;
    return StatesOf(powerloss::StatesAfter(recording, recording.changes.size(), count));
}

// The model on calls made here: what a flush makes last and what it does
// not, so that a layer too kind would show.
TEST_F(PowerLoss, TheLayerKeepsOnlyWhatAFlushMadeLast) {
    const fs::path dir = g_root / "model";
    const std::string o600(600, 'o'), n600(600, 'n');
    const auto record = [&](const Files& start, int drop, const std::function<void()>& calls) {
        WriteFolder(dir, start);
        const InFolder in(dir);
        powerloss::StartRecording(dir.string(), drop);
        calls();
        return powerloss::StopRecording();
    };
    // An overwrite not flushed: old, new, or torn after its first sector.
    const auto overwrite = [&](int (*flush)(int)) {
        return [&, flush] {
            const int fd = ::open("a", O_WRONLY);
            ASSERT_EQ(::pwrite(fd, n600.data(), n600.size(), 0), 600);
            if (flush != nullptr) {
                EXPECT_EQ(flush(fd), 0);
            }
            ::close(fd);
        };
    };
    const std::set<Files> anyOfThree = {
        {{"a", o600}}, {{"a", n600}}, {{"a", std::string(512, 'n') + std::string(88, 'o')}}};
    Recording rec = record({{"a", o600}}, -1, overwrite(nullptr));
    EXPECT_TRUE(rec.problems.empty());
    EXPECT_EQ(LastCut(rec), anyOfThree);
    rec = record({{"a", o600}}, -1, overwrite(::fsync));
    EXPECT_EQ(LastCut(rec), (std::set<Files>{{{"a", n600}}}));
    rec = record({{"a", o600}}, -1, overwrite(::fdatasync));
    EXPECT_EQ(LastCut(rec), (std::set<Files>{{{"a", n600}}}));
    rec = record({{"a", o600}}, 0, overwrite(::fsync));  // the flush taken away
    EXPECT_EQ(LastCut(rec), anyOfThree);
    EXPECT_EQ(rec.syncs, 1);

    // A new file flushed, its folder not: the bytes last, the name not.
    const auto make = [&](bool flushFile, bool flushFolder) {
        return [=] {
            const int fd = ::open("b", O_WRONLY | O_CREAT | O_EXCL, 0644);
            ASSERT_EQ(::write(fd, "0123456789", 10), 10);
            if (flushFile) ::fsync(fd);
            ::close(fd);
            if (flushFolder) {
                const int folder = ::open(".", O_RDONLY | O_DIRECTORY);
                ::fsync(folder);
                ::close(folder);
            }
        };
    };
    rec = record({}, -1, make(false, false));
    EXPECT_EQ(
        LastCut(rec),
        (std::set<Files>{{}, {{"b", ""}}, {{"b", std::string(10, '\0')}}, {{"b", "0123456789"}}}));
    rec = record({}, -1, make(true, false));
    EXPECT_EQ(LastCut(rec), (std::set<Files>{{}, {{"b", "0123456789"}}}));
    rec = record({}, -1, make(true, true));
    EXPECT_EQ(LastCut(rec), (std::set<Files>{{{"b", "0123456789"}}}));

    // The folder's changes in order: a rename, then an unlink.
    rec = record({{"x", "x"}, {"y", "y"}}, -1, [] {
        ::rename("x", "z");
        ::unlink("y");
    });
    EXPECT_EQ(LastCut(rec),
              (std::set<Files>{{{"x", "x"}, {"y", "y"}}, {{"z", "x"}, {"y", "y"}}, {{"z", "x"}}}));

    // Two writes not flushed: any subset of them, in order.
    rec = record({{"c", std::string(1024, 'o')}}, -1, [] {
        const int fd = ::open("c", O_WRONLY);
        const bool written = ::pwrite(fd, std::string(512, 'p').data(), 512, 0) == 512 &&
                             ::pwrite(fd, std::string(512, 'q').data(), 512, 512) == 512;
        ::close(fd);
        ASSERT_TRUE(written);
    });
    const std::string o(512, 'o'), p(512, 'p'), q(512, 'q');
    EXPECT_EQ(LastCut(rec),
              (std::set<Files>{{{"c", o + o}}, {{"c", p + o}}, {{"c", o + q}}, {{"c", p + q}}}));

    // A file cut short: before or after.
    rec = record({{"d", "0123456789"}}, -1, [] {
        const int fd = ::open("d", O_RDWR);
        const bool cut = ::ftruncate(fd, 4) == 0;
        ::close(fd);
        ASSERT_TRUE(cut);
    });
    EXPECT_EQ(LastCut(rec), (std::set<Files>{{{"d", "0123456789"}}, {{"d", "0123"}}}));

    // A write the layer cannot follow is a problem, not a change missed.
    WriteFolder(dir, {{"e", "e"}});
    {
        const InFolder in(dir);
        const int early = ::open("e", O_WRONLY);  // opened before the recording
        powerloss::StartRecording(dir.string());
        (void)!::write(early, "E", 1);
        std::FILE* stream = std::fopen("f", "w");
        if (stream != nullptr) std::fclose(stream);
        rec = powerloss::StopRecording();
        ::close(early);
    }
    EXPECT_EQ(rec.problems.size(), 2u);
}

}  // namespace
}  // namespace wrench
