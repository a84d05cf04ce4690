// SPDX-License-Identifier: Apache-2.0
#include "tools/formc/form_warnings.h"

#include <algorithm>
#include <array>

#include "tools/formc/source_text.h"

namespace wrench::formc {

namespace {

// Looks for fields that would disturb each other or the picture once the form is on the screen.
// Each occurrence of each field is turned into a range of screen cells, tested against the row's
// end, then against a table of cells claimed so far, then against the picture. The table fills up
// as the fields are taken in design order, so an overlap is reported on the later field. A
// LayoutCheck is good for one run.
constexpr int kColumns = 80;
constexpr int kCells = kColumns * 25;

// Which field, and which of its occurrences (from 0), holds a screen cell.
struct Holder {
    // A negative index marks a cell that no field has claimed yet.
    int field = -1;
    int occurrence = 0;
    // Both members count, so two occurrences of one array can overlap each other.
    friend bool operator==(const Holder&, const Holder&) = default;
};

std::string At(int cell) {
    return "row " + std::to_string(cell / kColumns + 1) + ", column " +
           std::to_string(cell % kColumns + 1);
}

class LayoutCheck {
  public:
    explicit LayoutCheck(const FormDesign& design) : design_(design) {
        // Two bytes per cell: position 330 gives cell 165, row 2 and column 5, both counted from
        // 0.
        const int corner = design.position / 2;
        formRow_ = corner / kColumns;
        formColumn_ = corner % kColumns;
    }

    std::vector<FormWarning> run() {
        for (int f = 0; f < static_cast<int>(design_.fields.size()); ++f) {
            const FieldDesign& field = design_.fields[static_cast<std::size_t>(f)];
            for (int k = 0; k < static_cast<int>(field.positions.size()); ++k) check({f, k});
        }
        // The list is moved out and the claimed cells stay claimed, so run must not be called
        // twice.
        return std::move(warnings_);
    }

  private:
    const FieldDesign& fieldOf(Holder holder) const {
        return design_.fields[static_cast<std::size_t>(holder.field)];
    }

    std::string nameOf(Holder holder) const {
        const FieldDesign& field = fieldOf(holder);
        std::string name = "field " + field.name;
        if (field.array) name += " (occurrence " + std::to_string(holder.occurrence + 1) + ")";
        return name;
    }

    void warn(Holder holder, const std::string& message) {
        warnings_.push_back({fieldOf(holder).place, nameOf(holder) + " " + message});
    }

    void check(Holder holder) {
        const FieldDesign& field = fieldOf(holder);
        const runtime::PositionPair at =
            field.positions[static_cast<std::size_t>(holder.occurrence)];
        // Positions count from 1 and cells from 0: row 3, column 6 is cell 165.
        const int first = (at.row - 1) * kColumns + (at.column - 1);
        // Keeps the range inside holders_. Ten cells from row 25, column 75 start at cell 1994 and
        // are cut at 1999.
        const int last = std::min(first + field.length, kCells) - 1;
        if (at.column - 1 + field.length > kColumns) {
            warn(holder, "runs past the end of row " + std::to_string(at.row) + ": its " +
                             std::to_string(field.length) + " cells from column " +
                             std::to_string(at.column) + " go on in the row below");
        }
        checkOverlaps(holder, first, last);
        checkPicture(holder, first, last);
    }

    void checkOverlaps(Holder holder, int first, int last) {
        std::vector<Holder> met;
        for (int cell = first; cell <= last; ++cell) {
            Holder& owner = holders_[static_cast<std::size_t>(cell)];
            if (owner.field < 0) {
                owner = holder;
                continue;
            }
            // One warning per holder met, however many cells are shared.
            if (std::find(met.begin(), met.end(), owner) != met.end()) continue;
            met.push_back(owner);
            warn(holder, "overlaps " + nameOf(owner) + " at " + At(cell));
        }
    }

    // The picture's characters under the field, from its first non-blank one
    // to its last; cells outside the form have none.
    void checkPicture(Holder holder, int first, int last) {
        std::string covered;
        std::size_t lastShown = 0;
        for (int cell = first; cell <= last; ++cell) {
            const int row = cell / kColumns - formRow_;
            const int column = cell % kColumns - formColumn_;
            // Tested for each cell, because a field that wraps may leave the form and enter it
            // again a row lower.
            if (row < 0 || row >= design_.height || column < 0 || column >= design_.width) continue;
            const std::uint8_t character =
                design_.cells[static_cast<std::size_t>(row * design_.width + column)].character;
            if (character == ' ' && covered.empty()) continue;
            covered += PictureGlyph(character);
            // Remembers the length up to the last non-blank glyph, so the resize below drops
            // trailing blanks: "  A B  " is reported as "A B".
            if (character != ' ') lastShown = covered.size();
        }
        if (covered.empty()) return;
        covered.resize(lastShown);
        warn(holder, "covers " + Quoted(covered) +
                         " of the picture; draw its cells blank, since a field's value is read "
                         "from its cells");
    }

    const FormDesign& design_;
    int formRow_ = 0;
    int formColumn_ = 0;
    std::array<Holder, kCells> holders_{};
    std::vector<FormWarning> warnings_;
};

}  // namespace

std::vector<FormWarning> CheckFieldLayout(const FormDesign& design) {
    return LayoutCheck(design).run();
}

}  // namespace wrench::formc
