// The GPU side of textures: committed textures, their views in the
// shader-resource heap and the uploads through the d3dx12 helpers.
#include "host/texture2d.h"

#include "d3d/d3dapp.h"
#include "dxtk/ResourceUploadBatch.h"

#include <directx/d3dx12.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <vector>

namespace {

// Open TextureUploadBatch scopes.
int gUploadScopes = 0;

// The textures recorded inside the scopes, with the batch each went into:
// a batch that cannot be submitted fails them when the last scope ends.
struct Carried {
    Texture* texture;
    DeviceRecord* record;
    uint64_t batch;
};
std::vector<Carried> gCarried;
std::atomic<uint64_t> gAheadUploads {0};

// Records a new texture's copy (from data, or from an upload buffer filled
// ahead with its rows as layout places them) and its move to shader use on
// the record's upload batch; outside a batch scope the upload runs at once.
// A texture in shader use (from) goes to COPY_DEST first.
HRESULT RecordUpload(DeviceRecord* r, ID3D12Resource* resource, const D3D12_SUBRESOURCE_DATA* data,
                     ID3D12Resource* filled = nullptr, const D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layout = nullptr,
                     D3D12_RESOURCE_STATES from = D3D12_RESOURCE_STATE_COPY_DEST, Texture* owner = nullptr)
{
    DirectX::ResourceUploadBatch* batch = r->RecordUploads();
    if (!batch)
        return E_FAIL;
    uint64_t bytes = 0;
    try {
        if (from != D3D12_RESOURCE_STATE_COPY_DEST)
            batch->Transition(resource, from, D3D12_RESOURCE_STATE_COPY_DEST);
        if (filled) {
            batch->Upload(resource, 0, filled, *layout);
            bytes = (uint64_t)layout->Footprint.RowPitch * layout->Footprint.Height;
        } else if (data) {
            batch->Upload(resource, 0, data, 1);
            bytes = (uint64_t)data->SlicePitch;
        }
        batch->Transition(resource, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    } catch (const std::exception&) {
        return E_OUTOFMEMORY;
    }
    // An upload that could not be submitted fails its load, as a texture
    // that could not be made does.
    if (gUploadScopes == 0 && !r->SubmitUploads())
        return E_FAIL;
    if (gUploadScopes != 0 && owner)
        gCarried.push_back({owner, r, r->uploadBatch});
    if (gUploadScopes != 0 && bytes)
        r->UploadRecorded(bytes);
    return S_OK;
}

// Writes rows of pitch bytes into mapped upload memory at the layout's row
// pitch, from row firstRow of the layout on.
void WriteRows(uint8_t* mapped, const D3D12_PLACED_SUBRESOURCE_FOOTPRINT& layout, uint32_t firstRow,
               const uint8_t* from, size_t pitch, uint32_t rowCount)
{
    uint8_t* to = mapped + layout.Offset + (UINT64)firstRow * layout.Footprint.RowPitch;
    for (uint32_t y = 0; y < rowCount; ++y)
        std::memcpy(to + (UINT64)y * layout.Footprint.RowPitch, from + (size_t)y * pitch, pitch);
}

HRESULT CreateTexture(ID3D12Device* device, UINT64 w, UINT h, ID3D12Resource** out)
{
    CD3DX12_HEAP_PROPERTIES heap(D3D12_HEAP_TYPE_DEFAULT);
    CD3DX12_RESOURCE_DESC desc = CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, w, h, 1, 1);
    return device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_COPY_DEST,
                                           nullptr, IID_PPV_ARGS(out));
}

HRESULT CreateUploadBuffer(ID3D12Device* device, ID3D12Resource* texture, ID3D12Resource** out)
{
    UINT64 size = GetRequiredIntermediateSize(texture, 0, 1);
    CD3DX12_HEAP_PROPERTIES heap(D3D12_HEAP_TYPE_UPLOAD);
    CD3DX12_RESOURCE_DESC desc = CD3DX12_RESOURCE_DESC::Buffer(size);
    return device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_GENERIC_READ,
                                           nullptr, IID_PPV_ARGS(out));
}

