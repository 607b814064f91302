// Arbitrary files through the icon's real entry, readIconFile (the file opened once, checked
// and decoded by libpng), as the game reads the icon key's file. Either an image of a side the
// shell takes, its every pixel there, or a one-line problem; decoding the same bytes again from
// memory gives the same answer. A leak (the reader's rows on an error path) or any other
// sanitizer report is a finding too.
//
// The custom mutator puts right checksums on the chunks after each mutation, so most inputs
// get past the chunks' checksums into the image data and the decoder behind it; one in eight
// keeps the mutation's checksums, for the checksum path itself.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "game/Icon.h"

using namespace tolvar;

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "icon fuzzer: %s: %s\n", what, detail.c_str());
    std::abort();
}

std::uint32_t bigEndian(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24U) | (std::uint32_t{p[1]} << 16U) |
           (std::uint32_t{p[2]} << 8U) | std::uint32_t{p[3]};
}

std::uint32_t crc32(const std::uint8_t* bytes, std::size_t size) {
    std::uint32_t crc = 0xffffffffU;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1U) ^ ((crc & 1U) != 0 ? 0xedb88320U : 0U);
        }
    }
    return crc ^ 0xffffffffU;
}

// Writes each whole chunk's right checksum after its signature: length, type, data, CRC.
void fixChecksums(std::uint8_t* data, std::size_t size) {
    for (std::size_t at = 8; at + 12 <= size;) {
        const std::uint32_t length = bigEndian(data + at);
        if (length > size - at - 12) {
            return;
        }
        const std::uint32_t crc = crc32(data + at + 4, 4 + std::size_t{length});
        std::uint8_t* out = data + at + 8 + length;
        out[0] = static_cast<std::uint8_t>(crc >> 24U);
        out[1] = static_cast<std::uint8_t>((crc >> 16U) & 255U);
        out[2] = static_cast<std::uint8_t>((crc >> 8U) & 255U);
        out[3] = static_cast<std::uint8_t>(crc & 255U);
        at += 12 + std::size_t{length};
    }
}

const std::string& iconPath() {
    static const std::string path = [] {
        char folder[] = "/tmp/tolvar-icon-fuzz-XXXXXX";
        if (!mkdtemp(folder)) {
            fail("no temporary folder", folder);
        }
        return std::string(folder) + "/icon.png";
    }();
    return path;
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
    const std::size_t mutated = LLVMFuzzerMutate(data, size, maxSize);
    if (seed % 8 != 0) {
        fixChecksums(data, mutated);
    }
    return mutated;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = iconPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        fail("cannot write", path);
    }
    IconImage image;
    const std::string problem = readIconFile(path, image);
    if (problem.empty()) {
        if (image.side < 1 || image.side > kMaxIconSide ||
            image.pixels.size() !=
                static_cast<std::size_t>(image.side) * static_cast<std::size_t>(image.side)) {
            fail("an image of the wrong size", std::to_string(image.side));
        }
    } else if (problem.find('\n') != std::string::npos || !image.pixels.empty()) {
        fail("a refusal that is not one line, or that left pixels", problem);
    }
    IconImage again;
    const std::string twice =
        decodeIconPng(std::string_view(reinterpret_cast<const char*>(data), size), again);
    if (size > 0 && (twice != problem || again.pixels != image.pixels)) {
        fail("the bytes decode differently from memory", problem + " / " + twice);
    }
    return 0;
}
