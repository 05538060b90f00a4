// The GLSL ES 3.0 sources of the renderer's programs: lit meshes (plain or
// textured) and the ground, the sky dome with its clouds and the sun's disc,
// the sun's shadow blobs, open water, weather particles, and the overlay's
// sprites, solid shapes and text. Each source starts with its "#version" line; the
// variants (TEXTURED, TERRAIN, SHADOWED, CLOUDS) are the same source with the name
// defined after that line.
#pragma once

namespace marksman::platform::shaders {

/// Lit mesh, per instance: the world and normal matrices come as vertex
/// attributes 4..10. With TERRAIN defined it draws the ground (patches of a
/// second colour, the fine texture fading with distance).
extern const char* const kMeshVertex;
/// Lit mesh; with TEXTURED defined it samples uTex. With SHADOWED (in both
/// stages) the sun's part of the light is taken from the sun's shadow map.
extern const char* const kMeshFragment;
/// The casters' depth for the sun's shadow map (attributes 0 and 4..7).
extern const char* const kShadowDepthVertex;
/// Writes nothing but depth.
extern const char* const kShadowDepthFragment;
/// Sky dome, drawn at the far plane; with CLOUDS defined it cuts clouds from
/// the world's noise by the cover, at its vertices.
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
/// Open water: a grid of attribute 0 around the camera, moved by waves.
extern const char* const kWaterVertex;
/// Open water's ripples.
extern const char* const kWaterFragment;
/// Weather particles: attribute 0 per instance, four vertices each (a strip).
extern const char* const kWeatherVertex;
/// Weather particles, blended over the view.
extern const char* const kWeatherFragment;
/// Overlay quads in window pixels.
extern const char* const kOverlayVertex;
/// Overlay sprites from the sprite atlas.
extern const char* const kSpriteFragment;
/// Overlay shapes of one colour.
extern const char* const kSolidFragment;
/// Overlay text from the font atlas (distance field).
extern const char* const kTextFragment;

}  // namespace marksman::platform::shaders
