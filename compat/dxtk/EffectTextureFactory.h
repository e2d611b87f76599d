// The tool kit's texture factory of effects: loads a named texture file (from
// the training textures' folder first) and writes its shader-resource view
// into a slot of the given heap; the copies are recorded on the batch.
#pragma once

#include "win32/win32.h"
#include <directx/d3d12.h>

#include <cstddef>
#include <vector>

#include "dxtk/ResourceUploadBatch.h"

namespace DirectX {

class EffectTextureFactory {
public:
    EffectTextureFactory(ID3D12Device* device, ResourceUploadBatch& batch, ID3D12DescriptorHeap* heap);
    ~EffectTextureFactory();
    EffectTextureFactory(const EffectTextureFactory&) = delete;
    EffectTextureFactory& operator=(const EffectTextureFactory&) = delete;

    // Looks for the file at the level textures' "Train1\" folder followed by
    // the name, then at the name alone; .dds files (in any case) go to the
    // DDS loader, the others to the image loader. Answers the texture's
    // index in this factory. Throws std::runtime_error when neither file
    // exists or the loader fails, after a line on the debug trace, and
    // std::out_of_range for a slot outside the heap.
    size_t CreateTexture(const wchar_t* name, int descriptorSlot);

    size_t ResourceCount() const { return textures_.size(); }
    // The texture at index, with a reference for the caller; null past the end.
    void GetResource(size_t index, ID3D12Resource** texture) const;

private:
    ID3D12Device* device_;
    ResourceUploadBatch& batch_;
    ID3D12DescriptorHeap* heap_;
    std::vector<ID3D12Resource*> textures_;
};

} // namespace DirectX
