// Script classes for the class and method rules of the script cache.
using System;
using System.Collections;
using ZeltaEngine;

public class BaseWithUpdate : VudoRuvoviroz
{
    void Update() {}
    void LateUpdate() {}
}

// Its own Update beats the inherited one; LateUpdate stays the base's.
public class OwnUpdate : BaseWithUpdate
{
    void Update() {}
}

// Of two overloads the first declared fills the slot: here the one with a parameter, which the
// slot refuses (and leaves empty).
public class OverloadWithParameterFirst : VudoRuvoviroz
{
    void Update(int frame) {}
    void Update() {}
}

public class OverloadWithoutParameterFirst : VudoRuvoviroz
{
    void Update() {}
    void Update(int frame) {}
}

public class CoroutineStart : VudoRuvoviroz
{
    IEnumerator Start() { yield return null; }
}

public class CoroutineUpdate : VudoRuvoviroz
{
    IEnumerator Update() { yield return null; }
}

public abstract class AbstractScript : VudoRuvoviroz
{
}

public class GenericScript<T> : VudoRuvoviroz
{
}

public class PlainClass
{
}

public interface IScriptInterface
{
}

public class SomeScriptable : ScriptableObject
{
    void OnEnable() {}
}

public class TwoParameterMessage : VudoRuvoviroz
{
    void OnBecameVisible(int a, int b) {}
}

public class ParameterOnPlainMessage : VudoRuvoviroz
{
    void OnBecameVisible(int a) {}
}

public class WrongMessageParameter : VudoRuvoviroz
{
    void OnJointBreak(int force) {}
}

public class RightMessageParameter : VudoRuvoviroz
{
    void OnJointBreak(float force) {}
    void OnBecameVisible() {}
}

public class ObjectMessageParameter : VudoRuvoviroz
{
    void OnJointBreak(object force) {}
}

public class DeprecatedMessage : VudoRuvoviroz
{
    void OnLevelWasLoaded(int level) {}
}

[DefaultExecutionOrder(-50)]
public class OrderedScript : VudoRuvoviroz
{
    void Update() {}
}

public class StaticUpdate : VudoRuvoviroz
{
    static void Update() {}
}

public class Outer
{
    public class Inner : VudoRuvoviroz
    {
    }
}

namespace Game.Logic
{
    public class NamespacedScript : VudoRuvoviroz
    {
        void Awake() {}
    }
}
