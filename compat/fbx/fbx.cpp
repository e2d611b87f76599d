#include "fbx/ufbx.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/metadata.h>
#include <assimp/scene.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "fbx/import_reader.h"
#include "win32/IO.h"

#if defined(__SANITIZE_ADDRESS__)
#define QVK_FBX_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QVK_FBX_SANITIZED 1
#endif
#endif
#ifdef QVK_FBX_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

template <class T> ufbx_list<T> List(std::vector<T>& v) { return {v.data(), v.size()}; }

struct MeshStore {
    ufbx_mesh mesh{};
    std::vector<ufbx_vec3> vertices;
    std::vector<uint32_t> cornerVertices;
    std::vector<ufbx_face> faces;
    std::vector<ufbx_vec2> uvs;
    std::vector<ufbx_vec4> colours;
    std::vector<ufbx_mesh_part> parts;
    std::deque<std::vector<uint32_t>> partFaces;
};

struct MaterialStore {
    ufbx_material material{};
    std::vector<ufbx_texture*> textures;
};

// Everything a loaded scene owns; the scene handed out is its first part.
struct SceneStore : ufbx_scene {
    std::deque<std::string> strings;
    std::vector<std::unique_ptr<ufbx_node>> nodeStore;
    std::vector<std::unique_ptr<MeshStore>> meshStore;
    std::vector<std::unique_ptr<MaterialStore>> materialStore;
    std::vector<std::unique_ptr<ufbx_texture>> textureStore;
    std::vector<ufbx_node*> nodeList;
    std::vector<ufbx_mesh*> meshList;
    std::vector<ufbx_material*> materialList;
    std::vector<ufbx_texture*> textureList;

    ufbx_string Text(const char* s, size_t n)
    {
        strings.emplace_back(s, n);
        return {strings.back().c_str(), strings.back().size()};
    }
};

void Fail(ufbx_error* error, ufbx_error_type type, const std::string& text)
{
    if (!error)
        return;
    error->type = type;
    std::snprintf(error->info, sizeof(error->info), "%s", text.c_str());
    error->description = {error->info, std::strlen(error->info)};
}

// ---- What the import hands back ------------------------------------------------
//
// Assimp ends the process on some damaged files (an internal assertion
// calls abort), so the file is imported in a child process that sends back,
// through a socket, the part of the scene the level meshes read. A child
// that dies on a file makes it a bad file, as a missing one is missing.

// One of Assimp's meshes (one material each).
struct RawMesh {
    std::vector<float> positions;  // x, y, z per vertex
    std::vector<float> uvs;        // u, v per vertex, when hasUvs
    std::vector<float> colours;    // r, g, b, a per vertex, when hasColours
    std::vector<uint32_t> faceSizes;
    std::vector<uint32_t> corners;  // the faces' vertex indices, one after another
    uint32_t material = 0;
    bool hasUvs = false, hasColours = false;
};

// Nodes in depth-first order, each followed by its children's subtrees.
struct RawNode {
    std::string name;
    std::vector<uint32_t> meshes;
    uint32_t children = 0;
};

struct RawMaterial {
    std::string name;
    std::vector<std::string> textures;  // the colour texture first
};

struct RawScene {
    // CoordAxis, its sign, UpAxis, its sign, FrontAxis, its sign, as the file states them.
    int32_t axes[6] = {0, 1, 1, 1, 2, 1};
    double unitCentimetres = 1.0;
    std::vector<RawMaterial> materials;
    std::vector<RawMesh> meshes;
    std::vector<RawNode> nodes;
};

class Writer {
public:
    std::string bytes;
    void U32(uint32_t v) { bytes.append((const char*)&v, sizeof v); }
    void F64(double v) { bytes.append((const char*)&v, sizeof v); }
    void Text(const std::string& t)
    {
        U32(uint32_t(t.size()));
        bytes += t;
    }
    template <class T> void Array(const std::vector<T>& v)
    {
        U32(uint32_t(v.size()));
        if (!v.empty())
            bytes.append((const char*)v.data(), v.size() * sizeof(T));
    }
};

