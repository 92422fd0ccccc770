// Seeded random operation sequences against a double-precision reference tree: after every step the
// store invariants hold, world values agree to 1e-4, the children are in the same order, and each
// registered system gathers exactly the transforms the reference says changed for it.
#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "Runtime/Graphics/TransformChangeDispatch.h"
#include "Runtime/Graphics/TransformMathConversion.h"
#include "Tests/Runtime/Graphics/TransformTestSupport.h"

namespace
{
struct Vec
{
    double x = 0, y = 0, z = 0;
};
struct Quat
{
    double x = 0, y = 0, z = 0, w = 1;
};
// Indexed as row, then column, and applied to column vectors. The identity default matters: Scale
// writes the diagonal only, and SetParentOp relies on it for a missing parent.
struct Mat3
{
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

// The product a * b applies b first and then a, so a world rotation is Mul(parent, local).
Quat Mul(const Quat& a, const Quat& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// Equals the inverse for unit quaternions only, which is what the reference tree holds up to
// rounding.
Quat Conj(const Quat& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}
// Expects a unit quaternion; any other length would mix a scale into the matrix.
Mat3 Rot(const Quat& q)
{
    Mat3 r;
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    r.m[0][0] = 1 - 2 * (y * y + z * z), r.m[0][1] = 2 * (x * y - w * z), r.m[0][2] = 2 * (x * z + w * y);
    r.m[1][0] = 2 * (x * y + w * z), r.m[1][1] = 1 - 2 * (x * x + z * z), r.m[1][2] = 2 * (y * z - w * x);
    r.m[2][0] = 2 * (x * z - w * y), r.m[2][1] = 2 * (y * z + w * x), r.m[2][2] = 1 - 2 * (x * x + y * y);
    return r;
}
Mat3 Mul(const Mat3& a, const Mat3& b)
{
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}
Vec Mul(const Mat3& a, const Vec& v)
{
    return {a.m[0][0] * v.x + a.m[0][1] * v.y + a.m[0][2] * v.z,
            a.m[1][0] * v.x + a.m[1][1] * v.y + a.m[1][2] * v.z,
            a.m[2][0] * v.x + a.m[2][1] * v.y + a.m[2][2] * v.z};
}
Mat3 Transpose(const Mat3& a)
{
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[j][i];
    return r;
}
Mat3 Scale(const Vec& s)
{
    Mat3 r;
    r.m[0][0] = s.x, r.m[1][1] = s.y, r.m[2][2] = s.z;
    return r;
}
// Cofactors divided by the determinant, which must not be zero.
Mat3 Inverse(const Mat3& a)
{
    const auto& m = a.m;
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            // Taking the indices cyclically builds the cofactor sign in, and swapping i and j
            // transposes. For i = 0, j = 1 this gives m[2][1] * m[0][2] - m[2][2] * m[0][1], the
            // negated minor, with no separate sign factor.
            const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
            r.m[i][j] = (m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1]) / det;
        }
    return r;
}

// Systems of the test, with their interests.
const uint32_t kSystemInterests[] = {
    TransformChangeDispatch::kInterestTranslation,
    TransformChangeDispatch::kInterestRotation | TransformChangeDispatch::kInterestScale,
    TransformChangeDispatch::kInterestChildren,
    TransformChangeDispatch::kInterestHierarchyMove,
    TransformChangeDispatch::kInterestBounds,
};
const int kSystemCount = int(sizeof(kSystemInterests) / sizeof(kSystemInterests[0]));

// One transform of the reference tree. Nodes refer to each other by index into m_Nodes, and a
// destroyed node stays there with alive false, so indices hold for a whole run. The order of
// children is the expected sibling order, and changed holds the marks the next Gather must find,
// per system.
struct Node
{
    Transform* transform = nullptr;
    Vec t;
    Quat q;
    Vec s{1, 1, 1};
    int parent = -1;
    std::vector<int> children;
    bool alive = true;
    bool interested[kSystemCount] = {};
    bool changed[kSystemCount] = {};
};

class TransformRandomOperations : public TransformFixture
{
protected:
    std::vector<Node> m_Nodes;
    std::map<int, uint32_t> m_Capacity; // per root node: the reference's idea of the store size
    TransformChangeSystemHandle m_Systems[kSystemCount];
    std::mt19937 m_Random;