// The name a graphics debugger shows: from the "res/" of the first "/res/"
// on, else the whole name.
void SetDebugObjectName(ID3D12Resource* resource, const char* fileName)
{
    const char* name = fileName;
    if (std::strlen(fileName) >= 5) {
        const char* res = std::strstr(fileName, "/res/");
        if (res)
            name = res + 1;
    }
    resource->SetPrivateData(WKPDID_D3DDebugObjectName, (UINT)std::strlen(name), name);
}

void Transition(ID3D12GraphicsCommandList* list, ID3D12Resource* resource, D3D12_RESOURCE_STATES from,
                D3D12_RESOURCE_STATES to)
{
    CD3DX12_RESOURCE_BARRIER barrier = CD3DX12_RESOURCE_BARRIER::Transition(resource, from, to);
    list->ResourceBarrier(1, &barrier);
}

void CreateView(ID3D12Device* device, ID3D12Resource* resource, uint64_t handle)
{
    D3D12_SHADER_RESOURCE_VIEW_DESC view {};
    view.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    view.Texture2D.MostDetailedMip = 0;
    view.Texture2D.MipLevels = 1;
    D3D12_CPU_DESCRIPTOR_HANDLE h {};
    h.ptr = (SIZE_T)handle;
    device->CreateShaderResourceView(resource, &view, h);
}

} // namespace

HRESULT Texture::TakeView(DeviceRecord* r)
{
    D3D12_CPU_DESCRIPTOR_HANDLE h = r->AllocateSrvDescriptor();
    if (!h.ptr)
        return E_OUTOFMEMORY;
    srvHandle = h.ptr;
    srvIndex = (int32_t)r->GetSrvIndex(h);
    return S_OK;
}

bool texture_DeviceReady(const DeviceRecord* r)
{
    return r && r->device && r->commandQueue;
}

HRESULT Texture::CreateFromBitmap(DeviceRecord* r)
{
    // Everything below needs the device; without one nothing is made.
    if (!texture_DeviceReady(r))
        return E_INVALIDARG;
    if (resource) {
        resource->Release();
        resource = nullptr;
    }
    // A view made again shows this texture's own pixels.
    if (shownInstead) {
        shownInstead->Release();
        shownInstead = nullptr;
    }
    HRESULT hr = CreateTexture(r->device, pixelWidth, pixelHeight, &resource);
    if (FAILED(hr))
        return hr;
    SetDebugObjectName(resource, fileName);
    hr = TakeView(r);
    if (FAILED(hr))
        return hr;
    if (!bitmap)
        return E_INVALIDARG;

    BITMAP bm {};
    GetObjectA(bitmap, sizeof(bm), &bm);
    UINT rowPitch = (UINT)bm.bmWidthBytes;
    UINT rows = (UINT)bm.bmHeight;
    // The upload reads a whole texture's rows of 4-byte pixels from the bits.
    if (bm.bmBitsPixel != 32 || rowPitch < (uint64_t)pixelWidth * 4 || rows < pixelHeight)
        return E_INVALIDARG;
    // Pixels decoded ahead wait in their upload buffer already, laid out as
    // this texture's copy reads them.
    ID3D12Resource* filled = aheadUpload;
    const D3D12_PLACED_SUBRESOURCE_FOOTPRINT layout = aheadLayout;
    aheadUpload = nullptr;
    if (filled) {
        D3D12_RESOURCE_DESC desc = resource->GetDesc();
        D3D12_PLACED_SUBRESOURCE_FOOTPRINT want {};
        r->device->GetCopyableFootprints(&desc, 0, 1, 0, &want, nullptr, nullptr, nullptr);
        const bool same = pixels && rowPitch == (UINT64)pixelWidth * 4 && want.Offset == layout.Offset &&
                          std::memcmp(&want.Footprint, &layout.Footprint, sizeof want.Footprint) == 0;
        if (same) {
            CreateView(r->device, resource, srvHandle);
            hr = RecordUpload(r, resource, nullptr, filled, &layout, D3D12_RESOURCE_STATE_COPY_DEST, this);
            filled->Release();
            if (hr == S_OK)
                ++gAheadUploads;
            return hr;
        }
        filled->Release();
    }
    // A decoded picture's bitmap was made from its pixels, row for row: those
    // are uploaded as they stand, without reading the bitmap back.
    std::vector<uint8_t> bits;
    const uint8_t* source = pixels;
    if (!source) {
        bits.assign((size_t)rowPitch * rows, 0);
        GetBitmapBits(bitmap, (LONG)bits.size(), bits.data());
        source = bits.data();
    }

    D3D12_SUBRESOURCE_DATA data {};
    data.pData = source;
    data.RowPitch = rowPitch;
    data.SlicePitch = (LONG_PTR)rowPitch * rows;
    CreateView(r->device, resource, srvHandle);
    // The copy reads the bits into its upload buffer as it is recorded.
    return RecordUpload(r, resource, &data, nullptr, nullptr, D3D12_RESOURCE_STATE_COPY_DEST, this);
}