// Every count is held to what the remaining bytes can hold.
class Reader {
public:
    explicit Reader(const std::string& b) : p(b.data()), end(b.data() + b.size()) {}
    bool ok = true;
    bool AtEnd() const { return ok && p == end; }
    uint32_t U32()
    {
        uint32_t v = 0;
        Take(&v, sizeof v);
        return v;
    }
    double F64()
    {
        double v = 0;
        Take(&v, sizeof v);
        return v;
    }
    std::string Text()
    {
        const uint32_t n = U32();
        if (!Fits(n, 1))
            return {};
        std::string t(p, n);
        p += n;
        return t;
    }
    template <class T> std::vector<T> Array()
    {
        const uint32_t n = U32();
        if (!Fits(n, sizeof(T)))
            return {};
        std::vector<T> v(n);
        Take(v.data(), n * sizeof(T));
        return v;
    }
    // Whether n records of at least `each` bytes can follow.
    bool Fits(uint64_t n, size_t each)
    {
        ok = ok && n * each <= uint64_t(end - p);
        return ok;
    }

private:
    void Take(void* out, size_t n)
    {
        if (!n || !Fits(n, 1))
            return;
        std::memcpy(out, p, n);
        p += n;
    }
    const char* p;
    const char* end;
};

int MetaInt(const aiMetadata* meta, const char* key, int fallback)
{
    int32_t v = 0;
    if (meta && meta->Get(key, v))
        return v;
    return fallback;
}

double MetaUnit(const aiMetadata* meta)
{
    double d = 0.0;
    float f = 0.0f;
    if (meta && meta->Get("UnitScaleFactor", d) && d > 0.0)
        return d;
    if (meta && meta->Get("UnitScaleFactor", f) && f > 0.0f)
        return double(f);
    return 1.0; // centimetres
}

// A material's textures, the colour texture first (diffuse, else the base
// colour of a physically based material), then every other kind Assimp knows.
std::vector<std::string> TextureFiles(const aiMaterial* m)
{
    std::vector<aiTextureType> order = {aiTextureType_DIFFUSE, aiTextureType_BASE_COLOR};
    for (int t = aiTextureType_NONE + 1; t <= AI_TEXTURE_TYPE_MAX; ++t)
        if (t != aiTextureType_DIFFUSE && t != aiTextureType_BASE_COLOR)
            order.push_back(aiTextureType(t));
    std::vector<std::string> files;
    for (aiTextureType t : order)
        for (unsigned i = 0; i < m->GetTextureCount(t); ++i) {
            aiString path;
            if (m->GetTexture(t, i, &path) == AI_SUCCESS)
                files.emplace_back(path.C_Str(), path.length);
        }
    return files;
}

void WriteNodes(Writer& w, const aiNode* node)
{
    w.Text(std::string(node->mName.C_Str(), node->mName.length));
    w.Array(std::vector<uint32_t>(node->mMeshes, node->mMeshes + node->mNumMeshes));
    w.U32(node->mNumChildren);
    for (unsigned i = 0; i < node->mNumChildren; ++i)
        WriteNodes(w, node->mChildren[i]);
}

