// Offscreen framebuffer objects and pixel read-back.
#include "engine/render/render_target.h"

#include <algorithm>
#include <cstring>

#include "engine/render/gl.h"

namespace engine::render {

// Creates an offscreen framebuffer with a colour texture and a depth-stencil renderbuffer, and
// copies framebuffer pixels back to memory. Each GL name goes straight into the object when it is
// generated, so if the completeness check fails the unique_ptr's destructor deletes what was made.
// read_pixels hands its own framebuffer and size to read_framebuffer, which also accepts
// framebuffers that no RenderTarget owns. The destructor makes GL calls too, so the context must
// still be current when a target is destroyed.
std::unique_ptr<RenderTarget> RenderTarget::create(int width, int height, std::string& error) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        error = "render target size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range";
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<RenderTarget> t(new RenderTarget());
    t->width_ = width;
    t->height_ = height;
    glGenTextures(1, &t->colour_);
    glBindTexture(GL_TEXTURE_2D, t->colour_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // GL's default minifying filter expects mipmaps; with only level 0 present, the texture could
    // not be sampled without this.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenRenderbuffers(1, &t->depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, t->depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &t->fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, t->fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->colour_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t->depth_);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        error = "offscreen framebuffer incomplete (status " + std::to_string(status) + ")";
        return nullptr;
    }
    return t;
}

RenderTarget::~RenderTarget() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    if (colour_) glDeleteTextures(1, &colour_);
}

std::vector<std::uint8_t> RenderTarget::read_pixels() const { return read_framebuffer(fbo_, width_, height_, false); }

std::vector<std::uint8_t> read_framebuffer(unsigned framebuffer, int width, int height, bool back_buffer) {
    // A negative size counts as zero, giving an empty buffer and a return before any GL call.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)) * 4);
    if (pixels.empty()) return pixels;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // GL_BACK is valid only for the default framebuffer and GL_COLOR_ATTACHMENT0 only for a
    // framebuffer object, so the flag must match `framebuffer`.
    glReadBuffer(back_buffer ? GL_BACK : GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Water leaves alpha below one in the target; a screenshot is opaque.
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> flipped(row);
    // Swaps rows from the outside in: with height 5, rows 0 and 4 then 1 and 3 trade places, and
    // row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = pixels.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* b = pixels.data() + static_cast<std::size_t>(height - 1 - y) * row;
        std::memcpy(flipped.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, flipped.data(), row);
    }
    return pixels;
}

}  // namespace engine::render
