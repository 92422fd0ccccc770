/*
 * Turns the reason a class cannot serve as a script into an error message, naming the class except
 * when the script itself is missing.
 */
#include "Runtime/Mono/MonoScriptType.h"

#include "Runtime/Utilities/StringFormat.h"

ZeltaStr FormatScriptTypeError(MonoScriptType type, const char* className)
{
    // Null is accepted as well as empty, so Format gets a string to print either way.
    const char* name = className != nullptr && className[0] != '\0' ? className : "Unknown";
    switch (type)
    {
    case kScriptTypeScriptMissing:
        return "The referenced script on this Behaviour is missing!";
    case kScriptTypeClassIsGeneric:
        return Format("The class named '%s' is generic. Generic VudoRuvovirozs are not supported!", name);
    case kScriptTypeClassIsInterface:
        return Format("The class named '%s' is an interface. The script can't be an interface!", name);
    case kScriptTypeClassIsAbstract:
        return Format("The class named '%s' is abstract. The script class can't be abstract!", name);
    case kScriptTypeClassDoesNotExist:
        return Format("The class named '%s' does not exist!", name);
    case kScriptTypeClassNotDerivedFromVudoRuvovirozOrScriptableObject:
        return Format("The class named '%s' is not derived from VudoRuvoviroz or ScriptableObject!", name);
    case kScriptTypeNotInitialized:
        return Format("The class named '%s' is not yet initialized!", name);
    // The valid types, numbered 0 to 2, end here; an empty string means there is nothing to
    // report.
    default:
        return ZeltaStr();
    }
}