// The child's side: Assimp's scene as the byte stream ReadScene reads, or a
// zero word and the reason.
std::string ImportWithAssimp(const std::string& bytes)
{
    Assimp::Importer importer;
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "fbx");
    Writer w;
    if (!scene || !scene->mRootNode) {
        w.U32(0);
        w.Text(importer.GetErrorString());
        return w.bytes;
    }
    w.U32(1);
    const aiMetadata* meta = scene->mMetaData;
    const char* keys[6] = {"CoordAxis", "CoordAxisSign", "UpAxis", "UpAxisSign", "FrontAxis", "FrontAxisSign"};
    const int fallbacks[6] = {0, 1, 1, 1, 2, 1};
    for (int k = 0; k < 6; ++k)
        w.U32(uint32_t(MetaInt(meta, keys[k], fallbacks[k])));
    w.F64(MetaUnit(meta));
    w.U32(scene->mNumMaterials);
    for (unsigned i = 0; i < scene->mNumMaterials; ++i) {
        aiString name;
        w.Text(scene->mMaterials[i]->Get(AI_MATKEY_NAME, name) == AI_SUCCESS ? std::string(name.C_Str(), name.length)
                                                                            : std::string());
        const std::vector<std::string> files = TextureFiles(scene->mMaterials[i]);
        w.U32(uint32_t(files.size()));
        for (const std::string& f : files)
            w.Text(f);
    }
    w.U32(scene->mNumMeshes);
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
        const aiMesh* am = scene->mMeshes[i];
        RawMesh m;
        m.hasUvs = am->HasTextureCoords(0);
        m.hasColours = am->HasVertexColors(0);
        for (unsigned v = 0; v < am->mNumVertices; ++v) {
            m.positions.insert(m.positions.end(), {am->mVertices[v].x, am->mVertices[v].y, am->mVertices[v].z});
            if (m.hasUvs)
                m.uvs.insert(m.uvs.end(), {am->mTextureCoords[0][v].x, am->mTextureCoords[0][v].y});
            if (m.hasColours) {
                const aiColor4D& c = am->mColors[0][v];
                m.colours.insert(m.colours.end(), {c.r, c.g, c.b, c.a});
            }
        }
        for (unsigned f = 0; f < am->mNumFaces; ++f) {
            const aiFace& face = am->mFaces[f];
            m.faceSizes.push_back(face.mNumIndices);
            m.corners.insert(m.corners.end(), face.mIndices, face.mIndices + face.mNumIndices);
        }
        w.U32(am->mMaterialIndex);
        w.U32(uint32_t(m.hasUvs) | uint32_t(m.hasColours) << 1);
        w.Array(m.positions);
        w.Array(m.uvs);
        w.Array(m.colours);
        w.Array(m.faceSizes);
        w.Array(m.corners);
    }
    WriteNodes(w, scene->mRootNode);
    return w.bytes;
}

// The parent's side; false on a stream that does not hold together.
bool ReadScene(Reader& r, RawScene* s)
{
    for (int32_t& a : s->axes)
        a = int32_t(r.U32());
    s->unitCentimetres = r.F64();
    const uint32_t materials = r.U32();
    if (!r.Fits(materials, 8))
        return false;
    s->materials.resize(materials);
    for (RawMaterial& m : s->materials) {
        m.name = r.Text();
        const uint32_t n = r.U32();
        if (!r.Fits(n, 4))
            return false;
        for (uint32_t i = 0; i < n; ++i)
            m.textures.push_back(r.Text());
    }
    const uint32_t meshes = r.U32();
    if (!r.Fits(meshes, 28))
        return false;
    s->meshes.resize(meshes);
    for (RawMesh& m : s->meshes) {
        m.material = r.U32();
        const uint32_t flags = r.U32();
        m.hasUvs = flags & 1;
        m.hasColours = flags & 2;
        m.positions = r.Array<float>();
        m.uvs = r.Array<float>();
        m.colours = r.Array<float>();
        m.faceSizes = r.Array<uint32_t>();
        m.corners = r.Array<uint32_t>();
        const size_t vertices = m.positions.size() / 3;
        uint64_t corners = 0;
        for (uint32_t n : m.faceSizes)
            corners += n;
        if (m.positions.size() % 3 || (m.hasUvs && m.uvs.size() != 2 * vertices) ||
            (m.hasColours && m.colours.size() != 4 * vertices) || corners != m.corners.size())
            return false;
    }
    // Depth first from the root: every node read adds its children to come.
    for (uint64_t toCome = 1; toCome > 0; --toCome) {
        if (!r.Fits(toCome, 12))
            return false;
        RawNode n;
        n.name = r.Text();
        n.meshes = r.Array<uint32_t>();
        n.children = r.U32();
        toCome += n.children;
        s->nodes.push_back(std::move(n));
    }
    return r.AtEnd();
}

// ---- The reader process ---------------------------------------------------------

using Clock = std::chrono::steady_clock;
// No deadline: the reader waits for its next request as long as it takes.
constexpr Clock::time_point kNever = Clock::time_point::max();

enum class Io { Done, Closed, Late };

