// SPDX-License-Identifier: Apache-2.0
// A form as formc sees it between its source text and its bytes: the header,
// every cell of the picture with its attribute, and the fields with what
// their variable entries say.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console.h"
#include "runtime/screen/form_format.h"

namespace wrench::formc {

// Where something was written in a source file, counted from 1.
struct SourcePlace {
    int line = 0;
    int column = 0;
};

// A mistake in a source (or a form formc cannot take), with its place.
class FormError : public std::runtime_error {
  public:
    FormError(SourcePlace place, const std::string& message)
        : std::runtime_error(message), place_(place) {}
    SourcePlace place() const { return place_; }

  private:
    SourcePlace place_;
};

struct FieldDesign {
    std::string name;  // at most 10 characters
    std::uint8_t type = 'A';
    std::uint8_t justification = 'L';
    int length = 1;
    std::uint8_t flags = 0;
    bool array = false;
    // One position for a plain field, one per occurrence for an array.
    std::vector<runtime::PositionPair> positions;
    // Integer and real fields (and any other field whose form has one).
    bool hasFormat = false;
    runtime::NumberFormatEntry format;
    // Limits as written: numbers for integer fields, texts for real ones.
    std::optional<std::string> maximum;
    std::optional<std::string> minimum;
    // Code page 437 bytes.
    std::optional<std::string> allowed;
    std::optional<std::string> help;
    SourcePlace place;
};

struct FormDesign {
    std::uint8_t type = 3;
    std::uint16_t position = 0;
    int width = 0;
    int height = 0;
    // The image extent of a type 3 form when it is not the one formc would
    // choose (17 plus the image's length).
    std::optional<int> extent;
    std::vector<platform::ScreenCell> cells;  // width x height, row by row
    std::vector<FieldDesign> fields;
    SourcePlace formPlace;
    SourcePlace picturePlace;
};

}  // namespace wrench::formc
