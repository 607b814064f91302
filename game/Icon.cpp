#include "game/Icon.h"

#include <allegro5/allegro_image.h>
#include <tolvar/window/Window.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "game/FontFile.h"

namespace tolvar {

namespace {

constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};
// The signature, then the first chunk, which must be the 13-byte header: length, type, width,
// height.
constexpr std::size_t kPngHeadSize = 24;

std::uint32_t bigEndian(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = (value << 8U) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// The chunks' checksum (ISO 3309, as zlib's crc32), bit by bit: icons are small.
std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xffffffffU;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1U) ^ ((crc & 1U) != 0 ? 0xedb88320U : 0U);
        }
    }
    return crc ^ 0xffffffffU;
}

std::string sidesText(std::uint32_t w, std::uint32_t h) {
    return std::to_string(w) + " x " + std::to_string(h) + " pixels: an icon is a square of 1 to " +
           std::to_string(kMaxIconSide) + " pixels a side";
}

struct BitmapDeleter {
    void operator()(ALLEGRO_BITMAP* bitmap) const { al_destroy_bitmap(bitmap); }
};
using Bitmap = std::unique_ptr<ALLEGRO_BITMAP, BitmapDeleter>;

}  // namespace

std::string pngHeaderProblem(std::string_view head, int& side) {
    if (head.size() < kPngHeadSize || head.substr(0, kPngSignature.size()) != kPngSignature ||
        bigEndian(head, 8) != 13 || head.substr(12, 4) != "IHDR") {
        return "is not a PNG image";
    }
    const std::uint32_t w = bigEndian(head, 16);
    const std::uint32_t h = bigEndian(head, 20);
    if (w != h || w < 1 || w > static_cast<std::uint32_t>(kMaxIconSide)) {
        return "is " + sidesText(w, h);
    }
    side = static_cast<int>(w);
    return {};
}

std::string pngChunksProblem(std::string_view png) {
    const std::string notWhole = "is not a whole PNG image: ";
    bool data = false;
    for (std::size_t at = kPngSignature.size(); at < png.size();) {
        if (png.size() - at < 12) {
            return notWhole + "it ends inside a chunk";
        }
        const std::uint32_t length = bigEndian(png, at);
        if (length > png.size() - at - 12) {
            return notWhole + "it ends inside a chunk";
        }
        const std::string_view typeAndData = png.substr(at + 4, 4 + std::size_t{length});
        if (crc32(typeAndData) != bigEndian(png, at + 8 + length)) {
            return notWhole + "chunk '" + std::string(typeAndData.substr(0, 4)) +
                   "' fails its checksum";
        }
        const std::string_view type = typeAndData.substr(0, 4);
        data = data || type == "IDAT";
        if (type == "IEND") {
            return data ? "" : notWhole + "it holds no image data";
        }
        at += 12 + std::size_t{length};
    }
    return notWhole + "it has no end chunk";
}

std::vector<int> iconSides(int side) {
    std::vector<int> sides{side};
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
            out.pixels[y * side + x] =
                image.pixels[(y / k) * static_cast<std::size_t>(image.side) + x / k];
        }
    }
    return out;
}

std::string iconFileProblem(const std::string& path, int& side) {
    std::string problem = fileProblem(path, "PNG image");
    if (!problem.empty()) {
        return problem;
    }
    const std::filesystem::path file = std::filesystem::u8path(path);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    std::string bytes(static_cast<std::size_t>(std::min(size, kMaxIconFileBytes + 1)), '\0');
    std::ifstream in(file, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    problem = pngHeaderProblem(bytes, side);
    if (!problem.empty()) {
        return problem;
    }
    if (bytes.size() > kMaxIconFileBytes) {
        side = 0;
        return "is larger than 16 MB, more than any icon's PNG";
    }
    return pngChunksProblem(bytes);
}

std::string readIconFile(const std::string& path, int side, IconImage& image) {
    // Read as PNG whatever the file's name ends in; alpha kept straight, as the X property wants
    // it; a memory bitmap, since no display exists yet.
    ALLEGRO_FILE* file = al_fopen(path.c_str(), "rb");
    if (!file) {
        return "cannot be read";
    }
    const int flags =
        static_cast<int>(ALLEGRO_MEMORY_BITMAP) | static_cast<int>(ALLEGRO_NO_PREMULTIPLIED_ALPHA);
    const Bitmap decoded(al_load_bitmap_flags_f(file, ".png", flags));
    al_fclose(file);
    if (!decoded || al_get_bitmap_width(decoded.get()) != side ||
        al_get_bitmap_height(decoded.get()) != side) {
        return "is not a PNG image that decodes";
    }
    ALLEGRO_LOCKED_REGION* region =
        al_lock_bitmap(decoded.get(), ALLEGRO_PIXEL_FORMAT_ARGB_8888, ALLEGRO_LOCK_READONLY);
    if (!region) {
        return "is not a PNG image that decodes";
    }
    image.side = side;
    image.pixels.resize(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
    const auto* rows = static_cast<const unsigned char*>(region->data);
    for (int y = 0; y < side; ++y) {
        std::memcpy(&image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(side)],
                    rows + static_cast<std::ptrdiff_t>(y) * region->pitch,
                    static_cast<std::size_t>(side) * sizeof(std::uint32_t));
    }
    al_unlock_bitmap(decoded.get());
    return {};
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
    const int flags = al_get_new_bitmap_flags();
    const int format = al_get_new_bitmap_format();
    // Memory bitmaps, not converted when the display comes: the display never holds them.
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ARGB_8888);
    for (const int side : iconSides(image.side)) {
        const IconImage sized = enlarged(image, side / image.side);
        ALLEGRO_BITMAP* bitmap = al_create_bitmap(side, side);
        ALLEGRO_LOCKED_REGION* region =
            bitmap ? al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ARGB_8888, ALLEGRO_LOCK_WRITEONLY)
                   : nullptr;
        if (!region) {
            al_destroy_bitmap(bitmap);
            release();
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
