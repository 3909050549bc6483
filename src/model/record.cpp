// Counted strings and references in records.
#include "model/record.h"

#include "model/objects.h"

namespace zefkon {

// Always writes 1 + capacity bytes: "abc" with capacity 5 gives length byte 3, then "abc", then
// two zero bytes. A longer text is cut to capacity.
void RecordWriter::Counted(const std::string& s, int capacity) {
  const size_t n = s.size() < static_cast<size_t>(capacity) ? s.size() : static_cast<size_t>(capacity);
  U8(static_cast<std::uint8_t>(n));
  out_.append(s.data(), n);
  out_.append(static_cast<size_t>(capacity) - n, '\0');
}

void RecordWriter::Ref(const TZefObj* o) { U32(o ? o->Handle() : 0); }

std::string RecordReader::Counted(int capacity) {
  const size_t at = Offset();
  size_t n = U8();
  if (Failed()) return {};
  // The field always takes capacity bytes, even when the length byte is smaller. A short tail
  // fails the record and leaves the reader at the end.
  if (Remaining() < static_cast<size_t>(capacity)) {
    Fail(RecordProblem::Truncated);
    p_ = end_;
    return {};
  }
  // An oversized length byte is repaired, not fatal: the text is cut to capacity, and the length
  // byte's offset is noted.
  if (n > static_cast<size_t>(capacity)) {
    repaired.emplace_back(RecordProblem::StringTooLong, at);
    n = static_cast<size_t>(capacity);
  }
  std::string s(reinterpret_cast<const char*>(p_), n);
  // Steps over the zero fill too, so the next field starts 1 + capacity bytes after the length
  // byte.
  p_ += capacity;
  return s;
}

}  // namespace zefkon
