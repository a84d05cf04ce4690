// SPDX-License-Identifier: Apache-2.0
// formc: the form compiler. Builds form files from sources people draw in a
// text editor, packs them into libraries, and shows, dumps and decompiles
// them through the runtime's own form reader.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/files.h"
#include "tools/formc/form_bytes.h"
#include "tools/formc/form_source.h"
#include "tools/formc/form_views.h"
#include "tools/formc/form_warnings.h"
#include "tools/formc/library_writer.h"
#include "wrench_version.h"

namespace {

using namespace wrench::formc;

// Runs one of five commands, picked by the first argument; each gets the arguments after it and
// returns the exit status. Failures do not come back to the caller: Fail prints its line and ends
// the process, so the code after a check can rely on it. Errors thrown while reading, compiling or
// packing are caught in the command, given the file name by Where if they lack it, and passed to
// Fail. Build and Lib write their output as the last step, so a refused input leaves an existing
// output file as it was.
constexpr const char* kUsage =
    "usage: formc build SRC [-o OUT.AID] [--strict]\n"
    "                                          compile a form source to a form file;\n"
    "                                          --strict: its warnings are errors\n"
    "       formc lib OUT.LBR IN.AID...        pack form files into a form library\n"
    "       formc dump FILE.AID | FILE.LBR[:MEMBER]\n"
    "                                          header, image and entries, decoded\n"
    "       formc decompile FILE.AID           back to source (on standard output)\n"
    "       formc show FILE.AID [--color]      the form as \"USE\" draws it\n"
    "       formc --help | --version           this text, or formc's version\n"
    "The source format is described in docs/forms.md.\n";

// Every failure ends formc with one line on standard error and status 2.
[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "formc: %s\n", message.c_str());
    std::exit(2);
}

[[noreturn]] void UsageError(const std::string& message) {
    Fail(message + " (see formc --help)");
}

// Returns only when the read worked; a result other than 0 is taken as an errno value for the
// message.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::string bytes;
    if (const int error = wrench::platform::ReadHostFile(path.c_str(), bytes); error != 0)
        Fail("cannot read " + path + ": " + std::strerror(error));
    return {bytes.begin(), bytes.end()};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (const int error = wrench::platform::WriteHostFile(path.c_str(), text); error != 0)
        Fail("cannot write " + path + ": " + std::strerror(error));
}

std::string Where(const std::string& file, SourcePlace place, const std::string& message) {
    if (place.line == 0) return file + ": " + message;
    return file + ":" + std::to_string(place.line) + ":" + std::to_string(place.column) + ": " +
           message;
}

std::string Where(const std::string& file, const FormError& error) {
    return Where(file, error.place(), error.what());
}

// Puts the output beside the source and raises only the file name: "forms/demo.frm" gives
// "forms/DEMO.AID". Just the last extension is dropped, so "a.b.frm" gives "A.B.AID", which the
// 8.3 check in Build then refuses.
std::string DefaultOutput(const std::string& source) {
    std::filesystem::path path(source);
    std::string stem = path.stem().string();
    for (char& c : stem) c = wrench::platform::AsciiUpper(c);
    return (path.parent_path() / (stem + ".AID")).string();
}

// Compiles one source in memory, reports the warnings and writes the file last.
int Build(const std::vector<std::string>& args) {
    std::string source, output;
    bool strict = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o") {
            if (i + 1 >= args.size()) UsageError("-o needs a file name");
            // Steps over the file name as well, so it is not taken for the source on the next
            // round.
            output = args[++i];
        } else if (args[i] == "--strict") {
            strict = true;
        } else if (source.empty() && !args[i].empty() && args[i][0] != '-') {
            source = args[i];
        } else {
            // A second source ends up here as well as an unknown option, since the branch above
            // needs source to be still empty.
            UsageError("build takes one source, -o OUT.AID and --strict, not " + args[i]);
        }
    }
    if (source.empty()) UsageError("build needs a form source");
    if (output.empty()) output = DefaultOutput(source);
    // A library holds its members under 8.3 names: better to hear of a long one now.
    if (const std::string why = NotEightDotThree(output); !why.empty()) {
        Fail(output + ": a form file's name is 8.3, up to 8 characters, a dot and up to 3 " +
             "(such as DEMOFORM.AID), but " + why);
    }
    const std::vector<std::uint8_t> text = ReadBytes(source);
    std::vector<std::uint8_t> bytes;
    std::vector<FormWarning> warnings;
    // Reading, compiling and the layout check share one handler, because the place in a FormError
    // refers to the same source.
    try {
        const FormDesign design =
            ReadFormSource({reinterpret_cast<const char*>(text.data()), text.size()});
        bytes = CompileForm(design);
        warnings = CheckFieldLayout(design);
    } catch (const FormError& error) {
        Fail(Where(source, error));
    }
    // Prints all the warnings before the strict check, so a strict run shows the whole list and
    // not just the first.
    for (const FormWarning& warning : warnings) {
        const std::string message =
            strict ? warning.message + " (--strict)" : "warning: " + warning.message;
        std::fprintf(stderr, "formc: %s\n", Where(source, warning.place, message).c_str());
    }
    // Has to stay ahead of WriteBytes: a strict build with warnings leaves no output.
    if (strict && !warnings.empty()) std::exit(2);
    WriteBytes(output, bytes);
    return 0;
}

