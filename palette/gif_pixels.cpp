// The pixels of a GIF's first image, decoded by giflib, so that a palette
// strip's cells are read in the order they are drawn and a damaged file is
// told as such, as giflib finds it.

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "palette.hpp"
#include "rows.hpp"

namespace palramp {
namespace {

using reading::decoding_end;
using reading::pixel_rows;

// What giflib's UserData points at. The callback and the decoder share `end`, so a read past the
// file's end is known when giflib's failure is worded.
struct source {
    std::string_view file;
    std::size_t at = 0;
    decoding_end* end = nullptr;
};

// giflib takes fewer bytes than it asked for as the end of the file.
extern "C" int gif_take(GifFileType* gif, GifByteType* out, int n)
{
    auto* s = static_cast<source*>(gif->UserData);
    // A negative count becomes 0 here; cast directly, it would be a huge size.
    const std::size_t wanted = n > 0 ? static_cast<std::size_t>(n) : 0;
    const std::size_t left = s->file.size() - s->at;
    // Counts what was asked for, not what was there: with 10 bytes left at 90, a request for 20
    // gives 110, past the file's size.
    s->end->read = std::max(s->end->read, s->at + wanted);
    if (wanted > left) {
        s->end->ran_out = true;
    }
    const std::size_t got = std::min(wanted, left);
    // An empty view may hold a null pointer, which memcpy() must not be given even for 0 bytes.
    if (got != 0) {
        std::memcpy(out, s->file.data() + s->at, got);
    }
    s->at += got;
    return static_cast<int>(got);
}

// Running out of bytes is named ahead of giflib's own code, which would only describe the failure
// that followed from it. GifErrorString() gives null for a code it does not know, and then the
// number is shown.
std::string cannot_decode(const std::string& what, const decoding_end& end, int code)
{
    const char* why = end.ran_out ? "the file ends inside it" : GifErrorString(code);
    return what + " that giflib cannot decode: "
        + (why != nullptr ? std::string(why) : "error " + std::to_string(code)) + "; the file is damaged";
}

// Run by unique_ptr only for a handle that is not null, so a failed open closes nothing.
struct closer {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
using gif_file = std::unique_ptr<GifFileType, closer>;

// Decodes one image from an open handle, for a single decode() call. It owns neither the handle
// nor the objects it refers to, which must outlive it; the outcome is left in `end`, not returned.
// The colour map belongs to giflib and is valid only while the handle is open.
class decoder {
public:
    decoder(GifFileType* gif, const std::string& what, pixel_rows& to, decoding_end& end)
        : gif_(gif)
        , what_(what)
        , to_(to)
        , end_(end)
    {
    }

