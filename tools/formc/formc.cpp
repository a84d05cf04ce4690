// formc: the form compiler. Builds form files from sources people draw in a
// text editor, packs them into libraries, and shows, dumps and decompiles
// them through the runtime's own form reader.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ascii_case.h"
#include "tools/formc/form_bytes.h"
#include "tools/formc/form_source.h"
#include "tools/formc/form_views.h"
#include "tools/formc/library_writer.h"

namespace {

using namespace wrench::formc;

constexpr const char* kUsage =
    "usage: formc build SRC [-o OUT.AID]       compile a form source to a form file\n"
    "       formc lib OUT.LBR IN.AID...        pack form files into a form library\n"
    "       formc dump FILE.AID | FILE.LBR[:MEMBER]\n"
    "                                          header, image and entries, decoded\n"
    "       formc decompile FILE.AID           back to source (on standard output)\n"
    "       formc show FILE.AID [--color]      the form as \"USE\" draws it\n"
    "The source format is described in docs/forms.md.\n";

// Every failure ends formc with one line on standard error and status 2.
[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "formc: %s\n", message.c_str());
    std::exit(2);
}

[[noreturn]] void UsageError(const std::string& message) {
    Fail(message + " (see formc --help)");
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    return {bytes.begin(), bytes.end()};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) Fail("cannot write " + path);
}

std::string Where(const std::string& file, const FormError& error) {
    const SourcePlace place = error.place();
    if (place.line == 0) return file + ": " + error.what();
    return file + ":" + std::to_string(place.line) + ":" + std::to_string(place.column) + ": " +
           error.what();
}

std::string DefaultOutput(const std::string& source) {
    std::filesystem::path path(source);
    std::string stem = path.stem().string();
    for (char& c : stem) c = wrench::platform::AsciiUpper(c);
    return (path.parent_path() / (stem + ".AID")).string();
}

int Build(const std::vector<std::string>& args) {
    std::string source, output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o") {
            if (i + 1 >= args.size()) UsageError("-o needs a file name");
            output = args[++i];
        } else if (source.empty() && !args[i].empty() && args[i][0] != '-') {
            source = args[i];
        } else {
            UsageError("build takes one source and -o OUT.AID, not " + args[i]);
        }
    }
    if (source.empty()) UsageError("build needs a form source");
    if (output.empty()) output = DefaultOutput(source);
    const std::vector<std::uint8_t> text = ReadBytes(source);
    try {
        const FormDesign design =
            ReadFormSource({reinterpret_cast<const char*>(text.data()), text.size()});
        WriteBytes(output, CompileForm(design));
    } catch (const FormError& error) {
        Fail(Where(source, error));
    }
    return 0;
}

int Lib(const std::vector<std::string>& args) {
    if (args.size() < 2) UsageError("lib needs OUT.LBR and at least one form file");
    std::vector<LibraryMember> members;
    for (std::size_t i = 1; i < args.size(); ++i) members.push_back({args[i], ReadBytes(args[i])});
    try {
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
    const std::size_t colon = path.rfind(':');
    if (colon != std::string::npos && !std::filesystem::exists(path)) {
        member = path.substr(colon + 1);
        path = path.substr(0, colon);
    }
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    const bool library = bytes.size() >= 4 && bytes[0] == '.' && bytes[1] == 'B' &&
                         bytes[2] == 'I' && bytes[3] == 'B';
    if (member.empty()) {
        std::fputs((library ? DumpLibrary(bytes, path) : DumpForm(bytes, path)).c_str(), stdout);
        return 0;
    }
    std::vector<std::uint8_t> form;
    if (!FindLibraryMember(bytes, member, form)) Fail(path + " has no member " + member);
    std::fputs(DumpForm(form, path + ":" + member).c_str(), stdout);
    return 0;
}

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
        if (at < again.size() || at < bytes.size())
            why = "they differ from offset " + std::to_string(at) +
                  " (the form holds something a source does not describe)";
    } catch (const FormError& error) {
        why = std::string("the source does not build: ") + error.what();
    }
    if (!why.empty()) Fail(path + ": building this source would not give the same bytes: " + why);
    return 0;
}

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

constexpr Command kCommands[] = {
    {"build", Build}, {"lib", Lib}, {"dump", Dump}, {"decompile", Decompile}, {"show", Show},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) UsageError("no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    for (const Command& entry : kCommands) {
        if (command == entry.name) return entry.run(args);
    }
    UsageError("unknown command " + command);
}
