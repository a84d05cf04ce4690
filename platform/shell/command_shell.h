// SPDX-License-Identifier: Apache-2.0
// The command lines the application hands to the system (clearing the
// screen, paging a file, waiting for a key, copying a file to the printer,
// deleting files by extension), carried out natively in the current
// directory. No shell is ever started.
#pragma once

#include <cstddef>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/printer/printer.h"
#include "platform/teletype.h"

namespace wrench::platform {

class CommandShell {
  public:
    // The lifetime of every service must exceed that of the shell. Key waits
    // read the keyboard and hand Ctrl-Break to the teletype's interrupt
    // services, as its line reader does.
    CommandShell(Console& console, Keyboard& keyboard, Teletype& teletype, Printer& printer)
        : console_(console), keyboard_(keyboard), teletype_(teletype), printer_(printer) {}

    // Runs one command line: "cls", "pause", "type F|more", "type F > prn" or
    // "del *.EXT" (keywords in any case, blanks around "|" and ">" optional).
    // Anything else is refused with "Bad command or file name" and not run.
    void run(const char* line);
    // What the system said when a file of the last command line failed for
    // a reason other than a name that is not there or may not be opened (a
    // full or failing disk): "NAME: REASON", else nullptr. The caller makes
    // sure it is seen, as the screen may be drawn over at once.
    const char* systemFailure() const { return failure_[0] != 0 ? failure_ : nullptr; }

    // The whole screen blank (attribute 07h), the cursor at the top left.
    void clearScreen();
    // "type F|more": F on the teletype, kPageRows screen rows a page; after
    // each full page, while more follows, "-- More --" waits for one key.
    void page(const char* file);
    // "Press any key to continue . . . ", one key, a new line.
    void pause();
    // One key, with nothing written: for a screen that asks for it itself.
    void waitForKey();
    // "type F > prn": F's bytes, unchanged, into the current printer job
    // (the caller flushes).
    void copyToPrinter(const char* file);
    // "del *.EXT": every regular file of the current directory whose
    // extension (after its last dot) is EXT, compared without regard to case.
    void deleteByExtension(const char* extension);

    // File names are plain names of the current directory: anything holding
    // a '/', ".", ".." or an empty name is refused.
    static bool IsPlainName(const char* name);

    static constexpr int kPageRows = 24;
    static constexpr std::size_t kChunkSize = 4096;    // a file is read this much at a time
    static constexpr std::size_t kNameCapacity = 256;  // the longest file name and its NUL

  private:
    // Opens a plain regular file for reading, or says why not and gives -1.
    int openFile(const char* name);
    // Hands each chunk of a file to take; false (with the reason shown) when
    // the file could not be opened or read.
    template <typename Take>
    bool readChunks(const char* name, Take take);
    void say(const char* first, const char* second = "", const char* third = "");
    void sayFileFailure(int error, const char* name);

    Console& console_;
    Keyboard& keyboard_;
    Teletype& teletype_;
    Printer& printer_;
    char failure_[kNameCapacity + 64] = {};
};

}  // namespace wrench::platform
