// SPDX-License-Identifier: Apache-2.0
// The invoice flows end to end: wrench runs headless on a fresh
// installation, typed at from a keys file, with a file printer; the printed
// bytes, the records and the report files are compared byte for byte with
// what this test builds from the record tables and the printout's list of
// writes, transcribed here on their own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/printout_pdf.h"
#include "tests/support/program_runs.h"

namespace {

namespace fs = std::filesystem;

// ---- the record tables -------------------------------------------------------

// A text field has a width; a number a printf format (its line end follows).
struct Field {
    // Points at characters the table does not own: string literals, or the static names in
    // StandaloneTable. A name built in a temporary string would leave this dangling once the table
    // is returned.
    const char* name;
    // Stays 0 for a number, whose length comes from its format instead.
    int width;           // text fields
    // Null marks a text field, and Record picks its branch by this. The width in a format is a
    // minimum, so 40 under "%4ld" fills four characters, but 100000 under "%5d" would take six and
    // lengthen the record.
    const char* format;  // numbers
};

// Lists the fields of a service invoice in the order in which Record joins them, so moving an
// entry moves bytes in the expected inv.dat. With the widths and line ends given here a record
// comes to 1353 bytes, as long as each number fits its format.
std::vector<Field> ServiceTable() {
    std::vector<Field> t = {
        {"BILLNAME", 26},  {"BILLADDR", 26}, {"BILLCITY", 38}, {"SHIPNAME", 26}, {"SHIPADDR", 30},
        {"BILLPHONE", 16}, {"SHIPCITY", 38}, {"STATUS", 1},    {"REQ1", 42},     {"REQ2", 60},
        {"REQ3", 60},      {"REQ4", 60},     {"INVACT1", 49},  {"INVACT2", 60},  {"INVACT3", 60},
        {"REMEDY1", 50},   {"REMEDY2", 60},  {"REMEDY3", 60},  {"REMEDY4", 40},  {"PDDATE", 8},
        {"ORDATE", 8},     {"COMPDATE", 8},  {"INVDATE", 8},
    };
    static const char* items[] = {"ITEM1", "ITEM2", "ITEM3", "ITEM4", "ITEM5", "ITEM6", "ITEM7"};
    static const char* parts[] = {"PART1", "PART2", "PART3", "PART4", "PART5", "PART6", "PART7"};
    // Description and part number alternate here, ITEM1, PART1, ITEM2 and so on, whereas the
    // stand-alone table finishes one kind of column before it starts the next.
    for (int k = 0; k < 7; ++k) {
        t.push_back({items[k], 38});
        t.push_back({parts[k], 10});
    }
    t.push_back({"WORKORD", 0, "%5d"});
    static const char* names[7][3] = {
        {"QTY1", "UNITPR1D", "UNITPR1C"}, {"QTY2", "UNITPR2D", "UNITPR2C"},
        {"QTY3", "UNITPR3D", "UNITPR3C"}, {"QTY4", "UNITPR4D", "UNITPR4C"},
        {"QTY5", "UNITPR5D", "UNITPR5C"}, {"QTY6", "UNITPR6D", "UNITPR6C"},
        {"QTY7", "UNITPR7D", "UNITPR7C"}};
    // The three numbers of a material line stand together: quantity, dollars, cents. The cents use
    // "%2d", so 5 cents are stored as a blank and a 5, where the stand-alone table's "%02d" stores
    // 05.
    for (auto& line : names) {
        t.push_back({line[0], 0, "%5d"});
        t.push_back({line[1], 0, "%6ld"});
        t.push_back({line[2], 0, "%2d"});
    }
    // NUMBER comes last, so a record ends with its own invoice number and a line end, for example
    // 60001 and CR LF.
    for (Field f : std::vector<Field>{{"HOURS", 0, "%6ld"},
                                      {"RATED", 0, "%4ld"},
                                      {"RATEC", 0, "%2d"},
                                      {"TAX", 0, "%4d"},
                                      {"PAIDD", 0, "%6ld"},
                                      {"PAIDC", 0, "%2d"},
                                      {"NUMBER", 0, "%5ld"}})
        t.push_back(f);
    return t;
}

// The counterpart of ServiceTable for 40000.dat, with twelve material lines. Its records come to
// 1293 bytes, so the two kinds cannot share offsets, and names such as 4BILLNAME and BILLNAME have
// different widths (30 and 26).
std::vector<Field> StandaloneTable() {
    std::vector<Field> t = {
        {"4BILLNAME", 30}, {"4PHONE", 16},    {"4BILLADDR", 50}, {"4BILLCITY", 41},
        {"4SHIPNAME", 50}, {"4SHIPADDR", 50}, {"4SHIPCITY", 41}, {"4SHIPVIA", 17},
        {"4TERMS", 23},    {"COMM1", 22},     {"COMM2", 32},     {"COMM3", 32},
        {"COMM4", 32},     {"COMM5", 32},     {"4ORDATE", 8},    {"4COMPDATE", 8},
        {"4INVDATE", 8},   {"4STATUS", 1},    {"4PDDATE", 8},    {"4PONUM", 17},
    };
    static std::vector<std::string> names;  // the tables keep pointers into it
    // The names are made once, on the first call, and left alone afterwards. Pointers are taken
    // after this loop has finished, because a push_back that makes the vector grow moves its
    // strings and would invalidate pointers taken earlier.
    if (names.empty()) {
        for (const char* stem : {"4DESC", "4PART", "4QTY", "4UPD", "4UPC"})
            for (int k = 1; k <= 12; ++k) names.push_back(stem + std::to_string(k));
    }
    // The sixty names lie in blocks of twelve, one block for each stem in the order above. Index
    // 24 + k is therefore a quantity: k = 0 gives 4QTY1 and k = 11 gives 4QTY12.
    for (int k = 0; k < 12; ++k) t.push_back({names[k].c_str(), 33});
    for (int k = 0; k < 12; ++k) t.push_back({names[12 + k].c_str(), 10});
    for (int k = 0; k < 12; ++k) t.push_back({names[24 + k].c_str(), 0, "%5d"});
    for (int k = 0; k < 12; ++k) t.push_back({names[36 + k].c_str(), 0, "%5d"});
    for (int k = 0; k < 12; ++k) t.push_back({names[48 + k].c_str(), 0, "%02d"});
    for (Field f : std::vector<Field>{{"4HRS", 0, "%5d"},
                                      {"4LABD", 0, "%5d"},
                                      {"4LABC", 0, "%02d"},
                                      {"4STAX", 0, "%5d"},
                                      {"4PAIDD", 0, "%5ld"},
                                      {"4PAIDC", 0, "%02d"},
                                      {"NUMBER", 0, "%5ld"}})
        t.push_back(f);
    return t;
}

// Named values of one invoice: texts as typed, numbers as numbers; every
// other field blank or 0.
struct Invoice {
    // Keyed by the field names of the tables. A key that matches no field of the table in use has
    // no effect on Record, which asks for the table's own names, so the names here must be spelled
    // as in the table.
    std::map<std::string, std::string> text;
    std::map<std::string, long> numbers;

