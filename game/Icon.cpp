#include "game/Icon.h"

#include <png.h>
#include <tolvar/window/Window.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace tolvar {

namespace {

constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};
// The signature, then the first chunk, which must be the 13-byte header: length, type, width,
// height.
constexpr std::size_t kPngHeadSize = 24;

// The caller must make sure that four bytes exist from at onwards. Bytes 00 00 01 00 give 256.
std::uint32_t bigEndian(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // Without the cast, a byte such as 0x89 could be sign-extended and set all the higher
        // bits.
        value = (value << 8U) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

std::string sidesText(std::uint32_t w, std::uint32_t h) {
    return std::to_string(w) + " x " + std::to_string(h) + " pixels: an icon is a square of 1 to " +
           std::to_string(kMaxIconSide) + " pixels a side";
}

// What the reader's read function says when the bytes end before the file does.
constexpr const char* kCutShort = "the file is cut short";

// The bytes the reader takes its file from.
struct PngSource {
    const png_byte* data;
    std::size_t size;
    std::size_t at;
};

// The reader's last error, kept in plain memory: the error path jumps back over the decode.
struct PngFailure {
    char message[256];
};

void readPngBytes(png_structp reader, png_bytep into, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(reader));
    if (length > source->size - source->at) {
        png_error(reader, kCutShort);
    }
    std::memcpy(into, source->data + source->at, length);
    source->at += length;
}

[[noreturn]] void onPngError(png_structp reader, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(reader));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(reader, 1);
}

// A warning changes nothing the decode gives: every fault that matters is an error here.
void onPngWarning(png_structp /*reader*/, png_const_charp /*message*/) {}

