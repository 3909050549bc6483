// An 8-bit Boolean as a plan stores it: any byte other than 0 is true, and the byte read is written back unchanged.
#pragma once

#include <cstdint>

namespace zefkon {

// Files written elsewhere may hold other true bytes than 1; keeping the byte lets a plan
// that is only read and saved again come out byte for byte the same. Setting a value
// stores 0 or 1, so whatever the program decides itself is written as 0 or 1.
class ByteBool {
 public:
  constexpr ByteBool(bool v = false) : byte_(v ? 1 : 0) {}  // NOLINT: used as a plain bool
  static constexpr ByteBool FromByte(std::uint8_t b) {
    ByteBool v;
    v.byte_ = b;
    return v;
  }
  constexpr operator bool() const { return byte_ != 0; }  // NOLINT
  constexpr std::uint8_t Byte() const { return byte_; }

  // Equal when both are true or both false, whatever the bytes.
  friend constexpr bool operator==(ByteBool a, ByteBool b) { return bool(a) == bool(b); }
  friend constexpr bool operator==(ByteBool a, bool b) { return bool(a) == b; }

 private:
  std::uint8_t byte_ = 0;
};

}  // namespace zefkon