HRESULT Texture::CreateGpuTexture()
{
    DeviceRecord* r = texture_AppDeviceRecord();
    if (!texture_DeviceReady(r))
        return E_INVALIDARG;
    if (resource) {
        resource->Release();
        resource = nullptr;
    }
    HRESULT hr = CreateTexture(r->device, width, (UINT)height, &resource);
    if (FAILED(hr))
        return hr;
    SetDebugObjectName(resource, fileName);
    hr = TakeView(r);
    if (FAILED(hr))
        return hr;
    CreateView(r->device, resource, srvHandle);
    return RecordUpload(r, resource, nullptr);
}

TextureUploadBatch::TextureUploadBatch()
{
    ++gUploadScopes;
}

namespace {

// The textures of the batches that could not be submitted fail as a file
// that cannot be used does: their views show the grid. Holders (materials,
// the level's vertices) keep the view they were given.
void FailCarriedWithoutPixels()
{
    std::vector<Carried> carried;
    carried.swap(gCarried);
    ID3D12Resource* grid = nullptr;
    std::vector<DeviceRecord*> told;
    for (const Carried& c : carried) {
        std::vector<uint64_t>& failed = c.record->uploadBatchesFailed;
        if (std::find(told.begin(), told.end(), c.record) == told.end())
            told.push_back(c.record);
        if (std::find(failed.begin(), failed.end(), c.batch) == failed.end())
            continue;
        if (!grid) {
            // Outside any scope, so sent (and known sent) at once.
            Texture* made = texture_LoadFile("", 0, 0, c.record);
            if (!made || !made->resource) {
                delete made;
                break;
            }
            grid = made->resource;
            grid->AddRef();
            delete made;
        }
        c.texture->ShowInstead(c.record, grid);
    }
    if (grid)
        grid->Release();
    for (DeviceRecord* r : told)
        r->uploadBatchesFailed.clear();
}

} // namespace

TextureUploadBatch::~TextureUploadBatch()
{
    if (--gUploadScopes == 0) {
        d3d_SubmitRecordedUploads();
        FailCarriedWithoutPixels();
    }
}

void Texture::ShowInstead(DeviceRecord* r, ID3D12Resource* grid)
{
    if (!texture_DeviceReady(r) || !srvHandle || !grid)
        return;
    // The view may be read by a frame still on the GPU.
    r->WaitForGpu();
    CreateView(r->device, grid, srvHandle);
    grid->AddRef();
    if (shownInstead)
        shownInstead->Release();
    shownInstead = grid;
}