    // Gives a text as the file and the printout hold it, at exactly the field's width. "Acme" in
    // BILLNAME becomes 26 characters with 22 blanks, a longer value is cut, and a name that was
    // never set gives blanks. The table is needed because the width depends on the kind of
    // invoice.
    std::string operator()(const std::vector<Field>& table, const std::string& name) const {
        for (const Field& f : table) {
            if (name != f.name) continue;
            const auto found = text.find(name);
            std::string value = found == text.end() ? "" : found->second;
            value.resize(static_cast<std::size_t>(f.width), ' ');
            return value;
        }
        // A name that is missing from the table is a mistake in the test itself. The failure is
        // recorded without stopping the test, so an empty text is returned to let the caller go
        // on.
        ADD_FAILURE() << "no text field " << name;
        return {};
    }
    // Looks the name up without adding it, so the invoice can stay const, and an unset number
    // counts as 0.
    long number(const std::string& name) const {
        const auto found = numbers.find(name);
        return found == numbers.end() ? 0 : found->second;
    }
};

// Builds one write of a printout or one number of a record. The result may have at most 511
// characters, since it shares the buffer with its terminating NUL. As with printf, the compiler
// does not convert the arguments to what the format expects, so callers must pass matching types.
std::string Formatted(const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return std::string(text, static_cast<std::size_t>(length));
}

// Builds the bytes of one record from the table alone. Text fields follow each other with nothing
// between them, since their widths fix where they end, while each number is closed by CR LF.
std::string Record(const std::vector<Field>& table, const Invoice& invoice) {
    std::string bytes;
    for (const Field& f : table) {
        if (f.format == nullptr) {
            bytes += invoice(table, f.name);
        } else {
            const long value = invoice.number(f.name);
            // The l in a format tells which type must go through the variable arguments: long for
            // "%6ld", int for "%5d". Passing the long value to a "%d" would be undefined
            // behaviour, hence the cast in the other branch.
            const bool isLong = std::string(f.format).find('l') != std::string::npos;
            bytes +=
                isLong ? Formatted(f.format, value) : Formatted(f.format, static_cast<int>(value));
            bytes += "\r\n";
        }
    }
    return bytes;
}

// ---- the printouts, as their list of writes ------------------------------------

struct Company {
    // SetUp writes these values to co_info.dat and the printout builders take the same object, so
    // a changed value shows up on both sides of the comparison.
    std::string name = "Acme Repair", address = "12 Main Street", city = "Springfield",
                state = "IL", zip = "62701", phone = "(217) 555-0100";
    // co_info.dat: each field padded to its width, 132 characters.
    std::string file() const {
        std::string f;
        // The structured binding copies each pair, so the padding changes the copies and leaves
        // the company's own strings at their short length.
        for (auto [value, width] : std::vector<std::pair<std::string, int>>{
                 {name, 40}, {address, 40}, {city, 25}, {state, 2}, {zip, 5}, {phone, 20}}) {
            value.resize(static_cast<std::size_t>(width), ' ');
            f += value;
        }
        return f;
    }
    // The program prints the company's fields as they stand in its file, trailing blanks included,
    // so the expected printout needs the padded form as well. The city line, for example, has 14
    // blanks between Springfield and its comma.
    std::string padded(const std::string& value, int width) const {
        std::string v = value;
        v.resize(static_cast<std::size_t>(width), ' ');
        return v;
    }
};

// One printed material line; empty when quantity, dollars and cents are 0.
struct Line {
    // True by default, so a vector of new lines describes a form with no material. As the first
    // member it also has to be given first in a braced list: {false, 2, 12.50, 25.00} is a printed
    // line of quantity 2.
    bool empty = true;
    int quantity = 0;
    double unit = 0;
    double price = 0;
};

// Filled by position, so the order of the members matters. The figures are worked out by hand in
// each test and the builders do no arithmetic on them; otherwise an error in the sums could appear
// on both sides and go unnoticed.
struct Totals {
    double material, labour, tax, total, paid, balance;
    double hours = 0, rate = 0;  // the stand-alone invoice prints them too
};

const std::string k80(80, '_');

// The heading shared by both kinds of invoice. The telephone number goes on the city's line: a
// carriage return goes back to the margin and tabs move past the city. The rule of underscores
// then starts on a new line.
std::string CompanyLines(const Company& c) {
    return Formatted("\n\n\n    %s", c.padded(c.name, 40).c_str()) +
           Formatted("\n\n    %s", c.padded(c.address, 40).c_str()) +
           Formatted("\n\n    %s,%s %s", c.padded(c.city, 25).c_str(), c.state.c_str(),
                     c.zip.c_str()) +
           Formatted("\r\t\t\t\t\t\t\t%s", c.padded(c.phone, 20).c_str()) + "\n" + k80;
}

// Joins the writes in the order the program must send them, control characters included, since the
// tests compare bytes and not how the page looks. From the invoice it takes texts alone;
// quantities, prices and totals come from lines and t, which must agree with the invoice's
// numbers. lines needs at least seven entries.
std::string ServicePrintout(const Company& c, const Invoice& inv, long number,
                            const std::vector<Line>& lines, const Totals& t) {
    const std::vector<Field> table = ServiceTable();
    // Returns a temporary string. The c_str() pointers taken from it below stay valid until the
    // end of the full expression, which is long enough for the Formatted call they are passed to.
    const auto f = [&](const char* name) { return inv(table, name); };
    // The two rules act differently. longRule begins with a carriage return, so its 80 underscores
    // are struck over the line just written; sideRule begins with a line feed and takes a line of
    // its own, a bar and 79 underscores.
    const std::string longRule = "\r" + k80, sideRule = "\n|" + std::string(79, '_');
    std::string p;
    p += Formatted("\n\t\t\t\t   INVOICE\t\t\t%ld    %s", number, f("STATUS").c_str());
    // Underlines the word INVOICE by going back to the margin and striking seven underscores over
    // its seven letters. The rules under the amounts further down work in the same way.
    p += "\r\t\t\t\t   _______";
    p += CompanyLines(c);
    p += "\n|Bill to:\r\t\t\t\t\t|Ship to:";
    p += Formatted("\n|%s\r\t\t\t\t\t|%s\r\t\t\t\t\t\t\t\t\t    ", f("BILLNAME").c_str(),
                   f("SHIPNAME").c_str());
    p += "\n|\t\t\t\t\t|";
    p += Formatted("\n|%s\r\t\t\t\t\t|%s\r\t\t\t\t\t\t\t\t\t  ", f("BILLADDR").c_str(),
                   f("SHIPADDR").c_str());
    p += "\n|\t\t\t\t\t|";
    p += Formatted("\n|%s\r\t\t\t\t\t|%s\r\t\t\t\t\t\t\t\t\t  ", f("BILLCITY").c_str(),
                   f("SHIPCITY").c_str());
    p += longRule;
    p += Formatted(
        "\n|Date of Order: %s |Date Completed: %s    |Date of Invoice: %s\r\t\t\t\t\t\t\t\t\t ",
        f("ORDATE").c_str(), f("COMPDATE").c_str(), f("INVDATE").c_str());
    p += longRule;
    p += "\n|Service Requested:\r\t\t\t\t\t\t\t\t\t   ";
    p += Formatted("\n|%s\r\t\t\t\t\t\t\t\t\t   ", f("REQ1").c_str());
    for (const char* n : {"REQ2", "REQ3", "REQ4"})
        p += Formatted("\n\n|%s\r\t\t\t\t\t\t\t\t\t ", f(n).c_str());
    p += sideRule;
    p += "\n|Diagnosis:\r\t\t\t\t\t\t\t\t\t   ";
    p += Formatted("\n|%s\r\t\t\t\t\t\t\t\t\t    ", f("INVACT1").c_str());
    for (const char* n : {"INVACT2", "INVACT3"})
        p += Formatted("\n\n|%s\r\t\t\t\t\t\t\t\t\t  ", f(n).c_str());
    p += sideRule;
    p += "\n|Solution to Problem:";
    p += Formatted("\n|%s\r\t\t\t\t\t\t\t\t\t   ", f("REMEDY1").c_str());
    for (const char* n : {"REMEDY2", "REMEDY3", "REMEDY4"})
        p += Formatted("\n\n|%s\r\t\t\t\t\t\t\t\t\t  ", f(n).c_str());
    p += sideRule;
    p += "\n\n|\t\t\t\tMaterial Used";
    p += sideRule;
    p += "\n|Qty\r\t|Description\r\t\t\t\t\t\t|Part No.\r\t\t\t\t\t\t\t |Unit "
         "Pr.\r\t\t\t\t\t\t\t\t    "
         "|Price";
    p += longRule;
    for (int k = 1; k <= 7; ++k) {
        // Lines are numbered from 1 on the form and in the field names, but from 0 in the vector.
        const Line& line = lines[static_cast<std::size_t>(k - 1)];
        // An empty line still prints its column bars, but no zeros and no texts. Three blanks
        // stand before the last bar here and four on the stand-alone form, so the strings of the
        // two builders cannot be exchanged.
        if (line.empty) {
            p += "\n|\r\t|\r\t\t\t\t\t\t|\r\t\t\t\t\t\t\t |\r\t\t\t\t\t\t\t\t   |";
        } else {
            p += Formatted(
                "\n|%d\r\t|%s\r\t\t\t\t\t\t|%s\r\t\t\t\t\t\t\t |  %7.2f\r\t\t\t\t\t\t\t\t   |  "
                "%8.2f",
                line.quantity, f(("ITEM" + std::to_string(k)).c_str()).c_str(),
                f(("PART" + std::to_string(k)).c_str()).c_str(), line.unit, line.price);
        }
    }
    // This rule is 78 underscores long, not the 80 of longRule.
    p += "\r" + std::string(78, '_');
    p += Formatted("\n\t\t\t\t\t\t\tMaterial:\r\t\t\t\t\t\t\t\t   |  %8.2f", t.material);
    p += Formatted("\n\t\t\t\t\t\t\tLabor:\r\t\t\t\t\t\t\t\t   |  %8.2f", t.labour);
    // The backspaces pull a long label to the left so that its colon falls under that of
    // "Material:". That label has 9 characters; "Sales Tax:" has 10 and backs up 1, "Paid to
    // Date:" has 13 and backs up 4, "BALANCE DUE:" has 12 and backs up 3.
    p += Formatted("\n\t\t\t\t\t\t\t\bSales Tax:\r\t\t\t\t\t\t\t\t   |  %8.2f", t.tax);
    p += "\r\t\t\t\t\t\t\t\t    __________";
    p += Formatted("\n\t\t\t\t\t\t\t  TOTAL:\r\t\t\t\t\t\t\t\t   |  %8.2f", t.total);
    p += "\r\t\t\t\t\t\t\t\t    __________";
    p += Formatted("\n\t\t\t\t\t\t\t\b\b\b\bPaid to Date:\r\t\t\t\t\t\t\t\t   |  %8.2f", t.paid);
    p += "\r\t\t\t\t\t\t\t\t    __________";
    p += Formatted("\n\t\t\t\t\t\t\t\b\b\bBALANCE DUE:\r\t\t\t\t\t\t\t\t   |  %8.2f", t.balance);
    p += "\r\t\t\t\t\t\t\t\t    __________";
    // The form feed ends the page. When two invoices are printed in one run, the second printout
    // begins directly after it.
    p += "\n\t\t\t\t\t\t\t\t    ----------\f";
    return p;
}

// The same scheme as ServicePrintout for the other form: twelve material lines, so lines needs
// twelve entries, and comments that share the lower part of the page with the totals. The hours
// and the rate are printed too and come from t.
std::string StandalonePrintout(const Company& c, const Invoice& inv, long number,
                               const std::vector<Line>& lines, const Totals& t) {
    const std::vector<Field> table = StandaloneTable();
    // Takes a std::string because many names are put together here, from a stem and a line number
    // or from a side and NAME, ADDR or CITY.
    const auto f = [&](const std::string& name) { return inv(table, name); };
    const std::string longRule = "\r" + k80, sideRule = "\n|" + std::string(79, '_');
    std::string p;
    p += Formatted("\n\t\t\t\t   INVOICE\t\t\t%ld   %s", number, f("4STATUS").c_str());
    p += "\r\t\t\t\t   _______";
    p += CompanyLines(c);
    p += "\n|Bill to:\r\t\t\t\t\t|Ship to:";
    for (const char* side : {"NAME", "ADDR", "CITY"})
        p += Formatted("\n|%s\r\t\t\t\t\t|%s", f(std::string("4BILL") + side).c_str(),
                       f(std::string("4SHIP") + side).c_str());
    p += longRule;
    p += Formatted("\n|Date of Order: %s |Date Completed: %s  |Date of Invoice: %s",
                   f("4ORDATE").c_str(), f("4COMPDATE").c_str(), f("4INVDATE").c_str());
    p += longRule;
    p += "\n|Cust P.O.#: \r\t\t\t   |Ship Via: \r\t\t\t\t\t\t   |Terms: ";
    p += Formatted("\n| %s\r\t\t\t   | %s\r\t\t\t\t\t\t   | %s", f("4PONUM").c_str(),
                   f("4SHIPVIA").c_str(), f("4TERMS").c_str());
    p += longRule;
    p += "\n|\n|\n|\t\t\t\tMaterial Used";
    p += "\n|";
    p += sideRule;
    p += "\n|Qty\r\t|Description\r\t\t\t\t\t\t|Part No.\r\t\t\t\t\t\t\t |Unit "
         "Pr.\r\t\t\t\t\t\t\t\t    "
         "|Price";
    p += longRule;
    for (int k = 1; k <= 12; ++k) {
        const Line& line = lines[static_cast<std::size_t>(k - 1)];
        if (line.empty) {
            p += "\n|\r\t|\r\t\t\t\t\t\t|\r\t\t\t\t\t\t\t |\r\t\t\t\t\t\t\t\t    |";
        } else {
            p += Formatted(
                "\n|%d\r\t|%s\r\t\t\t\t\t\t|%s\r\t\t\t\t\t\t\t |  %7.2f\r\t\t\t\t\t\t\t\t    |  "
                "%8.2f",
                line.quantity, f("4DESC" + std::to_string(k)).c_str(),
                f("4PART" + std::to_string(k)).c_str(), line.unit, line.price);
        }
    }
    p += longRule;
    p += "\n\r\t\t\t\t\t\t\t\b\b\b|\r\t\t\t\t\t\t\t\t    |";
    // From here on some writes end with a line feed and the next one starts without it. Each line
    // feed has to stay in exactly one of the two neighbours, or the page gains or loses a line.
    p += Formatted("\n Comments:\r\t\t\t\t\t\t\t\b\b\b|Material:\r\t\t\t\t\t\t\t\t    |  %8.2f\n",
                   t.material);
    p += "\r\t\t\t\t\t\t\t\b\b\b|\r\t\t\t\t\t\t\t\t    |";
    p +=
        Formatted("\n\t%s\r\t\t\t\t\t\t\t\b\b\b|Labor:\r\t\t\t\t\t\t\t\t    |", f("COMM1").c_str());
    // The labour takes two printed lines, the hours here and the rate with the amount in the next
    // write. COMM2 opens that second line, so the comments and the totals cannot be built
    // separately.
    p += Formatted("\n\t\t\t\t\t\t\t\b\b\b|Hrs %6.2f\r\t\t\t\t\t\t\t\t    |\n", t.hours);
    p += Formatted(" %s\r\t\t\t\t\t\t\t\b\b\b|Rate%7.2f\r\t\t\t\t\t\t\t\t    |  %8.2f\n",
                   f("COMM2").c_str(), t.rate, t.labour);
    p += "\r\t\t\t\t\t\t\t\b\b\b|\r\t\t\t\t\t\t\t\t    |";
    p += Formatted("\n %s\r\t\t\t\t\t\t\t\b\b\b|Sales Tax:\r\t\t\t\t\t\t\t\t    |  %8.2f\n",
                   f("COMM3").c_str(), t.tax);
    p += "\r\t\t\t\t\t\t\t\b\b\b|_____________";
    p += "\r\t\t\t\t\t\t\t\t     __________";
    // COMM4 stands on a line of its own above the total, whereas COMM5 follows the rule drawn
    // under the total's amount, so the order of these writes decides which comment appears where.
    p += Formatted("\n %s\n\t\t\t\t\t\t\t  TOTAL:\r\t\t\t\t\t\t\t\t    |  %8.2f",
                   f("COMM4").c_str(), t.total);
    p += Formatted("\r\t\t\t\t\t\t\t\t     __________\n %s", f("COMM5").c_str());
    p += Formatted("\n\t\t\t\t\t\t\t\b\bPaid to Date: |  %8.2f", t.paid);
    p += "\r\t\t\t\t\t\t\t\t     __________";
    p += Formatted("\n\t\t\t\t\t\t\t\b\bBALANCE DUE:  |  %8.2f", t.balance);
    p += "\r\t\t\t\t\t\t\t\t     __________\f";
    return p;
}

// ---- running wrench ------------------------------------------------------------

using wrench::testing::ReadAll;
using wrench::testing::Spawn;
using wrench::testing::WriteAll;

// The start-up keys: the read-me's pause, the banner's, F10 on the company form.
constexpr const char* kStartUp = "xx{FK0}";
// The day the runs date their new invoices, and that day as a record keeps it.
constexpr const char* kToday = "01/05/2027";
// The date fields of a record are 8 characters wide, so the year has two digits here. This and
// kToday must be changed together, or the expected records no longer match the date the runs are
// given.
constexpr const char* kTodayInRecord = "01/05/27";
// Back at the main menu: end.
constexpr const char* kEnd = "5";

std::string Tabs(int count) {
    std::string keys;
    for (int i = 0; i < count; ++i) keys += "{TAB}";
    return keys;
}

// A fresh installation in a folder of its own, with this test's company.
class Shop : public ::testing::Test {
  protected:
    // mkdtemp replaces the X's in the array it is given, so pattern has to be writable and root_
    // is set after the call. The company file is written after init, so that the runs use this
    // test's company.
    void SetUp() override {
        char pattern[] = "/tmp/wrench-invoices-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        ASSERT_EQ(Spawn({WRENCH_PROGRAM, "init", (root_ / "shop").string()}), 0);
        WriteAll(shop("co_info.dat"), company.file());
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path shop(const char* file) const { return root_ / "shop" / file; }

    // Runs wrench with the keys; the exit status.
    int run(const std::string& keys) {
        // Each run overwrites the keys file, while the installation stays as the last run left it.
        // The printout goes to a file beside the installation, not into it.
        WriteAll(root_ / "keys", keys);
        return Spawn({WRENCH_PROGRAM, (root_ / "shop").string(), "--headless", "--today", kToday,
                      "--keys", (root_ / "keys").string(), "--printer",
                      (root_ / "printed").string(), "--screen-out", (root_ / "screen").string()});
    }
    // The same, printing to the installation's spool folder print/.
    int runSpooled(const std::string& keys) {
        // No --printer is passed, so the environment could still name one; the tests that call
        // this unset WRENCH_PRINTER first.
        WriteAll(root_ / "keys", keys);
        return Spawn({WRENCH_PROGRAM, (root_ / "shop").string(), "--headless", "--today", kToday,
                      "--keys", (root_ / "keys").string(), "--screen-out",
                      (root_ / "screen").string()});
    }
    std::string printed() const { return ReadAll(root_ / "printed"); }
    std::string file(const char* name) const { return ReadAll(shop(name)); }
    // Used as the message of a failed run, to show where the keys left the program.
    std::string screen() const { return ReadAll(root_ / "screen"); }

    Company company;

  private:
    fs::path root_;
};

// Twelve entries are enough for both builders: the stand-alone form reads them all and the service
// form the first seven.
const std::vector<Line> kNoLines(12);

// The record that opens each data file: blank texts, zeros and the base number itself. New
// invoices count on from it, so a file that holds just the base 60000 gives 60001 to its first
// invoice.
std::string BaseRecord(const std::vector<Field>& table, long base) {
    Invoice none;
    none.numbers["NUMBER"] = base;
    return Record(table, none);
}

// ---- the runs ------------------------------------------------------------------------

// A new invoice as it comes: open, ordered and invoiced today.
Invoice NewService() {
    // COMPDATE is left unset on purpose and so stays blank: an invoice that has just been made has
    // no completion date.
    Invoice inv;
    inv.text = {{"STATUS", "O"}, {"ORDATE", kTodayInRecord}, {"INVDATE", kTodayInRecord}};
    return inv;
}
Invoice NewStandalone() {
    Invoice inv;
    inv.text = {{"4STATUS", "O"}, {"4ORDATE", kTodayInRecord}, {"4INVDATE", kTodayInRecord}};
    return inv;
}

// The worked example: a new service invoice; page 1 as it is; page 2 from
// QTY1: the first line, then 30 tabs over lines 2 to 7 to HOURS.
std::string WorkedInvoiceKeys() {
    // On page 2 the 2 goes into QTY1, three tabs pass the description and part number to the
    // dollars, and one more leads to the cents. A material line has five fields, so the 31 tabs
    // are 1 to leave the cents plus 6 x 5 for the other lines. After the tax F10 ends the form,
    // the first y saves and the second prints.
    return std::string(kStartUp) + "13{PGD}" + "2{TAB}{TAB}{TAB}12{TAB}50" + Tabs(31) +
           "150{TAB}40{TAB}{TAB}825{FK0}" + "y{RET}y{RET}" + kEnd;
}

Invoice WorkedInvoice() {
    Invoice inv = NewService();
    // Hours and tax are kept in hundredths: 150 is 1.50 hours and 825 is 8.25 %. The cents of the
    // rate and the amount paid are left out and count as 0.
    inv.numbers = {{"QTY1", 2},   {"UNITPR1D", 12}, {"UNITPR1C", 50}, {"HOURS", 150},
                   {"RATED", 40}, {"TAX", 825},     {"NUMBER", 60001}};
    return inv;
}

std::string WorkedInvoicePrintout(const Company& company) {
    std::vector<Line> lines(7);
    lines[0] = {false, 2, 12.50, 25.00};
    // 8.25 % of 85.00 is 7.0125: 7.01.
    const Totals totals{25.00, 60.00, 7.01, 92.01, 0.00, 92.01};
    // Material is 2 x 12.50 = 25.00 and labour 1.50 x 40.00 = 60.00. The tax is rounded to the
    // cent before it is added, so the total is 85.00 + 7.01 = 92.01, and with nothing paid the
    // balance is the same.
    return ServicePrintout(company, WorkedInvoice(), 60001, lines, totals);
}

TEST_F(Shop, TheWorkedServiceInvoiceIsStoredAndPrintedAsTheTablesSay) {
    ASSERT_EQ(run(WorkedInvoiceKeys()), 0) << screen();
    const std::vector<Field> table = ServiceTable();
    // The whole file is compared, which also shows that the base record was left alone and that
    // exactly one record was added after it.
    EXPECT_EQ(file("inv.dat"), BaseRecord(table, 60000) + Record(table, WorkedInvoice()));
    EXPECT_EQ(printed(), WorkedInvoicePrintout(company));
}

TEST_F(Shop, TheWorkedServiceInvoiceSpooledHasAOnePagePdfShowingEveryCharacterAndUnderline) {
    ::unsetenv("WRENCH_PRINTER");  // the installation's spool folder
    ASSERT_EQ(runSpooled(WorkedInvoiceKeys()), 0) << screen();
    // The spooled file must hold the same bytes as the printer file of the test before, so one
    // expected printout serves both.
    const std::string prn = file("print/0001.prn");
    EXPECT_EQ(prn, WorkedInvoicePrintout(company));
    EXPECT_FALSE(fs::exists(shop("print/0002.prn")));
    EXPECT_EQ(wrench::testing::LaidOutPages(prn).size(), 1U);
    wrench::testing::ExpectPdfShowsStream(prn, shop("print/0001.pdf").string());
}

TEST_F(Shop, ABlankStandaloneInvoiceSpooledHasAOnePagePdfShowingEveryCharacterAndUnderline) {
    ::unsetenv("WRENCH_PRINTER");  // the installation's spool folder
    ASSERT_EQ(runSpooled(std::string(kStartUp) + "12{PGD}{FK0}y{RET}y{RET}" + kEnd), 0) << screen();
    const std::string prn = file("print/0001.prn");
    Invoice standalone = NewStandalone();
    standalone.numbers["NUMBER"] = 40001;
    // The hours and the rate are not given and default to 0, which the stand-alone form prints as
    // 0.00.
    const Totals zero{0, 0, 0, 0, 0, 0};
    EXPECT_EQ(prn, StandalonePrintout(company, standalone, 40001, kNoLines, zero));
    EXPECT_EQ(wrench::testing::LaidOutPages(prn).size(), 1U);
    wrench::testing::ExpectPdfShowsStream(prn, shop("print/0001.pdf").string());
}

TEST_F(Shop, ANewBlankInvoiceOfEachKindPrintsEveryLineEmptyAndEveryTotalZero) {
    // Both invoices are made in one run, so their printouts follow each other in the one printer
    // file, the stand-alone one first.
    const std::string keys =
        std::string(kStartUp) + "12{PGD}{FK0}y{RET}y{RET}" + "13{PGD}{FK0}y{RET}y{RET}" + kEnd;
    ASSERT_EQ(run(keys), 0) << screen();

    Invoice standalone = NewStandalone(), service = NewService();
    standalone.numbers["NUMBER"] = 40001;
    service.numbers["NUMBER"] = 60001;
    // Every number written at its full width: the record keeps its length.
    EXPECT_EQ(file("40000.dat"),
              BaseRecord(StandaloneTable(), 40000) + Record(StandaloneTable(), standalone));
    EXPECT_EQ(file("inv.dat"), BaseRecord(ServiceTable(), 60000) + Record(ServiceTable(), service));
    const Totals zero{0, 0, 0, 0, 0, 0};
    EXPECT_EQ(printed(), StandalonePrintout(company, standalone, 40001, kNoLines, zero) +
                             ServicePrintout(company, service, 60001, kNoLines, zero));
}

TEST_F(Shop, AStandaloneInvoiceWithTwelveLinesAndCommentsKeepsItsBytesAndPrintsANegativeBalance) {
    Invoice inv;
    inv.text = {{"4BILLNAME", "Corner Cafe"},
                {"4PHONE", "(217) 555-0199"},
                {"4BILLADDR", "301 Main Street"},
                {"4BILLCITY", "Springfield, IL 62701"},
                {"4SHIPNAME", "Corner Cafe, back door"},
                {"4SHIPADDR", "2 Alley Way"},
                {"4SHIPCITY", "Springfield, IL 62702"},
                {"4SHIPVIA", "Van"},
                {"4TERMS", "Net 10"},
                {"COMM1", "Thank you"},
                {"COMM2", "Parts kept for 30 days"},
                {"COMM3", "Overpaid: credit on file"},
                {"COMM4", "Call (217) 555-0100"},
                {"COMM5", "with any questions"},
                {"4ORDATE", "01/02/27"},
                {"4COMPDATE", "01/05/27"},
                {"4INVDATE", "01/06/27"},
                {"4STATUS", "O"},
                {"4PDDATE", "01/07/27"},
                {"4PONUM", "PO-7781"}};
    std::vector<Line> lines(12);
    double material = 0;
    for (int k = 1; k <= 12; ++k) {
        const std::string n = std::to_string(k);
        inv.text["4DESC" + n] = "Gasket size " + n;
        inv.text["4PART" + n] = "G-" + n;
        inv.numbers["4QTY" + n] = k;
        inv.numbers["4UPD" + n] = k;
        inv.numbers["4UPC" + n] = 5;  // "05" in the file
        lines[static_cast<std::size_t>(k - 1)] = {false, k, k + 0.05, k * (k + 0.05)};
        material += k * (k + 0.05);
    }
    // insert adds to the numbers the loop has already stored; an assignment here would throw the
    // twelve material lines away.
    inv.numbers.insert({{"4HRS", 150},
                        {"4LABD", 48},
                        {"4LABC", 50},
                        {"4STAX", 500},
                        {"4PAIDD", 1000},
                        {"4PAIDC", 1},
                        {"NUMBER", 40001}});
    // Material 650 + 3.90, labour 1.50 x 48.50, tax 5 % of both (36.3325),
    // paid 1000.01.
    EXPECT_DOUBLE_EQ(material, 653.90);
    // The total is 653.90 + 72.75 + 36.33 = 762.98. More than that has been paid, so the balance
    // is 762.98 - 1000.01 = -237.03 and must be printed with its sign.
    const Totals totals{653.90, 72.75, 36.33, 762.98, 1000.01, -237.03, 1.50, 48.50};

    const std::vector<Field> table = StandaloneTable();
    const std::string base = BaseRecord(table, 40000);
    // The invoice is placed in the file directly and not typed, so the run has to read each field
    // and write it back. The comparison after it finds any field that changes its bytes on the
    // way.
    WriteAll(shop("40000.dat"), base + Record(table, inv));
    // Edit it: look it up, accept both pages as they are, save, print.
    ASSERT_EQ(run(std::string(kStartUp) + "3240001{FK0}{PGD}{FK0}y{RET}y{RET}" + kEnd), 0)
        << screen();
    EXPECT_EQ(file("40000.dat"), base + Record(table, inv));
    EXPECT_EQ(printed(), StandalonePrintout(company, inv, 40001, lines, totals));
    EXPECT_EQ(Spawn({WRENCH_PROGRAM, "check", shop("").string()}), 0)
        << "what was saved checks clean";
}

TEST_F(Shop, PageOneEndedWithEscSkipsPageTwoAndSavesTheInvoiceAsBeforeTheForms) {
    // The name typed is not taken, page 2 never shows (the y would land in
    // 4QTY1), and the save writes the new invoice, blank but open, under
    // its number.
    ASSERT_EQ(run(std::string(kStartUp) + "12Acme{ESC}y{RET}n{RET}" + kEnd), 0) << screen();
    Invoice blank = NewStandalone();
    blank.numbers["NUMBER"] = 40001;
    EXPECT_EQ(file("40000.dat"),
              BaseRecord(StandaloneTable(), 40000) + Record(StandaloneTable(), blank));
    // The n in the keys declines the print question, so nothing may reach the printer.
    EXPECT_EQ(printed(), "");
}

TEST_F(Shop, PageTwoEndedWithEscKeepsPageOnesChangesAndLosesPageTwos) {
    ASSERT_EQ(run(std::string(kStartUp) + "13Acme{PGD}7{TAB}Belt{ESC}y{RET}n{RET}" + kEnd), 0)
        << screen();
    // The 7 and "Belt" typed on page 2 are missing here on purpose: Esc drops them, while the name
    // from page 1 is kept.
    Invoice inv = NewService();
    inv.text["BILLNAME"] = "Acme";
    inv.numbers["NUMBER"] = 60001;
    EXPECT_EQ(file("inv.dat"), BaseRecord(ServiceTable(), 60000) + Record(ServiceTable(), inv));
}

TEST_F(Shop, AViewedInvoiceIsPrintedWithItsChangesAndNeverWritten) {
    Invoice inv;
    inv.text = {{"BILLNAME", "Harold Brandt"}, {"STATUS", "O"}};
    inv.numbers = {{"WORKORD", 45000}, {"NUMBER", 60001}};
    // Built before the name is changed below, so it holds the old name and can be compared with
    // the file after the run.
    const std::string before = BaseRecord(ServiceTable(), 60000) + Record(ServiceTable(), inv);
    WriteAll(shop("inv.dat"), before);
    // Over-type the start of the name: Home first, so typing edits in place
    // rather than replacing the whole value.
    ASSERT_EQ(run(std::string(kStartUp) + "2360001{FK0}{HOM}Gerald{PGD}{FK0}y{RET}" + kEnd), 0)
        << screen();
    EXPECT_EQ(file("inv.dat"), before);
    // "Gerald" and "Harold" both have six letters, so typing over from the start leaves " Brandt"
    // in place. A viewed invoice is not saved, so the keys hold a single y, for the print
    // question.
    inv.text["BILLNAME"] = "Gerald Brandt";
    const Totals zero{0, 0, 0, 0, 0, 0};
    EXPECT_EQ(printed(), ServicePrintout(company, inv, 60001, kNoLines, zero));
}

// ---- the reports -------------------------------------------------------------------

std::string TextMode(const std::string& text) {
    // The report files end their lines with CR LF, unlike the printouts, which are compared with
    // bare line feeds. The expected reports are written with plain line feeds and converted here
    // just before the comparison.
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

TEST_F(Shop, TheInvoiceReportsListBothKindsStandaloneFirstWithTheTotalOfTheirBalances) {
    const std::vector<Field> st = StandaloneTable(), sv = ServiceTable();
    // What matters for the reports in one invoice with a single material line. The balance is
    // quantity times price less the amount paid: Olsen owes 2 x 10.25 = 20.50, and Brandt 5.00 -
    // 10.00 = -5.00.
    struct Row {
        const char* status;
        const char* name;
        long dollars, cents, quantity, paidDollars;
    };
    // Stand-alone: open 20.50; paid; blank (new: counts as paid though it
    // owes); open and overpaid, -5.00.
    const Row standalone[] = {{"O", "Olsen", 10, 25, 2, 0},
                              {"P", "Park", 7, 0, 1, 7},
                              {"", "Greer", 3, 0, 1, 0},
                              {"O", "Brandt", 5, 0, 1, 10}};
    // Service: open 100000.01, then four open 0.01s, each of which moves the
    // single-precision total by its step of 0.0078125 only; a paid one; and
    // "o", which is not "O".
    const Row service[] = {{"O", "Big Account", 100000, 1, 1, 0}, {"O", "Penny A", 0, 1, 1, 0},
                           {"O", "Penny B", 0, 1, 1, 0},          {"O", "Penny C", 0, 1, 1, 0},
                           {"O", "Penny D", 0, 1, 1, 0},          {"P", "Settled", 50, 0, 1, 50},
                           {"o", "Lower case", 9, 0, 1, 0}};
    // Each file starts with its base record, and the loops add the others in order of number
    // without gaps, so the nth record after the base carries the number base + n.
    std::string standaloneFile = BaseRecord(st, 40000), serviceFile = BaseRecord(sv, 60000);
    long number = 40000;
    for (const Row& r : standalone) {
        Invoice inv;
        inv.text = {{"4STATUS", r.status},
                    {"4BILLNAME", r.name},
                    {"4COMPDATE", "02/01/27"},
                    {"4INVDATE", "02/02/27"},
                    {"4PDDATE", "02/03/27"}};
        inv.numbers = {{"4QTY1", r.quantity},
                       {"4UPD1", r.dollars},
                       {"4UPC1", r.cents},
                       {"4PAIDD", r.paidDollars},
                       {"NUMBER", ++number}};
        standaloneFile += Record(st, inv);
    }
    number = 60000;
    for (const Row& r : service) {
        Invoice inv;
        inv.text = {{"STATUS", r.status},
                    {"BILLNAME", r.name},
                    {"COMPDATE", "03/01/27"},
                    {"INVDATE", "03/02/27"},
                    {"PDDATE", "03/03/27"}};
        inv.numbers = {{"QTY1", r.quantity},
                       {"UNITPR1D", r.dollars},
                       {"UNITPR1C", r.cents},
                       {"PAIDD", r.paidDollars},
                       {"NUMBER", ++number}};
        serviceFile += Record(sv, inv);
    }
    WriteAll(shop("40000.dat"), standaloneFile);
    WriteAll(shop("inv.dat"), serviceFile);
    // A report left from earlier, with its ending in capitals; building the reports must remove
    // it.
    WriteAll(shop("stale.INV"), "an old report");

    // Reports, invoice reports (built), back to the main menu, end.
    ASSERT_EQ(run(std::string(kStartUp) + "42" + "3" + kEnd), 0) << screen();

    // The reports print the customer name at its stored width, trailing blanks included: 30
    // characters for a stand-alone invoice and 26 for a service invoice.
    const auto name = [](const char* n, int width) {
        std::string v = n;
        v.resize(static_cast<std::size_t>(width), ' ');
        return v;
    };
    std::string open =
        "\n\t\t\tReport of Open Invoices\n\n"
        "Inv No  Compl Dt  Invce Dt    Balance Due  Customer Name\n"
        "------  --------  --------    -----------  -------------\n";
    // Adds its line to open, so the calls below must come in the order of the report: stand-alone
    // invoices first, then service invoices, each by number.
    const auto openLine = [&](long n, const char* compl_, const char* inv, double balance,
                              const std::string& who) {
        open += Formatted("%ld   %s  %s      %8.2f   %s\n", n, compl_, inv, balance, who.c_str());
    };
    openLine(40001, "02/01/27", "02/02/27", 20.50, name("Olsen", 30));
    openLine(40004, "02/01/27", "02/02/27", -5.00, name("Brandt", 30));
    openLine(60001, "03/01/27", "03/02/27", 100000.01, name("Big Account", 26));
    // The seventh character of the name gives the number: A is 60002 and D is 60005. These four
    // cents come after the large balance, and the total must still include them: 20.50 - 5.00 +
    // 100000.01 + 0.04 = 100015.55.
    for (const char* who : {"Penny A", "Penny B", "Penny C", "Penny D"})
        openLine(60001 + (who[6] - 'A') + 1, "03/01/27", "03/02/27", 0.01, name(who, 26));
    // The total is the sum of the printed balances, to the cent.
    open += "\n\tTotal Accounts Receivable =  $  100015.55\n\n\n";
    std::string paid =
        "\n\t\t\tReport of Paid Invoices\n\n"
        "Inv No  Compl Dt  Invce Dt  Date Pd   Customer Name\n"
        "------  --------  --------  --------  -------------\n";
    const auto paidLine = [&](long n, const char* c, const char* i, const char* p,
                              const std::string& who) {
        paid += Formatted("%ld   %s  %s  %s   %s\n", n, c, i, p, who.c_str());
    };
    // The paid report takes each invoice whose status is not a capital O, whatever it owes, so
    // Greer with a blank status and the one with a small o are listed here as well.
    paidLine(40002, "02/01/27", "02/02/27", "02/03/27", name("Park", 30));
    paidLine(40003, "02/01/27", "02/02/27", "02/03/27", name("Greer", 30));
    paidLine(60006, "03/01/27", "03/02/27", "03/03/27", name("Settled", 26));
    paidLine(60007, "03/01/27", "03/02/27", "03/03/27", name("Lower case", 26));
    EXPECT_EQ(file("open.inv"), TextMode(open));
    EXPECT_EQ(file("paid.inv"), TextMode(paid));
    EXPECT_FALSE(fs::exists(shop("stale.INV")));
}

TEST_F(Shop, ANewInvoiceOfEitherKindSavedAsItCameIsOpenAmongTheReceivables) {
    ASSERT_EQ(run(std::string(kStartUp) + "12{PGD}{FK0}y{RET}n{RET}" + "13{PGD}{FK0}y{RET}n{RET}" +
                  "42" + "3" + kEnd),
              0)
        << screen();
    // Not completed yet, invoiced today.
    const std::string dates = std::string(8, ' ') + "  " + kTodayInRecord;
    // The number is looked for together with the dates after it, so a match shows that the
    // completion date is blank and the invoice date is today's.
    for (const char* number : {"40001", "60001"}) {
        EXPECT_NE(file("open.inv").find(std::string(number) + "   " + dates), std::string::npos)
            << number << "\n"
            << file("open.inv");
        EXPECT_EQ(file("paid.inv").find(number), std::string::npos) << file("paid.inv");
    }
}

TEST_F(Shop, TheInvoiceReportsLeaveOutHolesThatWereNeverWritten) {
    const std::vector<Field> sv = ServiceTable();
    const auto invoice = [&](const char* status, const char* name, long number) {
        Invoice inv;
        inv.text = {{"STATUS", status},
                    {"BILLNAME", name},
                    {"COMPDATE", "03/01/27"},
                    {"INVDATE", "03/02/27"},
                    {"PDDATE", "03/03/27"}};
        inv.numbers = {{"QTY1", 1}, {"UNITPR1D", 9}, {"NUMBER", number}};
        return Record(sv, inv);
    };
    // Its size serves as the length of a record for the two holes below. They must be exactly that
    // long, or the invoice after them would no longer stand at the place of 60004.
    const std::string base = BaseRecord(sv, 60000);
    // 60002 a hole of NULs, 60003 one of blanks: places never written.
    WriteAll(shop("inv.dat"), base + invoice("P", "Settled", 60001) +
                                  std::string(base.size(), '\0') + std::string(base.size(), ' ') +
                                  invoice("O", "Olsen", 60004));

    ASSERT_EQ(run(std::string(kStartUp) + "42" + "3" + kEnd), 0) << screen();

    EXPECT_EQ(file("paid.inv"), TextMode("\n\t\t\tReport of Paid Invoices\n\n"
                                         "Inv No  Compl Dt  Invce Dt  Date Pd   Customer Name\n"
                                         "------  --------  --------  --------  -------------\n"
                                         "60001   03/01/27  03/02/27  03/03/27   Settled" +
                                         std::string(26 - 7, ' ') + "\n"));
    const std::string open = file("open.inv");
    // The invoice behind the holes must still be listed, so a reader may not stop at the first
    // place that was never written.
    EXPECT_NE(open.find("60004   03/01/27  03/02/27"), std::string::npos) << open;
    for (const char* hole : {"60002", "60003"})
        EXPECT_EQ(open.find(hole), std::string::npos) << hole << "\n" << open;
}

}  // namespace
