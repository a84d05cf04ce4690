// SPDX-License-Identifier: Apache-2.0
// The yes/no question the flows ask before saving, printing or making an
// invoice: a plain line on standard output answered on standard input.
#pragma once

namespace wrench::app {

class Session;

// The question texts, each byte for byte.
inline constexpr const char* kSaveQuestion = "  Save this record? (Y)es, (N)o: ";
inline constexpr const char* kPrintQuestion = "  Print this record? (Y)es, (N)o: ";
inline constexpr const char* kPrintServiceInvoiceQuestion = "  Print this record? (Y)es, (N)o:  ";
inline constexpr const char* kInvoiceOfferQuestion =
    "  Create an Invoice for this Work Order? (Y)es, (N)o: ";

// Clears the screen, asks, and takes the first character of the answer and
// discards the one after it. Yes only for "Y" or "y"; the end of the input
// is no.
bool AskYesNo(Session& session, const char* question);

}  // namespace wrench::app