void Texture::Update(const void* data, uint32_t byteCount)
{
    DeviceRecord* r = texture_AppDeviceRecord();
    if (!resource || !data || !r || !r->device || !r->commandList || !r->IsCommandListOpen())
        return;
    D3D12_RESOURCE_DESC desc = resource->GetDesc();
    UINT64 rowPitch = desc.Format == DXGI_FORMAT_R8G8B8A8_UNORM ? width * 4 : 0;
    UINT64 slicePitch = rowPitch * height;
    // Only a blank texture has rows to copy, and never more than was given.
    if (rowPitch == 0 || byteCount < slicePitch)
        return;
    if (!uploadBuffer && FAILED(CreateUploadBuffer(r->device, resource, &uploadBuffer)))
        return;
    D3D12_SUBRESOURCE_DATA src {};
    src.pData = data;
    src.RowPitch = (LONG_PTR)rowPitch;
    src.SlicePitch = (LONG_PTR)slicePitch;
    Transition(r->commandList, resource, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, D3D12_RESOURCE_STATE_COPY_DEST);
    UpdateSubresources(r->commandList, resource, uploadBuffer, 0, 0, 1, &src);
    Transition(r->commandList, resource, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
}

void Texture::UpdateRows(const void* data, uint32_t firstRow, uint32_t rowCount)
{
    DeviceRecord* r = texture_AppDeviceRecord();
    if (!resource || !data || !r || !r->device || !r->commandList || !r->IsCommandListOpen())
        return;
    D3D12_RESOURCE_DESC desc = resource->GetDesc();
    const UINT64 rowPitch = desc.Format == DXGI_FORMAT_R8G8B8A8_UNORM ? width * 4 : 0;
    if (rowPitch == 0 || firstRow >= height || rowCount == 0)
        return;
    rowCount = (uint32_t)std::min<UINT64>(rowCount, height - firstRow);
    if (!uploadBuffer && FAILED(CreateUploadBuffer(r->device, resource, &uploadBuffer)))
        return;
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT layout {};
    UINT rows = 0;
    UINT64 rowBytes = 0, total = 0;
    r->device->GetCopyableFootprints(&desc, 0, 1, 0, &layout, &rows, &rowBytes, &total);
    if (rowBytes < rowPitch || rows < firstRow + rowCount)
        return;
    // Only the band's rows of the upload buffer are written (and so touched).
    const UINT64 offset = layout.Offset + (UINT64)firstRow * layout.Footprint.RowPitch;
    D3D12_RANGE none {0, 0};
    uint8_t* mapped = nullptr;
    if (FAILED(uploadBuffer->Map(0, &none, reinterpret_cast<void**>(&mapped))) || !mapped)
        return;
    WriteRows(mapped, layout, firstRow, static_cast<const uint8_t*>(data) + (size_t)firstRow * rowPitch, rowPitch,
              rowCount);
    D3D12_RANGE written {(SIZE_T)offset, (SIZE_T)(offset + (UINT64)rowCount * layout.Footprint.RowPitch)};
    uploadBuffer->Unmap(0, &written);

    CD3DX12_TEXTURE_COPY_LOCATION dst(resource, 0);
    CD3DX12_TEXTURE_COPY_LOCATION src(uploadBuffer, layout);
    D3D12_BOX box {0, firstRow, 0, (UINT)width, firstRow + rowCount, 1};
    Transition(r->commandList, resource, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, D3D12_RESOURCE_STATE_COPY_DEST);
    r->commandList->CopyTextureRegion(&dst, 0, firstRow, 0, &src, &box);
    Transition(r->commandList, resource, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
}

ID3D12Resource* texture_FillUpload(ID3D12Device* device, const uint8_t* pixels, uint32_t width, uint32_t height,
                                   D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layout)
{
    if (!device || !pixels || width == 0 || height == 0 || !layout)
        return nullptr;
    CD3DX12_RESOURCE_DESC texture = CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, width, height, 1, 1);
    UINT rows = 0;
    UINT64 rowBytes = 0, total = 0;
    device->GetCopyableFootprints(&texture, 0, 1, 0, layout, &rows, &rowBytes, &total);
    if (rows != height || rowBytes < (UINT64)width * 4 || total == 0 || total == UINT64_MAX)
        return nullptr;
    CD3DX12_HEAP_PROPERTIES heap(D3D12_HEAP_TYPE_UPLOAD);
    CD3DX12_RESOURCE_DESC desc = CD3DX12_RESOURCE_DESC::Buffer(total);
    ID3D12Resource* upload = nullptr;
    if (FAILED(device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_GENERIC_READ,
                                               nullptr, IID_PPV_ARGS(&upload))))
        return nullptr;
    uint8_t* mapped = nullptr;
    D3D12_RANGE none {0, 0};
    if (FAILED(upload->Map(0, &none, reinterpret_cast<void**>(&mapped))) || !mapped) {
        upload->Release();
        return nullptr;
    }
    WriteRows(mapped, *layout, 0, pixels, (size_t)width * 4, height);
    upload->Unmap(0, nullptr);
    return upload;
}

