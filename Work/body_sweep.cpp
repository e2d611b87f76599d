/*
 * Sweeps a sphere along a straight move against polygons and planes and keeps the contact that
 * blocks it first. actor_BeginSweep loads the move into actor_Sweep and resets actor_Collision;
 * each polygon source then fills in vertices and normal, actor_SweptSphereTest leaves a candidate,
 * and the candidate is copied to the result if it ranks better. actor_CollideLevelBoxes runs that
 * sequence for one body: planes, mesh colliders, then the level grid. Both records are shared
 * globals, so a result must be read before the next sweep begins. The functions at the end build
 * planes from a camera matrix and turn slanted planes into upright ones.
 */
#include "body_sweep.h"

#include <cmath>

#include "body.h"
#include "camera.h"
#include "host/registry.h"
#include "levelfile.h"
#include "maths.h"
#include "world.h"

SweepState actor_Sweep;
CollisionResult actor_Collision;
// The collider that owns the winning contact, or null when a plane or a grid polygon won or
// nothing was hit.
MeshCollider* actor_CollisionMesh;
ViewPlane BoundaryPlanes[BOUNDARY_PLANE_COUNT];
// Added to the body's radius, one per boundary plane. With radius 50 the first plane stops the
// centre 74 units in front of it, while the last gives 50 - 128 = -78 and lets the centre go 78
// units past.
const int32_t BoundaryMargins[BOUNDARY_PLANE_COUNT] = {24, 24, 64, -128};
ConfineBoxRecord ConfineBox;

