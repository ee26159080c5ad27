// The enumerations of texture settings.
#pragma once

namespace kv {

// Plain enumerations naming the choices for texture mode, wrapping, format, filtering, alpha,
// mapping, compression and target; there is no logic here. Values count up from 0 in the order
// written, so inserting a name shifts the number of each one after it.
enum TGLTextureMode { tmDecal, tmModulate, tmBlend, tmReplace };
enum TGLTextureWrap { twBoth, twNone, twVertical, twHorizontal };
enum TGLTextureFormat {
  tfDefault, tfRGB, tfRGBA, tfRGB16, tfRGBA16, tfAlpha, tfLuminance, tfLuminanceAlpha, tfIntensity,
  tfNormalMap, tfRGBAFloat16, tfRGBAFloat32
};
enum TGLMinFilter {
  miNearest, miLinear, miNearestMipmapNearest, miLinearMipmapNearest, miNearestMipmapLinear, miLinearMipmapLinear
};
enum TGLMagFilter { maNearest, maLinear };
enum TGLTextureImageAlpha {
  tiaDefault, tiaAlphaFromIntensity, tiaSuperBlackTransparent, tiaLuminance, tiaLuminanceSqrt, tiaOpaque,
  tiaTopLeftPointColorTransparent, tiaInverseLuminance, tiaInverseLuminanceSqrt,
  tiaBottomRightPointColorTransparent
};
enum TGLTextureMappingMode {
  tmmUser, tmmObjectLinear, tmmEyeLinear, tmmSphere, tmmCubeMapReflection, tmmCubeMapNormal,
  tmmCubeMapLight0, tmmCubeMapCamera
};
enum TGLTextureCompression { tcDefault, tcNone, tcStandard, tcHighQuality, tcHighSpeed };
// Unscoped like the others, and sharing the tf prefix with TGLTextureFormat, so a name added to
// either must not repeat one in the other.
enum TGLTextureFilteringQuality { tfIsotropic, tfAnisotropic };
enum TGLTextureTarget { ttTexture1d, ttTexture2d, ttTexture3d, ttTextureRect, ttTextureCube };

}  // namespace kv