uint64_t texture_AheadUploadCount()
{
    return gAheadUploads;
}

void Texture::ReleaseResource()
{
    if (resource) {
        resource->Release();
        resource = nullptr;
    }
}

HRESULT Texture::CheckDeviceObjects(DeviceRecord* r)
{
    if ((bitmap || pixels) && !resource && !(r && r->device))
        return E_INVALIDARG;
    return S_OK;
}

void Texture::ReleaseGpuObjects()
{
    DeviceRecord* r = texture_AppDeviceRecord();
    if (r) {
        // The view's slot may be handed out again only once the GPU is done
        // with this texture (the application's wait, on its record).
        r->WaitForGpu();
        if (srvHandle) {
            D3D12_CPU_DESCRIPTOR_HANDLE h {};
            h.ptr = (SIZE_T)srvHandle;
            r->FreeSrvDescriptor(h);
            srvHandle = 0;
        }
    }
    if (uploadBuffer) {
        uploadBuffer->Release();
        uploadBuffer = nullptr;
    }
    if (aheadUpload) {
        aheadUpload->Release();
        aheadUpload = nullptr;
    }
    if (resource) {
        resource->Release();
        resource = nullptr;
    }
    if (shownInstead) {
        shownInstead->Release();
        shownInstead = nullptr;
    }
    gCarried.erase(std::remove_if(gCarried.begin(), gCarried.end(), [this](const Carried& c) { return c.texture == this; }),
                   gCarried.end());
}

HRESULT Texture::UploadFromBitmap(DeviceRecord* r)
{
    if (!texture_DeviceReady(r) || !resource || !bitmap)
        return E_INVALIDARG;
    const D3D12_RESOURCE_DESC desc = resource->GetDesc();
    BITMAP bm {};
    GetObjectA(bitmap, sizeof(bm), &bm);
    // The copy reads a whole texture's rows of 4-byte pixels from the bits.
    if (bm.bmBitsPixel != 32 || (uint64_t)bm.bmWidth < desc.Width || (uint64_t)bm.bmHeight < desc.Height)
        return E_INVALIDARG;
    std::vector<uint8_t> bits((size_t)bm.bmWidthBytes * (size_t)bm.bmHeight, 0);
    GetBitmapBits(bitmap, (LONG)bits.size(), bits.data());
    D3D12_SUBRESOURCE_DATA data {};
    data.pData = bits.data();
    data.RowPitch = bm.bmWidthBytes;
    data.SlicePitch = (LONG_PTR)bits.size();
    // The batch copies the bits into an upload buffer of its own as it
    // records, and keeps it until the copy has run.
    return RecordUpload(r, resource, &data, nullptr, nullptr, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
}

HRESULT Texture::RecreateFromPixels(DeviceRecord* r)
{
    constexpr uint32_t kSize = 256;
    if (!texture_DeviceReady(r) || !pixels || pixelWidth != kSize || pixelHeight != kSize)
        return E_INVALIDARG;
    ID3D12Resource* made = nullptr;
    HRESULT hr = CreateTexture(r->device, kSize, kSize, &made);
    if (FAILED(hr))
        return hr;
    // The rows go to an upload buffer at the copy's pitch (a multiple of 256
    // bytes), and a texture-region copy takes them from there.
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT layout {};
    ID3D12Resource* filled = texture_FillUpload(r->device, pixels, kSize, kSize, &layout);
    if (!filled) {
        made->Release();
        return E_OUTOFMEMORY;
    }
    if (!srvHandle && FAILED(hr = TakeView(r))) {
        filled->Release();
        made->Release();
        return hr;
    }
    if (resource)
        resource->Release();
    resource = made;
    SetDebugObjectName(resource, fileName);
    CreateView(r->device, resource, srvHandle);
    hr = RecordUpload(r, resource, nullptr, filled, &layout);
    filled->Release();
    return hr;
}