    void decode()
    {
        if (!find_image()) {
            return;
        }
        if (DGifGetImageDesc(gif_) == GIF_ERROR) {
            failed();
            return;
        }
        const GifImageDesc& image = gif_->Image;
        map_ = image.ColorMap != nullptr ? image.ColorMap : gif_->SColorMap;
        if (map_ == nullptr) {
            damaged("has no colour table, neither its image's own nor a global one");
            return;
        }
        // giflib reads both from 16 bits.
        width_ = static_cast<std::size_t>(image.Width);
        const auto height = static_cast<std::size_t>(image.Height);
        // Comes before any buffer is sized from the image, as interlaced() holds width times
        // height indices at once.
        if (auto why = too_many_pixels(what_, width_, height)) {
            end_.error = std::move(*why);
            return;
        }
        if (!to_.start(width_, height)) {
            end_.stopped = true;
            return;
        }
        row_.resize(std::max<std::size_t>(width_ * 4, 1));
        // An image of width 0 goes to sequential() even when interlaced: interlaced() would index
        // into an empty vector.
        if (image.Interlace && width_ != 0) {
            interlaced(height);
        } else {
            sequential(height);
        }
    }

private:
    // Past the extensions before the first image, the last graphic control
    // extension among them giving its transparent index.
    bool find_image()
    {
        for (;;) {
            GifRecordType type = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(gif_, &type) == GIF_ERROR) {
                failed();
                return false;
            }
            if (type == IMAGE_DESC_RECORD_TYPE) {
                return true;
            }
            if (type == TERMINATE_RECORD_TYPE) {
                damaged("ends before any image");
                return false;
            }
            int function = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif_, &function, &block) == GIF_ERROR) {
                failed();
                return false;
            }
            // Each such extension overwrites the index, and one without a transparent colour sets
            // it back to NO_TRANSPARENT_COLOR, which is negative and so equals no pixel's index.
            if (function == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
                GraphicsControlBlock control{};
                // The block's first byte is its length.
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_ERROR) {
                    damaged(
                        "has a graphic control extension of " + std::to_string(block[0]) + " bytes, not 4");
                    return false;
                }
                transparent_ = control.TransparentColor;
            }
            // The sub-blocks must be read up to the empty one, given as a null block, before
            // giflib can read the next record's type.
            while (block != nullptr) {
                if (DGifGetExtensionNext(gif_, &block) == GIF_ERROR) {
                    failed();
                    return false;
                }
            }
        }
    }

    // Rows are handed over as they are decoded, so those before a damaged one have already reached
    // the receiver.
    void sequential(std::size_t height)
    {
        std::vector<GifPixelType> indices(std::max<std::size_t>(width_, 1));
        for (std::size_t y = 0; y < height; ++y) {
            if (!line(indices.data()) || !hand_over(indices.data(), y + 1 == height)) {
                return;
            }
        }
    }

    // Keeps the whole image's indices, since the receiver takes rows from the top and they arrive
    // in another order. Nothing is handed over until every pass is decoded, so damage in the last
    // pass leaves the receiver without a row.
    void interlaced(std::size_t height)
    {
        // The rows arrive pass by pass: every 8th from row 0, every 8th from
        // row 4, every 4th from row 2, every 2nd from row 1.
        std::vector<GifPixelType> indices(width_ * height);
        constexpr std::array<std::size_t, 4> first{0, 4, 2, 1};
        constexpr std::array<std::size_t, 4> step{8, 8, 4, 2};
        // For 10 rows the passes fill 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9. A pass
        // whose first row is past the height reads nothing.
        for (std::size_t pass = 0; pass < first.size(); ++pass) {
            for (std::size_t y = first.at(pass); y < height; y += step.at(pass)) {
                if (!line(&indices[y * width_])) {
                    return;
                }
            }
        }
        for (std::size_t y = 0; y < height; ++y) {
            if (!hand_over(&indices[y * width_], y + 1 == height)) {
                return;
            }
        }
    }

    bool line(GifPixelType* indices)
    {
        // DGifGetLine() takes a length of 0 as the whole width.
        if (width_ == 0) {
            return true;
        }
        if (DGifGetLine(gif_, indices, static_cast<int>(width_)) == GIF_ERROR) {
            failed();
            return false;
        }
        return true;
    }

    // A row as RGBA8 to take(); false ends the decoding. A take() that
    // declines more after the last row stops nothing.
    bool hand_over(const GifPixelType* indices, bool last)
    {
        // All four bytes of each pixel are written, so the reused row keeps nothing of the one
        // before. The transparent index is tested first, and may thus lie past the colour table;
        // another index must be below its count, such as 0 to 3 for 4 colours.
        for (std::size_t x = 0; x < width_; ++x) {
            const int index = indices[x];
            unsigned char* out = &row_[x * 4];
            if (index == transparent_) {
                std::fill_n(out, 4, 0);
            } else if (index >= map_->ColorCount) {
                damaged("has a pixel of index " + std::to_string(index) + ", past its colour table of "
                    + std::to_string(map_->ColorCount) + " colours");
                return false;
            } else {
                const GifColorType& c = map_->Colors[index];
                out[0] = c.Red;
                out[1] = c.Green;
                out[2] = c.Blue;
                out[3] = 0xFF;
            }
        }
        if (!to_.take(row_.data())) {
            end_.stopped = !last;
            return false;
        }
        return true;
    }

    // Call it straight after the giflib call that failed, while the handle's Error is still that
    // call's.
    void failed() { end_.error = cannot_decode(what_, end_, gif_->Error); }
    void damaged(const std::string& why) { end_.error = what_ + " " + why + "; the file is damaged"; }

    GifFileType* gif_;
    const std::string& what_;
    pixel_rows& to_;
    decoding_end& end_;
    int transparent_ = NO_TRANSPARENT_COLOR;
    const ColorMapObject* map_ = nullptr;
    std::size_t width_ = 0;
    std::vector<unsigned char> row_;
};

} // namespace

bool reads_gif_pixels()
{
    return true;
}

// `end` and `s` are declared before the handle, so they are still there when it is closed, last
// declared being first destroyed. A failed open leaves no handle to ask for its error, hence the
// separate `code`.
reading::decoding_end reading::gif_rows(std::string_view file, const std::string& what, pixel_rows& to)
{
    decoding_end end;
    source s{file, 0, &end};
    int code = D_GIF_SUCCEEDED;
    const gif_file gif(DGifOpen(&s, gif_take, &code));
    if (gif == nullptr) {
        end.error = cannot_decode(what, end, code);
        return end;
    }
    decoder(gif.get(), what, to, end).decode();
    return end;
}

} // namespace palramp
