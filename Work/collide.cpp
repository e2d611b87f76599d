/*
 * Finds the floor under a point, the first surface a ray or moving point meets, and a point's side
 * of the view planes. The ground probes take the grid's floor, let a higher mesh collider replace
 * it and record the result in the probing body. The sweeps all end in collide_SweepGrid, which
 * tests grid blocks and then colliders against one shrinking best distance; sweepMoving adds the
 * move itself and the lookup of what was hit. Short vectors hold 1.0 as 4096 and are divided down
 * for the float tests. collide_LineOfSight differs in that it changes the actor it tests.
 */
#include "collide.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "actor.h"
#include "anim.h"
#include "body.h"
#include "game.h"
#include "maths.h"

namespace {

// Both are indexes into an actor's moveTable, and collide_LineOfSight compares them with
// currentMove to tell that the reaction is already running.
constexpr int MOVE_LINE_REACTION = 39;
constexpr int MOVE_LINE_REACTION_MIRRORED = 44;

inline float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

struct V {
    int32_t x, y, z;
};

// Cross product in the x/z plane, with height ignored; the sign tells on which side of the edge
// a-b the point lies, and 0 is on it. For a (0, 0), b (10, 0) and p (5, 5) it is 50.
inline int32_t edgeCross(const V& a, const V& b, const int32_t p[3])
{
    return wrap_Sub32(wrap_Mul32(wrap_Sub32(b.x, a.x), wrap_Sub32(p[2], a.z)),
                      wrap_Mul32(wrap_Sub32(b.z, a.z), wrap_Sub32(p[0], a.x)));
}

// A body that may carry a collider: in use, its actor not gone, with a mesh.
bool colliderUsable(const BodyRecord& b)
{
    return body_Live(b) && b.meshCollider && b.meshCollider->vertices;
}

FloatVector toFloat(const FixedVec3& v) { return FloatVector{(float)v.x, (float)v.y, (float)v.z}; }

}  // namespace

// ---- ground probe -------------------------------------------------------------------

int32_t collide_ObjectFloor(const FixedVec3* vertices, const FixedVec3* normals, const int16_t* polygons,
                            int32_t count, int32_t vertexCount, const int32_t point[3])
{
    int32_t best = INT_MIN;
    if (!vertices || !normals || !polygons) return best;
    for (int32_t i = 0; i < count; ++i) {
        const FixedVec3& n = normals[i];
        if (n.y <= 0) continue;
        int16_t idx[4];
        body_ReadFace(polygons, i, idx);
        if (!body_FaceInside(idx, vertexCount)) continue;
        // 0x7fff in the fourth index marks a triangle. D is then only filled in so that it holds a
        // value; the tests below leave it out.
        bool triangle = idx[3] == 0x7fff;
        V v[4];
        for (int k = 0; k < 4; ++k) {
            if (k == 3 && triangle) {
                v[3] = v[2];
                break;
            }
            const FixedVec3& c = vertices[idx[k]];
            v[k] = V{c.x, c.y, c.z};
        }
        const V &A = v[0], &B = v[1], &C = v[2], &D = v[3];
        // A quad is stored as a strip and split along B-C. The side of that edge decides whether
        // A-B-C or B-D-C is tested, and a triangle has no second half. Points on an edge count as
        // inside, so neighbouring faces leave no gap.
        if (edgeCross(B, C, point) >= 0) {
            if (edgeCross(A, B, point) < 0 || edgeCross(C, A, point) < 0) continue;
        } else {
            if (triangle) continue;
            if (edgeCross(D, C, point) < 0 || edgeCross(B, D, point) < 0) continue;
        }
        // Solves the plane through B for y at the point's x and z. With normal (-2896, 2896, 0),
        // B.x 0 and point x 10, num is 28960 and the floor is 10 above B.
        int32_t num = wrap_Add32(wrap_Mul32(n.z, wrap_Sub32(B.z, point[2])), wrap_Mul32(n.x, wrap_Sub32(B.x, point[0])));
        int32_t h = wrap_Add32(B.y, wrap_Div32(num, n.y));
        if (h > best) best = h;
    }
    return best;
}

