#version 450
// The register mapping of the GPU stand-ins: b0 is set 0 binding 0, root
// constants are push constants from offset 0.
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 colour;
layout(location = 2) in vec2 uv;
layout(set = 0, binding = 0) uniform Scene { vec4 tint; } scene;
layout(location = 0) out vec4 vColour;
layout(location = 1) out vec2 vUv;
void main()
{
    gl_Position = position;
    vColour = colour * scene.tint;
    vUv = uv;
}
