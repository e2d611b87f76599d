// The live objects behind the Direct3D 12 and DXGI interfaces: counted, and
// listed with their kind, the thread that made them and (where asked for)
// the calls that did, so that a test that finds one left can say which.
#include "d3d12/internal.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <unordered_map>

// The sanitizer runtime's symboliser, where the build has one.
extern "C" void __sanitizer_symbolize_pc(void* pc, const char* format, char* out, size_t size)
    __attribute__((weak));

namespace qvkgpu {

namespace {

constexpr int kFrames = 16;
// Objects ended on another thread than their maker's, kept for the list.
constexpr size_t kEndedElsewhereKept = 4;

struct LiveRecord {
    const std::type_info* kind = nullptr;
    uint64_t serial = 0;
    uint32_t thread = 0;    // the maker's
    uint32_t endedOn = 0;   // once ended on another thread
    int frames = 0;
    void* pcs[kFrames] = {};
};

struct LiveRegistry {
    std::mutex lock;
    std::unordered_map<const void*, LiveRecord> byObject;
    std::deque<LiveRecord> endedElsewhere; // newest last
    uint64_t made = 0;
};

// Never destroyed: objects are let go by exit handlers too.
LiveRegistry& Registry()
{
    static LiveRegistry* registry = new LiveRegistry;
    return *registry;
}

std::atomic<int> g_live{0};
std::atomic<bool> g_sites{false};
std::atomic<uint32_t> g_threads{0};

// A small number per thread, in the order threads first made or ended an
// object.
uint32_t ThreadNumber()
{
    thread_local uint32_t number = ++g_threads;
    return number;
}

std::string KindName(const std::type_info* kind)
{
    if (!kind)
        return "?";
    int status = 0;
    char* plain = abi::__cxa_demangle(kind->name(), nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : kind->name();
    std::free(plain);
    return name;
}

// One frame as "function file:line", or without a symboliser as the
// function's exported name or "module+offset" (for addr2line).
std::string FrameText(void* pc)
{
    // The call's own address, not the return address after it.
    void* at = static_cast<char*>(pc) - 1;
    char text[512] = {};
    if (__sanitizer_symbolize_pc) {
        __sanitizer_symbolize_pc(at, "%f %S", text, sizeof text);
        if (text[0])
            return text;
    }
    Dl_info info{};
    if (dladdr(at, &info) && info.dli_fname) {
        const char* file = std::strrchr(info.dli_fname, '/');
        file = file ? file + 1 : info.dli_fname;
        if (info.dli_sname) {
            int status = 0;
            char* plain = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
            std::snprintf(text, sizeof text, "%s (%s)", status == 0 && plain ? plain : info.dli_sname, file);
            std::free(plain);
        } else {
            std::snprintf(text, sizeof text, "%s+0x%zx", file,
                          size_t(static_cast<char*>(at) - static_cast<char*>(info.dli_fbase)));
        }
        return text;
    }
    std::snprintf(text, sizeof text, "%p", at);
    return text;
}

std::string Describe(const LiveRecord& r, uint32_t self)
{
    auto thread = [self](uint32_t t) { return t == self ? std::string("this thread") : "thread " + std::to_string(t); };
    std::string out = "\n  " + KindName(r.kind) + " #" + std::to_string(r.serial) + ", made on " + thread(r.thread);
    if (r.endedOn)
        out += ", ended on " + thread(r.endedOn);
    out += r.frames ? " at:" : " (no calls recorded)";
    for (int i = 0; i < r.frames; ++i)
        out += "\n    " + FrameText(r.pcs[i]);
    return out;
}

} // namespace

int LiveObjectCount() { return g_live; }

void RecordLiveObjectSites(bool on) { g_sites = on; }

LiveObject::LiveObject(const std::type_info& kind)
{
    LiveRecord r;
    r.kind = &kind;
    r.thread = ThreadNumber();
    if (g_sites) {
        // Frame 0 is this constructor.
        void* pcs[kFrames + 1];
        int n = backtrace(pcs, kFrames + 1);
        r.frames = n > 1 ? n - 1 : 0;
        std::copy(pcs + 1, pcs + 1 + r.frames, r.pcs);
    }
    LiveRegistry& reg = Registry();
    {
        std::lock_guard<std::mutex> g(reg.lock);
        r.serial = ++reg.made;
        reg.byObject[this] = r;
    }
    ++g_live;
}

LiveObject::~LiveObject()
{
    const uint32_t self = ThreadNumber();
    LiveRegistry& reg = Registry();
    {
        std::lock_guard<std::mutex> g(reg.lock);
        auto it = reg.byObject.find(this);
        if (it != reg.byObject.end()) {
            if (it->second.thread != self) {
                it->second.endedOn = self;
                reg.endedElsewhere.push_back(it->second);
                if (reg.endedElsewhere.size() > kEndedElsewhereKept)
                    reg.endedElsewhere.pop_front();
            }
            reg.byObject.erase(it);
        }
    }
    --g_live;
}

std::string DescribeLiveObjects()
{
    std::vector<LiveRecord> live;
    std::deque<LiveRecord> elsewhere;
    {
        LiveRegistry& reg = Registry();
        std::lock_guard<std::mutex> g(reg.lock);
        for (const auto& e : reg.byObject)
            live.push_back(e.second);
        elsewhere = reg.endedElsewhere;
    }
    std::sort(live.begin(), live.end(), [](const LiveRecord& a, const LiveRecord& b) { return a.serial < b.serial; });
    const uint32_t self = ThreadNumber();
    std::string out = std::to_string(live.size()) + " live object(s)";
    for (const LiveRecord& r : live)
        out += Describe(r, self);
    // An object counted a moment ago and gone by now may be among these.
    if (!elsewhere.empty()) {
        out += "\nlately ended on another thread than their maker's:";
        for (const LiveRecord& r : elsewhere)
            out += Describe(r, self);
    }
    return out;
}

} // namespace qvkgpu