// The type behind context depends on flags: with PROBE_GRID_ONLY it is a FloorHit to fill,
// otherwise the address of an ObjectRecord pointer, whose body receives the results. Passing the
// wrong one corrupts memory, as both are cast unchecked. The return value is a height,
// PROBE_NO_FLOOR or PROBE_FALL.
int32_t collide_GroundProbe(const int32_t point[3], int32_t normal[3], void* context, uint32_t flags)
{
    // A platform may be up to 64 above the point and still be stepped onto; from y 100 a surface
    // at 163 is taken and one at 164 is not.
    int32_t ceiling = wrap_Add32(point[1], 64);
    FloorHit local{};
    FloorHit* hit = &local;
    BodyRecord* body = nullptr;
    ActorRecord* actor = nullptr;
    if (flags & PROBE_GRID_ONLY) {
        if (context) hit = (FloorHit*)context;
    } else if (context) {
        ObjectRecord* obj = *(ObjectRecord**)context;
        if (obj) {
            body = (BodyRecord*)obj->links[LINK_BODY];
            actor = (ActorRecord*)obj->links[LINK_ACTOR];
        }
    }
    *hit = FloorHit{};
    int32_t h = world_FloorHeight(world_Grid.PolygonFlags, point, 0, hit);
    // Height 0 doubles as "no floor", here and at the return below.
    int kind = h != 0 ? 1 : 0;
    const MeshCollider* platform = nullptr;
    if (!(flags & PROBE_GRID_ONLY) && actor_Present(actor) && actor->slot < BODY_SLOTS && body_ColliderCount) {
        for (int s = 2; s < BODY_SLOTS; ++s) {
            if (s == actor->slot) continue;
            const BodyRecord& b = body_Table[s];
            // bodyMask holds one bit per slot that the collider carries, so a platform can hold up
            // some bodies and let others through.
            if (!colliderUsable(b) || !(b.meshCollider->bodyMask & (1u << actor->slot))) continue;
            int32_t count, vertexCount;
            const int16_t* faces = body_ColliderFaces(b.meshCollider, &count, &vertexCount);
            int32_t f = collide_ObjectFloor(b.meshCollider->vertices, b.meshCollider->normals, faces, count,
                                            vertexCount, point);
            if (h < f && f < ceiling) {
                h = f;
                platform = b.meshCollider;
                kind = 3;
                *hit = FloorHit{};
            }
        }
    }
    if (body) {
        // Stored on each probe with a body, also when nothing was found, so these can be null. The
        // ground fields further down keep their last values instead.
        body->probeBlock = hit->block;
        body->probeGroup = hit->entry;
        body->floorPolygon = hit->polygon;
    }
    if (h == 0) return PROBE_NO_FLOOR;
    if (kind == 1 && hit->polygon) {
        PlaneRecord plane{};
        bool hasPlane = world_PlaneRecord(hit->polygon, &plane);
        // Leaves before the ground fields are touched, so the body remembers the last ground it
        // could stand on.
        if (hasPlane && (plane.flags & 0x8000)) return PROBE_FALL;
        // Only a floor less than 128 below the point counts as ground stood on; this also ends the
        // ride on a platform. From higher up the height is still returned.
        if (body && wrap_Sub32(point[1], h) < 128) {
            body->groundBlock = hit->block;
            body->groundGroup = hit->entry;
            body->groundPolygon = hit->polygon;
            body->ridden = nullptr;
        }
        // The normal is written for a grid floor only. Over a platform, or without a floor, the
        // caller's array keeps its old content.
        if (normal && hasPlane) plane.unitNormal(normal);
    }
    if (kind == 3 && body) body->ridden = platform->owner;
    return h;
}

// Truncates towards 0, so y -0.5 is probed as 0.
int32_t collide_GroundProbeF(const float point[3], int32_t normal[3], void* context, uint32_t flags)
{
    int32_t p[3] = {math_TruncF(point[0]), math_TruncF(point[1]), math_TruncF(point[2])};
    return collide_GroundProbe(p, normal, context, flags);
}

int32_t collide_GroundProbeS(const FixedVec3* point, int32_t normal[3], void* context, uint32_t flags)
{
    int32_t p[3] = {point->x, point->y, point->z};
    return collide_GroundProbe(p, normal, context, flags);
}

// ---- rays -----------------------------------------------------------------------------

