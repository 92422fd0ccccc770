#pragma once
// A doubly linked list whose nodes live inside their owners: linking and unlinking never allocate,
// and a node knows whether it is in a list, so an owner unlinks itself on destruction.
#include <cstddef>

template <class T>
class ListNode
{
public:
    explicit ListNode(T* owner = nullptr) : m_Owner(owner) {}
    ~ListNode() { RemoveFromList(); }
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    T* GetData() const { return m_Owner; }
    void SetData(T* owner) { m_Owner = owner; }
    bool IsInList() const { return m_Next != nullptr; }

    void RemoveFromList()
    {
        if (!IsInList())
            return;
        m_Previous->m_Next = m_Next;
        m_Next->m_Previous = m_Previous;
        m_Next = m_Previous = nullptr;
    }

    // Links this node before `next` (unlinked first when it is in a list).
    void InsertBefore(ListNode& next)
    {
        RemoveFromList();
        m_Next = &next;
        m_Previous = next.m_Previous;
        m_Previous->m_Next = this;
        next.m_Previous = this;
    }

    ListNode* GetNext() const { return m_Next; }
    ListNode* GetPrevious() const { return m_Previous; }

private:
    template <class U>
    friend class List;

    T* m_Owner;
    ListNode* m_Next = nullptr;
    ListNode* m_Previous = nullptr;
};

// The list owns only its sentinel; emptied on destruction (the nodes stay with their owners).
template <class T>
class List
{
public:
    using Node = ListNode<T>;

    List()
    {
        m_Root.m_Next = &m_Root;
        m_Root.m_Previous = &m_Root;
    }
    ~List() { Clear(); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    bool IsEmpty() const { return m_Root.m_Next == &m_Root; }
    Node* Front() const { return IsEmpty() ? nullptr : m_Root.m_Next; }
    void PushBack(Node& node) { node.InsertBefore(m_Root); }
    void PushFront(Node& node) { node.InsertBefore(*m_Root.m_Next); }
    const Node* End() const { return &m_Root; }
    Node* Begin() const { return m_Root.m_Next; }

    size_t Count() const
    {
        size_t count = 0;
        for (const Node* node = m_Root.m_Next; node != &m_Root; node = node->m_Next)
            ++count;
        return count;
    }

    // Moves every node of `other` to the end of this list, keeping their order, in constant time
    // (the nodes themselves are not visited).
    void Append(List& other)
    {
        if (other.IsEmpty() || &other == this)
            return;
        Node* first = other.m_Root.m_Next;
        Node* last = other.m_Root.m_Previous;
        Node* tail = m_Root.m_Previous;
        tail->m_Next = first;
        first->m_Previous = tail;
        last->m_Next = &m_Root;
        m_Root.m_Previous = last;
        other.m_Root.m_Next = &other.m_Root;
        other.m_Root.m_Previous = &other.m_Root;
    }

    void Clear()
    {
        while (Node* node = Front())
            node->RemoveFromList();
    }

private:
    Node m_Root;
};

// Walks a list while its elements may be removed or added: the list is first moved aside whole;
// each step hands its front element back to the list's end and yields it. Removed elements are not
// visited; added ones join the list behind the walk and are not visited either.
template <class T>
class SafeIterator
{
public:
    explicit SafeIterator(List<T>& list) : m_Source(list) { m_Pending.Append(list); }
    ~SafeIterator() { m_Source.Append(m_Pending); }
    SafeIterator(const SafeIterator&) = delete;
    SafeIterator& operator=(const SafeIterator&) = delete;

    // The next element, or null when the walk is over.
    T* Next()
    {
        ListNode<T>* node = m_Pending.Front();
        if (node == nullptr)
            return nullptr;
        m_Source.PushBack(*node);
        return node->GetData();
    }

private:
    List<T>& m_Source;
    List<T> m_Pending;
};