// All of the bytes through the socket, out or in, by the deadline.
Io Whole(int fd, void* data, size_t size, bool out, Clock::time_point deadline)
{
    char* p = (char*)data;
    while (size > 0) {
        int wait = -1;
        if (deadline != kNever) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return Io::Late;
            wait = int(std::min<long long>(left, INT_MAX));
        }
        pollfd pf{fd, short(out ? POLLOUT : POLLIN), 0};
        const int ready = poll(&pf, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return Io::Closed;
        if (ready == 0)
            continue; // the deadline is checked above
        const ssize_t n = out ? send(fd, p, size, MSG_NOSIGNAL | MSG_DONTWAIT) : recv(fd, p, size, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            return Io::Closed;
        p += n;
        size -= size_t(n);
    }
    return Io::Done;
}

// A message: its length, then its bytes.
Io SendMessage(int fd, const std::string& bytes, Clock::time_point deadline)
{
    uint64_t size = bytes.size();
    const Io head = Whole(fd, &size, sizeof size, true, deadline);
    return head != Io::Done ? head : Whole(fd, (void*)bytes.data(), bytes.size(), true, deadline);
}

enum class Got { Message, Closed, Late, TooLarge };

// A message of at most `limit` bytes. The buffer grows with what arrives,
// not with what the length announces.
Got ReceiveMessage(int fd, std::string* out, uint64_t limit, Clock::time_point deadline)
{
    const auto got = [](Io io) { return io == Io::Late ? Got::Late : Got::Closed; };
    uint64_t size = 0;
    if (const Io io = Whole(fd, &size, sizeof size, false, deadline); io != Io::Done)
        return got(io);
    if (size > limit)
        return Got::TooLarge;
    constexpr uint64_t kStep = uint64_t(1) << 20;
    out->clear();
    while (out->size() < size) {
        const size_t at = out->size();
        out->resize(size_t(std::min(size, at + kStep)));
        if (const Io io = Whole(fd, out->data() + at, out->size() - at, false, deadline); io != Io::Done)
            return got(io);
    }
    return Got::Message;
}

// The most a reply may hold for a file of `fileBytes`: far more than a level
// mesh needs (a corner costs the reply 40 bytes and the file at least 2 of
// its own), and a bound on what a damaged reader can make this process hold.
uint64_t ReplyLimit(size_t fileBytes) { return (uint64_t(1) << 20) + 64 * uint64_t(fileBytes); }
// A request is a file the game read whole into memory.
constexpr uint64_t kRequestLimit = uint64_t(1) << 36;

// An import that takes longer is refused: far beyond what a level mesh takes
// on a loaded machine, short of a load that seems to hang for ever.
constexpr int kImportTimeLimitMs = 60000;
int g_importTimeLimitMs = kImportTimeLimitMs;

// The reader's status when the sanitizer stopped it on its own code.
constexpr int kSanitizerReportStatus = 86;
// The reader's status when its program could not be started.
constexpr int kNotStartedStatus = 127;

#ifdef QVK_FBX_SANITIZED
void ReaderSanitizerDied() { _exit(kSanitizerReportStatus); }
#endif

// The importing child: started on the first import and kept for the next
// ones (so a level load costs one round trip, not one process); a file that
// kills it, or takes it past the time limit, costs the next import a new one.
// It ends with the program.
//
// The child is this program started afresh (see StartAsImportChild below),
// not a bare copy of the importing process: a copy of a process with threads
// (the renderer's, the sound's, the sanitizer's) can wait forever on a lock
// that another thread held at the moment of the copy.
constexpr char kChildFlag[] = "--fbx-import-child";
constexpr int kChildSocket = 3;
// Open only until the child's program starts: it carries the errno of a
// start that failed.
constexpr int kChildStartPipe = 4;

qvkfbx::ReaderKind g_readerKind = qvkfbx::ReaderKind::Real;

// Answers import requests on the socket until it closes.
[[noreturn]] void ServeImports(int fd, qvkfbx::ReaderKind kind)
{
    // The terminal's interrupt is the game's to act on (it quits); the
    // reader goes with it when the game ends.
    signal(SIGINT, SIG_IGN);
    // The parent's crash handlers (a fuzzer's, the sanitizer's) are not the
    // child's: a fault in the importer only ends the child, a bad file. The
    // sanitizer's checks of this code stay on, and a report ends the child
    // with its own status, which the parent takes as its own failure.
    for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP})
        signal(sig, SIG_DFL);
