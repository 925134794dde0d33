#ifndef PALRAMP_TESTS_PALETTE_FILES_HPP
#define PALRAMP_TESTS_PALETTE_FILES_HPP

// What the palette reader's tests share: files handed over in buffers of
// exactly their size, and the numbers that fixtures are written with.

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "palette.hpp"

namespace palette_files {

// A copy of a file in a buffer of exactly its size, as a file read whole
// may be held: AddressSanitizer then sees a read even one byte past its end,
// which the spare room of a std::string would hide.
class exact_copy {
public:
    explicit exact_copy(std::string_view s)
        : bytes_(new char[s.size()])
        , size_(s.size())
    {
        if (size_ != 0) {
            std::memcpy(bytes_.get(), s.data(), size_);
        }
    }
    operator std::string_view() const { return {bytes_.get(), size_}; }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_;
};

inline palramp::palette_read read(
    std::string_view file, std::optional<palramp::palette_kind> forced = std::nullopt)
{
    return palramp::read_palette(exact_copy(file), forced);
}

inline palramp::palette_kind identify(std::string_view head, std::uint64_t size)
{
    return palramp::identify(exact_copy(head), size);
}

inline std::string be16(unsigned v)
{
    return {static_cast<char>(v >> 8U), static_cast<char>(v)};
}

inline std::string be32(std::uint32_t v)
{
    return {static_cast<char>(v >> 24U), static_cast<char>(v >> 16U), static_cast<char>(v >> 8U),
        static_cast<char>(v)};
}

inline std::string le16(unsigned v)
{
    return {static_cast<char>(v), static_cast<char>(v >> 8U)};
}

inline std::string le32(std::uint32_t v)
{
    return {static_cast<char>(v), static_cast<char>(v >> 8U), static_cast<char>(v >> 16U),
        static_cast<char>(v >> 24U)};
}

} // namespace palette_files

#endif
