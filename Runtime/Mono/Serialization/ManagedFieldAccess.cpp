/*
 * Moves data between native code and live Mono objects for the serialization commands. Strings
 * take a stack-buffer path when short and plain ASCII, and a full conversion otherwise.
 * Collections are read into a view of array and count, and written back either as the array itself
 * or into a list's items and size fields. References go in through the collector's write barrier.
 * Object identifiers are resolved to wrappers, with a type check and an optional null wrapper for
 * missing objects.
 */
#include "Runtime/Mono/Serialization/ManagedFieldAccess.h"

#include <cstring>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectQueries.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectAccess.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
// Strings up to this many characters are converted without the runtime's converters when they are
// plain ASCII, the common case for names and keys.
constexpr size_t kFastStringLength = 256;
constexpr mono_unichar2 kReplacementCharacter = 0xFFFD;

// The code point of the sequence at `text[at]`, or -1 when it is not well-formed UTF-8 (overlong
// forms, surrogates and values above U+10FFFF included); `length` receives the bytes it takes.
int32_t DecodeUtf8(const unsigned char* text, size_t size, size_t at, size_t& length)
{
    const unsigned char lead = text[at];
    length = 1;
    if (lead < 0x80)
        return lead;
    int32_t code = 0;
    int32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0)
    {
        // Each branch keeps the payload bits of the lead byte and notes the smallest code that
        // needs this length. E2 82 AC gives 2, then 0x82, then 0x20AC, which is above 0x800 and so
        // valid.
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    }
    else if ((lead & 0xF0) == 0xE0)
    {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    }
    else if ((lead & 0xF8) == 0xF0)
    {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    }
    else
    {
        return -1;
    }
    // A sequence cut off by the end of the text. Length goes back to 1, here and in the failures
    // below, so the caller skips only the lead byte and tries again at the next one.
    if (length > size - at)
    {
        length = 1;
        return -1;
    }
    for (size_t i = 1; i < length; ++i)
    {
        if ((text[at + i] & 0xC0) != 0x80)
        {
            length = 1;
            return -1;
        }
        code = (code << 6) | (text[at + i] & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, below 0x80. The caller then sees 80
    // alone, also malformed, and the pair becomes two replacement characters.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    {
        length = 1;
        return -1;
    }
    return code;
}
} // namespace

size_t GetManagedObjectHeaderSize()
{
    // Measured once by comparing a boxed int with a bare one: 20 bytes boxed less 4 bytes of value
    // gives 16.
    static const size_t s_Size = []
    {
        MonoClass* int32 = mono_get_int32_class();
        return size_t(mono_class_instance_size(int32) - mono_class_value_size(int32, nullptr));
    }();
    return s_Size;
}

void ManagedStringToUtf8(MonoString* string, ZeltaStr& out)
{
    out.clear();
    if (string == nullptr)
        return;
    const int length = mono_string_length(string);
    const mono_unichar2* chars = mono_string_chars(string);
    if (length >= 0 && size_t(length) <= kFastStringLength)
    {
        char ascii[kFastStringLength];
        bool plain = true;
        // Stops at the first character outside ASCII. The narrowed copy of that character is
        // wrong, but the buffer is then ignored and the whole string converted below.
        for (int i = 0; i < length && plain; ++i)
        {
            plain = chars[i] < 0x80;
            ascii[i] = char(chars[i]);
        }
        if (plain)
        {
            out.assign(ascii, size_t(length));
            return;
        }
    }
    // The runtime allocates this buffer, so it must go back through mono_free.
    char* utf8 = mono_string_to_utf8(string);
    if (utf8 != nullptr)
        out.assign(utf8);
    mono_free(utf8);
}

