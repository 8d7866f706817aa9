#pragma once

#include <cstdint>
#include <string_view>

// The hash the duplicate search files each address under: the hash of its
// normal form (store/AddressKey.h), taken from the address itself when that
// is already its normal form, as nearly every stored address is, so that no
// key is built for it. Two addresses with one key have one hash; the search
// compares addresses (SameAddress) only where two hashes meet.
namespace linkshelf {

// The hash of a key's bytes.
std::uint64_t KeyTextHash(std::string_view key);

// KeyTextHash(AddressKey(address)). The bytes from the address up to
// `readable` (at or past its end; nullptr: its end) may be read, so that
// the address is read sixteen bytes at a time; nothing past it is read.
std::uint64_t DuplicateHash(std::string_view address, const char* readable = nullptr);
// The same, sixteen bytes at a time even where the processor has 64-byte
// registers (which DuplicateHash then uses, reading nothing past the
// address's end).
std::uint64_t DuplicateHashNarrow(std::string_view address, const char* readable = nullptr);

}  // namespace linkshelf
