// Opaque level meshes: texture times the mesh's vertex colour. A mesh without
// vertex colours carries (0, 0, 0, 0), which stands for unshaded.

Texture2D g_textures[1024] : register(t0);
SamplerState g_sampler : register(s0);

struct PixelIn {
    float4 position : SV_Position;
    [[vk::location(0)]] float4 colour : COLOR0;
    [[vk::location(1)]] float2 uv : TEXCOORD0;
    [[vk::location(2)]] nointerpolation uint texIndex : TEXINDEX0;
};

float4 PSMain(PixelIn input) : SV_Target
{
    float4 shade = any(input.colour != 0.0) ? input.colour : float4(1.0, 1.0, 1.0, 1.0);
    float4 colour = g_textures[NonUniformResourceIndex(input.texIndex)].Sample(g_sampler, input.uv) * shade;
    return float4(colour.rgb, 1.0);
}