MonoString* Utf8ToManagedString(const char* text, size_t length)
{
    MonoDomain* domain = mono_domain_get();
    if (length <= kFastStringLength)
    {
        mono_unichar2 wide[kFastStringLength];
        bool plain = true;
        for (size_t i = 0; i < length && plain; ++i)
        {
            plain = static_cast<unsigned char>(text[i]) < 0x80;
            // The cast through unsigned char keeps bytes from 0x80 up from being sign-extended,
            // and in the test above from looking negative and passing as ASCII.
            wide[i] = static_cast<unsigned char>(text[i]);
        }
        if (plain)
            return mono_string_new_utf16(domain, wide, int32_t(length));
    }
    // Decoded here rather than by the runtime, which drops bytes of malformed sequences silently:
    // each byte that does not start a well-formed sequence becomes U+FFFD, so damage stays visible.
    dynamic_array<mono_unichar2> wide(kMemTempAlloc);
    // Enough for any input: no sequence yields more UTF-16 units than it has bytes. Three bytes
    // give one unit, four give two, and a malformed byte gives one.
    wide.reserve(length);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    for (size_t at = 0; at < length;)
    {
        size_t used = 1;
        const int32_t code = DecodeUtf8(bytes, length, at, used);
        // DecodeUtf8 reports at least 1 byte even on failure, so the loop always advances.
        at += used;
        if (code < 0)
        {
            wide.push_back(kReplacementCharacter);
        }
        else if (code >= 0x10000)
        {
            // Codes beyond 16 bits become a surrogate pair. For U+1F600 the remainder is 0xF600,
            // whose upper part 0x3D gives 0xD83D and lower part 0x200 gives 0xDE00.
            wide.push_back(mono_unichar2(0xD800 + ((code - 0x10000) >> 10)));
            wide.push_back(mono_unichar2(0xDC00 + ((code - 0x10000) & 0x3FF)));
        }
        else
        {
            wide.push_back(mono_unichar2(code));
        }
    }
    // The runtime takes a 32-bit length, so a longer text becomes an empty string rather than one
    // with a wrapped length.
    if (wide.size() > size_t(INT32_MAX))
        return mono_string_new_utf16(domain, nullptr, 0);
    return mono_string_new_utf16(domain, wide.data(), int32_t(wide.size()));
}

void StoreManagedReference(void* address, MonoObject* value)
{
    // A plain write would hide the reference from a generational collector, which could then free
    // or move the object while the field still points to it.
    mono_gc_wbarrier_generic_store(address, value);
}

MonoObject* LoadManagedReference(const void* address)
{
    MonoObject* value = nullptr;
    // Copied bytewise because the address is a raw position inside an object, not a typed pointer.
    std::memcpy(&value, address, sizeof(value));
    return value;
}

MonoObject* CreateDefaultManagedInstance(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    MonoObject* instance = mono_object_new(mono_domain_get(), klass);
    if (instance == nullptr)
        return nullptr;
    // Allocation alone only zeroes the fields. A class without a parameterless constructor is
    // returned in that zeroed state.
    if (MonoMethod* constructor = mono_class_get_method_from_name(klass, ".ctor", 0))
    {
        ScriptingInvocation invocation(instance, ScriptingMethodMono{constructor});
        invocation.Invoke();
    }
    return instance;
}

// A null field address or null collection gives the default view, with no array and count 0, so
// callers need no separate null case.
ManagedCollectionView ReadManagedCollection(const SerializationCommand& command, const void* fieldAddress)
{
    ManagedCollectionView view;
    MonoObject* holder = fieldAddress != nullptr ? LoadManagedReference(fieldAddress) : nullptr;
    if (holder == nullptr)
        return view;
    if (command.listItemsOffset == 0)
    {
        view.array = reinterpret_cast<MonoArray*>(holder);
        view.count = mono_array_length(view.array);
        return view;
    }
    const char* list = reinterpret_cast<const char*>(holder);
    view.array = reinterpret_cast<MonoArray*>(LoadManagedReference(list + command.listItemsOffset));
    int32_t size = 0;
    std::memcpy(&size, list + command.listSizeOffset, sizeof(size));
    // The count is clamped to what the array can hold: size 5 over 4 items reads as 4, and a
    // negative size or missing array as 0. Elements beyond the count must not be touched through
    // the view.
    const size_t capacity = view.array != nullptr ? mono_array_length(view.array) : 0;
    // A list whose size disagrees with its items (changed behind its back) shows what it holds.
    view.count = size > 0 ? (size_t(size) <= capacity ? size_t(size) : capacity) : 0;
    return view;
}

MonoArray* NewManagedArray(MonoClass* elementClass, size_t count)
{
    return mono_array_new(mono_domain_get(), elementClass, count);
}

