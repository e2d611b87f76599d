// Shader compiler interfaces over shaderc: HLSL in, SPIR-V for Vulkan 1.1
// out, with the register-to-binding mapping of the device stand-in.
#pragma once

#include "win32/win32.h"

#include <cstdint>

enum DXC_OUT_KIND : uint32_t {
    DXC_OUT_NONE = 0,
    DXC_OUT_OBJECT = 1,
    DXC_OUT_ERRORS = 2,
};

// Code pages of source and text blobs (0: detect).
constexpr UINT32 DXC_CP_ACP = 0;
constexpr UINT32 DXC_CP_UTF8 = 65001;

struct DxcBuffer {
    LPCVOID Ptr;
    SIZE_T Size;
    UINT Encoding;
};

struct IDxcBlob : public IUnknown {
    virtual LPVOID STDMETHODCALLTYPE GetBufferPointer() = 0;
    virtual SIZE_T STDMETHODCALLTYPE GetBufferSize() = 0;
};
__CRT_UUID_DECL(IDxcBlob, 0x8ba5fb08, 0x5195, 0x40e2, 0xac, 0x58, 0x0d, 0x98, 0x9c, 0x3a, 0x01, 0x02)

struct IDxcBlobEncoding : public IDxcBlob {
    virtual HRESULT STDMETHODCALLTYPE GetEncoding(BOOL* known, UINT32* codePage) = 0;
};
__CRT_UUID_DECL(IDxcBlobEncoding, 0x7241d424, 0x2646, 0x4191, 0x97, 0xc0, 0x98, 0xe9, 0x6e, 0x42, 0xfc, 0x68)

// Text blob; the buffer holds the text and its terminator.
struct IDxcBlobUtf8 : public IDxcBlobEncoding {
    virtual LPCSTR STDMETHODCALLTYPE GetStringPointer() = 0;
    virtual SIZE_T STDMETHODCALLTYPE GetStringLength() = 0;
};
__CRT_UUID_DECL(IDxcBlobUtf8, 0x3da636c9, 0xba71, 0x4024, 0xa3, 0x01, 0x30, 0xcb, 0xf1, 0x25, 0x30, 0x5b)

// Output names are never produced; the type only completes the signature.
struct IDxcBlobWide;

struct IDxcIncludeHandler : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE LoadSource(LPCWSTR fileName, IDxcBlob** include) = 0;
};
__CRT_UUID_DECL(IDxcIncludeHandler, 0x7f61fc7d, 0x950d, 0x467f, 0xb3, 0xe3, 0x3c, 0x02, 0xfb, 0x49, 0x18, 0x7c)

struct IDxcResult : public IUnknown {
    // The compilation's own result: S_OK, or a failure when it yielded no code.
    virtual HRESULT STDMETHODCALLTYPE GetStatus(HRESULT* status) = 0;
    virtual BOOL STDMETHODCALLTYPE HasOutput(DXC_OUT_KIND kind) = 0;
    // DXC_OUT_ERRORS: the diagnostics as text (empty when there were none).
    // DXC_OUT_OBJECT: the SPIR-V; fails with the status when there is none.
    virtual HRESULT STDMETHODCALLTYPE GetOutput(DXC_OUT_KIND kind, REFIID riid, void** object,
                                                IDxcBlobWide** outputName) = 0;
};
__CRT_UUID_DECL(IDxcResult, 0x58346cda, 0xdde7, 0x4497, 0x94, 0x61, 0x6f, 0x87, 0xaf, 0x5e, 0x06, 0x59)

struct IDxcUtils : public IUnknown {
    // Reads a whole file (through the game's path resolution) into a blob.
    virtual HRESULT STDMETHODCALLTYPE LoadFile(LPCWSTR fileName, UINT32* codePage,
                                               IDxcBlobEncoding** blob) = 0;
    // A handler that reads included files by name.
    virtual HRESULT STDMETHODCALLTYPE CreateDefaultIncludeHandler(IDxcIncludeHandler** result) = 0;
};
__CRT_UUID_DECL(IDxcUtils, 0x4605c4cb, 0x2019, 0x492a, 0xad, 0xa4, 0x65, 0xf2, 0x0b, 0xb7, 0xd6, 0x7f)

struct IDxcCompiler3 : public IUnknown {
    // Arguments: "-E" entry, "-T" target (vs_*, ps_*), "-D" NAME[=VALUE]
    // (also "-DNAME"). Diagnostics land in the result, not in the return code.
    virtual HRESULT STDMETHODCALLTYPE Compile(const DxcBuffer* source, LPCWSTR* arguments,
                                              UINT32 argCount, IDxcIncludeHandler* includeHandler,
                                              REFIID riid, LPVOID* result) = 0;
};
__CRT_UUID_DECL(IDxcCompiler3, 0x228b4687, 0x5a6a, 0x4730, 0x90, 0x0c, 0x97, 0x02, 0xb2, 0x20, 0x3f, 0x54)

inline constexpr CLSID CLSID_DxcCompiler = {
    0x73e22d93, 0xe6ce, 0x47f3, {0xb5, 0xbf, 0xf0, 0x66, 0x4f, 0x39, 0xc1, 0xb0}};
inline constexpr CLSID CLSID_DxcUtils = {
    0x6245d6af, 0x66e0, 0x48fd, {0x80, 0xb4, 0x4d, 0x27, 0x17, 0x96, 0x74, 0x8c}};

HRESULT DxcCreateInstance(REFCLSID clsid, REFIID riid, LPVOID* object);
