// Immediate-mode primitives and the batch renderer: positions arrive already
// projected, so they pass straight through.

struct VertexIn {
    [[vk::location(0)]] float4 position : POSITION0;
    [[vk::location(1)]] float4 colour : COLOR0;
    [[vk::location(2)]] float2 uv : TEXCOORD0;
    [[vk::location(3)]] uint texIndex : BLENDINDICES0;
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
    output.position = input.position;
    output.colour = input.colour;
    output.uv = input.uv;
    output.texIndex = input.texIndex;
    return output;
}
