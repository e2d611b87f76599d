// Immediate-mode primitives and the batch renderer: the texture named by the
// vertex's slot, tinted by the vertex colour.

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
    float4 colour = g_textures[NonUniformResourceIndex(input.texIndex)].Sample(g_sampler, input.uv) * input.colour;
#ifdef STEAM_DECK
    // On the handheld, cut-outs use an explicit alpha test rather than
    // leaving it to alpha to coverage.
    clip(colour.a - 0.5);
#endif
    return colour;
}
