#version 450
#extension GL_EXT_nonuniform_qualifier : require
// t0 is set 1 binding 0 (the heap's array), s0 is set 0 binding 16.
layout(set = 1, binding = 0) uniform texture2D textures[];
layout(set = 0, binding = 16) uniform sampler pointSampler;
layout(push_constant) uniform Root { uint textureIndex; } root;
layout(location = 0) in vec4 vColour;
layout(location = 1) in vec2 vUv;
layout(location = 0) out vec4 target;
void main()
{
    target = vColour * texture(sampler2D(textures[nonuniformEXT(root.textureIndex)], pointSampler), vUv);
}
