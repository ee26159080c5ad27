// A Cg program pair in the style of the bump-mapping shaders of its time, written for the tests and
// benchmarks: the vertex program transforms by ModelViewProj and passes the vector to lightpos; the
// fragment program lights the colour of tex1 with the normal map in tex2, tinted by lightcolor.
#pragma once

namespace kv::test {

inline constexpr const char* kBumpVertexProgram = R"(
struct appin {
  float4 position : POSITION;
  float3 normal   : NORMAL;
  float2 texcoord : TEXCOORD0;
};

struct vertout {
  float4 hpos     : POSITION;
  float2 texcoord : TEXCOORD0;
  float3 light    : TEXCOORD1;
};

vertout main(appin IN, uniform float4x4 ModelViewProj, uniform float3 lightpos)
{
  vertout OUT;
  OUT.hpos = mul(ModelViewProj, IN.position);
  OUT.texcoord = IN.texcoord;
  OUT.light = lightpos - IN.position.xyz;
  return OUT;
}
)";

inline constexpr const char* kBumpFragmentProgram = R"(
float4 main(float2 texcoord : TEXCOORD0,
            float3 light    : TEXCOORD1,
            uniform sampler2D tex1,
            uniform sampler2D tex2,
            uniform float4 lightcolor) : COLOR
{
  float3 normal = 2.0 * (tex2D(tex2, texcoord).rgb - 0.5);
  fixed diffuse = saturate(dot(normalize(normal), normalize(light)));
  return tex2D(tex1, texcoord) * lightcolor * diffuse;
}
)";

}  // namespace kv::test
