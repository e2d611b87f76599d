// Translucent primitives of the batch renderer: the texture named by the
// vertex's slot, tinted by the vertex colour; the pipeline's blend state
// adds the result or mixes it by its alpha.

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
    return g_textures[NonUniformResourceIndex(input.texIndex)].Sample(g_sampler, input.uv) * input.colour;
}
