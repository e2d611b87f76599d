/*
 * Turns texture file names into GPU textures with a shader-resource view in a caller-chosen heap
 * slot. CreateTexture resolves the name to a readable file, picks a loader by extension, writes
 * the view and keeps the texture, whose index GetResource later accepts. The loaders record their
 * copies on the shared batch, so the textures hold their pixels only once that batch has been
 * submitted and has run. The batch is held by reference and must outlive the calls to
 * CreateTexture.
 */
#include "dxtk/EffectTextureFactory.h"

#include "dxtk/DDSTextureLoader.h"
#include "dxtk/WICTextureLoader.h"
#include "filesys.h"
#include "win32/IO.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace DirectX {

namespace {

// The file a game name stands for (case and separators as the file layer
// takes them), or empty when there is none.
std::string Existing(const std::string& name)
{
    std::string path = io_ResolvePath(name.c_str());
    // A file that exists but cannot be read counts as absent, so the caller moves on to its next
    // candidate.
    return !path.empty() && access(path.c_str(), R_OK) == 0 ? path : std::string();
}

// The format takes the text first and may take hr second; a format without a second field simply
// ignores it. Longer lines are cut to fit the buffer.
void Trace(const char* format, const std::string& text, HRESULT hr = S_OK)
{
    char line[1024];
    std::snprintf(line, sizeof line, format, text.c_str(), (unsigned)hr);
    OutputDebugStringA(line);
}

} // namespace

EffectTextureFactory::EffectTextureFactory(ID3D12Device* device, ResourceUploadBatch& batch,
                                           ID3D12DescriptorHeap* heap)
    : device_(device), batch_(batch), heap_(heap)
{
    // Checked before the AddRef calls: a throwing constructor never runs the destructor, so
    // references taken earlier would leak.
    if (!device_ || !heap_)
        throw std::invalid_argument("EffectTextureFactory");
    device_->AddRef();
    heap_->AddRef();
}

EffectTextureFactory::~EffectTextureFactory()
{
    // Views hold no reference, so the GPU must have finished with the slots by now unless someone
    // else keeps the textures alive.
    for (ID3D12Resource* t : textures_)
        t->Release();
    heap_->Release();
    device_->Release();
}

size_t EffectTextureFactory::CreateTexture(const wchar_t* name, int descriptorSlot)
{
    // A view past the heap would be written into memory that is not its.
    if (descriptorSlot < 0 || (UINT)descriptorSlot >= heap_->GetDesc().NumDescriptors)
        throw std::out_of_range("EffectTextureFactory::CreateTexture");
    const std::string file = qvkdxtk::Utf8(name);
    const char* folder = path_Resource("Train1\\", 11);
    // The name is appended directly, with no separator added. A null folder leaves only the bare
    // name to try.
    std::string path = folder ? Existing(std::string(folder) + file) : std::string();
    if (path.empty())
        path = Existing(file);
    if (path.empty()) {
        Trace("ERROR: EffectTextureFactory could not find texture file '%s'\n", file);
        throw std::runtime_error("EffectTextureFactory::CreateTexture");
    }
    // Only the last dot counts: "a.DDS" goes to the DDS loader, while "a.dds.png" and a name
    // without a dot go to the image loader.
    const size_t dot = file.rfind('.');
    const bool dds = dot != std::string::npos && strcasecmp(file.c_str() + dot, ".dds") == 0;
    ID3D12Resource* texture = nullptr;
    const HRESULT hr = dds ? qvkdxtk::LoadDdsTexture(device_, batch_, path.c_str(), &texture)
                           : qvkdxtk::LoadWicTexture(device_, batch_, path.c_str(), &texture);
    if (FAILED(hr)) {
        Trace(dds ? "ERROR: CreateDDSTextureFromFile failed for '%s' (%08X)\n"
                  : "ERROR: CreateWICTextureFromFile failed for '%s' (%08X)\n",
              file, hr);
        throw std::runtime_error(dds ? "EffectTextureFactory::CreateDDSTextureFromFile"
                                     : "EffectTextureFactory::CreateWICTextureFromFile");
    }
    D3D12_SHADER_RESOURCE_VIEW_DESC view {};
    view.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    // Exposes just the top level.
    view.Texture2D.MipLevels = 1;
    D3D12_CPU_DESCRIPTOR_HANDLE slot = heap_->GetCPUDescriptorHandleForHeapStart();
    // Slot 3 with a descriptor step of 32 bytes lies 96 bytes past the heap start.
    slot.ptr += (SIZE_T)descriptorSlot *
                device_->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    device_->CreateShaderResourceView(texture, &view, slot);
    // Takes over the loader's reference. Entries are never removed, so an index stays valid for
    // the factory's life, even if its slot is later overwritten.
    textures_.push_back(texture);
    return textures_.size() - 1;
}

void EffectTextureFactory::GetResource(size_t index, ID3D12Resource** texture) const
{
    if (!texture)
        return;
    *texture = index < textures_.size() ? textures_[index] : nullptr;
    if (*texture)
        (*texture)->AddRef();
}

} // namespace DirectX
