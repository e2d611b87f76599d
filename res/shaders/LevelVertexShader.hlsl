// Level meshes: vertices in the mesh's own units, placed by the level scale
// and the view-projection; the second uv is the texture's scroll rate.

cbuffer SceneConstants : register(b0)
{
    float4x4 viewProjection;  // transposed on the CPU, so mul(row vector, matrix)
    float4 levelScale;
    float2 textureScroll;
};

struct VertexIn {
    [[vk::location(0)]] float4 position : POSITION0;
    [[vk::location(1)]] float4 colour : COLOR0;
    [[vk::location(2)]] float2 uv : TEXCOORD0;
    [[vk::location(3)]] uint texIndex : BLENDINDICES0;
    [[vk::location(4)]] float2 scrollRate : TEXCOORD1;
};

struct VertexOut {
    float4 position : SV_Position;
    [[vk::location(0)]] float4 colour : COLOR0;
    [[vk::location(1)]] float2 uv : TEXCOORD0;
    [[vk::location(2)]] nointerpolation uint texIndex : TEXINDEX0;
};

VertexOut VSMain(VertexIn input)
{
    VertexOut output;
    float4 placed = float4(input.position.xyz * levelScale.xyz, 1.0);
    output.position = mul(placed, viewProjection);
    // The game's view space runs y downward, as the primitives' does, whose
    // renderer turns it over too: otherwise the level stands on its head
    // under the figures.
    output.position.y = -output.position.y;
    output.colour = input.colour;
    output.uv = input.uv + input.scrollRate * textureScroll;
    output.texIndex = input.texIndex;
    return output;
}
