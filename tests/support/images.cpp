#include "support/images.h"

#include <cmath>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <filesystem>

TestImage::TestImage(int w, int h) : width(w), height(h), rgba((size_t)w * h * 4, 0) {}

TestImage TestImage::Pattern(int w, int h, uint8_t alpha)
{
    TestImage img(w, h);
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) {
            uint8_t* p = img.at(r, c);
            p[0] = (uint8_t)c;
            p[1] = (uint8_t)r;
            p[2] = (uint8_t)(r ^ c);
            p[3] = alpha;
        }
    return img;
}

TestImage TestImage::GlowQuadrant(int size)
{
    TestImage img(size, size);
    for (int r = 0; r < size; r++)
        for (int c = 0; c < size; c++) {
            const double du = 1.0 - (c + 0.5) / size, dv = 1.0 - (r + 0.5) / size;
            const double glow = 1.0 - std::sqrt(du * du + dv * dv);
            uint8_t* p = img.at(r, c);
            p[0] = p[1] = p[2] = 255;
            p[3] = (uint8_t)(glow > 0.0 ? glow * 255.0 + 0.5 : 0.0);
        }
    return img;
}

namespace {

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back((uint8_t)v);
    out.push_back((uint8_t)(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

} // namespace

bool WritePng(const std::string& path, const TestImage& image)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width,
                                                        image.height, 32, image.width * 4,
                                                        SDL_PIXELFORMAT_ABGR8888);
    if (!s)
        return false;
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

bool WriteTga(const std::string& path, const TestImage& image, bool topDown)
{
    std::vector<uint8_t> out;
    out.push_back(0);  // no image id
    out.push_back(0);  // no colour map
    out.push_back(2);  // uncompressed true colour
    for (int i = 0; i < 5; i++)
        out.push_back(0);  // colour map spec
    Put16(out, 0);         // x origin
    Put16(out, 0);         // y origin
    Put16(out, (uint32_t)image.width);
    Put16(out, (uint32_t)image.height);
    out.push_back(32);
    out.push_back((uint8_t)(8 | (topDown ? 0x20 : 0)));  // 8 alpha bits, origin
    for (int k = 0; k < image.height; k++) {
        int row = topDown ? k : image.height - 1 - k;
        for (int c = 0; c < image.width; c++) {
            const uint8_t* p = image.at(row, c);
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
            out.push_back(p[3]);
        }
    }
    return WriteBytes(path, out);
}

bool WriteBmp(const std::string& path, const TestImage& image)
{
    uint32_t stride = ((uint32_t)image.width * 3 + 3) & ~3u;
    uint32_t dataSize = stride * (uint32_t)image.height;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, 14 + 40 + dataSize);
    Put32(out, 0);
    Put32(out, 14 + 40);
    Put32(out, 40);
    Put32(out, (uint32_t)image.width);
    Put32(out, (uint32_t)image.height);
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);  // BI_RGB
    Put32(out, dataSize);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (int k = 0; k < image.height; k++) {
        const int row = image.height - 1 - k;
        for (int c = 0; c < image.width; c++) {
            const uint8_t* p = image.at(row, c);
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
        }
        for (uint32_t pad = (uint32_t)image.width * 3; pad < stride; pad++)
            out.push_back(0);
    }
    return WriteBytes(path, out);
}