    double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(m_Random); }
    // Gives 0 to n - 1, so n must be at least 1.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_Random); }

    int RootOf(int n) const
    {
        while (m_Nodes[n].parent != -1)
            n = m_Nodes[n].parent;
        return n;
    }
    // Parent before children, with n itself first.
    void Subtree(int n, std::vector<int>& out) const
    {
        out.push_back(n);
        for (int c : m_Nodes[n].children)
            Subtree(c, out);
    }
    int Count(int n) const
    {
        std::vector<int> all;
        Subtree(n, all);
        return int(all.size());
    }

    // A mark is recorded only if the node is interested in the system at that moment; switching
    // interest on later does not bring back an earlier change. The flags are plain booleans, so
    // marking twice still expects one report.
    void Mark(int n, uint32_t interest, bool subtree)
    {
        std::vector<int> nodes;
        if (subtree)
            Subtree(n, nodes);
        else
            nodes.push_back(n);
        for (int k : nodes)
            for (int s = 0; s < kSystemCount; ++s)
                if ((kSystemInterests[s] & interest) && m_Nodes[k].interested[s])
                    m_Nodes[k].changed[s] = true;
    }
    // A change to a child list is reported for the parent that owns the list and for every
    // ancestor up to the root.
    void MarkUpwards(int n, uint32_t interest)
    {
        for (; n != -1; n = m_Nodes[n].parent)
            Mark(n, interest, false);
    }
    // Translation is marked for every kind of change, because turning or scaling a node moves what
    // lies below it, and scale brings the rotation interest with it. These marks cover the
    // subtree, while bounds is marked for n alone. Setting a position on a node with two children
    // thus expects three entries for the translation system and one for the bounds system, if all
    // are interested.
    void MarkValues(int n, bool rotation, bool scale)
    {
        uint32_t interest = TransformChangeDispatch::kInterestTranslation;
        if (rotation || scale)
            interest |= TransformChangeDispatch::kInterestRotation;
        if (scale)
            interest |= TransformChangeDispatch::kInterestScale;
        Mark(n, interest, true);
        Mark(n, TransformChangeDispatch::kInterestBounds, false);
    }
    void MarkWholeTreeMoved(int root) { Mark(root, TransformChangeDispatch::kInterestHierarchyMove, true); }

    // World transform as (rotation-scale matrix, translation) and world rotation.
    void World(int n, Mat3& rs, Vec& t, Quat& q) const
    {
        const Node& node = m_Nodes[n];
        // Keeping rotation and scale as a full matrix preserves the shear that a non-uniform scale
        // above a rotated child produces. The rotation is carried separately as a plain product of
        // quaternions, untouched by scale.
        Mat3 localRS = Mul(Rot(node.q), Scale(node.s));
        if (node.parent == -1)
        {
            rs = localRS, t = node.t, q = node.q;
            return;
        }
        Mat3 prs;
        Vec pt;
        Quat pq;
        World(node.parent, prs, pt, pq);
        rs = Mul(prs, localRS);
        const Vec moved = Mul(prs, node.t);
        t = {pt.x + moved.x, pt.y + moved.y, pt.z + moved.z};
        q = Mul(pq, node.q);
    }

    static Vector3f F(const Vec& v) { return Vector3f(float(v.x), float(v.y), float(v.z)); }
    static Quaternionf F(const Quat& q)
    {
        return Quaternionf(float(q.x), float(q.y), float(q.z), float(q.w));
    }

