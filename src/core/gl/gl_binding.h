// The engine's door to OpenGL: one dispatch table of entry points that the loader fills at run time
// through glXGetProcAddress, the version and extension flags of the current driver, and the loading of
// the GL and GLU libraries. Every OpenGL call of the engine goes through `GL`, so tests can swap in a
// recording table (gl_recording.h) and check call sequences without a context.
#pragma once
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1  // the prototypes give the table its member types
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <string>
#include <string_view>

#include "core/gl/gl_entry_points.h"

namespace kv {

// One function pointer per entry point of gl_entry_points.h, named like the function; nullptr when
// the driver lacks it (or its extension).
struct TGLDispatch {
#define KV_GL_DISPATCH_MEMBER(ext, name) decltype(&::name) name = nullptr;
  KV_GL_ENTRY_POINTS(KV_GL_DISPATCH_MEMBER)
#undef KV_GL_DISPATCH_MEMBER
};

// The table every engine call goes through; points at LoadedGLDispatch() unless a test swapped it.
extern TGLDispatch* GL;
// The table the loader fills.
TGLDispatch& LoadedGLDispatch();

// The extension texts tested in GL_EXTENSIONS, in detection order: X(flag member, text). The texts are
// the driver's; three of them are looked up in an odd form on purpose (see HasGLExtension).
#define KV_GL_EXTENSION_FLAGS(X)                                                              \
  X(_3DFX_multisample, "GL_3DFX_multisample") X(_3DFX_tbuffer, "GL_3DFX_tbuffer")              \
  X(_3DFX_texture_compression_FXT1, "GL_3DFX_texture_compression_FXT1")                        \
  X(ARB_imaging, "GL_ARB_imaging") X(ARB_multisample, " GL_ARB_multisample")                   \
  X(ARB_multitexture, "GL_ARB_multitexture") X(ARB_depth_texture, "GL_ARB_depth_texture")      \
  X(ARB_shadow, "GL_ARB_shadow") X(ARB_texture_border_clamp, "GL_ARB_texture_border_clamp")    \
  X(ARB_texture_compression, "GL_ARB_texture_compression")                                     \
  X(ARB_texture_cube_map, "GL_ARB_texture_cube_map")                                           \
  X(ARB_transpose_matrix, "GL_ARB_transpose_matrix") X(ARB_vertex_blend, "GL_ARB_vertex_blend") \
  X(ARB_point_parameters, "GL_ARB_point_parameters")                                           \
  X(ARB_texture_env_combine, "GL_ARB_texture_env_combine")                                     \
  X(ARB_texture_env_crossbar, "GL_ARB_texture_env_crossbar")                                   \
  X(ARB_texture_env_dot3, "GL_ARB_texture_env_dot3") X(ARB_vertex_program, "GL_ARB_vertex_program") \
  X(ARB_vertex_buffer_object, "GL_ARB_vertex_buffer_object")                                   \
  X(ARB_pixel_buffer_object, "GL_ARB_pixel_buffer_object")                                     \
  X(ARB_shader_objects, "GL_ARB_shader_objects") X(ARB_vertex_shader, "GL_ARB_vertex_shader")  \
  X(ARB_fragment_shader, "GL_ARB_fragment_shader")                                             \
  X(ARB_fragment_program, "GL_ARB_fragment_program") X(ARB_texture_float, "GL_ARB_texture_float") \
  X(ARB_texture_rectangle, "GL_ARB_texture_rectangle")                                         \
  X(ARB_texture_non_power_of_two, "GL_ARB_texture_non_power_of_two")                           \
  X(EXT_abgr, "GL_EXT_abgr") X(EXT_bgra, "GL_EXT_bgra") X(EXT_blend_color, "GL_EXT_blend_color") \
  X(EXT_blend_func_separate, "GL_EXT_blend_func_separate")                                     \
  X(EXT_blend_logic_op, "GL_EXT_blend_logic_op") X(EXT_blend_minmax, "GL_EXT_blend_minmax")    \
  X(EXT_blend_subtract, "GL_EXT_blend_subtract") X(EXT_Cg_shader, "GL_EXT_Cg_shader")          \
  X(EXT_compiled_vertex_array, "GL_EXT_compiled_vertex_array")                                 \
  X(EXT_copy_texture, "GL_EXT_copy_texture")                                                   \
  X(EXT_draw_range_elements, "GL_EXT_draw_range_elements") X(EXT_fog_coord, "GL_EXT_fog_coord") \
  X(EXT_multi_draw_arrays, "GL_EXT_multi_draw_arrays") X(EXT_multisample, "GL_EXT_multisample") \
  X(EXT_packed_pixels, "GL_EXT_packed_pixels") X(EXT_paletted_texture, "GL_EXT_paletted_texture") \
  X(EXT_polygon_offset, "GL_EXT_polygon_offset") X(EXT_rescale_normal, "GL_EXT_rescale_normal") \
  X(EXT_secondary_color, "GL_EXT_secondary_color")                                             \
  X(EXT_separate_specular_color, "GL_EXT_separate_specular_color")                             \
  X(EXT_shared_texture_palette, "GL_EXT_shared_texture_palette")                               \
  X(EXT_stencil_wrap, "GL_EXT_stencil_wrap") X(EXT_stencil_two_side, "EXT_stencil_two_side")   \
  X(EXT_texture_compression_s3tc, "GL_EXT_texture_compression_s3tc")                           \
  X(EXT_texture_cube_map, "GL_EXT_texture_cube_map")                                           \
  X(EXT_texture_edge_clamp, "GL_EXT_texture_edge_clamp")                                       \
  X(EXT_texture_env_add, "GL_EXT_texture_env_add")                                             \
  X(EXT_texture_env_combine, "GL_EXT_texture_env_combine")                                     \
  X(EXT_texture_filter_anisotropic, "GL_EXT_texture_filter_anisotropic")                       \
  X(EXT_texture_lod_bias, "GL_EXT_texture_lod_bias") X(EXT_texture_object, "GL_EXT_texture_object") \
  X(EXT_texture3D, "GL_EXT_texture3D") X(EXT_clip_volume_hint, "GL_EXT_clip_volume_hint")      \
  X(EXT_framebuffer_object, "GL_EXT_framebuffer_object")                                       \
  X(EXT_texture_rectangle, "GL_EXT_texture_rectangle")                                         \
  X(EXT_pixel_buffer_object, "GL_EXT_pixel_buffer_object")                                     \
  X(HP_occlusion_test, "GL_HP_occlusion_test") X(IBM_rasterpos_clip, "GL_IBM_rasterpos_clip")  \
  X(KTX_buffer_region, "GL_KTX_buffer_region") X(MESA_resize_buffers, "GL_MESA_resize_buffers") \
  X(NV_blend_square, "GL_NV_blend_square") X(NV_fog_distance, "GL_NV_fog_distance")            \
  X(NV_light_max_exponent, "GL_NV_light_max_exponent")                                         \
  X(NV_register_combiners, "GL_NV_register_combiners")                                         \
  X(NV_texgen_reflection, "GL_NV_texgen_reflection")                                           \
  X(NV_texture_env_combine4, "GL_NV_texture_env_combine4")                                     \
  X(NV_vertex_array_range, "GL_NV_vertex_array_range")                                         \
  X(NV_multisample_filter_hint, "GL_NV_multisample_filter_hint")                               \
  X(NV_vertex_program, "GL_NV_vertex_program") X(NV_fence, "GL_NV_fence")                      \
  X(NV_occlusion_query, "GL_NV_occlusion_query")                                               \
  X(NV_texture_rectangle, "GL_NV_texture_rectangle") X(ATI_texture_float, "GL_ATI_texture_float") \
  X(ATI_draw_buffers, "GL_ATI_draw_buffers") X(ARB_draw_buffers, "GL_ARB_draw_buffers")        \
  X(SGI_color_matrix, "GL_SGI_color_matrix") X(SGIS_generate_mipmap, "GL_SGIS_generate_mipmap") \
  X(SGIS_multisample, "GL_SGIS_multisample")                                                   \
  X(SGIS_texture_border_clamp, "GL_SGIS_texture_border_clamp")                                 \
  X(SGIS_texture_color_mask, "GL_SGIS_texture_color_mask")                                     \
  X(SGIS_texture_edge_clamp, "GL_SGIS_texture_edge_clamp") X(SGIS_texture_lod, "GL_SGIS_texture_lod") \
  X(SGIX_depth_texture, "GL_SGIX_depth_texture") X(SGIX_shadow, "GL_SGIX_shadow")              \
  X(SGIX_shadow_ambient, "GL_SGIX_shadow_ambient") X(WIN_swap_hint, "GL_WIN_swap_hint")        \
  X(WGL_ARB_extensions_string, "WGL_ARB_extensions_string")

// The extension texts tested in GLU_EXTENSIONS.
#define KV_GLU_EXTENSION_FLAGS(X)                                                      \
  X(GLU_EXT_TEXTURE, "GLU_EXT_TEXTURE") X(GLU_EXT_object_space_tess_, "GLU_EXT_object_space_tess") \
  X(GLU_EXT_nurbs_tessellator_, "GLU_EXT_nurbs_tessellator")

// The window-system capabilities under their Windows names, read from the GLX equivalents.
#define KV_WGL_EXTENSION_FLAGS(X)                                                       \
  X(WGL_ARB_multisample) X(WGL_EXT_swap_control) X(WGL_ARB_buffer_region)                \
  X(WGL_ARB_pbuffer) X(WGL_ARB_pixel_format) X(WGL_ATI_pixel_format_float)

// The version and extension flags of the driver of the most recently detected context.
struct TGLCapabilities {
  bool Version_1_0 = false, Version_1_1 = false, Version_1_2 = false;  // OpenGL versions
  bool Version_1_3 = false, Version_1_4 = false, Version_1_5 = false;
  bool GLU_Version_1_1 = false, GLU_Version_1_2 = false, GLU_Version_1_3 = false;
#define KV_GL_FLAG_MEMBER(member, text) bool member = false;
  KV_GL_EXTENSION_FLAGS(KV_GL_FLAG_MEMBER)
  KV_GLU_EXTENSION_FLAGS(KV_GL_FLAG_MEMBER)
#undef KV_GL_FLAG_MEMBER
#define KV_WGL_FLAG_MEMBER(member) bool member = false;
  KV_WGL_EXTENSION_FLAGS(KV_WGL_FLAG_MEMBER)
#undef KV_WGL_FLAG_MEMBER
};

// The process-wide flags; render paths test them before using an extension.
extern TGLCapabilities GLCaps;

// The address glXGetProcAddress gives for the name; nullptr when absent.
void* FetchGLEntryPoint(const char* name);
// Fills LoadedGLDispatch() from the current context: the core functions always, each extension's
// functions only when the driver lists the extension (the GLX loader answers every name, so the
// extension list decides what exists). The NV occlusion query maps to ARB_occlusion_query where only
// the latter exists.
void FetchGLExtensionEntryPoints();
// Major and minor number of a version text such as "4.5 (Compatibility Profile) Mesa 22.3.6";
// 0 and 0 when malformed.
void ParseGLVersionText(std::string_view text, int& major, int& minor);
// True when `name` occurs in `extensions` and its first occurrence ends the text or is followed by
// a blank. The second form looks in the text saved by DetectGLCapabilities.
bool HasGLExtension(std::string_view name, std::string_view extensions);
bool HasGLExtension(std::string_view name);
// True when `name` occurs anywhere in the saved window-system extension text.
bool HasWGLExtension(std::string_view name);
// Sets the version and extension flags from the current context, then DetectWGLCapabilities.
void DetectGLCapabilities();
// Sets the window-system flags from the GLX extension text of the display.
void DetectWGLCapabilities();
// The extension texts saved by the last detection (GL, GLU, GLX).
const std::string& SavedGLExtensions();
const std::string& SavedWGLExtensions();

// Loads the GL and GLU libraries by file name; true only when both load (otherwise neither stays).
bool LoadGLLibraries(const char* glName, const char* gluName);
// True at once when both are loaded; otherwise loads the system's libGL and libGLU.
bool LoadDefaultGLLibraries();
// Releases both libraries.
void UnloadGLLibraries();
// LoadDefaultGLLibraries for callers that do not need the answer.
void EnsureGLLibraries();
// True when the current driver is Mesa (its version text names it).
bool IsMesaDriver();

}  // namespace kv
