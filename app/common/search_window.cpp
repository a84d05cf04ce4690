// SPDX-License-Identifier: Apache-2.0
#include "app/common/search_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/common/session.h"

namespace wrench::app {

namespace {

constexpr int kRows = 12;  // the list rows of the window, HIT 1 to 12

// What the key bar says in each of the window's two steps: only the keys
// that step takes.
constexpr const char* kTypingKeys = "Enter search  Esc close";
constexpr const char* kPickingKeys =
    "Enter look up  \x18\x19 choose  PgUp PgDn page  F2 new search  Esc close";

bool EndedWith(const Session& session, const char* key) {
    return std::strncmp(session.reply().EndKeyName, key, 3) == 0;
}

// A list row: number, date, status and name, as the find tool lists them;
// a control character of a damaged field shows as a blank.
void ShowRow(Session& session, int row, const RecordMatch* match) {
    char text[64] = {};
    if (match != nullptr)
        std::snprintf(text, sizeof text, " %5ld  %-8s  %-1s  %-30s",
                      static_cast<long>(match->number), match->date, match->status, match->name);
    for (char& c : text)
        if (c != '\0' && static_cast<unsigned char>(c) < ' ') c = ' ';
    session.sendFormatted("display,HIT,%d,=%s", row, text);
}

class Window {
  public:
    Window(Session& session, const SearchKind& kind)
        : session_(session), kind_(kind), matches_(session.matches()) {}

    std::int32_t run() {
        char title[64];
        std::snprintf(title, sizeof title, "Search the %s", kind_.records);
        session_.display("TITLE", title);
        while (searched()) {
            const std::int32_t picked = pick();
            if (picked != 0 || closed_) return picked;
        }
        return 0;
    }

  private:
    int pages() const { return (matches_.kept() + kRows - 1) / kRows; }
    int shownOnPage() const { return std::min(kRows, matches_.kept() - page_ * kRows); }

    // The text typed and the search done; false when Esc closed the window.
    // A search that finds nothing, or cannot be done, says so and asks again.
    bool searched() {
        for (;;) {
            session_.display("KEYBAR", kTypingKeys);
            session_.endKeys(EndKeys::SearchTyping);
            session_.send("INPU,SEARCH,RC");
            if (!EndedWith(session_, "RET")) return false;
            char text[sizeof session_.reply().TextValue];
            std::snprintf(text, sizeof text, "%s", session_.reply().TextValue);
            const std::string_view sought = Unpadded(text);
            if (sought.empty()) {
                session_.send("ERRO,Type part of a name, telephone, city or make first");
                continue;
            }
            matches_.clear();
            char problem[96] = {};
            if (!kind_.search(TextNeedle(sought), matches_, problem)) {
                session_.showProblem(problem);
                continue;
            }
            if (matches_.kept() > 0) return true;
            clearList();
            session_.sendFormatted("ERRO,No %s hold \"%.*s\"", kind_.records,
                                   static_cast<int>(sought.size()), sought.data());
        }
    }

    void clearList() {
        for (int row = 1; row <= kRows; ++row) ShowRow(session_, row, nullptr);
        session_.display("COUNT", "");
    }

    void showPage() {
        for (int row = 1; row <= kRows; ++row) {
            const int i = page_ * kRows + row - 1;
            ShowRow(session_, row, i < matches_.kept() ? &matches_.newest(i) : nullptr);
        }
        char count[80];
        const long total = static_cast<long>(matches_.total());
        if (total > matches_.kept())
            std::snprintf(count, sizeof count, "The newest %d of %ld found; page %d of %d",
                          matches_.kept(), total, page_ + 1, pages());
        else
            std::snprintf(count, sizeof count, "%ld found, newest first; page %d of %d", total,
                          page_ + 1, pages());
        session_.display("COUNT", count);
    }

    // The list, one key at a time so that the highlight never rests on an
    // empty row; the number picked, or 0 for a new search (F2) or Esc,
    // which closes the window (closed_).
    std::int32_t pick() {
        page_ = 0;
        int item = 1;
        bool drawn = false;
        session_.display("KEYBAR", kPickingKeys);
        session_.endKeys(EndKeys::SearchPicking);
        for (;;) {
            if (!drawn) showPage();
            const int shown = shownOnPage();
            item = std::clamp(item, 1, shown);
            // The first step of a page finds its items; the next keep them.
            session_.sendFormatted("%s,+,%d,RC", drawn ? "ZMEN" : "XMEN", item);
            drawn = true;
            const runtime::ReplyRecord& reply = session_.reply();
            const int at = reply.MenuChoice;
            if (EndedWith(session_, "RET") && at >= 1 && at <= shown)
                return matches_.newest(page_ * kRows + at - 1).number;
            if (EndedWith(session_, "ESC")) {
                closed_ = true;
                return 0;
            }
            if (EndedWith(session_, "FK2")) return 0;
            const bool down = EndedWith(session_, "DER") || EndedWith(session_, "PGD") ||
                              (EndedWith(session_, "XXX") && at == shown + 1);
            const bool up = EndedWith(session_, "PRE") || EndedWith(session_, "PGU");
            if (down && page_ + 1 < pages()) {
                ++page_;
                item = 1;
                drawn = false;
            } else if (up && page_ > 0) {
                --page_;
                item = kRows;
                drawn = false;
            } else if (EndedWith(session_, "XXX")) {
                item = at;
            }
        }
    }

    Session& session_;
    const SearchKind& kind_;
    MatchList& matches_;
    int page_ = 0;
    bool closed_ = false;
};

}  // namespace

void MatchList::add(const RecordMatch& match) {
    matches_[total_ % kCapacity] = match;
    ++total_;
}

const RecordMatch& MatchList::newest(int i) const {
    return matches_[(total_ - 1 - i) % kCapacity];
}

std::int32_t RunSearchWindow(Session& session, const SearchKind& kind) {
    if (session.openAsking(Form::Search).FileStatus != 0) {
        session.showProblem("The search window is missing from this installation's GRAPHICS.LBR");
        return 0;
    }
    Window window(session, kind);
    const std::int32_t picked = window.run();
    session.send("CLOS");
    return picked;
}

}  // namespace wrench::app