#ifdef QVK_FBX_SANITIZED
    __sanitizer_set_death_callback(ReaderSanitizerDied);
#endif
    std::string request;
    while (ReceiveMessage(fd, &request, kRequestLimit, kNever) == Got::Message) {
        if (kind == qvkfbx::ReaderKind::Silent)
            for (;;)
                pause();
        if (kind == qvkfbx::ReaderKind::Echo) {
            Whole(fd, request.data(), request.size(), true, kNever);
            break;
        }
        if (kind == qvkfbx::ReaderKind::Faulty) {
            std::unique_ptr<volatile char[]> block(new volatile char[request.size() + 1]);
            request[0] = block[request.size() + 1];
            abort();
        }
        const std::string reply = ImportWithAssimp(request);
        if (SendMessage(fd, reply, kNever) != Io::Done)
            break;
    }
    _exit(0);
}

// A descriptor of this process's own, out of the way of the ones the child
// moves its two to.
int Above(int fd)
{
    if (fd < 0 || fd > kChildStartPipe)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kChildStartPipe + 1);
    close(fd);
    return moved;
}

struct ImportChild {
    pid_t pid = -1;
    int socket = -1;

    // False with the reason when no reader runs.
    bool Start(std::string* why)
    {
        int fds[2];
        int started[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
            *why = std::string("Cannot start the FBX reader: ") + std::strerror(errno);
            return false;
        }
        if (pipe2(started, O_CLOEXEC) != 0) {
            *why = std::string("Cannot start the FBX reader: ") + std::strerror(errno);
            close(fds[0]);
            close(fds[1]);
            return false;
        }
        for (int* fd : {&fds[0], &fds[1], &started[0], &started[1]})
            *fd = Above(*fd);
        // Everything the child needs before it starts again is made here:
        // between the copy and the start it may only make system calls.
        const pid_t parent = getpid();
        std::string parentText = std::to_string(parent);
        std::string kindText = std::to_string(int(g_readerKind));
        char flag[sizeof kChildFlag];
        std::memcpy(flag, kChildFlag, sizeof kChildFlag);
        char name[] = "qvk-fbx-import";
        char* const argv[] = {name, flag, parentText.data(), kindText.data(), nullptr};
        const char* program =
            g_readerKind == qvkfbx::ReaderKind::Unstartable ? "/nonexistent/qvk-fbx-import" : "/proc/self/exe";
        const pid_t child = fork();
        if (child < 0) {
            *why = std::string("Cannot start the FBX reader: ") + std::strerror(errno);
            for (int fd : {fds[0], fds[1], started[0], started[1]})
                close(fd);
            return false;
        }
        if (child == 0) {
            // It keeps the socket and the standard streams, not the window's
            // or the device's files; the start pipe closes as it starts.
            signal(SIGINT, SIG_IGN);
            dup2(fds[1], kChildSocket);
            dup3(started[1], kChildStartPipe, O_CLOEXEC);
            close_range(kChildStartPipe + 1, ~0u, 0);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(1);
            execv(program, argv);
            // Never a reader served from this copy of the parent (its locks
            // may be held by threads that are not here): the import is
            // refused instead.
            const int error = errno;
            if (write(kChildStartPipe, &error, sizeof error) < 0) {
            }
            _exit(kNotStartedStatus);
        }
        close(fds[1]);
        close(started[1]);
        int error = 0;
        ssize_t n;
        while ((n = read(started[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        close(started[0]);
        pid = child;
        socket = fds[0];
        if (n > 0) {
            Stop();
            *why = std::string("Cannot start the FBX reader: ") + std::strerror(error);
            return false;
        }
        return true;
    }

    // Ends the child (it may have ended already); its status.
    int Stop()
    {
        close(socket);
        socket = -1;
        ::kill(pid, SIGKILL);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
        return status;
    }

    // The reply to the file's bytes; false with the reason when the child
    // could not be started, died on the file, took too long or answered
    // more than the file can hold.
    bool Ask(const std::string& bytes, const std::string& file, std::string* reply, std::string* why)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(g_importTimeLimitMs);
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", g_importTimeLimitMs / 1000.0);
        const std::string late =
            "Bad FBX file: the reader gave no answer on " + file + " within " + seconds + " s";
        // A child that ended since the last import is replaced once.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (pid < 0 && !Start(why))
                return false;
            const Io sent = SendMessage(socket, bytes, deadline);
            if (sent == Io::Late) {
                Stop();
                *why = late;
                return false;
            }
            if (sent != Io::Done) {
                Stop();
                continue;
            }
            const Got got = ReceiveMessage(socket, reply, ReplyLimit(bytes.size()), deadline);
            if (got == Got::Message)
                return true;
            const int status = Stop();
#ifdef QVK_FBX_SANITIZED
            if (WIFEXITED(status) && WEXITSTATUS(status) == kSanitizerReportStatus) {
                std::fprintf(stderr, "FBX reader: the sanitizer's report above stopped the reader on %s\n",
                             file.c_str());
                abort();
            }
#endif
            if (got == Got::Late)
                *why = late;
            else if (got == Got::TooLarge)
                *why = "Bad FBX file: the reader's reply is larger than the file can give";
            else if (WIFSIGNALED(status))
                *why = "Bad FBX file: the reader stopped on signal " + std::to_string(WTERMSIG(status));
            else
                *why = "Bad FBX file: the reader failed";
            return false;
        }
        *why = "Cannot start the FBX reader";
        return false;
    }
};

ImportChild g_importChild;
std::mutex g_importLock;

// The child, started again as this program with the flag, its parent's
// number and its kind, serves imports before anything else of the program
// runs.
__attribute__((constructor)) void StartAsImportChild(int argc, char** argv, char**)
{
    if (argc != 4 || std::strcmp(argv[1], kChildFlag) != 0 || std::strtol(argv[2], nullptr, 10) != long(getppid()))
        return;
    ServeImports(kChildSocket, qvkfbx::ReaderKind(std::strtol(argv[3], nullptr, 10)));
}

// Imports outside this process; false with the reason when Assimp refuses
// the file or dies on it.
bool ImportContained(const std::string& bytes, const std::string& file, RawScene* scene, std::string* why)
{
    std::string got;
    {
        std::lock_guard<std::mutex> hold(g_importLock);
        if (!g_importChild.Ask(bytes, file, &got, why))
            return false;
    }
    Reader r(got);
    const uint32_t imported = r.U32();
    if (r.ok && imported == 0) {
        *why = "Bad FBX file: " + r.Text();
        return false;
    }
    if (!r.ok || imported != 1 || !ReadScene(r, scene)) {
        *why = "Bad FBX file: unreadable reply from the reader";
        return false;
    }
    return true;
}

// ---- The scene handed out ------------------------------------------------------

// A direction as a signed axis: index 0..2 and sign +1 or -1.
struct Axis {
    int index;
    double sign;
};

bool FromEnum(ufbx_coordinate_axis a, Axis* out)
{
    if (a >= UFBX_COORDINATE_AXIS_UNKNOWN)
        return false;
    *out = {int(a) / 2, (a % 2) ? -1.0 : 1.0};
    return true;
}

// Maps file coordinates to the asked-for axes and unit.
struct Conversion {
    // target component i = sum over file components j of m[i][j] * p[j]
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    ufbx_vec3 Apply(const float* p) const
    {
        double v[3] = {p[0], p[1], p[2]};
        return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
                m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
    }
};

Conversion MakeConversion(const RawScene& scene, const ufbx_load_opts* opts)
{
    Conversion c;
    double scale = 1.0;
    if (opts && opts->target_unit_meters > 0.0)
        scale = scene.unitCentimetres * 0.01 / opts->target_unit_meters;

    // The file's right, up and front, as FBX global settings state them.
    auto fileAxis = [&](int k, int axisDefault) {
        int a = scene.axes[2 * k];
        int s = scene.axes[2 * k + 1];
        return Axis{(a >= 0 && a <= 2) ? a : axisDefault, s < 0 ? -1.0 : 1.0};
    };
    Axis file[3] = {fileAxis(0, 0), fileAxis(1, 1), fileAxis(2, 2)};
    Axis target[3];
    bool convert = opts && FromEnum(opts->target_axes.right, &target[0]) && FromEnum(opts->target_axes.up, &target[1]) &&
                   FromEnum(opts->target_axes.front, &target[2]) && target[0].index != target[1].index &&
                   target[0].index != target[2].index && target[1].index != target[2].index &&
                   file[0].index != file[1].index && file[0].index != file[2].index && file[1].index != file[2].index;
    for (auto& row : c.m)
        for (double& v : row)
            v = 0.0;
    for (int k = 0; k < 3; ++k) {
        if (convert)
            c.m[target[k].index][file[k].index] = target[k].sign * file[k].sign * scale;
        else
            c.m[k][k] = scale;
    }
    return c;
}

// One texture object per file name.
void CollectTextures(SceneStore& s, const RawMaterial& m, std::map<std::string, ufbx_texture*>* byFile,
                     std::vector<ufbx_texture*>* out)
{
    for (const std::string& file : m.textures) {
        ufbx_texture*& tex = (*byFile)[file];
        if (!tex) {
            s.textureStore.push_back(std::make_unique<ufbx_texture>());
            tex = s.textureStore.back().get();
            tex->filename = s.Text(file.data(), file.size());
            tex->name = tex->filename;
            s.textureList.push_back(tex);
        }
        out->push_back(tex);
    }
}

// One mesh of a node: Assimp's per-material meshes joined, each one a part.
ufbx_mesh* MakeMesh(SceneStore& s, const RawScene& scene, const RawNode& node, const Conversion& conv)
{
    auto ms = std::make_unique<MeshStore>();
    bool colours = false, uvs = false;
    for (uint32_t k : node.meshes)
        if (k < scene.meshes.size()) {
            colours = colours || scene.meshes[k].hasColours;
            uvs = uvs || scene.meshes[k].hasUvs;
        }
    for (uint32_t k : node.meshes) {
        if (k >= scene.meshes.size())
            continue;
        const RawMesh& am = scene.meshes[k];
        const size_t vertices = am.positions.size() / 3;
        uint32_t base = uint32_t(ms->vertices.size());
        for (size_t v = 0; v < vertices; ++v) {
            ms->vertices.push_back(conv.Apply(&am.positions[3 * v]));
            if (am.hasUvs)
                ms->uvs.push_back({am.uvs[2 * v], am.uvs[2 * v + 1]});
            else
                ms->uvs.push_back({0, 0});
            if (colours) {
                if (am.hasColours)
                    ms->colours.push_back({am.colours[4 * v], am.colours[4 * v + 1], am.colours[4 * v + 2],
                                           am.colours[4 * v + 3]});
                else
                    ms->colours.push_back({0, 0, 0, 0});
            }
        }
        std::vector<uint32_t> faces;
        size_t corner = 0;
        for (uint32_t size : am.faceSizes) {
            faces.push_back(uint32_t(ms->faces.size()));
            ms->faces.push_back({uint32_t(ms->cornerVertices.size()), size});
            for (uint32_t i = 0; i < size; ++i, ++corner)
                ms->cornerVertices.push_back(base + (am.corners[corner] < vertices ? am.corners[corner] : 0));
        }
        ufbx_material* material = am.material < s.materialList.size() ? s.materialList[am.material] : nullptr;
        ms->partFaces.push_back(std::move(faces));
        ms->parts.push_back({material, ms->partFaces.back().size(), List(ms->partFaces.back())});
    }
    ufbx_mesh& m = ms->mesh;
    m.num_vertices = ms->vertices.size();
    m.vertices = List(ms->vertices);
    m.num_indices = ms->cornerVertices.size();
    m.vertex_indices = List(ms->cornerVertices);
    m.faces = List(ms->faces);
    // Assimp gives every corner a vertex of its own, so the corner's vertex
    // index also picks its uv and colour.
    m.vertex_uv = {uvs, List(ms->uvs), List(ms->cornerVertices)};
    m.vertex_color = {colours, List(ms->colours), List(ms->cornerVertices)};
    if (!uvs)
        m.vertex_uv = {false, {nullptr, 0}, {nullptr, 0}};
    if (!colours)
        m.vertex_color.indices = {nullptr, 0};
    m.material_parts = List(ms->parts);
    ufbx_mesh* out = &ms->mesh;
    s.meshStore.push_back(std::move(ms));
    s.meshList.push_back(out);
    return out;
}

// The depth-first nodes, each under the node whose subtree holds it.
void AddNodes(SceneStore& s, const RawScene& scene, const Conversion& conv)
{
    struct Open {
        ufbx_node* node;
        uint32_t left;
    };
    std::vector<Open> open;
    for (const RawNode& raw : scene.nodes) {
        while (!open.empty() && open.back().left == 0)
            open.pop_back();
        s.nodeStore.push_back(std::make_unique<ufbx_node>());
        ufbx_node* n = s.nodeStore.back().get();
        n->name = s.Text(raw.name.data(), raw.name.size());
        n->parent = open.empty() ? nullptr : open.back().node;
        if (!open.empty())
            --open.back().left;
        n->mesh = raw.meshes.empty() ? nullptr : MakeMesh(s, scene, raw, conv);
        s.nodeList.push_back(n);
        open.push_back({n, raw.children});
    }
}

} // namespace

ufbx_scene* ufbx_load_file(const char* filename, const ufbx_load_opts* opts, ufbx_error* error)
{
    if (error) {
        error->type = UFBX_ERROR_NONE;
        error->info[0] = '\0';
        error->description = {error->info, 0};
    }
    FILE* f = filename ? io_Fopen(filename, "rb") : nullptr;
    if (!f) {
        Fail(error, UFBX_ERROR_FILE_NOT_FOUND, "File not found");
        return nullptr;
    }
    std::string bytes;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
        bytes.append(chunk, n);
    bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad || bytes.empty()) {
        Fail(error, UFBX_ERROR_BAD_FILE, bad ? "Read error" : "Empty file");
        return nullptr;
    }

