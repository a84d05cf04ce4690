// SPDX-License-Identifier: Apache-2.0
// The two interrupts the runtime takes over while a command runs: disk
// critical errors and Ctrl-Break. Between commands the system's own handling
// is in force: a critical error gives up the operation, and Ctrl-Break ends
// the program the way an interrupt signal does.
#pragma once

namespace wrench::platform {

enum class CriticalErrorClass { DriveNotReady, Other };
enum class CriticalAnswer { Retry, GiveUp };

class CriticalErrorHandler {
  public:
    virtual CriticalAnswer onCriticalError(CriticalErrorClass errorClass) = 0;

  protected:
    ~CriticalErrorHandler() = default;
};

class BreakHandler {
  public:
    // Called for each Ctrl-Break while installed; the break is then discarded.
    virtual void onBreak() = 0;

  protected:
    ~BreakHandler() = default;
};

class Interrupts {
  public:
    using DefaultBreakAction = void (*)();

    // nullptr puts the system's own handling back. The handler must outlive
    // its installation.
    void setCriticalErrorHandler(CriticalErrorHandler* handler) { critical_ = handler; }
    void setBreakHandler(BreakHandler* handler) { break_ = handler; }
    CriticalErrorHandler* criticalErrorHandler() const { return critical_; }
    BreakHandler* breakHandler() const { return break_; }

    // What the system does with a break nobody took over (default: raise SIGINT).
    void setDefaultBreakAction(DefaultBreakAction action) { defaultBreak_ = action; }

    CriticalAnswer raiseCriticalError(CriticalErrorClass errorClass);
    void raiseBreak();

  private:
    CriticalErrorHandler* critical_ = nullptr;
    BreakHandler* break_ = nullptr;
    DefaultBreakAction defaultBreak_ = nullptr;
};

}  // namespace wrench::platform
