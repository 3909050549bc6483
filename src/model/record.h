// Little-endian record writer and reader that plan objects use to store their fields.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "model/byte_bool.h"

namespace zefkon {

static_assert(std::endian::native == std::endian::little, "records are copied as little-endian memory");

class TZefObj;
class TZefConnect;

// Appends record fields to a byte buffer.
class RecordWriter {
 public:
  explicit RecordWriter(std::string& out) : out_(out) {}
  void U8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void Bool(ByteBool v) { U8(v.Byte()); }
  void I16(std::int16_t v) { Raw(&v, 2); }
  void U32(std::uint32_t v) { Raw(&v, 4); }
  void F64(double v) { Raw(&v, 8); }
  // A counted string of fixed capacity, written in full: length byte, text, zero fill.
  void Counted(const std::string& s, int capacity);
  // An object reference as the identifier the object is written under, 0 for none.
  void Ref(const TZefObj* o);
  void Raw(const void* p, size_t n) { out_.append(static_cast<const char*>(p), n); }

 private:
  std::string& out_;
};

// What can be wrong inside a record.
enum class RecordProblem : std::uint8_t {
  None,
  Truncated,       // the data ended inside the record
  StringTooLong,   // a length byte larger than the string's capacity (text kept, cut to capacity)
  BadVertexCount,  // a polygon claims more vertices than a polygon may hold
};

// Reads record fields from a byte range. Reading past the end yields zeros and
// marks the reader failed; callers check Failed() after a record.
class RecordReader {
 public:
  RecordReader(const std::uint8_t* data, size_t size) : begin_(data), p_(data), end_(data + size) {}

  std::uint8_t U8() {
    std::uint8_t v = 0;
    Take(&v, 1);
    return v;
  }
  ByteBool Bool() { return ByteBool::FromByte(U8()); }
  std::int16_t I16() {
    std::int16_t v = 0;
    Take(&v, 2);
    return v;
  }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    Take(&v, 4);
    return v;
  }
  double F64() {
    double v = 0;
    Take(&v, 8);
    return v;
  }
  std::string Counted(int capacity);

  // A connection end hands its two stored identifiers over for re-linking.
  void NoteReferences(TZefConnect* end, std::uint32_t partner, std::uint32_t partnerSet) {
    refEnd = end;
    refPartner = partner;
    refPartnerSet = partnerSet;
  }

  // Marks the record as unusable from here on.
  void Fail(RecordProblem p) {
    if (fatal_ == RecordProblem::None) {
      fatal_ = p;
      fatalOffset_ = Offset();
    }
  }
  bool Failed() const { return fatal_ != RecordProblem::None; }
  RecordProblem FatalProblem() const { return fatal_; }
  size_t FatalOffset() const { return fatalOffset_; }
  bool AtEnd() const { return p_ >= end_; }
  size_t Remaining() const { return static_cast<size_t>(end_ - p_); }
  size_t Offset() const { return static_cast<size_t>(p_ - begin_); }

  TZefConnect* refEnd = nullptr;
  std::uint32_t refPartner = 0, refPartnerSet = 0;
  // Problems the record survived (the value was repaired), with their offsets.
  std::vector<std::pair<RecordProblem, size_t>> repaired;

 private:
  void Take(void* dst, size_t n) {
    if (static_cast<size_t>(end_ - p_) < n) {
      Fail(RecordProblem::Truncated);
      p_ = end_;
      return;
    }
    std::memcpy(dst, p_, n);
    p_ += n;
  }

  const std::uint8_t* begin_;
  const std::uint8_t* p_;
  const std::uint8_t* end_;
  RecordProblem fatal_ = RecordProblem::None;
  size_t fatalOffset_ = 0;
};

}  // namespace zefkon