namespace {

constexpr uint32_t POLYGON_WATER = 0x20000;
// Stands in the fourth index of a mesh face that has three corners.
constexpr int16_t FACE_TRIANGLE = 0x7fff;
constexpr float FACE_NORMAL_SCALE = 1.0f / 4096.0f;

inline FloatVector add(const FloatVector& a, const FloatVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline FloatVector sub(const FloatVector& a, const FloatVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline FloatVector scale(const FloatVector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(const FloatVector& a, const FloatVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float lengthSq(const FloatVector& a) { return dot(a, a); }
inline FloatVector cross(const FloatVector& a, const FloatVector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector stays zero.
inline FloatVector unit(FloatVector v)
{
    math_NormaliseFloat(&v);
    return v;
}

inline int64_t truncT(float t) { return math_TruncF(t); }

// Must run while the polygon that was hit is still in actor_Sweep, because the edge's end points
// are read from there. They are written for edge contacts alone; after any other kind they still
// hold older values.
void copyHit(const SweepHit& h)
{
    CollisionResult& r = actor_Collision;
    r.kind = h.kind;
    r.index = h.index;
    r.t = h.t;
    r.contact = h.contact;
    r.edge = h.edge;
    r.pushOut = h.pushOut;
    r.normal = h.normal;
    r.extra = h.extra;
    if ((h.kind & 3) == HIT_EDGE && h.edge >= 0 && h.edge < actor_Sweep.vertexCount) {
        r.edgeStart = actor_Sweep.vertices[h.edge];
        r.edgeEnd = actor_Sweep.vertices[(h.edge + 1) % actor_Sweep.vertexCount];
    }
}

SweepHit hitOf(uint16_t kind, float t, const FloatVector& contact, const FloatVector& pushOut,
               const FloatVector& normal, int32_t edge)
{
    SweepHit h{};
    h.kind = kind;
    h.t = t;
    h.contact = contact;
    h.pushOut = pushOut;
    h.normal = normal;
    h.edge = edge;
    return h;
}

// A body that takes part this frame: in use and its object not gone.
bool bodyLive(const BodyRecord& b) { return b.slot != -1 && !(b.object && (b.object->flagWord & OBJECT_GONE)); }

inline FloatVector fromShort(const FixedVec3& v) { return {(float)v.x, (float)v.y, (float)v.z}; }

// The grid walk of the main sweep: every cell of the swept box on the grid.
struct GridHit {
    uint8_t* block = nullptr;
    uint8_t* group = nullptr;
    uint8_t* polygon = nullptr;
};

// Runs after copyHit, once a grid polygon has beaten the result so far. A mesh collider may have
// held that result, so its pointer and index flags are dropped here.
void gridHitTaken(GridHit* out, uint8_t* block, uint8_t* group, uint8_t* polygon)
{
    actor_Collision.index = 0;
    actor_CollisionMesh = nullptr;
    *out = GridHit{block, group, polygon};
}

bool sweepBox(uint8_t* box, GridHit* out, uint8_t* block)
{
    if (!box || (int32_t)world_Load(box) < 0) return false;
    PlaneRecord plane{};
    if (!world_PlaneRecord(box, &plane)) return false;
    int32_t n[3], c[4][3];
    plane.unitNormal(n);
    world_ObjectCorners(box, c);
    SweepState& s = actor_Sweep;
    // The corners arrive in rows, not around the outline. Taking them as 0, 1, 3, 2 makes
    // neighbours in the array share a side, which the edge test relies on; in plain order two of
    // the edges would be diagonals.
    static const int kRing[4] = {0, 1, 3, 2};
    for (int k = 0; k < 4; ++k) {
        const int32_t* v = c[kRing[k]];
        s.vertices[k] = FloatVector{(float)v[0], (float)v[1], (float)v[2]};
    }
    s.vertexCount = 4;
    s.normal = FloatVector{(float)n[0] * FACE_NORMAL_SCALE, (float)n[1] * FACE_NORMAL_SCALE,
                           (float)n[2] * FACE_NORMAL_SCALE};
    if (!actor_SweepPolygon()) return false;
    gridHitTaken(out, block, nullptr, box);
    return true;
}

// Tests each polygon of one group entry. world_CellVertices unpacks the group's vertices relative
// to the cell corner, and the polygons follow as pairs of words, starting two words into the piece
// it returns.
bool sweepGroup(uint8_t* base, uint8_t* entry, const float corner[3], GridHit* out, uint8_t* block)
{
    FloatVector verts[WORLD_MAX_VERTICES + 1];
    int32_t count = 0;
    uint8_t* piece = world_CellVertices(verts, entry, corner, base, &count);
    if (!piece) return false;
    bool any = false;
    SweepState& s = actor_Sweep;
    for (int64_t poly = world_OffsetOf(piece) + 2; world_InArea(poly, 2); poly += 2) {
        uint32_t H = world_Word(poly), I = world_Word(poly + 1);
        PlaneRecord plane{};
        if (!(I & 0xc0000000u) && world_PlaneRecord(base + 4 * poly, &plane) && !(plane.flags & POLYGON_WATER)) {
            // Four 5-bit vertex indices, with bit 20 marking a triangle. 0x100C41 reads as a = 1,
            // b = 2, c = 3 and a triangle, so d is ignored.
            int a = I & 31, b = (I >> 5) & 31, c = (I >> 10) & 31, d = (I >> 15) & 31;
            bool triangle = (I >> 20) & 1;
            // Vertices from count upwards were not filled in for this group, so a polygon that
            // names one is skipped.
            if (a < count && b < count && c < count && (triangle || d < count)) {
                int32_t n[3];
                plane.unitNormal(n);
                s.vertices[0] = verts[a];
                s.vertices[1] = verts[b];
                // A four-sided polygon goes round as a, b, d, c, the same swap as for the single
                // polygons above.
                s.vertices[2] = triangle ? verts[c] : verts[d];
                s.vertices[3] = verts[c];
                s.vertexCount = triangle ? 3 : 4;
                s.normal = FloatVector{(float)n[0] * FACE_NORMAL_SCALE, (float)n[1] * FACE_NORMAL_SCALE,
                                       (float)n[2] * FACE_NORMAL_SCALE};
                if (actor_SweepPolygon()) {
                    gridHitTaken(out, block, entry, base + 4 * poly);
                    any = true;
                }
            }
        }
        // Either of the top two bits of the first word ends the list. The test stands outside the
        // filters so that a skipped last polygon still stops the walk.
        if (H & 0xc0000000u) break;
    }
    return any;
}

bool sweepGrid(GridHit* out)
{
    uint8_t* base = world_Grid.PolygonFlags;
    if (!base) return false;
    const SweepState& s = actor_Sweep;
    int64_t minX = math_TruncF(s.boxMin.x), maxX = math_TruncF(s.boxMax.x);
    int64_t minZ = math_TruncF(s.boxMin.z), maxZ = math_TruncF(s.boxMax.z);
    // Columns count against x and rows count with z, both in cells of 256 units. The largest x
    // therefore gives the lowest column, which is why maxX feeds col0.
    int64_t col0 = (WORLD_COLUMN_ORIGIN_EDGE - maxX) >> 8, col1 = (WORLD_COLUMN_ORIGIN_EDGE - minX) >> 8;
    int64_t row0 = (minZ + WORLD_ROW_ORIGIN) >> 8, row1 = (maxZ + WORLD_ROW_ORIGIN) >> 8;
    // Only cells on the grid: a column below 0 would read the row before.
    if (col0 < 0) col0 = 0;
    if (col1 > WORLD_COLUMNS - 1) col1 = WORLD_COLUMNS - 1;
    if (row0 < 0) row0 = 0;
    if (row1 > world_Grid.rowCount - 1) row1 = world_Grid.rowCount - 1;
    bool any = false;
    for (int64_t row = row0; row <= row1; ++row) {
        float cz = (float)(256 * row - WORLD_ROW_ORIGIN);
        for (int64_t col = col1; col >= col0; --col) {
            float cx = (float)(0x8000 - 256 * col);
            uint32_t cell = world_Word(col + WORLD_COLUMNS * row);
            // The top bit marks a cell that has blocks; the low 17 bits are then the word offset
            // of its first block.
            if ((int32_t)cell >= 0) continue;
            for (int64_t off = cell & 0x1ffff;;) {
                if (!world_InArea(off)) break;
                BlockHead head{world_Word(off)};
                uint32_t n = head.extraWords();
                if (!world_InArea(off, 1 + n)) break;
                int32_t bottom = head.baseLevel() * 256;
                // Leaving the whole list here relies on the blocks of a cell being stored with
                // rising base levels.
                if (s.boxMax.y < (float)bottom) break;
                // Base levels step by 256 and heights by 32: base level 2 with height 5 spans 512
                // to 672.
                int32_t top = bottom + head.height() * 32;
                uint8_t* block = base + 4 * off;
                if ((float)top >= s.boxMin.y) {
                    if (n == 0) {
                        // A block without extra words is a single polygon. The |= makes the call
                        // run even after an earlier hit, which is needed because a later polygon
                        // may be nearer.
                        any |= sweepBox(world_ObjectPolygon(head.objectPolygon()), out, block);
                    } else {
                        const float corner[3] = {cx, (float)bottom, cz};
                        // The top two bits of an entry's first word give the number of words that
                        // follow it, so an entry takes one to four words.
                        for (int64_t e = off + 2; e <= off + n; e += 1 + (world_Word(e) >> 30))
                            any |= sweepGroup(base, base + 4 * e, corner, out, block);
                    }
                }
                if (head.last()) break;
                off += 1 + n;
            }
        }
    }
    return any;
}

}  // namespace

// Leaves isPlayer, edgeStart and edgeEnd as they are. isPlayer has to survive, since
// actor_SweepMeshCollider reads it after actor_BeginSweep has called this.
void actor_ClearCollisionResult()
{
    CollisionResult& r = actor_Collision;
    r.kind = 0;
    r.index = 0;
    r.t = 0.0f;
    r.contact = FloatVector{};
    r.edge = 0;
    r.pushOut = FloatVector{};
    r.normal = FloatVector{};
    r.extra = 0;
}

// The direction must have unit length and length must be the distance from start to end, as the
// tests measure t in units along the direction. The box is the move widened by the radius: x from
// 100 to 130 with radius 24 gives 76 to 154.
void actor_BeginSweep(const FloatVector* start, const FloatVector* end, const FloatVector* direction, float length,
                      float radius)
{
    SweepState& s = actor_Sweep;
    s.start = *start;
    s.end = *end;
    s.direction = *direction;
    s.length = length;
    s.radius = radius;
    s.boxMin = FloatVector{std::fmin(start->x, end->x) - radius, std::fmin(start->y, end->y) - radius,
                           std::fmin(start->z, end->z) - radius};
    s.boxMax = FloatVector{std::fmax(start->x, end->x) + radius, std::fmax(start->y, end->y) + radius,
                           std::fmax(start->z, end->z) + radius};
    s.candidate = SweepHit{};
    actor_ClearCollisionResult();
    // One unit past the end, so that a contact anywhere on the move beats the empty result.
    // SweepPolygon compares whole units, and a hit at exactly length would lose to a start value
    // of length.
    actor_Collision.t = length + 1.0f;
    actor_CollisionMesh = nullptr;
}

// Tests the sphere against the one polygon in actor_Sweep and writes the candidate;
// actor_Collision is not touched. The polygon is one-sided, and its vertices must be wound so that
// the cross product of an edge with the normal points outwards. Embedded contacts return at once
// with a push-out direction; swept ones carry a zero push-out.
int32_t actor_SweptSphereTest()
{
    SweepState& s = actor_Sweep;
    SweepHit& out = s.candidate;
    out = SweepHit{};
    // The nearest edge or vertex of this polygon so far.
    out.t = s.length + 1.0f;
    const int n = s.vertexCount == 3 ? 3 : 4;
    const FloatVector* V = s.vertices;
    const FloatVector& N = s.normal;
    const FloatVector& S = s.start;
    const FloatVector& D = s.direction;
    const float L = s.length, r = s.radius;

    // 1. Back faces and polygons out of reach.
    float dn = dot(D, N);
    // Moving along the plane or away from its front cannot hit it.
    if (dn >= 0.0f) return 0;
    float sd = dot(sub(S, V[0]), N);
    // With radius 24 and length 30 a plane 54 or more units away is out of reach. A centre on or
    // behind the plane is ignored.
    if (sd >= r + L || sd <= 0.0f) return 0;

    // 2. Edges, their outward normals and the bounding boxes.
    FloatVector E[4], C[4];
    FloatVector lo = V[0], hi = V[0];
    for (int i = 0; i < n; ++i) {
        E[i] = sub(V[i], V[(i + 1) % n]);
        C[i] = cross(E[i], N);
        lo = FloatVector{std::fmin(lo.x, V[i].x), std::fmin(lo.y, V[i].y), std::fmin(lo.z, V[i].z)};
        hi = FloatVector{std::fmax(hi.x, V[i].x), std::fmax(hi.y, V[i].y), std::fmax(hi.z, V[i].z)};
    }
    if (lo.x > s.boxMax.x || hi.x < s.boxMin.x || lo.y > s.boxMax.y || hi.y < s.boxMin.y || lo.z > s.boxMax.z ||
        hi.z < s.boxMin.z)
        return 0;

    // 3. The sphere already cuts the plane.
    if (sd <= r) {
        // P is the centre dropped onto the plane and q the squared radius of the circle the plane
        // cuts from the sphere: radius 5 at distance 3 gives q = 16, a circle of radius 4.
        FloatVector P = sub(S, scale(N, sd));
        float q = r * r - sd * sd;
        bool crossed = false, allInside = true, outsideEdge = false;
        int vertex = -1, edge = -1;
        float vertexDistSq = q, edgeE = 0.0f;
        FloatVector foot{};
        for (int i = 0; i < n; ++i) {
            FloatVector Ch = unit(C[i]);
            float e = dot(sub(P, V[i]), Ch);
            // Farther outside one edge than the radius means no overlap now, but the move may
            // still bring the sphere there, so control goes on to the swept test.
            if (e >= r) {
                outsideEdge = true;
                break;
            }
            // A negative e lies on the inner side of this edge. If that holds for every edge, P is
            // inside the polygon and the contact is the face.
            if (e < 0.0f) continue;
            allInside = false;
            if (e * e > q) continue;
            crossed = true;
            FloatVector F = sub(P, scale(Ch, e));
            float el = lengthSq(E[i]);
            int next = (i + 1) % n;
            int w = -1;
            // If the foot on the edge line is farther from one end than the edge is long, it lies
            // beyond the other end, and that end is the nearest point.
            if (lengthSq(sub(F, V[i])) > el)
                w = next;
            else if (lengthSq(sub(F, V[next])) > el)
                w = i;
            if (w >= 0) {
                // vertexDistSq starts at q, so a corner outside the cut circle is never chosen.
                float dsq = lengthSq(sub(P, V[w]));
                if (dsq < vertexDistSq) {
                    vertexDistSq = dsq;
                    vertex = w;
                }
            } else {
                edge = i;
                foot = F;
                edgeE = e;
            }
        }
        if (!outsideEdge) {
            if (crossed) {
                if (vertex >= 0) {
                    // Negative while the vertex lies inside the sphere. Taken
                    // the other way round (cut circle less vertex distance) it
                    // could never be negative: the vertex candidate lies inside
                    // the circle, and a body would pass through the corner.
                    float t = std::sqrt(vertexDistSq) - std::sqrt(q);
                    if (t < 0.0f) {
                        out = hitOf(HIT_EMBEDDED | HIT_VERTEX, t, V[vertex], unit(sub(P, V[vertex])), N, vertex);
                        return 1;
                    }
                } else if (edge >= 0) {
                    float t = sd - std::sqrt(r * r - edgeE * edgeE);
                    if (t < 0.0f) {
                        out = hitOf(HIT_EMBEDDED | HIT_EDGE, t, foot, N, N, edge);
                        return 1;
                    }
                }
            } else if (allInside) {
                // Here t is the depth of the overlap, 24 - 10 = 14 for radius 24 at distance 10,
                // whereas the embedded corner and edge cases give negative values.
                out = hitOf(HIT_EMBEDDED | HIT_FACE, r - sd, P, N, N, 0);
                return 1;
            }
        }
    }

    // 4. The swept test: the face, then the edges and their ends.
    float d = sd - r, a = -dn;
    if (!(d < L && d < a * L)) return 0;
    float tPlane = d / a;
    FloatVector Q = add(S, scale(D, tPlane));
    // Edges still to be tested. When the sphere already cuts the plane, d is negative and all stay
    // marked; otherwise those that Q lies inside of are ruled out.
    bool marked[4] = {true, true, true, true};
    if (d >= 0.0f) {
        bool anyOutside = false;
        for (int i = 0; i < n; ++i) {
            marked[i] = math_TruncF(dot(sub(Q, V[i]), C[i])) >= 0;
            anyOutside |= marked[i];
        }
        if (!anyOutside && tPlane >= 0.0f) {
            out = hitOf(HIT_FACE, tPlane, sub(Q, scale(N, r)), FloatVector{}, N, 0);
            return 1;
        }
    }
    int32_t touched = 0;
    for (int i = 0; i < n; ++i) {
        if (!marked[i]) continue;
        // A is perpendicular to both the edge and the move, so g is the distance at which the
        // centre's path passes the edge line. At a distance beyond the radius on either side the
        // edge is missed.
        FloatVector A = unit(cross(E[i], D));
        float g = dot(sub(V[i], S), A);
        if (!(g < r) || r * r - g * g < 0.0f) continue;
        FloatVector B = unit(cross(A, E[i]));
        float db = dot(D, B);
        // Moving along the edge line: only its ends can be met, and the
        // neighbouring edges test those.
        if (!(db > 0.0f)) continue;
        // Solves for the moment the centre is one radius from the edge line. With radius 5 and g =
        // 3 the remaining offset is 4, so a centre 20 units short of the line, heading straight at
        // it, touches at t = 16.
        float t = (-dot(sub(S, V[i]), B) - std::sqrt(r * r - g * g)) / db;
        if (!(t < out.t)) continue;
        float el = lengthSq(E[i]);
        // E runs from the next vertex back to V[i], so the negated product grows from 0 at V[i] to
        // el at the next vertex. On an edge 10 long el is 100, and p = 30 puts the contact three
        // tenths of the way along.
        float p = -dot(sub(add(S, scale(D, t)), V[i]), E[i]);
        if (p >= 0.0f && p <= el) {
            if (t >= 0.0f) {
                out = hitOf(HIT_EDGE, t, sub(V[i], scale(E[i], p / el)), FloatVector{}, N, i);
                touched = 1;
            }
            continue;
        }
        if (!(p < 0.0f) && !(p > el)) continue;
        // The line is met beyond the edge, so the nearer end is tested as a point: w is where the
        // path passes closest to it and c2 the squared distance there.
        const FloatVector& W = p < 0.0f ? V[i] : V[(i + 1) % n];
        float w = dot(sub(W, S), D);
        float c2 = lengthSq(sub(W, add(S, scale(D, w))));
        if (r * r - c2 > 0.0f) {
            float tv = w - std::sqrt(r * r - c2);
            if (tv >= 0.0f && tv < out.t) {
                out = hitOf(HIT_VERTEX, tv, W, FloatVector{}, N, i);
                touched = 1;
            }
        }
    }
    return touched;
}

// Ranks the candidate against the result. Embedded contacts beat swept ones, and among embedded
// ones the lower t wins. Swept ones compare by whole units, so equal values keep the earlier
// polygon.
int32_t actor_SweepPolygon()
{
    if (!actor_SweptSphereTest()) return 0;
    const SweepHit& c = actor_Sweep.candidate;
    const CollisionResult& r = actor_Collision;
    bool candEmbedded = c.kind & HIT_EMBEDDED, resultEmbedded = r.kind & HIT_EMBEDDED;
    bool take;
    if (candEmbedded) {
        take = !(resultEmbedded && r.t <= c.t);
    } else if (resultEmbedded) {
        take = false;
    } else {
        // Two edge contacts less than two units apart count as simultaneous, and the polygon
        // facing more upwards wins. With t = 11 against 10 the later one is still taken if its
        // normal.y is greater, which favours floors over walls at a shared edge.
        int64_t ct = truncT(c.t), rt = truncT(r.t);
        if ((c.kind & 3) == HIT_EDGE && (r.kind & 3) == HIT_EDGE && (ct > rt ? ct - rt : rt - ct) < 2)
            take = c.normal.y > r.normal.y;
        else
            take = ct < rt;
    }
    if (!take) return 0;
    copyHit(c);
    return 1;
}

// The plane holds the points whose product with the normal equals d, and bodies belong on the side
// the normal points to. Moves along it or away from it pass.
int32_t actor_SweepPlane(float radius, const ViewPlane* plane)
{
    const SweepState& s = actor_Sweep;
    FloatVector n{plane->nx, plane->ny, plane->nz};
    float a = -dot(s.direction, n);
    if (!(a > 0.0f)) return 0;
    float dist = (dot(s.start, n) - plane->d) - radius;
    // A start inside the band, or any move toward the plane; the result's
    // t bounds how far away it may be.
    if (!(dist < 0.0f || s.length > 0.0f)) return 0;
    float t = dist / a;
    // A body already past the plane is stopped at once instead of being given a negative t.
    if (t < 0.0f) t = 0.0f;
    if (!(t < actor_Collision.t)) return 0;
    CollisionResult& r = actor_Collision;
    r.kind = HIT_PLANE;
    r.index = 0;
    r.t = t;
    r.contact = sub(add(s.start, scale(s.direction, t)), scale(n, radius));
    r.edge = 0;
    r.pushOut = scale(n, -1.0f);
    r.normal = n;
    r.extra = 0;
    actor_CollisionMesh = nullptr;
    return 1;
}

// Needs actor_BeginSweep first, since its box still culls the faces even though start, direction
// and length are passed in here. Ranking is as in actor_SweepPolygon, but on the exact t and
// without the rule for edges.
int32_t actor_SweepMeshCollider(MeshCollider* collider, const FloatVector* direction, const FloatVector* start,
                                float length)
{
    int32_t count = 0, vertexCount = 0;
    const int16_t* faces = body_ColliderFaces(collider, &count, &vertexCount);
    if (!faces) return 0;
    SweepState& s = actor_Sweep;
    const FloatVector keptDirection = s.direction, keptStart = s.start;
    const float keptLength = s.length;
    int32_t replaced = 0;
    for (int32_t f = 0; f < count; ++f) {
        int16_t idx[4];
        body_ReadFace(faces, f, idx);
        bool triangle = idx[3] == FACE_TRIANGLE;
        int16_t order[4] = {idx[0], idx[1], triangle ? idx[2] : idx[3], idx[2]};
        // Keeps the indices within the collider's vertices before any of them is read.
        if (!body_FaceInside(idx, vertexCount)) continue;
        for (int k = 0; k < (triangle ? 3 : 4); ++k) s.vertices[k] = fromShort(collider->vertices[order[k]]);
        const FixedVec3& fn = collider->normals[f];
        FloatVector n{(float)fn.x * FACE_NORMAL_SCALE, (float)fn.y * FACE_NORMAL_SCALE, (float)fn.z * FACE_NORMAL_SCALE};
        s.vertexCount = triangle ? 3 : 4;
        s.normal = n;
        s.start = *start;
        // For a player, a face whose normal points along the move would be rejected as a back
        // face. It is tested instead with a zero-length move straight into it, which finds overlap
        // that is already there, and extra = 1 marks such a contact.
        bool pushing = actor_Collision.isPlayer && length != 0.0f && dot(n, *direction) > 0.0f;
        if (pushing) {
            s.direction = scale(n, -1.0f);
            s.length = 0.0f;
        } else {
            s.direction = *direction;
            s.length = length;
        }
        int32_t touch = actor_SweptSphereTest();
        // The sweep's own values go back after each face, because the grid walk that follows uses
        // them.
        s.direction = keptDirection;
        s.length = keptLength;
        s.start = keptStart;
        if (!touch) continue;
        SweepHit& c = s.candidate;
        if (pushing) c.extra = 1;
        bool candEmbedded = c.kind & HIT_EMBEDDED, resultEmbedded = actor_Collision.kind & HIT_EMBEDDED;
        bool nearer = c.t < actor_Collision.t;
        if ((candEmbedded && (!resultEmbedded || nearer)) || (!candEmbedded && !resultEmbedded && nearer)) {
            copyHit(c);
            replaced = 1;
        }
    }
    return replaced;
}

// Returns 1 when anything was hit, with the details in actor_Collision. The out pointers are
// written on a hit alone, and are null when a plane or mesh won. A slot outside the body table
// gets the grid sweep and nothing else.
int32_t actor_CollideLevelBoxes(const FloatVector* start, const FloatVector* end, const FloatVector* direction,
                                float length, float radius, int32_t slot, uint8_t** outBlock, uint8_t** outGroup,
                                uint8_t** outPolygon)
{
    actor_BeginSweep(start, end, direction, length, radius);
    bool any = false;
    const BodyRecord* self = slot >= 0 && slot < BODY_SLOTS ? &body_Table[slot] : nullptr;

    // Players only: the view's boundary and the confinement box.
    if (self && slot < 2 && camera_GetMode() != 6) {
        // At a stuckCount of 2 or more the planes and the box stop applying, so they cannot keep
        // holding a stuck player.
        bool unstuck = self->stuckCount < 2;
        if (unstuck && level_Data && level_Data->currentZone < 128)
            for (int k = 0; k < BOUNDARY_PLANE_COUNT; ++k)
                if (BoundaryPlanes[k].d < BOUNDARY_OFF)
                    any |= actor_SweepPlane(radius + (float)BoundaryMargins[k], &BoundaryPlanes[k]) != 0;
        if (unstuck && ConfineBox.active()) {
            const ConfineBoxRecord& b = ConfineBox;
            // The walls face inwards. With centreX 1000, halfX 300 and a radius of 50 the body's
            // centre is held between 750 and 1250.
            const ViewPlane walls[4] = {
                {0, 0, 1, (float)(b.centreZ - b.halfZ)},
                {0, 0, -1, (float)-(b.centreZ + b.halfZ)},
                {1, 0, 0, (float)(b.centreX - b.halfX)},
                {-1, 0, 0, (float)-(b.centreX + b.halfX)},
            };
            for (const ViewPlane& w : walls) any |= actor_SweepPlane(radius, &w) != 0;
        }
    }

    // The mesh colliders of the bodies near this one.
    if (body_ColliderCount && slot >= 0 && slot < BODY_SLOTS) {
        for (int j = 0; j < BODY_SLOTS; ++j) {
            BodyRecord& b = body_Table[j];
            // bodyMask has one bit per slot, so slot 3 is tested with the value 8.
            if (!bodyLive(b) || !b.meshCollider || !b.meshCollider->vertices ||
                !(b.meshCollider->bodyMask & (1u << slot)))
                continue;
            if (actor_SweepMeshCollider(b.meshCollider, direction, start, length)) {
                // This has to follow the sweep, since copyHit overwrites index with the
                // candidate's own.
                actor_Collision.index |= (uint16_t)(HIT_MESH_FLAGS >> 16);
                actor_CollisionMesh = b.meshCollider;
                any = true;
            }
        }
    }

    GridHit grid;
    // The grid goes last, so any polygon it reports is the final winner.
    any |= sweepGrid(&grid);
    if (!any) return 0;
    if (outBlock) *outBlock = grid.block;
    if (outGroup) *outGroup = grid.group;
    if (outPolygon) *outPolygon = grid.polygon;
    return 1;
}

// ---- planes ------------------------------------------------------------------------------

void actor_BuildViewPlane(const TransformMatrix* camera, const int32_t point[3], ViewPlane* out, int32_t x,
                          int32_t y, int32_t z)
{
    auto row = [&](int i) {
        return camera->m[i][0] * (float)x + camera->m[i][1] * (float)y + camera->m[i][2] * (float)z;
    };
    double nx = -(double)math_TruncF(row(0)), ny = (double)math_TruncF(row(2)), nz = (double)math_TruncF(row(1));
    double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (length != 0.0) {
        nx /= length;
        ny /= length;
        nz /= length;
    }
    out->nx = (float)nx;
    out->ny = (float)ny;
    out->nz = (float)nz;
    out->d = (float)(nx * (double)point[0] + ny * (double)point[1] + nz * (double)point[2]);
}

// All five planes pass through the eye. Each side normal is perpendicular to a border of the view:
// (460, 0, -w) against the border direction (w, 0, 460) gives 0. The percentage scales the opening
// in whole numbers, so 256 at 110 percent becomes 281.
void actor_BuildFrustumPlanes(const TransformMatrix* camera, ViewPlane planes[5], const int32_t eye[3],
                              int32_t percent, int32_t halfWidth, int32_t halfHeight)
{
    constexpr int32_t FOCAL = 460;
    int32_t w = halfWidth * percent / 100, h = halfHeight * percent / 100;
    actor_BuildViewPlane(camera, eye, &planes[0], FOCAL, 0, -w);
    actor_BuildViewPlane(camera, eye, &planes[1], -FOCAL, 0, -w);
    actor_BuildViewPlane(camera, eye, &planes[2], 0, -FOCAL, -h);
    actor_BuildViewPlane(camera, eye, &planes[3], 0, FOCAL, -h);
    actor_BuildViewPlane(camera, eye, &planes[4], 0, 0, -4096);
}

// Replaces each plane by the upright plane that crosses it at the given height. The two arrays
// must not overlap, because the source normal is read again after out[k] is written.
int32_t actor_UpdateBoundaryPlanes(float height, const ViewPlane* source, ViewPlane* out)
{
    const float rx = level_Data ? (float)level_Data->cameraFocus[0] : 0.0f;
    const float rz = level_Data ? (float)level_Data->cameraFocus[2] : 0.0f;
    for (int k = 0; k < BOUNDARY_PLANE_COUNT; ++k) {
        const ViewPlane& p = source[k];
        FloatVector n{p.nx, 0.0f, p.nz};
        float length = math_NormaliseFloat(&n);
        out[k].nx = n.x;
        out[k].ny = 0.0f;
        out[k].nz = n.z;
        // A nearly level plane has almost no horizontal part to divide by and would land far away,
        // so it is switched off and the player sweep skips it.
        if (length <= 0.0625f) {
            out[k].d = BOUNDARY_OFF;
            continue;
        }
        float along = p.nx * rx + p.ny * height + p.nz * rz;
        // The distance from the focus to the slanted plane, divided by the horizontal part of its
        // normal, is the distance measured level. For normal (0.6, 0.8, 0) with d = 0, height 300
        // and the focus at 0, along is 240 and the new d is -400; x = -400 at that height does lie
        // on the source plane.
        out[k].d = (rx * n.x + rz * n.z) - (along - p.d) / length;
    }
    return 16;
}
