#include "base/Csv.h"

namespace talvor {
namespace {

// The length of the line break at `pos` (2 for CR LF, 1 for CR or LF), or 0.
std::size_t BreakAt(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  if (text[pos] == '\n') return 1;
  if (text[pos] != '\r') return 0;
  return pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
}

// The position of the next line break at or after `pos`, quotes or not.
std::size_t NextBreak(std::string_view text, std::size_t pos) {
  while (pos < text.size() && BreakAt(text, pos) == 0) ++pos;
  return pos;
}

class Splitter {
 public:
  explicit Splitter(std::string_view text) : text_(text) {}

  std::vector<CsvRecord> All() {
    std::vector<CsvRecord> records;
    while (pos_ < text_.size()) {
      if (const std::size_t n = BreakAt(text_, pos_)) {
        pos_ += n;
        ++line_;
        continue;
      }
      records.push_back(Record());
    }
    return records;
  }

 private:
  CsvRecord Record() {
    CsvRecord record;
    record.line = line_;
    const std::size_t start = pos_;
    const int startLine = line_;
    for (;;) {
      std::string field;
      if (pos_ < text_.size() && text_[pos_] == '"') {
        if (!Quoted(field)) {
          // Only the record's first line is given up; reading starts again on
          // the line after it.
          record.fields.push_back(std::move(field));
          record.fault = CsvFault::UnclosedQuote;
          const std::size_t end = NextBreak(text_, start);
          record.text = text_.substr(start, end - start);
          pos_ = end + BreakAt(text_, end);
          line_ = startLine + 1;
          return record;
        }
        if (pos_ < text_.size() && text_[pos_] != ',' && BreakAt(text_, pos_) == 0) {
          record.fields.push_back(std::move(field));
          record.fault = CsvFault::TextAfterQuote;
          const std::size_t end = NextBreak(text_, pos_);
          record.text = text_.substr(start, end - start);
          pos_ = end;
          EndLine();
          return record;
        }
      } else {
        while (pos_ < text_.size() && text_[pos_] != ',' && BreakAt(text_, pos_) == 0) field += text_[pos_++];
      }
      record.fields.push_back(std::move(field));
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        if (pos_ < text_.size()) continue;
        record.fields.emplace_back();  // a comma at the very end opens an empty last field
      }
      record.text = text_.substr(start, pos_ - start);
      EndLine();
      return record;
    }
  }

  // Reads a quoted field from its opening quote; false when no quote closes it.
  bool Quoted(std::string& field) {
    ++pos_;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '"') {
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
          field += '"';
          pos_ += 2;
          continue;
        }
        ++pos_;
        return true;
      }
      if (const std::size_t n = BreakAt(text_, pos_)) {
        field += text_.substr(pos_, n);
        pos_ += n;
        ++line_;
        continue;
      }
      field += c;
      ++pos_;
    }
    return false;
  }

  void EndLine() {
    if (const std::size_t n = BreakAt(text_, pos_)) {
      pos_ += n;
      ++line_;
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

std::vector<CsvRecord> SplitCsv(std::string_view text) { return Splitter(text).All(); }

std::string CsvField(std::string_view value) {
  if (value.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(value);
  std::string quoted = "\"";
  for (const char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += CsvField(fields[i]);
  }
  return line;
}

}  // namespace talvor
