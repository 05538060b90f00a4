// The GLSL ES 3.0 sources of the renderer's programs: lit meshes (plain or
// textured), the sky dome and the sun's disc, the sun's shadow blobs, and the overlay's sprites,
// solid shapes and text. Each source starts with its "#version" line; the
// textured mesh program is the mesh fragment source with TEXTURED defined.
#pragma once

namespace marksman::platform::shaders {

/// Lit mesh, per instance: the world and normal matrices come as vertex attributes 4..10.
extern const char* const kMeshVertex;
/// Lit mesh; with TEXTURED defined it samples uTex.
extern const char* const kMeshFragment;
/// Sky dome, drawn at the far plane.
extern const char* const kSkyVertex;
/// Sky dome.
extern const char* const kSkyFragment;
/// The sun's disc: a quad spanned by uSunRight and uSunUp.
extern const char* const kSunVertex;
/// The sun's disc, added over the sky.
extern const char* const kSunFragment;
/// The sun's shadow blobs: position and darkness per vertex (attributes 0 and 1).
extern const char* const kShadowVertex;
/// The shadow blobs, multiplied into what is drawn beneath them.
extern const char* const kShadowFragment;
/// Overlay quads in window pixels.
extern const char* const kOverlayVertex;
/// Overlay sprites from the sprite atlas.
extern const char* const kSpriteFragment;
/// Overlay shapes of one colour.
extern const char* const kSolidFragment;
/// Overlay text from the font atlas (distance field).
extern const char* const kTextFragment;

}  // namespace marksman::platform::shaders
