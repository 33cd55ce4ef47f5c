#pragma once
// Comma-separated values as RFC 4180 writes them: fields separated by ",",
// records ended by a line break, a field that holds a comma, a quote or a line
// break enclosed in quotes, and a quote inside such a field doubled.
#include <string>
#include <string_view>
#include <vector>

namespace talvor {

enum class CsvFault {
  None,
  // A quoted field that no quote closes before the text ends.
  UnclosedQuote,
  // Something other than ",", a line break or the end after a closing quote.
  TextAfterQuote,
};

struct CsvRecord {
  std::vector<std::string> fields;
  // The line of the text on which the record begins, counted from 1; a line
  // break inside a quoted field counts as a line of its own.
  int line = 0;
  // The record's bytes as they stand in the text, without its line break.
  std::string_view text;
  CsvFault fault = CsvFault::None;
};

// The records of a text. CR LF, LF and CR alone each end a record; a line that
// holds nothing is no record. A quote inside a field that does not begin with
// one stands for itself. A record with a fault keeps the fields read up to it
// and ends at the next line break: after an unclosed quote that is the first
// line break after the record's start, so that one stray quote costs only its
// own line and not the rest of the file.
std::vector<CsvRecord> SplitCsv(std::string_view text);

// A field as a record holds it: enclosed in quotes (its quotes doubled) when it
// holds a comma, a quote, CR or LF, else as it is.
std::string CsvField(std::string_view value);
// The fields joined by ",", each as CsvField writes it; no line break.
std::string CsvLine(const std::vector<std::string>& fields);

}  // namespace talvor
