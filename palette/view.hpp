#ifndef PALRAMP_PALETTE_VIEW_HPP
#define PALRAMP_PALETTE_VIEW_HPP

// The bounded view through which the readers of the kinds that need only a
// part of a file read it, so that the reading itself tells how much of the
// file it needs.

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace palramp::reading {

// Thrown by a view asked for bytes that the file has but that are not at
// hand: the reading cannot go on before the file is at hand as far as the
// view's reached().
struct more_needed { };

// The bytes at hand of a file of size() bytes, its start or all of it. It
// keeps how far into the file the reading has looked: the bytes it read, and
// the places that it asked whether the file reaches, whose answer a part of
// the file must give as the whole does.
class file_view {
public:
    explicit file_view(std::string_view whole)
        : file_view(whole, whole.size())
    {
    }
    file_view(std::string_view at_hand, std::uint64_t size)
        : at_hand_(at_hand.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(at_hand.size(), size))))
        , size_(size)
    {
    }
    file_view(const file_view&) = delete;
    file_view& operator=(const file_view&) = delete;
    file_view(file_view&&) = delete;
    file_view& operator=(file_view&&) = delete;
    ~file_view() = default;

    [[nodiscard]] std::uint64_t size() const { return size_; }

    // How far the reading has looked.
    [[nodiscard]] std::uint64_t reached() const { return reached_; }

    // Whether the file holds n bytes at `at`. When it does not, the answer
    // comes from where the file ends, which only the whole file tells.
    [[nodiscard]] bool holds(std::uint64_t at, std::uint64_t n) const
    {
        if (at > size_ || n > size_ - at) {
            reached_ = size_;
            return false;
        }
        reached_ = std::max(reached_, at + n);
        return true;
    }

    // The n bytes at `at`, which the reader has found the file to hold.
    [[nodiscard]] std::string_view bytes(std::uint64_t at, std::uint64_t n) const
    {
        if (at > size_ || n > size_ - at) {
            throw std::out_of_range("a read past the end of the file");
        }
        reached_ = std::max(reached_, at + n);
        if (at + n > at_hand_.size()) {
            throw more_needed{};
        }
        return at_hand_.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(n));
    }

    [[nodiscard]] unsigned byte(std::uint64_t at) const
    {
        return static_cast<unsigned char>(bytes(at, 1)[0]);
    }

    [[nodiscard]] unsigned big_endian16(std::uint64_t at) const
    {
        const std::string_view b = bytes(at, 2);
        return of(b[0]) << 8U | of(b[1]);
    }

    [[nodiscard]] std::uint32_t big_endian32(std::uint64_t at) const
    {
        const std::string_view b = bytes(at, 4);
        return std::uint32_t{of(b[0])} << 24U | of(b[1]) << 16U | of(b[2]) << 8U | of(b[3]);
    }

    [[nodiscard]] unsigned little_endian16(std::uint64_t at) const
    {
        const std::string_view b = bytes(at, 2);
        return of(b[1]) << 8U | of(b[0]);
    }

    [[nodiscard]] std::uint32_t little_endian32(std::uint64_t at) const
    {
        const std::string_view b = bytes(at, 4);
        return std::uint32_t{of(b[3])} << 24U | of(b[2]) << 16U | of(b[1]) << 8U | of(b[0]);
    }

    // Whether the file starts with `start`: false for a file shorter than it.
    [[nodiscard]] bool starts_with(std::string_view start) const
    {
        return holds(0, start.size()) && bytes(0, start.size()) == start;
    }

private:
    static unsigned of(char c) { return static_cast<unsigned char>(c); }

    std::string_view at_hand_;
    std::uint64_t size_;
    mutable std::uint64_t reached_ = 0;
};

} // namespace palramp::reading

#endif