    RawScene raw;
    std::string why;
    if (!ImportContained(bytes, filename, &raw, &why)) {
        Fail(error, UFBX_ERROR_BAD_FILE, why);
        return nullptr;
    }

    auto s = std::unique_ptr<SceneStore>(new (std::nothrow) SceneStore());
    if (!s) {
        Fail(error, UFBX_ERROR_OUT_OF_MEMORY, "Out of memory");
        return nullptr;
    }
    std::map<std::string, ufbx_texture*> byFile;
    for (const RawMaterial& m : raw.materials) {
        s->materialStore.push_back(std::make_unique<MaterialStore>());
        MaterialStore& ms = *s->materialStore.back();
        ms.material.name = s->Text(m.name.data(), m.name.size());
        CollectTextures(*s, m, &byFile, &ms.textures);
        ms.material.textures = List(ms.textures);
        s->materialList.push_back(&ms.material);
    }
    AddNodes(*s, raw, MakeConversion(raw, opts));
    s->nodes = List(s->nodeList);
    s->meshes = List(s->meshList);
    s->materials = List(s->materialList);
    s->textures = List(s->textureList);
    return s.release();
}

void ufbx_free_scene(ufbx_scene* scene) { delete static_cast<SceneStore*>(scene); }

namespace qvkfbx {

void SetReaderForTest(ReaderKind kind)
{
    std::lock_guard<std::mutex> hold(g_importLock);
    if (g_importChild.pid >= 0)
        g_importChild.Stop();
    g_readerKind = kind;
}

void SetImportTimeLimitForTest(int milliseconds)
{
    std::lock_guard<std::mutex> hold(g_importLock);
    g_importTimeLimitMs = milliseconds > 0 ? milliseconds : kImportTimeLimitMs;
}

int ReaderPid()
{
    std::lock_guard<std::mutex> hold(g_importLock);
    return int(g_importChild.pid);
}

} // namespace qvkfbx