// The decode itself, into rows of side x 4 bytes (RGBA). Only C calls and trivially
// destructible locals between the jump point and each error: libpng's error path jumps back
// here, and the caller releases the reader.
bool decodeRows(png_structp reader, png_infop info, PngSource& source, int side, png_bytep* rows) {
    // libpng reports every error through this jump.
    if (setjmp(png_jmpbuf(reader)) != 0) {
        return false;
    }
    png_set_read_fn(reader, &source, readPngBytes);
    // A chunk failing its checksum ends the read, an ancillary one too; so do the faults that
    // libpng would otherwise pass with a warning (compressed data past the image's end, say).
    png_set_crc_action(reader, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_set_benign_errors(reader, 0);
    // Only the image's own chunks are read: gamma, colour profiles and text are skipped, so
    // the pixels are those stored and no text chunk is inflated.
    png_set_keep_unknown_chunks(reader, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_user_limits(reader, kMaxIconSide, kMaxIconSide);
    png_read_info(reader, info);
    if (png_get_image_width(reader, info) != static_cast<png_uint_32>(side) ||
        png_get_image_height(reader, info) != static_cast<png_uint_32>(side)) {
        png_error(reader, "its sides differ from its header's");
    }
    // Any colour type and depth to 8-bit RGBA: palettes and low depths expanded, transparency
    // chunks made alpha, 16 bits cut to 8, grey made RGB, opaque alpha where there is none.
    png_set_expand(reader);
    png_set_strip_16(reader);
    png_set_gray_to_rgb(reader);
    png_set_add_alpha(reader, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(reader);
    png_read_update_info(reader, info);
    if (png_get_rowbytes(reader, info) != static_cast<png_size_t>(side) * 4) {
        png_error(reader, "its rows do not convert to RGBA");
    }
    png_read_image(reader, rows);
    // To the end chunk, so a file damaged after the last row is refused too.
    png_read_end(reader, nullptr);
    return true;
}

}  // namespace

std::string pngHeaderProblem(std::string_view head, int& side) {
    // The size test comes first because the reads below reach up to byte 23: length at 8, type at
    // 12, width at 16, height at 20.
    if (head.size() < kPngHeadSize || head.substr(0, kPngSignature.size()) != kPngSignature ||
        bigEndian(head, 8) != 13 || head.substr(12, 4) != "IHDR") {
        return "is not a PNG image";
    }
    const std::uint32_t w = bigEndian(head, 16);
    const std::uint32_t h = bigEndian(head, 20);
    // Compared while still unsigned: a width of 0x80000000 would turn negative as an int and slip
    // under the upper limit.
    if (w != h || w < 1 || w > static_cast<std::uint32_t>(kMaxIconSide)) {
        return "is " + sidesText(w, h);
    }
    side = static_cast<int>(w);
    return {};
}

std::vector<int> iconSides(int side) {
    std::vector<int> sides{side};
    // side must not be 0, since it divides. A side of 16 gives 16, 32, 48, 64; 24 gives 24, 48; 20
    // stays alone.
    std::copy_if(std::begin(kIconSizes), std::end(kIconSizes), std::back_inserter(sides),
                 [side](int size) { return size > side && size % side == 0; });
    return sides;
}

IconImage enlarged(const IconImage& image, int factor) {
    IconImage out;
    out.side = image.side * factor;
    const auto side = static_cast<std::size_t>(out.side);
    const auto k = static_cast<std::size_t>(factor);
    out.pixels.resize(side * side);
    for (std::size_t y = 0; y < side; ++y) {
        for (std::size_t x = 0; x < side; ++x) {
            // Integer division picks the source pixel: with factor 3, columns 0 to 2 read source
            // column 0 and columns 3 to 5 read column 1.
            out.pixels[y * side + x] =
                image.pixels[(y / k) * static_cast<std::size_t>(image.side) + x / k];
        }
    }
    return out;
}

std::string iconFileProblem(FileKind kind, std::uint64_t size) {
    switch (kind) {
        case FileKind::Regular:
            if (size == 0) {
                return "is empty";
            }
            return size > kMaxIconFileBytes ? "is larger than 16 MB, more than any icon's PNG"
                                            : std::string();
        case FileKind::Directory:
            return "is a directory, not a PNG image";
        default:
            return "is not a regular file";
    }
}

std::string pngFailureProblem(std::string_view message) {
    constexpr std::string_view kCrc = ": CRC error";
    if (message == kCutShort) {
        return "is not a whole PNG image: it is cut short";
    }
    if (message.size() > kCrc.size() && message.substr(message.size() - kCrc.size()) == kCrc) {
        return "is not a whole PNG image: chunk '" +
               std::string(message.substr(0, message.size() - kCrc.size())) +
               "' fails its checksum";
    }
    return "is not a PNG image that decodes (" + std::string(message) + ")";
}

std::string decodeIconPng(std::string_view png, IconImage& image) {
    int side = 0;
    std::string problem = pngHeaderProblem(png, side);
    if (!problem.empty()) {
        return problem;
    }
    // Every buffer the decode fills is made here, before the reader starts: a failure jumps
    // back over no destructor.
    const auto count = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    std::vector<png_byte> rgba(count * 4);
    std::vector<png_bytep> rows(static_cast<std::size_t>(side));
    for (std::size_t y = 0; y < rows.size(); ++y) {
        rows[y] = &rgba[y * static_cast<std::size_t>(side) * 4];
    }
    PngFailure failure{};
    PngSource source{reinterpret_cast<const png_byte*>(png.data()), png.size(), 0};
    png_structp reader =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
    png_infop info = reader ? png_create_info_struct(reader) : nullptr;
    const bool decoded = info && decodeRows(reader, info, source, side, rows.data());
    png_destroy_read_struct(reader ? &reader : nullptr, info ? &info : nullptr, nullptr);
    if (!decoded) {
        return pngFailureProblem(failure.message[0] != '\0' ? failure.message
                                                            : "the reader cannot start");
    }
    image.side = side;
    image.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const png_byte* p = &rgba[i * 4];
        image.pixels[i] = (std::uint32_t{p[3]} << 24U) | (std::uint32_t{p[0]} << 16U) |
                          (std::uint32_t{p[1]} << 8U) | std::uint32_t{p[2]};
    }
    return {};
}

std::string readIconFile(const std::string& path, IconImage& image) {
    std::string bytes;
    std::string problem;
    switch (readCheckedFile(path, iconFileProblem, bytes, problem)) {
        case FileRead::Read:
            return decodeIconPng(bytes, image);
        case FileRead::CannotOpen:
            return "cannot be read: " + problem;
        case FileRead::Refused:
            break;
    }
    return problem;
}

IconBitmaps::~IconBitmaps() { release(); }

void IconBitmaps::release() {
    while (!bitmaps.empty()) {
        al_destroy_bitmap(bitmaps.back());
        bitmaps.pop_back();
    }
}

bool IconBitmaps::make(const IconImage& image) {
    release();
    // These settings outlast this call and affect bitmaps created later, so they are saved here
    // and put back at the end.
    const int flags = al_get_new_bitmap_flags();
    const int format = al_get_new_bitmap_format();
    // Memory bitmaps, not converted when the display comes: the display never holds them.
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ARGB_8888);
    for (const int side : iconSides(image.side)) {
        // Divides exactly, because iconSides lists only whole multiples: a side of 16 gives
        // factors 1, 2, 3 and 4.
        const IconImage sized = enlarged(image, side / image.side);
        ALLEGRO_BITMAP* bitmap = al_create_bitmap(side, side);
        ALLEGRO_LOCKED_REGION* region =
            bitmap ? al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ARGB_8888, ALLEGRO_LOCK_WRITEONLY)
                   : nullptr;
        if (!region) {
            // Not yet in the list, so release() would miss it; the pointer is null when creation
            // itself failed.
            al_destroy_bitmap(bitmap);
            release();
            // Leaves the loop rather than the function so that the saved settings are still
            // restored; the emptied list makes the result false.
            break;
        }
        bitmaps.push_back(bitmap);
        auto* rows = static_cast<unsigned char*>(region->data);
        for (int y = 0; y < side; ++y) {
            std::memcpy(rows + static_cast<std::ptrdiff_t>(y) * region->pitch,
                        &sized.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(side)],
                        static_cast<std::size_t>(side) * sizeof(std::uint32_t));
        }
        al_unlock_bitmap(bitmap);
    }
    al_set_new_bitmap_flags(flags);
    al_set_new_bitmap_format(format);
    return !bitmaps.empty();
}

void IconBitmaps::setOn(Window& window) { window.setIcons(bitmaps); }

}  // namespace tolvar