int Lib(const std::vector<std::string>& args) {
    if (args.size() < 2) UsageError("lib needs OUT.LBR and at least one form file");
    std::vector<LibraryMember> members;
    // args[0] is the output, so members start at 1. They keep the order of the command line, which
    // becomes their order in the library.
    for (std::size_t i = 1; i < args.size(); ++i) members.push_back({args[i], ReadBytes(args[i])});
    try {
        // BuildLibrary finishes or throws before WriteBytes is entered, so a refused member leaves
        // the output file untouched.
        WriteBytes(args[0], BuildLibrary(members));
    } catch (const std::runtime_error& error) {
        Fail(error.what());
    }
    return 0;
}

int Dump(const std::vector<std::string>& args) {
    if (args.size() != 1) UsageError("dump takes one FILE.AID or FILE.LBR[:MEMBER]");
    std::string path = args[0];
    std::string member;
    // Splits at the last colon, and only if no file has the whole name: "FORMS.LBR:DEMO.AID"
    // becomes path "FORMS.LBR" and member "DEMO.AID", while an existing file with a colon in its
    // name is opened as it is. A colon at the very end leaves member empty, which counts as no
    // member given.
    const std::size_t colon = path.rfind(':');
    if (colon != std::string::npos && !std::filesystem::exists(path)) {
        member = path.substr(colon + 1);
        path = path.substr(0, colon);
    }
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    // The size is tested first, so a file shorter than four bytes is never read past its end.
    const bool library = bytes.size() >= 4 && bytes[0] == '.' && bytes[1] == 'B' &&
                         bytes[2] == 'I' && bytes[3] == 'B';
    // A library named without a member is listed as a whole and skips the refusal check below,
    // which is about a single form.
    if (member.empty() && library) {
        std::fputs(DumpLibrary(bytes, path).c_str(), stdout);
        return 0;
    }
    std::vector<std::uint8_t> form;
    if (!member.empty() && !FindLibraryMember(bytes, member, form))
        Fail(path + " has no member " + member);
    // Refers to whichever buffer holds the form, without a copy; both live to the end of the
    // function.
    const std::vector<std::uint8_t>& dumped = member.empty() ? bytes : form;
    const std::string name = member.empty() ? path : path + ":" + member;
    // The dump shows what there is, however broken; the status says whether
    // the runtime would take it.
    std::fputs(DumpForm(dumped, name).c_str(), stdout);
    // A null result means the form is accepted. The dump is already printed by then, so a refused
    // form gives both the dump and status 2.
    if (const char* refusal = FormRefusal(dumped))
        Fail(name + ": \"USE\" refuses this form (INCORRECT FILE TYPE): " + refusal);
    return 0;
}

// Prints the source, then builds it again in memory and compares. The source is out before the
// comparison, so a mismatch still leaves the full text on standard output and shows only in the
// message and status 2.
int Decompile(const std::vector<std::string>& args) {
    if (args.size() != 1) UsageError("decompile takes one FILE.AID");
    const std::string& path = args[0];
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    std::string source;
    try {
        source =
            WriteFormSource(DecompileForm(bytes), std::filesystem::path(path).filename().string());
    } catch (const FormError& error) {
        Fail(Where(path, error));
    }
    std::fputs(source.c_str(), stdout);
    // The promise of decompile is that building its source gives these bytes back.
    std::string why;
    try {
        const std::vector<std::uint8_t> again = CompileForm(ReadFormSource(source));
        std::size_t at = 0;
        while (at < again.size() && at < bytes.size() && again[at] == bytes[at]) ++at;
        // The loop above stops at the first difference or at the end of the shorter one. If 300
        // bytes agree and one side has 310, at is 300 and still counts as a difference.
        if (at < again.size() || at < bytes.size())
            why = "they differ from offset " + std::to_string(at) +
                  " (the form holds something a source does not describe)";
    } catch (const FormError& error) {
        // Caught apart from the first handler: here the error lies in the source just written, not
        // in the file that was read.
        why = std::string("the source does not build: ") + error.what();
    }
    if (!why.empty()) Fail(path + ": building this source would not give the same bytes: " + why);
    return 0;
}

// Takes the path and the colour option in either order, and the option in both spellings.
int Show(const std::vector<std::string>& args) {
    std::string path;
    bool colour = false;
    for (const std::string& arg : args) {
        if (arg == "--color" || arg == "--colour") {
            colour = true;
        } else if (path.empty()) {
            path = arg;
        } else {
            UsageError("show takes one FILE.AID and --color");
        }
    }
    if (path.empty()) UsageError("show needs a FILE.AID");
    try {
        std::fputs(ShowForm(ReadBytes(path), colour).c_str(), stdout);
    } catch (const FormError& error) {
        Fail(Where(path, error));
    }
    return 0;
}

struct Command {
    const char* name;
    int (*run)(const std::vector<std::string>& args);
};

// A new command needs its entry here and its lines in kUsage; main finds it by name.
constexpr Command kCommands[] = {
    {"build", Build}, {"lib", Lib}, {"dump", Dump}, {"decompile", Decompile}, {"show", Show},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) UsageError("no command given");
    const std::string command = argv[1];
    if (command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Looks through all the arguments before any command runs, so "formc build demo.frm --help"
    // prints the help and builds nothing.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("formc %s\n", wrench::kVersion);
            return 0;
        }
    }
    // argc is at least 2 here, so the range is valid, and empty when the command stands alone.
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const Command& entry : kCommands) {
        if (command == entry.name) return entry.run(args);
    }
    UsageError("unknown command " + command);
}
