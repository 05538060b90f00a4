// Frees GPU copies of meshes and textures when their owners go. Only the
// renderer's translation unit touches GL; these are its hooks for the rest.
#pragma once

#include <cstdint>

namespace marksman::platform {

/// Deletes GL buffers made in `context` if that context is still the live one.
void ReleaseGpuBuffers(std::uint64_t context, std::uint32_t vao, std::uint32_t vbo, std::uint32_t ibo);
void ReleaseGpuTexture(std::uint64_t context, std::uint32_t texture);

}  // namespace marksman::platform

namespace marksman::platform {

/// A GL context was made current for drawing: its id, which GPU copies remember.
std::uint64_t BeginGlContext();
/// The context is going away: GPU copies made in it are forgotten, not deleted.
void ForgetGlContext();

}  // namespace marksman::platform