    // Elements in braces are evaluated left to right, so the draws have a fixed order and a seed
    // repeats its sequence.
    Vec RandomVec(double a, double b) { return {Uniform(a, b), Uniform(a, b), Uniform(a, b)}; }
    Quat RandomQuat()
    {
        Quat q{Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)};
        const double l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        return {q.x / l, q.y / l, q.z / l, q.w / l};
    }
    // What the engine stores: the float quaternion normalised in float.
    static Quat Stored(const Quat& q)
    {
        // Uses the engine's own normalisation, so the reference starts from the same floats as the
        // transform and only later arithmetic can make them differ.
        const math::float4 f = math::QuatNormalizeForSetter(math::ToFloat4(F(q)));
        return {f[0], f[1], f[2], f[3]};
    }
    static Vec Stored(const Vec& v) { return {float(v.x), float(v.y), float(v.z)}; }

    // Adds a new root with a store of capacity 1. About two in three interests are switched on,
    // and none of that counts as a change. Growing m_Nodes can move its elements, so no Node
    // reference may be held across this call.
    void Create()
    {
        Node node;
        node.transform = Make();
        for (int s = 0; s < kSystemCount; ++s)
        {
            node.interested[s] = Pick(3) != 0;
            node.transform->SetIsDispatchInterested(m_Systems[s], node.interested[s]);
        }
        m_Nodes.push_back(node);
        m_Capacity[int(m_Nodes.size()) - 1] = 1;
    }

    int RandomAlive()
    {
        std::vector<int> alive;
        for (size_t i = 0; i < m_Nodes.size(); ++i)
            if (m_Nodes[i].alive)
                alive.push_back(int(i));
        return alive.empty() ? -1 : alive[size_t(Pick(int(alive.size())))];
    }

    // Must run while the reference still has the old links, since count may not yet include the
    // nodes being added. A full store of 3 that receives 2 grows to 2 * (3 + 2) = 10, and the 3
    // nodes already in it are marked as moved; SetParentOp marks the newcomers itself.
    void GrowFor(int newRoot, int adding)
    {
        const uint32_t count = uint32_t(Count(newRoot));
        if (m_Capacity[newRoot] < count + uint32_t(adding))
        {
            m_Capacity[newRoot] = 2 * (count + uint32_t(adding));
            MarkWholeTreeMoved(newRoot);
        }
    }

    void SetParentOp(int n, int p, bool worldStays)
    {
        Node& node = m_Nodes[n];
        Transform* newParent = p == -1 ? nullptr : m_Nodes[p].transform;
        // Starting at p itself also catches a node given to itself as parent. The engine has to
        // refuse exactly these cases.
        bool cycle = false;
        for (int a = p; a != -1; a = m_Nodes[a].parent)
            cycle |= a == n;
        const bool ok =
            node.transform->SetParent(newParent, worldStays ? kWorldPositionStays : kLocalPositionStays);
        ASSERT_EQ(ok, !cycle);
        // Setting the parent it already has succeeds, but moves nothing and marks nothing.
        if (cycle || p == node.parent)
            return;

        // Taken from the reference before any link changes, because World follows the parent
        // indices.
        Mat3 worldRS;
        Vec worldT;
        Quat worldQ;
        World(n, worldRS, worldT, worldQ);
        const int oldParent = node.parent;
        const int oldRoot = RootOf(n);
        const int newRoot = p == -1 ? n : RootOf(p);
        const int size = Count(n);
        // A move within one tree needs no new room, so only nodes arriving from another store can
        // make this one grow.
        if (p != -1 && (oldParent == -1 || oldRoot != newRoot))
            GrowFor(newRoot, size);
        if (oldParent != -1)
        {
            auto& siblings = m_Nodes[oldParent].children;
            siblings.erase(std::find(siblings.begin(), siblings.end(), n));
        }
        node.parent = p;
        if (p != -1)
            m_Nodes[p].children.push_back(n);
        // m_Capacity has entries for roots only, and this node has just stopped being one.
        if (oldParent == -1)
            m_Capacity.erase(n);
        // A detached subtree gets a store of exactly its own size. The store it left keeps its
        // capacity.
        if (p == -1)
            m_Capacity[n] = uint32_t(size);
        if (oldRoot != newRoot)
            Mark(n, TransformChangeDispatch::kInterestHierarchyMove, true);
        // Both chains are marked after relinking, from the old parent and from the new one.
        // Ancestors they share are marked twice, which changes nothing.
        if (oldParent != -1)
            MarkUpwards(oldParent, TransformChangeDispatch::kInterestChildren);
        if (p != -1)
            MarkUpwards(p, TransformChangeDispatch::kInterestChildren);
        // Expected even when the local values stay, since a new parent changes the world values of
        // the whole subtree.
        MarkValues(n, true, true);

        if (worldStays)
        {
            // The lossy world-matrix restore, in double.
            Mat3 parentRS;
            Vec parentT;
            Quat parentQ;
            if (p != -1)
                World(p, parentRS, parentT, parentQ);
            const Vec rel{worldT.x - parentT.x, worldT.y - parentT.y, worldT.z - parentT.z};
            node.t = p == -1 ? worldT : Mul(Inverse(parentRS), rel);
            node.q = p == -1 ? worldQ : Mul(Conj(parentQ), worldQ);
            Mat3 m = worldRS;
            if (p != -1)
                m = Mul(Inverse(parentRS), m);
            // With the local rotation taken out, the diagonal is the local scale and the
            // off-diagonal shear is dropped. Without rotations, a world scale of 3 under a parent
            // scaled by 2 gives 1.5.
            m = Mul(Transpose(Rot(node.q)), m);
            node.s = {m.m[0][0], m.m[1][1], m.m[2][2]};
            AdoptLocals(n);
        }
    }

    // After a conversion into the parent's space the reference's double locals are checked against
    // the stored floats and then replaced by them, so float rounding does not build up over hundreds
    // of steps while each step is still checked on its own.
    void AdoptLocals(int n)
    {
        Node& node = m_Nodes[n];
        const Vector3f t = node.transform->GetLocalPosition();
        const Quaternionf q = node.transform->GetLocalRotation();
        const Vector3f s = node.transform->GetLocalScale();
        const double ref[10] = {node.t.x, node.t.y, node.t.z, node.q.x, node.q.y,
                                node.q.z, node.q.w, node.s.x, node.s.y, node.s.z};
        // q and -q are the same rotation, so the stored quaternion is flipped to the side of the
        // reference before comparing components.
        const double sign =
            (q[0] * node.q.x + q[1] * node.q.y + q[2] * node.q.z + q[3] * node.q.w) < 0 ? -1 : 1;
        const double got[10] = {t[0],        t[1],        t[2], sign * q[0], sign * q[1],
                                sign * q[2], sign * q[3], s[0], s[1],        s[2]};
        // The tolerance is absolute up to a magnitude of 1 and relative above it: 1e-4 for a value
        // of 0.2, 5e-3 for a value of 50.
        for (int c = 0; c < 10; ++c)
            ASSERT_NEAR(got[c], ref[c], 1e-4 * std::max(1.0, std::fabs(ref[c]))) << "local component " << c;
        node.t = {t[0], t[1], t[2]};
        node.q = {q[0], q[1], q[2], q[3]};
        node.s = {s[0], s[1], s[2]};
    }

    void SiblingOp(int n)
    {
        Node& node = m_Nodes[n];
        if (node.parent == -1)
            return;
        auto& siblings = m_Nodes[node.parent].children;
        const int count = int(siblings.size());
        // Runs from -2 to count + 1, so indices outside the list on both sides are tried.
        const int index = Pick(count + 4) - 2;
        // The unsigned cast turns a negative index into a huge one, which fails the range test and
        // never reaches the vector.
        const bool already = uint32_t(index) < uint32_t(count) && siblings[size_t(index)] == n;
        node.transform->SetSiblingIndexInternal(index, true);
        if (already)
            return;
        // Out-of-range indices mean the last place: with 3 children, -1 becomes 4294967295 and is
        // cut to 2. A last child sent there is not caught by the test above, so a children change
        // is expected although the order stays the same.
        const size_t target = std::min<size_t>(uint32_t(index), size_t(count - 1));
        siblings.erase(std::find(siblings.begin(), siblings.end(), n));
        siblings.insert(siblings.begin() + ptrdiff_t(target), n);
        MarkUpwards(node.parent, TransformChangeDispatch::kInterestChildren);
    }

    void DestroyOp(int n)
    {
        // The whole subtree dies with n, so its nodes are collected for the alive flags below.
        // Their transform pointers dangle from then on and may be used only behind a check of
        // alive.
        std::vector<int> nodes;
        Subtree(n, nodes);
        const int parent = m_Nodes[n].parent;
        DestroySubtree(m_Nodes[n].transform);
        if (parent != -1)
        {
            auto& siblings = m_Nodes[parent].children;
            siblings.erase(std::find(siblings.begin(), siblings.end(), n));
            MarkUpwards(parent, TransformChangeDispatch::kInterestChildren);
        }
        else
            m_Capacity.erase(n);
        for (int k : nodes)
            m_Nodes[k].alive = false;
    }

    void CapacityOp(int n)
    {
        const int root = RootOf(n);
        const uint32_t count = uint32_t(Count(root));
        // Draws 0 to 3 * count + 1, so requests below the number of nodes occur too. They are
        // raised to count: with 4 nodes, a request for 2 leaves a capacity of 4.
        uint32_t wanted = uint32_t(Pick(int(count) * 3 + 2));
        m_Nodes[n].transform->SetHierarchyCapacity(wanted);
        wanted = std::max(wanted, count);
        // A request that ends at the current capacity moves no store, so no hierarchy move is
        // expected.
        if (wanted != m_Capacity[root])
        {
            m_Capacity[root] = wanted;
            MarkWholeTreeMoved(root);
        }
        ASSERT_EQ(m_Nodes[n].transform->GetHierarchyCapacity(), wanted);
    }

    void SetterOp(int n)
    {
        Node& node = m_Nodes[n];
        switch (Pick(5))
        {
        case 0:
            node.t = Stored(RandomVec(-5, 5));
            node.transform->SetLocalPosition(F(node.t));
            MarkValues(n, false, false);
            break;
        case 1:
            node.q = Stored(RandomQuat());
            node.transform->SetLocalRotation(F(node.q));
            MarkValues(n, true, false);
            break;
        case 2:
            // The range stays away from zero, so that the parent matrices can be inverted.
            node.s = Stored(RandomVec(0.6, 1.5));
            node.transform->SetLocalScale(F(node.s));
            MarkValues(n, true, true);
            break;
        case 3:
        {
            // A world position: the reference converts it into the parent's space in double.
            const Vec p = Stored(RandomVec(-5, 5));
            node.transform->SetPosition(F(p));
            if (node.parent == -1)
                node.t = p;
            else
            {
                Mat3 prs;
                Vec pt;
                Quat pq;
                World(node.parent, prs, pt, pq);
                node.t = Mul(Inverse(prs), Vec{p.x - pt.x, p.y - pt.y, p.z - pt.z});
            }
            // The engine did its own conversion in float, so the two results are compared here and
            // the stored one is kept.
            AdoptLocals(n);
            MarkValues(n, false, false);
            break;
        }
        default:
        {
            const int s = Pick(kSystemCount);
            node.interested[s] = !node.interested[s];
            // Switching off drops what was pending, as in the engine. Switching on starts with
            // nothing pending.
            if (!node.interested[s])
                node.changed[s] = false;
            node.transform->SetIsDispatchInterested(m_Systems[s], node.interested[s]);
            break;
        }
        }
    }

    void Gather()
    {
        for (int s = 0; s < kSystemCount; ++s)
        {
            TransformAccessList changed;
            gTransformChangeDispatch->GetAndClearChangedTransforms(m_Systems[s], changed);
            // Multisets rather than sets, so a transform reported twice fails the comparison.
            std::multiset<Transform*> got, expected;
            for (const TransformAccessReadOnly& a : changed)
                got.insert(a.hierarchy->transformPointers[a.index]);
            for (Node& node : m_Nodes)
            {
                if (node.alive && node.changed[s])
                    expected.insert(node.transform);
                // Cleared for dead nodes as well; their marks are never expected.
                node.changed[s] = false;
            }
            ASSERT_TRUE(got == expected)
                << "system " << s << ": gathered " << got.size() << ", expected " << expected.size();
        }
    }

    void Compare()
    {
        for (size_t i = 0; i < m_Nodes.size(); ++i)
        {
            const Node& node = m_Nodes[i];
            if (!node.alive)
                continue;
            Mat3 rs;
            Vec t;
            Quat q;
            World(int(i), rs, t, q);
            const Vector3f p = node.transform->GetPosition();
            const double ref[3] = {t.x, t.y, t.z};
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(p[c], ref[c], 1e-4 * std::max(1.0, std::fabs(ref[c]))) << "node " << i;
            const Quaternionf r = node.transform->GetRotation();
            // The absolute value accepts q and -q alike. A deviation of 1e-4 from 1 allows an
            // angle of about 0.028 radians, or 1.6 degrees.
            const double dot = r[0] * q.x + r[1] * q.y + r[2] * q.z + r[3] * q.w;
            ASSERT_NEAR(std::fabs(dot), 1.0, 1e-4) << "node " << i;
            const Vector3f s = node.transform->GetLocalScale();
            ASSERT_NEAR(s[0], node.s.x, 1e-4 * std::max(1.0, std::fabs(node.s.x))) << "node " << i;
            ASSERT_EQ(node.transform->GetChildrenCount(), int(node.children.size()));
            for (size_t c = 0; c < node.children.size(); ++c)
                ASSERT_EQ(&node.transform->GetChild(int(c)), m_Nodes[size_t(node.children[c])].transform);
            if (node.parent == -1)
            {
                // Checked from the roots only, once for each tree.
                ASSERT_TRUE(CheckTransformInvariants(*node.transform)) << "root " << i;
            }
        }
    }

    void Run(unsigned seed, int steps)
    {
        m_Random.seed(seed);
        // Comes before the first Create, which uses these handles to set interests.
        for (int s = 0; s < kSystemCount; ++s)
            m_Systems[s] = gTransformChangeDispatch->RegisterSystem(kSystemInterests[s]);
        for (int i = 0; i < 6; ++i)
            Create();
        for (int step = 0; step < steps; ++step)
        {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step);
            const int n = RandomAlive();
            // With nothing alive the step is forced to create. Otherwise, out of 20: 2 create, 6
            // reparent, 2 reorder, 1 resizes, 1 destroys one time in three, 5 set values and 3
            // gather. When 11 does not destroy, it falls through to a setter. Gathers are rare
            // enough for changes of several steps to pile up in between.
            const int op = n == -1 ? 0 : Pick(20);
            if (op < 2)
                Create();
            else if (op < 8)
            {
                // One in five detaches. The other picks may be n itself or one of its descendants,
                // which exercises the refusal of cycles.
                const int p = Pick(5) == 0 ? -1 : RandomAlive();
                SetParentOp(n, p, Pick(2) == 0);
            }
            else if (op < 10)
                SiblingOp(n);
            else if (op < 11)
                CapacityOp(n);
            else if (op < 12 && Pick(3) == 0)
                DestroyOp(n);
            else if (op < 17)
                SetterOp(n);
            else
                Gather();
            // A fatal assertion returns only from the function it stands in, so each caller has to
            // look for the failure itself. Going on would compare against a reference that is
            // already out of step.
            if (HasFatalFailure())
                return;
            Compare();
            if (HasFatalFailure())
                return;
        }
        // Checks the marks left by the steps since the last gather.
        Gather();
    }
};
} // namespace

// Plays 12 seeds of 400 steps each. A run registers five systems, so they have to be released
// between seeds: 12 runs would otherwise ask for 60 of the 32 bits.
TEST_F(TransformRandomOperations, AgreesWithReferenceTree)
{
    for (unsigned seed = 1; seed <= 12; ++seed)
    {
        Run(seed, 400);
        if (HasFatalFailure())
            return;
        // Each seed starts from an empty scene.
        for (int s = 0; s < kSystemCount; ++s)
            gTransformChangeDispatch->UnregisterSystem(m_Systems[s]);
        // Only roots are destroyed here, as each takes its descendants with it.
        for (size_t i = 0; i < m_Nodes.size(); ++i)
            if (m_Nodes[i].alive && m_Nodes[i].parent == -1)
                DestroySubtree(m_Nodes[i].transform);
        // The next run counts its nodes from 0 again, so both containers, which share these
        // indices, have to be emptied together.
        m_Nodes.clear();
        m_Capacity.clear();
    }
}
