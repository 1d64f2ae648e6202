// An offscreen colour and depth target: screenshots at a fixed size and renders in tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::render {

class RenderTarget {
public:
    // Needs a current GL context; nullptr with `error` set if the driver refuses the framebuffer.
    static std::unique_ptr<RenderTarget> create(int width, int height, std::string& error);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    unsigned framebuffer() const { return fbo_; }
    unsigned colour_texture() const { return colour_; }

    // RGBA, top row first.
    std::vector<std::uint8_t> read_pixels() const;

private:
    RenderTarget() = default;
    int width_ = 0, height_ = 0;
    unsigned fbo_ = 0, colour_ = 0, depth_ = 0;
};

// Reads the bound framebuffer's colour into RGBA rows, top row first (GL reads bottom up).
std::vector<std::uint8_t> read_framebuffer(unsigned framebuffer, int width, int height, bool back_buffer);

}  // namespace engine::render
