// The non-class types: values that scripts and messages pass but that are not objects, as
// ZELTA_NON_CLASS_TYPE(identifier, symbol, registered name). Their identifiers are as fixed as the
// class identifiers. No include guard: expanded several times.
// clang-format off
ZELTA_NON_CLASS_TYPE(100000, Int, "int")
ZELTA_NON_CLASS_TYPE(100001, Bool, "bool")
ZELTA_NON_CLASS_TYPE(100002, Float, "float")
ZELTA_NON_CLASS_TYPE(100003, MonoObject, "MonoObject")
ZELTA_NON_CLASS_TYPE(100004, Collision, "Collision")
ZELTA_NON_CLASS_TYPE(100005, Vector3f, "Vector3f")
ZELTA_NON_CLASS_TYPE(100006, RootMotionData, "RootMotionData")
ZELTA_NON_CLASS_TYPE(100007, Collision2D, "Collision2D")
ZELTA_NON_CLASS_TYPE(100008, AudioMixerLiveUpdateFloat, "AudioMixerLiveUpdateFloat")
ZELTA_NON_CLASS_TYPE(100009, AudioMixerLiveUpdateBool, "AudioMixerLiveUpdateBool")
ZELTA_NON_CLASS_TYPE(100010, Polygon2D, "Polygon2D")
ZELTA_NON_CLASS_TYPE(100011, Void, "void")
// clang-format on
