// SPDX-License-Identifier: Apache-2.0
// The application's door: what SendCommand refuses to send, and that a
// command costs no allocation once the runtime is set up.
#include "runtime/client/send_command.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>

#include "platform/headless/headless_platform.h"
#include "runtime/client/runtime_session.h"
#include "tests/support/runtime_harness.h"
#include "tests/unit/form_test_support.h"

// Every allocation of this test binary, counted while a test asks for it.
namespace {
// Raised only around a measured stretch, so what the test framework and the setup allocate is left
// out of the count.
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

// Replaces the library's allocation with malloc so it can be counted. A request for 0 bytes asks
// for 1, since malloc(0) may return null and that would be taken here for exhausted memory.
void* CountedAllocation(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
}  // namespace

// The new and delete forms below are replaced together: memory that comes from malloc here has to
// go back through free.
void* operator new(std::size_t size) {
    return CountedAllocation(size);
}
void* operator new[](std::size_t size) {
    return CountedAllocation(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
// Compilers may call this sized form instead of the plain one; free needs no size, so it is
// ignored.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace wrench {
namespace {

std::string g_reason;
std::string g_text;
// Copies both texts, so the tests can compare them after the call. It returns instead of ending
// the process, which lets a test go on to look at the record.
void RecordFailure(const char* reason, const char* text) {
    g_reason = reason;
    g_text = text;
}

// Swaps the recording handler in for each test and puts the former one back, so the tests of the
// default handler still meet the default.
class SendFailures : public ::testing::Test {
  protected:
    void SetUp() override {
        // An empty g_reason stands for "no failure reported", so a reason left by an earlier test
        // has to go.
        g_reason.clear();
        previous_ = runtime::SetSendFailureHandler(RecordFailure);
    }
    void TearDown() override { runtime::SetSendFailureHandler(previous_); }

  private:
    runtime::SendFailureHandler previous_ = nullptr;
};

TEST_F(SendFailures, NothingBoundIsReportedAndTheRecordCleared) {
    runtime::ReplyRecord record;
    // Any value but 0 would do: it shows that the refused call really resets the status.
    record.FileStatus = 7;
    runtime::SendCommand(record, "VERS");
    EXPECT_EQ(g_reason, "no form runtime is bound");
    EXPECT_EQ(g_text, "VERS");
    EXPECT_EQ(record.FileStatus, 0);
    EXPECT_EQ(record.CommandBuffer[0], 0);
}

TEST_F(SendFailures, TextLongerThan109CharactersIsReportedAndNothingRuns) {
    testing::RuntimeHarness h;
    // 5 characters of "MESS," and 104 of text make exactly 109, the longest command that is still
    // sent.
    const std::string longest = "MESS," + std::string(104, 'x');
    h.send(longest.c_str());
    EXPECT_TRUE(g_reason.empty()) << "109 characters are sent";

    const std::string tooLong = longest + "y";
    h.send(tooLong.c_str());
    EXPECT_EQ(g_reason, "the command is longer than 109 characters");
    EXPECT_EQ(g_text, tooLong);
    // The "y" occurs only in the refused text, so finding none on the bottom row (rows count from
    // 0) shows that the command did not run.
    EXPECT_EQ(h.rowText(24).find('y'), std::string::npos) << "the message was not shown";
}

TEST(SendFailuresByDefault, AbortNamingTheReason) {
    runtime::ReplyRecord record;
    // The call runs in a child process that is expected to die, so this process goes on with its
    // own state unchanged.
    EXPECT_DEATH(runtime::SendCommand(record, "VERS"),
                 "SendCommand: no form runtime is bound: \"VERS\"");
    platform::HeadlessPlatform headless;
    // With a runtime bound, the next report is about the length and not about the missing runtime.
    runtime::RuntimeSession session(headless.platform());
    // 110 characters, one too many. The report quotes the first 40 and then three dots.
    const std::string tooLong(110, 'M');
    EXPECT_DEATH(runtime::SendCommand(record, tooLong.c_str()),
                 "longer than 109 characters: \"M{40}\\.\\.\\.\"");
}

TEST(RuntimeSession, BindsForItsScopeAndPutsBackWhatWasBound) {
    platform::HeadlessPlatform headless;
    runtime::ReplyRecord record;
    {
        runtime::RuntimeSession session(headless.platform());
        runtime::SendCommand(record, "VERS");
        EXPECT_EQ(record.CommandBuffer[1], 'A');
    }
    // Swapped by hand since this test has no fixture; under the default handler the next call
    // would end the process.
    const runtime::SendFailureHandler previous = runtime::SetSendFailureHandler(RecordFailure);
    g_reason.clear();
    runtime::SendCommand(record, "VERS");
    EXPECT_EQ(g_reason, "no form runtime is bound");
    runtime::SetSendFailureHandler(previous);
}

// The commands an application sends all day, over a form with fields of
// every type: none of them may allocate once the first call set things up.
TEST(SendCommandAllocations, NoCommandAllocatesAfterTheFirstCall) {
    testing::TemporaryDirectory directory;
    std::ifstream in(testing::SourcePath("tests/scripts/forms/values.form"));
    std::stringstream source;
    source << in.rdbuf();
    testing::WriteFile("VALUES.AID", testing::Compile(source.str()));

    const char* const commands[] = {
        "USE,VALUES.AID", "display,NAME,=Main St",
        "recover,NAME",   "display,PRICE,=1234.5",
        "recover,PRICE",  "display,SINCE,=12/24/99",
        "recover,SINCE",  "EXIT,FK0=V,ESC=A",
        "INPU,NAME",      "MESS,saved",
        "KEYB",           "KEYB,REPLACE",
        "SAVE",           "REST",
        "CURR",           "VERS",
    };
    constexpr int kRounds = 20;
    std::string keys;
    for (int round = 0; round <= kRounds; ++round) keys += "ab{RET}";
    testing::RuntimeHarness h;
    h.keys(keys);
    for (const char* command : commands) h.send(command);  // the first call sets up

    g_allocations = 0;
    g_counting = true;
    for (int round = 0; round < kRounds; ++round)
        for (const char* command : commands) h.send(command);
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);

    g_counting = true;  // the counter itself sees what it should
    auto probe = std::make_unique<int>(1);
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 1);
    EXPECT_EQ(h.record.FileStatus, 0);
}

}  // namespace
}  // namespace wrench