void StoreManagedCollection(const SerializationCommand& command, void* fieldAddress, MonoArray* array,
                            size_t count)
{
    if (fieldAddress == nullptr || array == nullptr)
        return;
    if (command.listItemsOffset == 0)
    {
        StoreManagedReference(fieldAddress, reinterpret_cast<MonoObject*>(array));
        return;
    }
    // An existing list object is kept and refilled, so other references to the same list see the
    // new contents. Only a null field gets a new list.
    MonoObject* list = LoadManagedReference(fieldAddress);
    if (list == nullptr)
    {
        list = CreateDefaultManagedInstance(command.fieldClass);
        if (list == nullptr)
            return;
        StoreManagedReference(fieldAddress, list);
    }
    char* base = reinterpret_cast<char*>(list);
    StoreManagedReference(base + command.listItemsOffset, reinterpret_cast<MonoObject*>(array));
    // The size is a plain integer and needs no barrier. It may be smaller than the array, but must
    // not exceed its length.
    const int32_t size = int32_t(count);
    std::memcpy(base + command.listSizeOffset, &size, sizeof(size));
}

char* ManagedArrayElementAddress(MonoArray* array, size_t elementSize, size_t index)
{
    // The element size must be the one for the array's own element class, as it alone sets the
    // stride.
    return mono_array_addr_with_size(array, int(elementSize), index);
}

int32_t ManagedObjectToInstanceID(MonoObject* wrapper)
{
    // Having an identifier is not enough: a wrapper outlives its native object, so the object must
    // also still be available.
    const int32_t instanceID = GetManagedInstanceID(wrapper);
    return instanceID != 0 && IsObjectAvailable(instanceID) ? instanceID : 0;
}

namespace
{
MonoObject* MakeNullWrapper(int32_t instanceID, MonoClass* fieldClass, const ManagedNullWrapperData* data)
{
    if (data == nullptr || instanceID == 0)
        return nullptr;
    // The chosen class must be concrete and be the engine's object class or derive from it, since
    // only those carry m_InstanceID. Otherwise the reference reads as plain null.
    MonoClass* klass = data->wrapperClass != nullptr ? data->wrapperClass : fieldClass;
    MonoClass* engineObject = GetCoreScriptingClasses().object;
    if (klass == nullptr || engineObject == nullptr ||
        (mono_class_get_flags(klass) & MONO_TYPE_ATTR_ABSTRACT) != 0 ||
        !mono_class_is_subclass_of(klass, engineObject, 0))
        return nullptr;
    MonoClassField* identifier = mono_class_get_field_from_name(engineObject, "m_InstanceID");
    MonoObject* wrapper = mono_object_new(mono_domain_get(), klass);
    if (wrapper == nullptr || identifier == nullptr)
        return nullptr;
    // No constructor runs, as for every wrapper; no native object is bound.
    mono_field_set_value(wrapper, identifier, &instanceID);
    return wrapper;
}
} // namespace

MonoObject* TransferPPtrToMonoObject(int32_t instanceID, MonoClass* klass,
                                     const ManagedNullWrapperData* nullWrapperData,
                                     TransferInstructionFlags flags)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = nullptr;
    // Persistent identifiers may name objects that are not loaded yet, so they go through
    // preallocation. Others are only looked up among existing objects, with the creation mutex
    // held for the lookup.
    if ((flags & kTransferPersistentIDs) != 0)
    {
        object = PreallocateObjectFromPersistentManager(instanceID, (flags & kTransferOnLoadingThread) != 0);
    }
    else
    {
        Mutex::AutoLock lock(gCreateObjectMutex);
        object = Object::IDToPointer(instanceID);
    }
    if (object == nullptr)
        return MakeNullWrapper(instanceID, klass, nullWrapperData);
    // The object's own wrapper (made of its native class's managed class on first use). The
    // identifier comes from data and may name an object of any class: one whose wrapper is not of
    // the field's class reads as none, never as a null wrapper (whose identifier would resolve to
    // that object, of the wrong class, in every call made through it).
    MonoObject* wrapper = Scripting::ObjectToScriptingObject(object);
    // A null class means that a wrapper of any type is accepted.
    return wrapper != nullptr && (klass == nullptr || mono_object_isinst(wrapper, klass) != nullptr)
               ? wrapper
               : nullptr;
}

void InvokeSerializationCallback(MonoMethod* method, MonoObject* instance)
{
    // Lets callers pass a missing callback or instance without testing first.
    if (method == nullptr || instance == nullptr)
        return;
    ScriptingInvocation invocation(instance, ScriptingMethodMono{method});
    invocation.Invoke();
}
