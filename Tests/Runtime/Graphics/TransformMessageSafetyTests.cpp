// Change messages are delivered one by one, and a handler may destroy or move any transform of the
// subtree, including the one that sent them: nothing after a delivery may trust an earlier pointer.
#include <map>
#include <string>
#include <vector>

#include "Tests/Runtime/Graphics/TransformTestSupport.h"

namespace
{
class TransformMessageSafety : public TransformFixture
{
protected:
    // A parent with four listening children, the parent listening too.
    Transform* MakeFamily(std::vector<Transform*>& children)
    {
        Transform* parent = Make("parent");
        Listen(parent);
        for (int i = 0; i < 4; ++i)
        {
            children.push_back(Make(("c" + std::to_string(i)).c_str(), parent));
            Listen(children.back());
        }
        m_Names[parent] = "parent";
        for (Transform* child : children)
            m_Names[child] = child->GetName();
        TransformMessageLog::s_Entries.clear();
        return parent;
    }
    // By names taken before the send: recipients may be gone by the time the log is read.
    std::vector<std::string> Targets() const
    {
        std::vector<std::string> names;
        for (const TransformMessageLog::Entry& e : TransformMessageLog::s_Entries)
        {
            auto found = m_Names.find(e.target);
            names.push_back(e.message + ":" + (found != m_Names.end() ? found->second : "?"));
        }
        return names;
    }
    std::map<Transform*, std::string> m_Names;
};

// SendTransformChanged kept Transform pointers: a handler that destroyed a later recipient made it
// send to freed memory (seen by AddressSanitizer).
TEST_F(TransformMessageSafety, HandlerDestroyingALaterRecipientStopsItsMessage)
{
    struct Case
    {
        const char* what;
        void (*change)(Transform& parent);
    };
    const Case cases[] = {
        {"setter", [](Transform& parent) { parent.SetLocalPosition(Vector3f(1, 2, 3)); }},
        {"deferred",
         [](Transform& parent)
         {
             parent.SetLocalPositionWithoutNotification(Vector3f(4, 5, 6));
             parent.SendTransformChangedToModifiedTransforms();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Transform*> children;
        Transform* parent = MakeFamily(children);
        const int32_t victim = children[2]->GetInstanceID();
        Transform* first = children[0];
        TransformMessageLog::s_Hook = [&](const TransformMessageLog::Entry& e)
        {
            if (e.target == first && e.message == kChangedMessage)
            {
                if (Object* object = Object::IDToPointer(victim))
                    DestroySubtree(static_cast<Transform*>(object));
            }
        };
        c.change(*parent);
        TransformMessageLog::s_Hook = nullptr;
        EXPECT_EQ(Object::IDToPointer(victim), nullptr);
        const std::vector<std::string> expected = {"Changed:parent", "Changed:c0", "Children:parent",
                                                   "Changed:c1", "Changed:c3"};
        EXPECT_EQ(Targets(), expected);
        EXPECT_TRUE(CheckTransformInvariants(*parent));
        DestroySubtree(parent);
    }
}

// The sender itself destroyed by a handler: its store is not queued through the freed object.
TEST_F(TransformMessageSafety, HandlerDestroyingTheSenderEndsTheSend)
{
    std::vector<Transform*> children;
    Transform* parent = MakeFamily(children);
    const int32_t parentID = parent->GetInstanceID();
    TransformMessageLog::s_Hook = [&](const TransformMessageLog::Entry& e)
    {
        if (e.target == children[1] && e.message == kChangedMessage)
        {
            if (Object* object = Object::IDToPointer(parentID))
                DestroySubtree(static_cast<Transform*>(object));
        }
    };
    parent->SetLocalPosition(Vector3f(1, 0, 0));
    TransformMessageLog::s_Hook = nullptr;
    EXPECT_EQ(Object::IDToPointer(parentID), nullptr);
    const std::vector<std::string> expected = {"Changed:parent", "Changed:c0", "Changed:c1"};
    EXPECT_EQ(Targets(), expected);
}

// A handler that moves a later changed subtree into another store: its deferred change still goes
// out, once, from where it now is.
TEST_F(TransformMessageSafety, DeferredChangesFollowATransformMovedByAHandler)
{
    std::vector<Transform*> children;
    Transform* parent = MakeFamily(children);
    Transform* elsewhere = Make("elsewhere");
    children[0]->SetLocalPositionWithoutNotification(Vector3f(1, 0, 0));
    children[3]->SetLocalScaleWithoutNotification(Vector3f(2, 2, 2));
    TransformMessageLog::s_Hook = [&](const TransformMessageLog::Entry& e)
    {
        if (e.target == children[0] && e.message == kChangedMessage)
            children[3]->SetParent(elsewhere, kLocalPositionStays);
    };
    parent->SendTransformChangedToModifiedTransforms();
    TransformMessageLog::s_Hook = nullptr;
    size_t c3Changes = 0;
    for (const TransformMessageLog::Entry& e : TransformMessageLog::s_Entries)
    {
        if (e.target == children[3] && e.message == kChangedMessage && (e.data & kChangedScale) != 0)
            ++c3Changes;
    }
    EXPECT_EQ(c3Changes, 1u);
    EXPECT_EQ(children[3]->GetParent(), elsewhere);
    EXPECT_TRUE(CheckTransformInvariants(*parent));
    EXPECT_TRUE(CheckTransformInvariants(*elsewhere));
}
} // namespace