int32_t collide_RayPolygon(const FloatVector* vertices, int32_t n, const FloatVector* normal, const float origin[3],
                           const float direction[3], float limit)
{
    const float N[3] = {normal->x, normal->y, normal->z};
    const float rel[3] = {origin[0] - vertices[0].x, origin[1] - vertices[0].y, origin[2] - vertices[0].z};
    float h = dot3(N, rel);
    // h is the height over the plane, not the distance along the ray, so this is a quick rejection
    // and no final limit. With h 100, r -0.5 and limit 150 the polygon passes, yet t is 200;
    // callers must compare the result themselves. An origin up to 1 behind the face still counts.
    if (h < -1.0f || h >= limit) return INT_MAX;
    float r = dot3(N, direction);
    // Faces are hit from the front only. Written as a negation so that a NaN is rejected too.
    if (!(r < 0.0f)) return INT_MAX;
    float t = h / -r;
    const float q[3] = {origin[0] + direction[0] * t, origin[1] + direction[1] * t, origin[2] + direction[2] * t};
    for (int32_t i = 0; i < n; ++i) {
        const FloatVector& a = vertices[i];
        const FloatVector& b = vertices[(i + 1) % n];
        float e[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        // Edge crossed with normal points into the polygon, so a clearly negative product with d
        // puts the hit point outside. The small tolerance keeps rays from slipping through the
        // seam between two polygons.
        float c[3] = {e[1] * N[2] - e[2] * N[1], e[2] * N[0] - e[0] * N[2], e[0] * N[1] - e[1] * N[0]};
        float d[3] = {q[0] - a.x, q[1] - a.y, q[2] - a.z};
        if (dot3(c, d) < -0.125f) return INT_MAX;
    }
    // An origin slightly behind the plane gives a negative t, which is reported as contact at 0.
    return math_TruncF(t > 0.0f ? t : 0.0f);
}

// Nearest face of a mesh. outPolygon is written only on a hit, so the caller has to preset it, and
// the result can exceed limit for a slanting ray.
int32_t collide_RayEdges(const FixedVec3* vertices, const FixedVec3* normals, const int16_t* polygons, int32_t count,
                         int32_t vertexCount, const float origin[3], const float direction[3], float limit,
                         int32_t* outPolygon)
{
    int32_t best = INT_MAX;
    if (!vertices || !normals || !polygons) return best;
    for (int32_t i = 0; i < count; ++i) {
        int16_t idx[4];
        body_ReadFace(polygons, i, idx);
        if (!body_FaceInside(idx, vertexCount)) continue;
        bool triangle = idx[3] == 0x7fff;
        FloatVector v[4];
        v[0] = toFloat(vertices[idx[0]]);
        v[1] = toFloat(vertices[idx[1]]);
        int n = 3;
        if (triangle) {
            v[2] = toFloat(vertices[idx[2]]);
        } else {
            // Faces are stored as strips, while collide_RayPolygon walks the outline, so the last
            // two corners change places: 0, 1, 3, 2.
            v[2] = toFloat(vertices[idx[3]]);
            v[3] = toFloat(vertices[idx[2]]);
            n = 4;
        }
        FloatVector nf{(float)normals[i].x / 4096.0f, (float)normals[i].y / 4096.0f, (float)normals[i].z / 4096.0f};
        int32_t d = collide_RayPolygon(v, n, &nf, origin, direction, limit);
        if (d < best) {
            best = d;
            if (outPolygon) *outPolygon = i;
        }
    }
    return best;
}

// Distance until the ray comes within margin of the plane, capped at limit. A ray that runs
// parallel or away gets limit, and one already inside the margin gets 0. From 110 above the plane,
// heading straight down with margin 10, it is 100.
float collide_RayPlane(const ViewPlane* plane, const float origin[3], const float direction[3], float limit,
                       int32_t margin)
{
    const float N[3] = {plane->nx, plane->ny, plane->nz};
    float e = -dot3(N, direction);
    if (e <= 0.0f) return limit;
    float b = dot3(N, origin) - plane->d - (float)margin;
    if (b < 0.0f) return 0.0f;
    float t = b / e;
    return t < limit ? t : limit;
}

// ---- sweeps ---------------------------------------------------------------------------

int32_t collide_SweepGrid(const float origin[3], const float direction[3], float length, void** outEntry,
                          void** outPolygon, int32_t* outDistance, float outEnd[3])
{
    float end[3], lo[3], hi[3];
    for (int i = 0; i < 3; ++i) {
        end[i] = origin[i] + direction[i] * length;
        lo[i] = origin[i] < end[i] ? origin[i] : end[i];
        hi[i] = origin[i] < end[i] ? end[i] : origin[i];
    }
    // Whole units, and a hit has to be strictly nearer: with length 50.9, best starts at 50 and a
    // surface at 50 is not reported. The first of two equally near surfaces wins.
    int32_t best = math_TruncF(length);
    int kind = SWEEP_NOTHING;
    void* bestEntry = nullptr;
    void* bestPolygon = nullptr;

    if (uint8_t* base = world_Grid.PolygonFlags) {
        int32_t minX = math_TruncF(lo[0]), maxX = math_TruncF(hi[0]);
        int32_t minY = math_TruncF(lo[1]), maxY = math_TruncF(hi[1]);
        int32_t minZ = math_TruncF(lo[2]), maxZ = math_TruncF(hi[2]);
        int64_t row0 = ((int64_t)minZ + 0x7f00) >> 8, row1 = ((int64_t)maxZ + 0x7f00) >> 8;
        // Columns count against x, so the largest x gives the first column. The 64-bit arithmetic
        // keeps a far end point from overflowing before the range is cut to the grid.
        int64_t col0 = ((int64_t)WORLD_COLUMN_ORIGIN_EDGE - maxX) >> 8, col1 = ((int64_t)WORLD_COLUMN_ORIGIN_EDGE - minX) >> 8;
        // Only cells on the grid are visited.
        if (row0 < 0) row0 = 0;
        if (row1 >= world_Grid.rowCount) row1 = world_Grid.rowCount - 1;
        if (col0 < 0) col0 = 0;
        if (col1 > WORLD_COLUMNS - 1) col1 = WORLD_COLUMNS - 1;
        FloatVector verts[WORLD_MAX_VERTICES + 1];
        for (int64_t row = row0; row <= row1; ++row) {
            float cz = (float)(256 * row - WORLD_ROW_ORIGIN);
            for (int64_t col = col1; col >= col0; --col) {
                float cx = (float)(0x8000 - 256 * col);
                uint32_t cell = world_Word(col + WORLD_COLUMNS * row);
                // The top bit marks a cell that has blocks; the low 17 bits are the word offset of
                // the first one.
                if ((int32_t)cell >= 0) continue;
                int64_t off = cell & 0x1ffff;
                for (;;) {
                    if (!world_InArea(off)) break;
                    BlockHead head{world_Word(off)};
                    uint32_t n = head.extraWords();
                    if (!world_InArea(off, 1 + n)) break;
                    int32_t floorBase = head.baseLevel() * 256;
                    // Leaves the whole column, which relies on blocks being listed from the bottom
                    // up. With base level 2 and height 4 a block spans 512 to 640.
                    if (floorBase > maxY) break;
                    int32_t top = floorBase + head.height() * 32;
                    if (top >= minY) {
                        if (n > 0) {
                            // Entries vary in length: the top two bits of the first word count the
                            // extra words, so the step is 1 to 4. The loop begins at off + 2, past
                            // the block's first extra word.
                            for (int64_t e = off + 2; e <= off + n; e += 1 + (world_Word(e) >> 30)) {
                                const float corner[3] = {cx, (float)floorBase, cz};
                                int32_t count = 0;
                                uint8_t* piece = world_CellVertices(verts, base + 4 * e, corner, base, &count);
                                if (!piece) continue;
                                for (int64_t poly = world_OffsetOf(piece) + 2; world_InArea(poly, 2); poly += 2) {
                                    uint32_t H = world_Word(poly), I = world_Word(poly + 1);
                                    PlaneRecord plane{};
                                    if (!(I & 0xc0000000u) && world_PlaneRecord(base + 4 * poly, &plane)) {
                                        int32_t nn[3];
                                        plane.unitNormal(nn);
                                        FloatVector N{(float)nn[0] / 4096.0f, (float)nn[1] / 4096.0f, (float)nn[2] / 4096.0f};
                                        int a = I & 31, b = (I >> 5) & 31, c = (I >> 10) & 31, d = (I >> 15) & 31;
                                        bool tri = (I >> 20) & 1;
                                        // The indexes are 5 bits wide and can name a vertex the
                                        // piece does not have, so they are checked against count
                                        // before use.
                                        if (a < count && b < count && c < count && (tri || d < count)) {
                                            FloatVector outline[4] = {verts[a], verts[b], tri ? verts[c] : verts[d], verts[c]};
                                            int32_t dist = collide_RayPolygon(outline, tri ? 3 : 4, &N, origin, direction, (float)best);
                                            if (dist < best) {
                                                best = dist;
                                                kind = SWEEP_PIECE;
                                                bestEntry = base + 4 * e;
                                                bestPolygon = base + 4 * poly;
                                            }
                                        }
                                    }
                                    // The end mark sits on the last polygon itself, so it is
                                    // tested after that polygon has been handled.
                                    if (H & 0xc0000000u) break;
                                }
                            }
                        } else {
                            // A block without extra words is described by one four-cornered object
                            // polygon, and a hit on it leaves no entry to report.
                            uint8_t* op = world_ObjectPolygon(head.objectPolygon());
                            PlaneRecord plane{};
                            if (op && world_PlaneRecord(op, &plane) && !(world_Load(op) & 0x80000000u)) {
                                int32_t c[4][3], nn[3];
                                world_ObjectCorners(op, c);
                                plane.unitNormal(nn);
                                FloatVector N{(float)nn[0] / 4096.0f, (float)nn[1] / 4096.0f, (float)nn[2] / 4096.0f};
                                FloatVector outline[4];
                                for (int k = 0; k < 4; ++k)
                                    outline[k] = FloatVector{(float)c[k][0], (float)(int16_t)c[k][1], (float)c[k][2]};
                                int32_t dist = collide_RayPolygon(outline, 4, &N, origin, direction, (float)best);
                                if (dist < best) {
                                    best = dist;
                                    kind = SWEEP_OBJECT;
                                    bestEntry = nullptr;
                                    bestPolygon = op;
                                }
                            }
                        }
                    }
                    if (head.last()) break;
                    off += 1 + n;
                }
            }
        }
    }
    // Runs after the grid with the distance already shortened, so a collider wins only if it is in
    // front of the grid hit. Unlike the ground probe, bodyMask is not consulted.
    for (int s = 0; s < BODY_SLOTS; ++s) {
        const BodyRecord& b = body_Table[s];
        if (!colliderUsable(b)) continue;
        int32_t count, vertexCount, index = -1;
        const int16_t* faces = body_ColliderFaces(b.meshCollider, &count, &vertexCount);
        int32_t dist = collide_RayEdges(b.meshCollider->vertices, b.meshCollider->normals, faces, count, vertexCount,
                                        origin, direction, (float)best, &index);
        if (dist < best && index >= 0) {
            best = dist;
            kind = SWEEP_COLLIDER;
            bestEntry = b.meshCollider;
            // For a collider the polygon output is the address of the face's normal, which
            // sweepMoving depends on.
            bestPolygon = b.meshCollider->normals + index;
        }
    }
    if (outEntry) *outEntry = bestEntry;
    if (outPolygon) *outPolygon = bestPolygon;
    if (outDistance) *outDistance = best;
    if (outEnd)
        for (int i = 0; i < 3; ++i) outEnd[i] = origin[i] + direction[i] * (float)best;
    return kind;
}

// direction holds 1.0 as 4096, and its pad is ignored in favour of length. The end point is cut to
// 16 bits.
int32_t collide_SweepShort(const FixedVec3* origin, const FixedVec3* direction, int32_t length, void** outEntry,
                           void** outPolygon, int32_t* outDistance, FixedVec3* outEnd)
{
    const float o[3] = {(float)origin->x, (float)origin->y, (float)origin->z};
    const float d[3] = {(float)direction->x / 4096.0f, (float)direction->y / 4096.0f, (float)direction->z / 4096.0f};
    float end[3];
    int32_t kind = collide_SweepGrid(o, d, (float)length, outEntry, outPolygon, outDistance, end);
    if (outEnd) {
        outEnd->x = wrap_To16(math_TruncF(end[0]));
        outEnd->y = wrap_To16(math_TruncF(end[1]));
        outEnd->z = wrap_To16(math_TruncF(end[2]));
    }
    return kind;
}

namespace {
// The shared part of the two moving-point sweeps.
int32_t sweepMoving(const FixedVec3* direction, int32_t point[3], float length, int32_t power, FixedVec3* outNormal)
{
    const float o[3] = {(float)point[0], (float)point[1], (float)point[2]};
    const float d[3] = {(float)direction->x / 4096.0f, (float)direction->y / 4096.0f, (float)direction->z / 4096.0f};
    void* entry = nullptr;
    void* polygon = nullptr;
    float end[3];
    int32_t kind = collide_SweepGrid(o, d, length, &entry, &polygon, nullptr, end);
    for (int i = 0; i < 3; ++i) point[i] = math_TruncF(end[i]);
    if (kind == SWEEP_NOTHING) return -1;
    if (outNormal) {
        if (kind == SWEEP_PIECE) {
            PlaneRecord plane{};
            if (world_PlaneRecord((const uint8_t*)polygon, &plane)) {
                int32_t n[3];
                plane.unitNormal(n);
                outNormal->x = wrap_To16(n[0]);
                outNormal->y = wrap_To16(n[1]);
                outNormal->z = wrap_To16(n[2]);
            }
        } else if (kind == SWEEP_COLLIDER) {
            const FixedVec3* n = (const FixedVec3*)polygon;
            outNormal->x = n->x;
            outNormal->y = n->y;
            outNormal->z = n->z;
        }
    }
    if (kind != SWEEP_PIECE) return 0;
    return actor_FindCollisionRegion((uint8_t*)entry, point, power);
}
}  // namespace

// The vector's pad carries the speed, which FrameDelta scales to this frame's path.
int32_t collide_SweepDir(const FixedVec3* direction, int32_t point[3], int32_t power)
{
    return sweepMoving(direction, point, (float)math_MulFixed(direction->pad, FrameDelta), power, nullptr);
}

// Moves half the pad per call whatever the frame time: pad 300 covers 150 units.
int32_t collide_SweepShot(const FixedVec3* direction, int32_t point[3], int32_t power, FixedVec3* outNormal)
{
    return sweepMoving(direction, point, (float)direction->pad * 0.5f, power, outNormal);
}

// ---- view planes and the line reaction ---------------------------------------------------

int32_t collide_FrustumMask(const ViewPlane planes[5], const float point[3], int32_t margin, int32_t outDist[5])
{
    int32_t mask = 0;
    for (int i = 0; i < 5; ++i) {
        const float N[3] = {planes[i].nx, planes[i].ny, planes[i].nz};
        float dist = dot3(N, point) - planes[i].d;
        // Plane 0 sets bit 4 and plane 4 sets bit 0. At margin 50 a distance of 30 sets the bit.
        if (dist < (float)margin) mask |= 1 << (4 - i);
        if (outDist) outDist[i] = math_TruncF(dist);
    }
    return mask;
}

int32_t collide_FrustumMaskShort(const ViewPlane planes[5], const FixedVec3* point, int32_t margin, int32_t outDist[5])
{
    const float p[3] = {(float)point->x, (float)point->y, (float)point->z};
    return collide_FrustumMask(planes, p, margin, outDist);
}

// Hits an actor close to the segment from start to end and returns 1, or returns 0 and changes
// nothing. No walls are tested.
int32_t collide_LineOfSight(ActorRecord* actor, const FixedVec3* start, const FixedVec3* end, void* source,
                            int32_t rangeFactor)
{
    if (!actor_InPlay(actor)) return 0;
    BodyRecord* body = body_OfActor(actor);
    if (!body) return 0;
    FixedVec3 p{wrap_To16(math_TruncF(body->position.x)), wrap_To16(math_TruncF(body->position.y)),
                wrap_To16(math_TruncF(body->position.z)), 0};
    FixedVec3 b = *end;
    b.pad = 0;  // an end point, not a direction
    int32_t dsq = math_SegmentDistSqShort(start, &b, &p, nullptr);
    if (dsq < 0) return 0;
    int32_t r = body->radius;
    // Compares squares to avoid a root, so rangeFactor scales the area: radius 100 and factor 2
    // reach about 141 units.
    if (dsq >= wrap_Mul32(wrap_Mul32(r, r), rangeFactor)) return 0;
    // While the reaction plays, further contact has no effect, so a lasting line does not take
    // health every frame.
    if (actor->currentMove == MOVE_LINE_REACTION || actor->currentMove == MOVE_LINE_REACTION_MIRRORED) return 0;
    game_AddHealth(actor->statRow, -20);
    int move = MOVE_LINE_REACTION;
    if (actor->flags & ACTOR_MIRRORED) {
        body->airVelocity.x = -body->airVelocity.x;
        body->airVelocity.z = -body->airVelocity.z;
        move = MOVE_LINE_REACTION_MIRRORED;
    }
    // A table too short for the move skips only the animation; the health loss and the reaction
    // fields still apply.
    if (actor->moveTable && move < actor->moveCount) anim_Play(actor, actor->moveTable + move);
    actor->reactionSource = source;
    actor->reacting = 1;
    return 1;
}

int32_t collide_SwitchAtHit(const int32_t point[3], uint8_t* entry, int32_t power)
{
    return actor_FindCollisionRegion(entry, point, power);
}
